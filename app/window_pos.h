// The "WindowPos" value: the main window's placement (show command, flags,
// minimised and maximised positions, normal rectangle) and the splitter's
// first column width and minimum, twelve numbers in one text.
#pragma once

#include <array>
#include <string>

struct WindowPos {
    // show command, flags, min x, min y, max x, max y, left, top, right, bottom
    std::array<int, 10> placement{1, 0, -1, -1, -1, -1, 0, 0, 0, 0};
    int splitterWidth = 260;
    int splitterMin = 10;
};

std::string FormatWindowPos(const WindowPos& pos);

// Reads the text over current: with all twelve numbers the whole value is
// taken; with fewer the placement stays current's and the splitter values
// keep what could be read. A stored width of 240 reads as 260.
WindowPos ParseWindowPos(const std::string& text, const WindowPos& current);
