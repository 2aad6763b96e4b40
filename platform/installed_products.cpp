/*
 * Answers queries about installed products from the settings store, building the section names for
 * upgrade codes and product codes in the same way.
 */
#include "installed_products.h"

#include "settings.h"

namespace plat {

std::string InstallerSection(const std::string& code)
{
    return "Installer\\" + code;
}

bool EnumRelatedProducts(const std::string& upgradeCode, unsigned index, std::string& productCode)
{
    if (upgradeCode.empty())
        return false;
    // The entries must be numbered without a gap, since a missing one reads as the end of the
    // list.
    std::string code = GetSettings().GetProfileString(InstallerSection(upgradeCode), std::to_string(index));
    if (code.empty())
        return false;
    productCode = std::move(code);
    return true;
}

bool GetInstalledProductProperty(const std::string& productCode, const std::string& property, std::string& value)
{
    if (productCode.empty() || property.empty())
        return false;
    std::string text = GetSettings().GetProfileString(InstallerSection(productCode), property);
    if (text.empty())
        return false;
    value = std::move(text);
    return true;
}

}  // namespace plat
