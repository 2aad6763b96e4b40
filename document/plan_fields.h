// Text fields of the plan: zero-terminated character arrays of a fixed size.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

// The text of a field (up to its terminating zero).
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Copies at most N - 1 characters into a field and zeroes the rest.
template <std::size_t N>
void SetField(char (&field)[N], const std::string& value)
{
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}
