// Where the desktop launcher goes and what it is called.
#include "service_link/desktop_shortcut.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace {

using brinemar::DesktopFolder;
using brinemar::ShortcutFileName;

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class EnvScope {
public:
    // The old value is copied before the variable changes, as setenv and unsetenv may invalidate
    // the pointer from getenv.
    EnvScope(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvScope()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the scope; string literals do.
    const char* name_;
    // Empty means the variable was not set at all, which is different from holding an empty
    // string.
    std::optional<std::string> old_;
};

TEST(BrinemarShortcutName, KeepsTheNameAfterTheLastBackslash)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // The ".lnk" ending matches in either case and an existing ".desktop" is not doubled. Single
    // dots and colons stay, but a run of dots becomes as many underscores. When nothing remains of
    // the name the result is an empty string, without an extension.
    const Case cases[] = {
        {"C:\\Users\\op\\Desktop\\Brinemar COM3.lnk", "Brinemar COM3.desktop"},
        {"\\Desktop\\Brinemar 10.0.0.7:4001.LNK", "Brinemar 10.0.0.7:4001.desktop"},
        {"Station.desktop", "Station.desktop"},
        {"Station", "Station.desktop"},
        {"Brinemar /dev/ttyUSB0.lnk", "Brinemar _dev_ttyUSB0.desktop"},
        {"a...b.lnk", "a___b.desktop"},
        {"tab\there.lnk", "tab_here.desktop"},
        {".lnk", ""},
        {"...", ""},
        {"\\", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutFileName(c.path), c.expected) << c.path;
}

TEST(BrinemarDesktopFolder, FollowsTheUsersDirectorySettings)
{
    testsupport::TempDir home;
    const std::string h = home.Path().string();
    EnvScope homeScope("HOME", h);
    // With this variable unset, the settings file is looked up in .config under HOME.
    EnvScope configScope("XDG_CONFIG_HOME", std::nullopt);

    {
        // The inner block ends this scope before the variable is unset below, so the two scopes
        // nest correctly.
        EnvScope desk("XDG_DESKTOP_DIR", "/srv/desk");
        EXPECT_EQ(DesktopFolder(), "/srv/desk");
    }
    EnvScope desk("XDG_DESKTOP_DIR", std::nullopt);
    // The folder was never created here, so the default is returned without having to exist.
    EXPECT_EQ(DesktopFolder(), h + "/Desktop");

    std::filesystem::create_directory(home.Path() / ".config");
    struct Case {
        const char* line;
        std::string expected;
    };
    // A leading $HOME is expanded and an absolute path is taken as it is. Relative, unterminated
    // and commented-out values count as no setting and give the default.
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", h + "/Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/data/desk\"", "/data/desk"},
        {"XDG_DESKTOP_DIR=\"$HOME\"", h},
        {"XDG_DESKTOP_DIR=\"relative\"", h + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"unterminated", h + "/Desktop"},
        {"# XDG_DESKTOP_DIR=\"/commented\"", h + "/Desktop"},
    };
    for (const Case& c : cases) {
        // The unrelated line comes first so that the lookup has to read past it.
        home.Write(".config/user-dirs.dirs", std::string("XDG_MUSIC_DIR=\"$HOME/Music\"\n") + c.line + "\n");
        EXPECT_EQ(DesktopFolder(), c.expected) << c.line;
    }

    testsupport::TempDir config;
    config.Write("user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // The last case left .config without a usable entry, so "Bureau" can only come from this
    // folder. $HOME in it still means the home, not the configuration folder.
    EnvScope configHome("XDG_CONFIG_HOME", config.Path().string());
    EXPECT_EQ(DesktopFolder(), h + "/Bureau");

    // Without HOME neither the $HOME entry nor the default can be formed, which gives an empty
    // result. Scopes unwind in reverse order, so HOME returns to the temporary home first and to
    // its original value last.
    EnvScope noHome("HOME", std::nullopt);
    EXPECT_EQ(DesktopFolder(), "");
}

}  // namespace
