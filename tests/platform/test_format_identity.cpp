// The formatter writes the same bytes as the C library's printf in the C
// locale, for the conversions it writes itself and for those it hands on.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>

#include "platform/format.h"

namespace {

// Formats the same arguments through both routes and compares the texts. The buffer must hold the
// longest expected result, otherwise snprintf cuts it and the comparison fails: DBL_MAX under
// "%.12f" needs 309 digits, a point and 12 decimals, 322 characters.
template <class... Args>
void ExpectSame(const char* fmt, Args... args)
{
    char expected[512];
    std::snprintf(expected, sizeof expected, fmt, args...);
    EXPECT_EQ(plat::Format(fmt, args...), expected) << fmt;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

TEST(FormatIdentity, FixedPointNumbers)
{
    const char* formats[] = {"%f",    "%8.3f", "%8.4f", "%6.1f", "%5.1f", "%7.2f", "%9.4f", "%.0f", "%-8.2f|",
                             "%+7.2f", "% 7.2f", "%08.3f", "%-08.3f|", "%010.0f", "%.12f", "%1.1f", "%6.2f"};
    // Exact halves show the tie rule: under "%.0f" 0.5, 1.5 and 2.5 give 0, 2 and 2. Small
    // negatives keep their sign, so -0.0004 under "%8.3f" gives "-0.000" after two blanks.
    const double values[] = {0.0,    -0.0,   0.5,    1.5,      2.5,     -0.0004, 0.0005, 0.00049999, 1e-300,
                             -1.234, 9.9995, -9.9995, 123456.789, 1e22,   -1e22,  0.125,  2.675,
                             DBL_MAX, DBL_MIN, 1.0 / 3.0, -2.0 / 3.0, 999.9999, 45000.5};
    for (const char* f : formats)
        for (double v : values)
            ExpectSame(f, v);

    // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
    // Dividing by a power of ten from 0 to 6 spreads the magnitudes.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    for (int i = 0; i < 20000; ++i) {
        const double v = wide(rng) / std::pow(10.0, static_cast<int>(rng() % 7));
        ExpectSame("%8.3f", v);
        ExpectSame("%s%6.1f", " ", v);
    }
}

TEST(FormatIdentity, IntegersTextsAndCharacters)
{
    const int ints[] = {0, 1, -1, 7, -7, 42, 65535, -32768, 123456789, INT_MAX, INT_MIN};
    // Two corner cases: "%.0d" writes nothing for zero, and a precision switches off the zero
    // flag, so "%08.3d" gives 7 as five blanks and "007".
    const char* intFormats[] = {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%3.3d", "%.0d|", "%2.2d", "%1d",
                                "%x", "%X", "%6.2x", "%2.2X", "%04x", "%u", "%8u", "%i", "%-+6d|", "%08.3d"};
    for (const char* f : intFormats)
        for (int v : ints)
            ExpectSame(f, v);
    ExpectSame("%s|%5s|%-5s|%.2s|%-4.4s|", "abc", "ab", "ab", "abcdef", "x");
    ExpectSame("%c%3c%-3c|", 'a', 'b', 'c');
    ExpectSame("100%% %d%%", 5);
    ExpectSame("%2.2d%s%2.2d%s%4.4d %5d%s%8.3f\n", 5, ";", 6, ";", 2024, -3, ";", -0.25);
}

TEST(FormatIdentity, ConversionsHandedToTheCLibrary)
{
    ExpectSame("%e %g %E %G", 1234.5, 0.0001234, -1e-10, 1e20);
    ExpectSame("%#x %#o %o", 255u, 8u, 8u);
    ExpectSame("%ld %lu %lld %zu", -5L, 5UL, -7LL, static_cast<std::size_t>(9));
    // A star takes its number from the arguments ahead of the value: width 5 for 1, width 4 for 2,
    // precision 3 for 1.23456, which gives 1.235.
    ExpectSame("%*d|%-*d|%.*f", 5, 1, 4, 2, 3, 1.23456);
    ExpectSame("%f %8.3f %f", NAN, -INFINITY, INFINITY);
    // The length modifiers narrow the value first: 300 keeps its low byte, 2c in hex, and 70000
    // becomes 4464.
    ExpectSame("%hhx %hd", 300, 70000);
    ExpectSame("%05s|", "ab");
    std::string text = "keep";
    plat::AppendFormat(text, "%e|%d", 1.0, 7);
    EXPECT_EQ(text, "keep1.000000e+00|7");
}

#pragma GCC diagnostic pop
