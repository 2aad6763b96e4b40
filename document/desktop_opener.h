// Opening a file or a web page for the person in the desktop's default
// application. The program uses xdg-open, started with an argument vector
// (never through a shell, so no file name or address can change what runs);
// tests put a recording stand-in in its place.
#pragma once

#include <string>

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // Starts the desktop's application for target (a file path or a web
    // address) without waiting for it; false when no program could be
    // started.
    virtual bool Open(const std::string& target) = 0;
};

class XdgOpener final : public DesktopOpener {
public:
    bool Open(const std::string& target) override;
};
