// Start-up and shut-down of the program: instance numbers and sections,
// the window placement, the automatic-start timer, a file on the command line.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "document/commands.h"
#include "app/deploy_app.h"
#include "document/deploy_doc.h"
#include "app/main_frame.h"
#include "app/window_pos.h"
#include "support/gui_app.h"
#include "support/scripted.h"
#include "support/temp_dir.h"

namespace {

// Starts CDeployApp objects over an in-memory settings store and a temporary lock folder, so that
// several copies can live in one process and be compared through what they store. A test that
// starts the program makes the fixture first, gives its store and lock path to each application,
// calls InitInstance, looks at the frame, document or store, and calls ExitInstance before the
// object goes. The store outlives the applications, so a later start reads what an earlier one
// wrote. The window-position text is tested through its two conversion functions alone.
struct AppFixture {
    AppFixture()
    {
        testsupport::GuiApp();
        // A copy reads the section of its own number, so each section the tests may reach gets a
        // port. Without the entry the port would default to /dev/ttyS0, which can exist on the
        // machine running the tests.
        for (const char* s : {"Settings", "Settings1", "Settings2"})
            store.WriteProfileString(s, "SerialPort", "/nonexistent/ttyS0");
    }
    testsupport::TempDir locks;
    plat::MemorySettingsStore store;
    testsupport::ScriptedPrompt prompt;
    // Refers to prompt and therefore has to stay declared after it: members are destroyed in
    // reverse order, so the scope ends while the prompt still exists.
    testsupport::PromptScope scope{prompt};
};

TEST(DeployApp, CopiesGetTheirOwnInstanceAndSection)
{
    AppFixture f;
    // Held by pointer so that this copy can be destroyed in the middle of the test, while the
    // second one keeps running.
    auto first = std::make_unique<CDeployApp>(&f.store, f.locks.Path().string());
    ASSERT_TRUE(first->InitInstance({}));
    EXPECT_EQ(first->m_nInstance, 0);
    EXPECT_EQ(first->m_strVersion, "Version 2.00.02");
    EXPECT_EQ(first->Frame()->windowTitle().toStdString(), "Untitled - QUMO - Zenith Level Ranging - v2.00.02");

    CDeployApp second(&f.store, f.locks.Path().string());
    ASSERT_TRUE(second.InitInstance({}));
    EXPECT_EQ(second.m_nInstance, 1);
    EXPECT_EQ(second.SettingsSectionName(), "Settings1");
    // Marks the second copy's settings with a value other than the default 30. The two sections
    // checked below can then only match if each copy saved its own document.
    second.Document()->m_settings.timeSpan = 90;

    // A first start: the left pane fitted to its tables, wider than the 260
    // pixels of a pane that cut them.
    const int fitted = first->Frame()->SplitterWidth();
    EXPECT_GT(fitted, 260);
    first->Frame()->close();
    first->ExitInstance();
    first.reset();
    // The first copy's settings and placement are written in its section.
    EXPECT_EQ(f.store.GetProfileString("Settings", "TimeSpan"), "30");
    // Parsed with an empty WindowPos as the fallback, so the fitted width can only come from the
    // stored text.
    WindowPos pos = ParseWindowPos(f.store.GetProfileString("Settings", "WindowPos"), WindowPos{});
    EXPECT_EQ(pos.splitterWidth, fitted);
    EXPECT_EQ(pos.splitterMin, 10);

    // A copy started after the first one ended takes number 0 again.
    CDeployApp third(&f.store, f.locks.Path().string());
    // The second copy still holds number 1 here, so the new one gets the number that was freed,
    // not the next higher one.
    ASSERT_TRUE(third.InitInstance({}));
    EXPECT_EQ(third.m_nInstance, 0);
    third.ExitInstance();
    second.ExitInstance();
    EXPECT_EQ(f.store.GetProfileString("Settings1", "TimeSpan"), "90");
    EXPECT_FALSE(f.store.GetProfileString("Settings1", "WindowPos").empty());
}

TEST(DeployApp, WindowPositionText)
{
    WindowPos current;
    current.placement = {1, 0, -1, -1, -1, -1, 10, 20, 810, 620};
    current.splitterWidth = 300;
    current.splitterMin = 20;
    struct Case {
        const char* text;
        int left;
        int width;
        int minimum;
    };
    // A full text has twelve numbers: ten for the placement, then the splitter width and its
    // minimum. Index 6 of the placement is the left edge, 5 in the texts and 10 in current. With
    // eleven numbers the width 280 is still taken, while left edge and minimum keep 10 and 20.
    // Text without numbers leaves current as it is.
    const Case cases[] = {
        {"3 2 -1 -1 -8 -8 5 6 700 500 240 15", 5, 260, 15},   // 240 reads as 260
        {"3 2 -1 -1 -8 -8 5 6 700 500 280 15", 5, 280, 15},
        {"3 2 -1 -1 -8 -8 5 6 700 500 280", 10, 280, 20},     // eleven numbers: no placement
        {"", 10, 300, 20},
        {"rubbish", 10, 300, 20},
    };
    for (const Case& c : cases) {
        WindowPos p = ParseWindowPos(c.text, current);
        EXPECT_EQ(p.placement[6], c.left) << c.text;
        EXPECT_EQ(p.splitterWidth, c.width) << c.text;
        EXPECT_EQ(p.splitterMin, c.minimum) << c.text;
    }
    EXPECT_EQ(FormatWindowPos(current), "1 0 -1 -1 -1 -1 10 20 810 620 300 20");
}

TEST(DeployApp, StoredSplitterWidthIsApplied)
{
    AppFixture f;
    // The stored width 240 is raised to 260 on the way in, while the minimum of 30 reaches the
    // frame unchanged.
    f.store.WriteProfileString("Settings", "WindowPos", "1 0 -1 -1 -1 -1 0 0 900 600 240 30");
    CDeployApp app(&f.store, f.locks.Path().string());
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.m_nSplitterWidth, 260);
    EXPECT_EQ(app.Frame()->SplitterMinimum(), 30);
    app.ExitInstance();
}

TEST(DeployApp, CommandLineStartsTimersAndOpensFiles)
{
    AppFixture f;
    {
        // Each block destroys its copy before the next one starts. Otherwise the next would get
        // number 1 and work on the section "Settings1".
        CDeployApp app(&f.store, f.locks.Path().string());
        ASSERT_TRUE(app.InitInstance({"-s15"}));
        EXPECT_TRUE(app.Frame()->TimerArmed(1));
        app.ExitInstance();
    }
    {
        CDeployApp app(&f.store, f.locks.Path().string());
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_FALSE(app.Frame()->TimerArmed(1));
        app.ExitInstance();
    }
    {
        // A file that cannot be opened ends the start.
        CDeployApp app(&f.store, f.locks.Path().string());
        EXPECT_FALSE(app.InitInstance({"/nonexistent/site.dep"}));
        app.ExitInstance();
    }
}

TEST(DeployApp, CompanionMenuOnlyWhenInstalled)
{
    AppFixture f;
    {
        CDeployApp app(&f.store, f.locks.Path().string());
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_FALSE(app.m_bBrinemarInstalled);
        EXPECT_FALSE(app.Frame()->TopMenu(QStringLiteral("&Brinemar"))->menuAction()->isVisible());
        app.ExitInstance();
    }
    {
        CDeployApp app(&f.store, f.locks.Path().string());
        // The switch alone makes the program count as installed; no installer record has been
        // written yet at this point.
        ASSERT_TRUE(app.InitInstance({"-kw"}));
        EXPECT_TRUE(app.m_bBrinemarInstalled);
        EXPECT_TRUE(app.Frame()->TopMenu(QStringLiteral("&Brinemar"))->menuAction()->isVisible());
        app.ExitInstance();
    }
    // The installer records: a folder that is not an existing absolute path
    // does not count; an existing one does, and the service program is
    // looked for in it.
    plat::SettingsStore& installer = plat::GetSettings();
    // The lookup takes two steps: entry "0" of this record holds the key of a second record, and
    // that one holds the name, version and location. Both go into the process-wide settings, not
    // the fixture's store, so they are removed at the end to keep them from other tests.
    installer.WriteProfileString("Installer\\{5E91C0A4-2B7D-4F36-8C1E-D04A73B96F12}", "0", "{PRODUCT}");
    installer.WriteProfileString("Installer\\{PRODUCT}", "InstalledProductName", "Brinemar");
    installer.WriteProfileString("Installer\\{PRODUCT}", "VersionString", "2.01.0005");
    testsupport::TempDir folder;
    // An empty file is enough, as only its presence counts. The main program is not put into the
    // folder, yet its path is still expected below.
    folder.Write("Velmar.Hauler.Service.exe", "");
    const std::pair<std::string, bool> locations[] = {
        {"relative/folder/", false}, {"/nonexistent/folder/", false}, {folder.Path().string(), true}};
    for (const auto& [location, installed] : locations) {
        installer.WriteProfileString("Installer\\{PRODUCT}", "InstallLocation", location);
        CDeployApp app(&f.store, f.locks.Path().string());
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.m_bBrinemarInstalled, installed) << location;
        EXPECT_EQ(app.m_bBrinemarService, installed) << location;
        if (installed) {
            EXPECT_EQ(app.m_strBrinemarProgram, folder.Path().string() + "/Velmar.Brinemar.exe");
        }
        app.ExitInstance();
    }
    installer.Remove("Installer\\{5E91C0A4-2B7D-4F36-8C1E-D04A73B96F12}");
    installer.Remove("Installer\\{PRODUCT}");
}

}  // namespace
