// The program's opener against a stub that fails as xdg-open does without a
// desktop: every command that opens something for the person says so, with
// the path and the opener's verdict, and leaves no ended child behind; the
// converted files go on to $VISUAL.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/qt_opener.h"
#include "document/data_conversion.h"
#include "document/doc_fakes.h"
#include "document/help_pages.h"
#include "support/gui_app.h"
#include "support/home_scope.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kStubs = QUMO_OPENER_STUBS;

// Runs the event loop until every program the opener started has ended.
void WaitForOpener(const QtDesktopOpener& opener)
{
    const QDeadlineTimer deadline(60000);  // only a broken opener waits this long
    while (opener.Running() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_EQ(opener.Running(), 0);
}

// Children of this process that have ended but were not reaped.
int Zombies()
{
    int zombies = 0;
    const std::string me = std::to_string(getpid());
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state, parent;
        rest >> state >> parent;
        zombies += parent == me && state == "Z";
    }
    return zombies;
}

}  // namespace

TEST(DesktopOpener, AFailingOpenerIsReportedByEveryCaller)
{
    testsupport::GuiApp();
    testsupport::TempDir dir;
    testsupport::EnvScope visual("VISUAL", nullptr);
    testsupport::EnvScope editor("EDITOR", nullptr);
    const std::string folder = dir.Path().string();
    fs::create_directories(folder + "/program/doc");
    std::ofstream(folder + "/program/doc/Guide.pdf") << "%PDF";
    std::ofstream(folder + "/program/doc/QumoReadMe.txt") << "notes";
    std::ofstream(folder + "/site.log") << "log";
    std::ofstream(folder + "/site.hdr") << "header";

    apptest::DocFixture f;
    f.app.definitionsFolder = folder + "/program/";
    QtDesktopOpener opener;
    opener.program = kStubs + "/failing_opener.sh";
    DocSeams seams{&f.files, &f.dialogs, &f.frame, &f.views, &f.store, nullptr, &opener};
    CDeployDoc doc(f.app, seams);
    doc.SetPathName(folder + "/site.dep", false);
    f.dialogs.conversion = [&](DataConversionModel& model) {
        model.ViewFiles({folder + "/site.hdr"});
        return DialogResult::Cancel;
    };

    const std::string failed = "\rIt could not be opened:\rfailing_opener: no method available for opening '";
    struct Caller {
        const char* what;
        std::function<void()> run;
        std::string target;  // the file or address the message names
        std::string after;   // what the message adds after the opener's line
    };
    const Caller callers[] = {
        {"Deployment/View Log", [&] { doc.OnViewLog(); }, folder + "/site.log", ""},
        {"Help/Quick Guide", [&] { doc.OnQuickGuide(); }, folder + "/program/doc/Guide.pdf", ""},
        {"Help/Release Notes", [&] { doc.OnReleaseNotes(); }, folder + "/program/doc/QumoReadMe.txt", ""},
        {"Help/Velmar on the Web", [&] { doc.OnWebPage(); }, kVelmarWebPage, ""},
        {"Help/Support and Manuals", [&] { doc.OnSupportPage(); }, kVelmarSupportPage, ""},
        {"Data Conversion/View file", [&] { doc.OnDataConversion(); }, folder + "/site.hdr",
         "\rSet VISUAL or EDITOR to a program that shows text files."},
    };
    for (const Caller& c : callers) {
        SCOPED_TRACE(c.what);
        f.prompt.Clear();
        c.run();
        WaitForOpener(opener);
        ASSERT_EQ(f.prompt.Count(), 1u);
        EXPECT_EQ(f.prompt.History().back().text, c.target + failed + c.target + "'" + c.after);
        EXPECT_EQ(Zombies(), 0);
    }

    // With $VISUAL set the converted file goes on to it, which shows it:
    // nothing to say.
    const std::string log = folder + "/viewer.log";
    testsupport::EnvScope viewer("VISUAL", (kStubs + "/recording_viewer.sh " + log).c_str());
    f.prompt.Clear();
    doc.OnDataConversion();
    WaitForOpener(opener);
    EXPECT_EQ(f.prompt.Count(), 0u);
    EXPECT_EQ(testsupport::TempDir::Read(log), folder + "/site.hdr\n");
    EXPECT_EQ(Zombies(), 0);
}
