// The records of installed programs that an installer would keep: programs
// are found by their upgrade code and give their properties (product name,
// version text, install location) by name. Here the records come from the
// settings store, so an unconfigured system answers "not installed":
//   section "Installer\<upgrade code>":  entries "0", "1", ... = product codes
//   section "Installer\<product code>":  one entry per property name
#pragma once

#include <string>

namespace plat {

// The product code of the index-th product related to the upgrade code;
// false past the last one (and for every index when none is configured).
bool EnumRelatedProducts(const std::string& upgradeCode, unsigned index, std::string& productCode);

// A property of an installed product; false when the product or the
// property is not known.
bool GetInstalledProductProperty(const std::string& productCode, const std::string& property, std::string& value);

// Settings section of an upgrade code or a product code.
std::string InstallerSection(const std::string& code);

}  // namespace plat
