/*
 * Checks names that become file names, returning either a text id for the person or a plain yes or
 * no.
 */
#include "document/deploy_name.h"

#include "platform/string_table.h"

namespace {

bool HasControlCharacter(const std::string& name)
{
    for (const char c : name) {
        // Where char is signed, a byte such as 0xC3 is negative and would count as below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return true;
    }
    return false;
}

}  // namespace

unsigned DeploymentNameError(const std::string& name)
{
    if (name.empty())
        return IDS_PLAN_ENTER_DEPLOYMENT_NAME;
    if (name.find_first_of("/\\:*?\"<>| ") != std::string::npos || HasControlCharacter(name))
        return IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME;
    return 0;
}

bool IsFileSafeName(const std::string& name)
{
    return name.find('/') == std::string::npos && !HasControlCharacter(name);
}
