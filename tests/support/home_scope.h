// Sets an environment variable of the process for the life of the object
// (nullptr: unset), so tests can check how the program reads it (HOME for
// "~", VISUAL and EDITOR for the viewers) without touching the real one.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name_(name)
    {
        if (const char* before = std::getenv(name))
            before_ = before;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope()
    {
        if (before_)
            setenv(name_.c_str(), before_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

class HomeScope : public EnvScope {
public:
    explicit HomeScope(const char* home) : EnvScope("HOME", home) {}
};

}  // namespace testsupport
