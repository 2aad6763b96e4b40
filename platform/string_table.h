// The string table: message texts by number, exactly as the program shows them
// (8-bit, "\r" for a line break). The texts live in resources/strings/, one
// file per layer, each line QUMO_STRING(NAME, number, "text"); string_ids.h
// turns the same lines into named constants.
#pragma once

#include <string>

#include "string_ids.h"

namespace plat {

// The text of a string id; empty when the table has no such id.
const std::string& LoadString(unsigned id);
bool HasString(unsigned id);

// Number of entries, and the first id that appears twice (0 when none).
std::size_t StringCount();
unsigned DuplicateStringId();

}  // namespace plat
