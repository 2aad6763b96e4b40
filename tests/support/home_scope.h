// Sets the process's HOME for the life of the object (nullptr: no HOME), so
// tests can check how "~" is read without touching the real home folder.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class HomeScope {
public:
    explicit HomeScope(const char* home)
    {
        if (const char* before = std::getenv("HOME"))
            before_ = before;
        if (home != nullptr)
            setenv("HOME", home, 1);
        else
            unsetenv("HOME");
    }
    ~HomeScope()
    {
        if (before_)
            setenv("HOME", before_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    HomeScope(const HomeScope&) = delete;
    HomeScope& operator=(const HomeScope&) = delete;

private:
    std::optional<std::string> before_;
};

}  // namespace testsupport
