#include "document/desktop_opener.h"

#include "platform/process.h"

bool XdgOpener::Open(const std::string& target)
{
    // "--" is not understood by xdg-open, so a target that looks like an
    // option is made a path of the current folder instead.
    std::string argument = target;
    if (!argument.empty() && argument[0] == '-')
        argument = "./" + argument;
    return plat::StartDetached({"xdg-open", argument});
}
