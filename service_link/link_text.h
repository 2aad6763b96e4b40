// Texts the companion client prints, turned into what the callers get.
#pragma once

#include <string>
#include <string_view>

#include "service_link/include/brinemarapi.h"

namespace brinemar {

// Copies text into a caller's buffer of size bytes: cut to size - 1 bytes and
// always terminated. Nothing happens without a buffer or room.
void CopyToBuffer(std::string_view text, char* buffer, int size);

// The text with trailing blanks, tabs and line breaks removed.
std::string_view TrimRight(std::string_view text);

// The leading decimal number of a text (after blanks), 0 when there is none,
// held to the range of an int.
int LeadingNumber(std::string_view text);

// Parses the client's "info" output: TAB-separated fields name, enabled,
// running, settings; the data folder is the fifth ';'-separated part of the
// settings without its first 12 characters. One trailing line break is
// removed first; fields longer than the record's are cut.
LinkDetails ParseLinkDetails(std::string_view output);

}  // namespace brinemar
