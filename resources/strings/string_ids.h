// Named constants for the string table's ids (see string_table.h).
#pragma once

enum StringId : unsigned {
#define QUMO_STRING(name, id, text) name = id,
#include "strings_all.inc"
#undef QUMO_STRING
};
