// Text helpers of the ".hdr" file: labelled lines, rule lines, section
// titles and the date-time text.
#pragma once

#include <string>
#include <string_view>

#include "platform/calendar.h"

namespace hdr {

// Labels are left-justified in this many characters, then the value follows.
constexpr int kLabelWidth = 38;

// "\n" + 69 "-" + "\n"-free rule text (no line ends of its own).
const std::string& Rule();

// label (padded to the label width) + value + line end.
void Line(std::string& out, std::string_view label, std::string_view value);
// A continuation line: blanks in place of the label.
void More(std::string& out, std::string_view value);
// An empty line, the title and the rule line.
void Section(std::string& out, std::string_view title);

// The default date-time text: short date and time; the date alone at
// midnight, the time alone on day zero.
std::string DateTimeText(const plat::OleDateTime& date);

// "ENABLED" / "DISABLED".
const char* EnabledText(bool on);
// Text of a power level index: 3 LOW, 2 LOW+, 1 HIGH-, other HIGH.
const char* PowerLevelText(int index);

}  // namespace hdr
