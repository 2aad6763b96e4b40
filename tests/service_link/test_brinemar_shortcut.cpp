// The desktop launcher written by CreateShortcut.
#include "brinemarapi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Points the user's desktop folder at a temporary folder for one test.
class DesktopScope {
public:
    // Copies the current value before setenv runs, because the pointer from getenv may no longer
    // be valid once the environment changes.
    explicit DesktopScope(const fs::path& desktop)
    {
        const char* old = std::getenv("XDG_DESKTOP_DIR");
        // Tells a variable that was unset from one set to an empty string; old_ is empty in both
        // cases, but the destructor must unset the first and restore the second.
        had_ = old != nullptr;
        if (old)
            old_ = old;
        ::setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    }
    ~DesktopScope()
    {
        if (had_)
            ::setenv("XDG_DESKTOP_DIR", old_.c_str(), 1);
        else
            ::unsetenv("XDG_DESKTOP_DIR");
    }

private:
    bool had_ = false;
    std::string old_;
};

// Gives each test its own empty desktop folder inside a temporary home. The folder is created in
// the constructor body, once the members it depends on exist.
class BrinemarShortcut : public ::testing::Test {
protected:
    BrinemarShortcut() : desktop(home.Path() / "Desktop"), scope(desktop) { fs::create_directory(desktop); }

    // The files of the temporary home, relative to it.
    std::set<std::string> Files() const
    {
        // Directories are skipped and paths are taken relative to the home, so a launcher shows up
        // as "Desktop/Q.desktop". The set makes comparisons independent of the order in which the
        // folder is walked.
        std::set<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(home.Path()))
            if (!e.is_directory())
                files.insert(fs::relative(e.path(), home.Path()).string());
        return files;
    }

    // Declaration order matters: desktop is derived from home and scope from desktop. Destruction
    // runs backwards, so the environment variable is restored before the temporary home goes away.
    testsupport::TempDir home;
    fs::path desktop;
    DesktopScope scope;
};

TEST_F(BrinemarShortcut, LauncherRunsTheProgramWithTheDataFolder)
{
    // The name is what follows the last backslash, with each "/" turned into "_" and ".lnk"
    // replaced by ".desktop". The comment text keeps its slashes, and the data folder stays one
    // quoted argument despite its blank.
    EXPECT_EQ(CreateShortcut("/opt/qumo/bin/qumo", "/srv/data/station 1", "Brinemar /dev/ttyUSB0 (/srv/data/station 1)",
                             "\\Desktop\\Brinemar /dev/ttyUSB0.lnk"),
              S_OK);
    // Comparing the whole home, not just the expected file, also shows that nothing else was left
    // behind.
    EXPECT_EQ(Files(), (std::set<std::string>{"Desktop/Brinemar _dev_ttyUSB0.desktop"}));
    EXPECT_EQ(testsupport::TempDir::Read((desktop / "Brinemar _dev_ttyUSB0.desktop").string()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Brinemar _dev_ttyUSB0\n"
              "Comment=Brinemar /dev/ttyUSB0 (/srv/data/station 1)\n"
              "Exec=\"/opt/qumo/bin/qumo\" \"/srv/data/station 1\"\n"
              "Terminal=false\n");

    // A second launcher of the same name replaces the first.
    EXPECT_EQ(CreateShortcut("/opt/qumo/bin/qumo", "", "", "Brinemar /dev/ttyUSB0.lnk"), S_OK);
    // An empty data folder adds no second argument to Exec, and an empty description drops the
    // Comment line altogether.
    EXPECT_EQ(testsupport::TempDir::Read((desktop / "Brinemar _dev_ttyUSB0.desktop").string()),
              "[Desktop Entry]\nType=Application\nName=Brinemar _dev_ttyUSB0\nExec=\"/opt/qumo/bin/qumo\"\nTerminal=false\n");
}

TEST_F(BrinemarShortcut, RelativeTargetIsMadeAbsolute)
{
    EXPECT_EQ(CreateShortcut("bin/qumo", "", "", "Q.lnk"), S_OK);
    std::string text = testsupport::TempDir::Read((desktop / "Q.desktop").string());
    EXPECT_NE(text.find("Exec=\"" + (fs::current_path() / "bin/qumo").string() + "\"\n"), std::string::npos) << text;
}

// Whatever the shortcut name holds, the launcher lands in the desktop folder.
TEST_F(BrinemarShortcut, HostileShortcutNamesStayInTheDesktopFolder)
{
    struct Case {
        const char* shortcut;
        const char* file;  // nullptr: refused
    };
    // Only backslashes separate folders, so "../../escape.lnk" is all name and its six leading
    // characters become six underscores. A single dot inside a name survives, as in "cron.d",
    // while a leading one does not. Names with nothing usable left are refused.
    const Case cases[] = {
        {"..\\..\\escape.lnk", "escape.desktop"},
        {"../../escape.lnk", "______escape.desktop"},
        {"/etc/cron.d/job", "_etc_cron.d_job.desktop"},
        {".hidden.lnk", "_hidden.desktop"},
        {"a\nName=evil.lnk", "a_Name=evil.desktop"},
        {"..", nullptr},
        {"C:\\Users\\x\\Desktop\\", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut);
        HRESULT hr = CreateShortcut("/opt/qumo/bin/qumo", "", "", c.shortcut);
        if (c.file) {
            EXPECT_EQ(hr, S_OK);
            // The expected names all differ, so a launcher from an earlier case cannot satisfy
            // this check.
            EXPECT_TRUE(fs::exists(desktop / c.file));
        } else {
            EXPECT_LT(hr, 0);
        }
    }
    // Looks at what all cases together left in the home, refused ones included. Calling rfind with
    // position 0 is a prefix test.
    for (const std::string& f : Files())
        EXPECT_EQ(f.rfind("Desktop/", 0), 0u) << f;
}

// Arguments and texts cannot add lines or keys to the entry, nor run
// anything through the launcher's own quoting.
TEST_F(BrinemarShortcut, QuotesAndLineBreaksAreEscaped)
{
    // Exec text is escaped twice: a quote first becomes backslash-quote for the quoted argument,
    // then that backslash is doubled for the entry's string value. One backslash in the input
    // therefore ends up as four, and "%" is doubled because a single one starts a field code.
    EXPECT_EQ(CreateShortcut("/opt/q \"x\"/qumo", "/d/$(rm -rf ~)/`id`/\\/100%", "one\nExec=evil", "S.lnk"), S_OK);
    EXPECT_EQ(testsupport::TempDir::Read((desktop / "S.desktop").string()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=S\n"
              "Comment=one\\nExec=evil\n"
              "Exec=\"/opt/q \\\\\"x\\\\\"/qumo\" \"/d/\\\\$(rm -rf ~)/\\\\`id\\\\`/\\\\\\\\/100%%\"\n"
              "Terminal=false\n");
}

TEST_F(BrinemarShortcut, FailuresAreNegativeResults)
{
    EXPECT_LT(CreateShortcut(nullptr, "", "", "S.lnk"), 0);
    EXPECT_LT(CreateShortcut("/opt/qumo", "", "", nullptr), 0);
    EXPECT_LT(CreateShortcut("", "", "", "S.lnk"), 0);
    // Removes the folder only if it is empty and throws otherwise, so this step also relies on the
    // three refused calls having written nothing.
    fs::remove(desktop);
    EXPECT_LT(CreateShortcut("/opt/qumo", "", "", "S.lnk"), 0);
    EXPECT_TRUE(Files().empty());
}

}  // namespace
