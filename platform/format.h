// Locale-independent number formatting and parsing.
//
// The GUI library sets the C library's locale from the environment, so a plain
// printf would write "0,45" for a German user. Every file and protocol text
// goes through these helpers instead, which always use the "C" locale.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace plat {

// printf-style formatting in the "C" locale.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);

// Appends printf-style text to out, in the "C" locale.
void AppendFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Parses a whole number text (leading blanks allowed, nothing after it but
// blanks). Returns false and leaves value alone when the text is not a number.
bool ParseDouble(std::string_view text, double& value);
bool ParseInt(std::string_view text, long long& value, int base = 10);

// C-library style prefix parsing, in the "C" locale: reads as much of a number
// as stands at the start (after blanks) and gives 0 when there is none.
double AtoF(std::string_view text);
long AtoI(std::string_view text);

}  // namespace plat
