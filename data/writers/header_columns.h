// Column descriptions of the conversion outputs for the ".hdr" file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hdr {

// One numbered row: number right-justified in 2, three blanks, then the name
// padded to 33 and the unit in parentheses, or the name alone without a
// unit. An empty number gives the unnumbered form.
std::string ColumnRow(std::string_view number, std::string_view name, std::string_view unit);
std::string DotsRow();

// A fixed column description by its identifier ("A1" ... "F5"); empty for an
// unknown one.
std::string ColumnText(std::string_view id);

enum class ProfileQuantity { Velocity, Amplitude, Correlation };
enum class ProfileShape { Hr, Cell0, Cell1 };
// The per-beam profile list of beam 1..4.
std::string ProfileList(ProfileQuantity quantity, int beam, ProfileShape shape);

struct CorvaneSwitches {
    bool burst = false, ct = false, immHead = false, ms5 = false;
};
// The current-meter data list composed from its switches.
std::string CorvaneDataList(const CorvaneSwitches& s);

}  // namespace hdr
