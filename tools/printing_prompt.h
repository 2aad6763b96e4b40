// What the developer tools share: message texts as a terminal shows them, and
// a prompt that prints every message box and answers it with its default.
#pragma once

#include <cstdio>
#include <string>

#include "platform/prompt.h"

namespace tools {

// Line breaks of message texts as the terminal shows them.
inline std::string ShowText(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\r' ? std::string("\n    ") : std::string(1, c);
    return out;
}

// The name the tool was started by (the last part of argv[0]; installed, the
// tools carry a "qumo-" prefix), for its usage and its messages.
inline std::string ProgramName(const char* argv0, const char* fallback)
{
    std::string name = argv0 != nullptr ? argv0 : "";
    name.erase(0, name.find_last_of('/') + 1);
    return name.empty() ? fallback : name;
}

// Prints every message box and answers it with its default button.
class PrintingPrompt final : public plat::Prompt {
public:
    int MessageBox(const std::string& text, UINT flags, const std::string&) override
    {
        std::printf("message box: %s\n", ShowText(text).c_str());
        return plat::DefaultAnswer(flags);
    }
};

}  // namespace tools
