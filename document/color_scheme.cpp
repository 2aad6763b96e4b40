/*
 * Holds the four colour tables as compile-time constants and hands them out by index. Entries are
 * read by position, in the order given in the header, so a colour cannot be inserted or moved
 * without shifting the meaning of those after it. Blue, Gray and Black have the same ten series
 * colours; Gray differs from Black in the label and background alone.
 */
#include "document/color_scheme.h"

namespace {

// Red goes in the low byte and blue in the third, so C(26, 48, 77) is 0x004D301A.
constexpr COLORREF C(unsigned r, unsigned g, unsigned b)
{
    return MakeColorRef(r, g, b);
}

constexpr SchemeColors kBlue = {C(221, 221, 221), C(243, 243, 243), C(26, 48, 77),  C(98, 98, 98),
                                C(44, 62, 80),    C(189, 195, 199), C(44, 62, 80),  C(255, 255, 255),
                                C(255, 255, 0),   C(0, 255, 0),     C(0, 255, 255), C(255, 0, 0),
                                C(255, 0, 255),   C(128, 0, 0),     C(0, 128, 0),   C(0, 0, 128),
                                C(128, 0, 128)};
constexpr SchemeColors kGray = {C(243, 243, 243), C(243, 243, 243), C(87, 87, 87),  C(204, 204, 204),
                                C(60, 60, 60),    C(0, 0, 0),       C(60, 60, 60),  C(255, 255, 255),
                                C(255, 255, 0),   C(0, 255, 0),     C(0, 255, 255), C(255, 0, 0),
                                C(255, 0, 255),   C(128, 0, 0),     C(0, 128, 0),   C(0, 0, 128),
                                C(128, 0, 128)};
// The one table with a light background; its first six series colours differ from the others',
// starting with dark blue where they start with white.
constexpr SchemeColors kWhite = {C(98, 98, 98),   C(0, 0, 0),       C(243, 243, 243), C(30, 30, 30),
                                 C(221, 221, 221), C(128, 128, 128), C(255, 255, 255), C(0, 0, 128),
                                 C(255, 0, 0),    C(0, 128, 0),     C(255, 0, 255),   C(0, 255, 255),
                                 C(255, 255, 0),  C(128, 0, 0),     C(0, 128, 0),     C(0, 0, 128),
                                 C(128, 0, 128)};
constexpr SchemeColors kBlack = {C(221, 221, 221), C(243, 243, 243), C(30, 30, 30),  C(204, 204, 204),
                                 C(60, 60, 60),    C(0, 0, 0),       C(60, 60, 60),  C(255, 255, 255),
                                 C(255, 255, 0),   C(0, 255, 0),     C(0, 255, 255), C(255, 0, 0),
                                 C(255, 0, 255),   C(128, 0, 0),     C(0, 128, 0),   C(0, 0, 128),
                                 C(128, 0, 128)};

}  // namespace

// The reference is to a constant that lives as long as the program, so callers may keep it.
const SchemeColors& SchemeTable(int index)
{
    switch (index) {
    case kSchemeBlue: return kBlue;
    case kSchemeGray: return kGray;
    case kSchemeWhite: return kWhite;
    default: return kBlack;
    }
}
