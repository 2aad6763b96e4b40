/*
 * Converts the window placement and splitter values to and from one line of twelve numbers, whose
 * order both functions must share.
 */
#include "app/window_pos.h"

#include "document/text_scan.h"
#include "platform/format.h"

std::string FormatWindowPos(const WindowPos& pos)
{
    const auto& p = pos.placement;
    return plat::Format("%d %d %d %d %d %d %d %d %d %d %d %d", p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8],
                        p[9], pos.splitterWidth, pos.splitterMin);
}

WindowPos ParseWindowPos(const std::string& text, const WindowPos& current)
{
    WindowPos result = current;
    std::array<long, 12> values{};
    int count = 0;
    TextScanner scan(text);
    // Stops at the first unreadable number, so count is the length of the valid start.
    while (count < 12 && scan.Int(values[static_cast<std::size_t>(count)]))
        ++count;
    if (count == 12)
        for (std::size_t i = 0; i < 10; ++i)
            result.placement[i] = static_cast<int>(values[i]);
    // Eleven numbers update the width only.
    if (count > 10)
        result.splitterWidth = static_cast<int>(values[10]);
    if (count > 11)
        result.splitterMin = static_cast<int>(values[11]);
    // Also applies to a 240 taken over from current.
    if (result.splitterWidth == 240)
        result.splitterWidth = 260;
    return result;
}
