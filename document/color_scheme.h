// The four colour schemes of the tables, lists and graphs: 17 colours each,
// as 0x00BBGGRR values and in the charts' form with 255 in the top byte.
//   0 label, 1 value, 2 background, 3 frame, 4 cell, 5 and 6 graph colours,
//   7 to 16 series colours 1 to 10.
#pragma once

#include <array>
#include <cstdint>

using COLORREF = std::uint32_t;

constexpr COLORREF MakeColorRef(unsigned red, unsigned green, unsigned blue)
{
    return red | (green << 8) | (blue << 16);
}

constexpr int kSchemeColors = 17;
using SchemeColors = std::array<COLORREF, kSchemeColors>;

enum ColorSchemeIndex { kSchemeBlue = 0, kSchemeGray = 1, kSchemeWhite = 2, kSchemeBlack = 3 };

// The table of a scheme index: 0 Blue, 1 Gray, 2 White, any other Black.
const SchemeColors& SchemeTable(int index);
// The chart form of a colour.
constexpr COLORREF ChartColor(COLORREF c)
{
    return c | 0xFF000000u;
}
