// Where the file dialogs open, and the disk recording's start that has no
// name to record under.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "doc_fakes.h"
#include "document/file_dialog_start.h"
#include "support/home_scope.h"
#include "support/temp_dir.h"

using apptest::DocFixture;

namespace {

TEST(FileDialogStart, FolderUsedLastElseTheDataFolder)
{
    testsupport::TempDir dir;
    for (const char* sub : {"last", "data", "own"})
        std::filesystem::create_directories(dir.File(sub));
    const std::string last = dir.File("last");
    const std::string data = dir.File("data");
    const std::string gone = dir.File("gone");
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/";
    struct Case {
        const char* what;
        std::string initial, lastFolder, dataFolder, expected;
    } cases[] = {
        {"a file in a folder that exists opens there", dir.File("own/site.dep"), last, data, dir.File("own/site.dep")},
        {"a folder that exists opens as it is", dir.File("own"), last, data, dir.File("own")},
        {"nothing given: the folder used last", "", last, data, last},
        {"a bare name goes into the folder used last", "Untitled.dep", last, data, last + "/Untitled.dep"},
        {"nothing used yet: the data folder", "Dump.qmr", "", data, data + "/Dump.qmr"},
        {"a vanished folder keeps only the name", gone + "/site.dep", last, data, last + "/site.dep"},
        {"a vanished folder used last: the data folder", "", gone, data, data},
        {"no folder at all: home, not the current folder", "x.dep", "", gone, home + "/x.dep"},
        {"a relative path is no folder of its own", "sub/x.dep", "", data, data + "/x.dep"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogStartPath(c.initial, c.lastFolder, c.dataFolder), c.expected) << c.what;
}


TEST(FileDialogStart, ATildeTypedIsTheHomeFolder)
{
    struct Case {
        const char* home;   // nullptr: none set
        const char* typed;
        const char* read;
    } cases[] = {
        {"/home/u", "~/data/run1.qmr", "/home/u/data/run1.qmr"},
        {"/home/u", "~", "/home/u"},
        {"/home/u/", "~/run1.qmr", "/home/u/run1.qmr"},
        {"/", "~/run1.qmr", "/run1.qmr"},
        {"/home/u", "~other/run1.qmr", "~other/run1.qmr"},   // another user's home is not guessed
        {"/home/u", "data/~/run1.qmr", "data/~/run1.qmr"},
        {"/home/u", "/abs/~", "/abs/~"},
        {"/home/u", "", ""},
        {nullptr, "~/run1.qmr", "~/run1.qmr"},
        {"", "~/run1.qmr", "~/run1.qmr"},
    };
    for (const Case& c : cases) {
        testsupport::HomeScope home(c.home);
        EXPECT_EQ(HomeExpanded(c.typed), c.read) << (c.home ? c.home : "(no HOME)") << " " << c.typed;
    }
    // A dialog opened on a typed "~/..." opens in that folder of the home.
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("sub"));
    testsupport::HomeScope home(dir.Path().c_str());
    FileDialogStart start;
    start.SetDataFolder([&] { return dir.File("data"); });
    EXPECT_EQ(start.StartPath("~/sub/run1.qmr"), dir.File("sub/run1.qmr"));
}

TEST(FileDialogStart, RemembersTheFolderOfTheChoice)
{
    testsupport::TempDir dir;
    for (const char* sub : {"data", "picked"})
        std::filesystem::create_directories(dir.File(sub));
    FileDialogStart start;
    start.SetDataFolder([&] { return dir.File("data"); });
    EXPECT_EQ(start.StartPath("a.dep"), dir.File("data") + "/a.dep");
    start.RememberFile(dir.File("picked/run1.qmr"));
    EXPECT_EQ(start.StartPath("a.dep"), dir.File("picked") + "/a.dep");
    start.RememberFolder(dir.File("data"));
    EXPECT_EQ(start.StartPath(""), dir.File("data"));
    // A bare name chosen names no folder: the last one stays.
    start.RememberFile("bare.qmr");
    EXPECT_EQ(start.LastFolder(), dir.File("data"));
}

// A dialog with no folder of its own makes the missing data folder and opens
// in it; one that has its own folder, or a folder used last, makes nothing.
TEST(FileDialogStart, MakesTheDataFolderWhenItOpensThere)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("own"));
    const std::string data = dir.File("share/Velmar/Data");
    FileDialogStart start;
    start.SetDataFolder([&] { return data; });

    EXPECT_EQ(start.StartPath(dir.File("own/site.dep")), dir.File("own/site.dep"));
    EXPECT_FALSE(std::filesystem::exists(data));

    EXPECT_EQ(start.StartPath("Dump.qmr"), data + "/Dump.qmr");
    EXPECT_TRUE(std::filesystem::is_directory(data));

    std::filesystem::remove(data);
    start.RememberFolder(dir.File("own"));
    EXPECT_EQ(start.StartPath("Dump.qmr"), dir.File("own") + "/Dump.qmr");
    EXPECT_FALSE(std::filesystem::exists(data));
}

// The document's file dialogs open beside its file, also when it was opened
// by a name relative to the folder the program started in: Open, Save As and
// the deployment's save (which proposes the deployment's name there).
TEST(FileDialogStart, DocumentDialogsOpenBesideTheDocument)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("sites"));
    DocFixture f;
    CDeployDoc& doc = f.Make();
    f.files.savePath = dir.File("sites/site40.dep");
    doc.OnFileSaveAs();
    const std::string relative =
        std::filesystem::relative(f.files.savePath, std::filesystem::current_path()).string();
    ASSERT_NE(relative.front(), '/');

    DocFixture g;
    CDeployDoc& other = g.Make();
    ASSERT_TRUE(other.OpenDocumentFile(relative));
    EXPECT_EQ(other.GetPathName(), f.files.savePath);
    other.OnFileSaveAs();
    other.OnFileOpen();
    g.prompt.QueueAnswer(IDYES);
    other.AskSaveDeployment("SITE1");
    EXPECT_EQ(g.files.saveInitial, (std::vector<std::string>{f.files.savePath, dir.File("sites/SITE1.dep")}));
    EXPECT_EQ(g.files.openInitial, std::vector<std::string>{f.files.savePath});

    // An untitled document proposes the bare name: the dialog puts it in the
    // folder used last or the data folder.
    DocFixture h;
    CDeployDoc& untitled = h.Make();
    h.prompt.QueueAnswer(IDYES);
    untitled.AskSaveDeployment("SITE1");
    EXPECT_EQ(h.files.saveInitial, std::vector<std::string>{"SITE1.dep"});
}

// "Start" with no base name says why nothing is recorded, once, instead of
// bringing the dialog back; Cancel says nothing.
TEST(DiskRecordingName, StartWithoutANameSaysWhy)
{
    const std::string why = "Disk recording not started.\rEnter a base name and folder for the recorded data files.";
    struct Case {
        const char* what;
        bool fromStartCommand;   // Start Disk Recording, else Disk Recording...
        DialogResult end;
        std::size_t messages;
    } cases[] = {
        {"dialog's Start", false, DialogResult::Start, 1},
        {"dialog's OK stores the empty name quietly", false, DialogResult::OK, 0},
        {"start command, OK", true, DialogResult::OK, 1},
        {"start command, Start", true, DialogResult::Start, 1},
        {"start command, Cancel", true, DialogResult::Cancel, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        CDeployDoc& doc = f.Make();
        doc.m_strDiskFile.clear();
        f.dialogs.diskFiles = [&](DiskFilesModel& m) {
            m.baseName.clear();
            return c.end;
        };
        f.prompt.Clear();
        if (c.fromStartCommand)
            doc.OnStartDiskRecording();
        else
            doc.OnDiskRecording();
        EXPECT_EQ(f.dialogs.diskFilesSeen.size(), 1u);
        ASSERT_EQ(f.prompt.Count(), c.messages);
        if (c.messages) {
            EXPECT_EQ(f.prompt.History()[0].text, why);
        }
        EXPECT_EQ(doc.m_bDiskRecording, 0);
    }
}

// A name chosen in the dialog that the start opened is recorded under at once.
TEST(DiskRecordingName, TheNameChosenForTheStartIsUsed)
{
    testsupport::TempDir dir;
    for (DialogResult end : {DialogResult::OK, DialogResult::Start}) {
        DocFixture f;
        CDeployDoc& doc = f.Make();
        doc.m_strDiskFile.clear();
        doc.m_settings.binaryFormat = 1;
        doc.m_settings.autoName = 0;
        doc.m_settings.append = 1;
        const std::string base = dir.File(end == DialogResult::OK ? "ok" : "start");
        f.dialogs.diskFiles = [&](DiskFilesModel& m) {
            m.baseName = base;
            return end;
        };
        doc.OnStartDiskRecording();
        EXPECT_EQ(f.dialogs.diskFilesSeen.size(), 1u);
        EXPECT_EQ(doc.m_bDiskRecording, 1);
        EXPECT_EQ(doc.m_comm.m_dataFilePath, base + ".qmr");
        doc.StopDiskRecording();
    }
}

}  // namespace
