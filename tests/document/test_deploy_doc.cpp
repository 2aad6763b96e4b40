// The deployment document: ".dep" files with their checks, new/open/save,
// the settings it loads and saves, the view options, closing a collection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <vector>

#include "document/commands.h"
#include "config/dep_file.h"
#include "doc_fakes.h"
#include "platform/file.h"
#include "platform/string_table.h"
#include "support/file_size_limit.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"

namespace {

using apptest::DocFixture;
using Image = std::array<std::uint8_t, CConfig::kBlockSize>;

// The image is made by the same builder the program's ".dep" code uses, so it starts out valid: a
// case changes a few bytes of it and knows that whatever the loader then objects to comes from
// that change.
Image DefaultImage()
{
    // Recalculate comes after the defaults and the instrument are set, so the values derived from
    // them are in the plan before it is packed into the block.
    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(4, CConfig::kQumo, 0, 1000000.0);
    plan.Recalculate();
    Image image{};
    BuildDepImage(plan, image);
    return image;
}

// Stores the low 16 bits of the value with the low byte first: 777 is 0x0309, so 0x09 goes to the
// given offset and 0x03 to the next one. Higher bits are dropped, and the caller must keep both
// offsets inside the block.
void PutWord(Image& image, std::size_t at, unsigned value)
{
    image[at] = static_cast<std::uint8_t>(value);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Computes the checksum again and stores it at offset 3472. It must be the last change made to an
// image; a byte altered afterwards makes the file fail its checksum, which some cases do on
// purpose.
void Reseal(Image& image)
{
    PutWord(image, 3472, DepChecksum(image));
}

// Takes a vector and not an Image, so that files shorter or longer than a block can be written
// too. A failed write is recorded as a test failure, yet the path is still returned and the test
// goes on.
std::string WriteImage(const testsupport::TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& b)
{
    std::string path = dir.File(name);
    EXPECT_TRUE(plat::BinaryFile::WriteAll(path, b.data(), b.size()));
    return path;
}

// A file that cannot be read fails the test without stopping it, so callers compare or measure the
// returned bytes instead of relying on them being there.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(plat::BinaryFile::ReadAll(path, data));
    return data;
}

// Saves a changed plan, saves it again, loads it into a second document and saves that one as
// well. All three files must hold the same bytes, so neither a save nor a load may alter a plan
// that needs no correction.
TEST(DeployDoc, SavedDeploymentFilesRoundTripByteForByte)
{
    testsupport::TempDir dir;
    DocFixture f;
    CDeployDoc& doc = f.Make();
    doc.m_config.ProfileInterval = 900;
    doc.m_config.Frequency = 2000000.0;
    f.files.savePath = dir.File("site.a.dep");
    doc.OnFileSaveAs();
    EXPECT_EQ(doc.GetPathName(), f.files.savePath);
    EXPECT_EQ(doc.GetTitle(), "site.a.dep");
    const std::vector<std::uint8_t> first = ReadFile(f.files.savePath);
    ASSERT_EQ(first.size(), CConfig::kBlockSize);
    // Offset 18 holds the file version, low byte first: 20002 is 0x4E22, stored as 0x22 then 0x4E.
    // A file with 20001 here is loaded with a warning, as the table of refused and warned files
    // shows.
    EXPECT_EQ(first[18] | (first[19] << 8), 20002);
    EXPECT_EQ(CheckDepImage(first), DepLoadStatus::Loaded);

    doc.OnFileSave();
    EXPECT_EQ(ReadFile(f.files.savePath), first);

    // The second document has its own fixture, so 900 and 2000000.0 can have come to it only
    // through the file.
    DocFixture g;
    CDeployDoc& other = g.Make();
    // Making the document already leaves a message, because the fixture's serial port does not
    // open. It is cleared so that the count below covers the opening of the file alone.
    g.prompt.Clear();
    ASSERT_TRUE(other.OpenDocumentFile(f.files.savePath));
    EXPECT_EQ(g.prompt.Count(), 0u);
    EXPECT_EQ(other.m_config.ProfileInterval, 900);
    EXPECT_EQ(other.m_config.Frequency, 2000000.0);
    EXPECT_EQ(g.frame.title, "site.a.dep");
    EXPECT_EQ(g.frame.panes[2], "Disconnected");
    EXPECT_EQ(other.m_bLatestFileMode, 0);
    const std::string again = dir.File("again.dep");
    ASSERT_TRUE(other.OnSaveDocument(again));
    EXPECT_EQ(ReadFile(again), first);
}

// Each case writes a good file with interval 900, then tries to save interval 1800 under
// conditions that stop it, and compares the old file's bytes before and after.
TEST(DeployDoc, AFailedSaveLeavesTheOldFileWholeAndSaysWhy)
{
    // A save that cannot be completed (a full disk, shown by a file-size
    // limit below the file's size; a read-only file; a folder that is gone)
    // or a program killed while it writes: the ".dep" saved before is still
    // whole, and the message names the file and the system's reason.
    struct Case {
        const char* name;
        std::uint64_t sizeLimit;   // 0: none
        bool readOnly;
        const char* folder;        // the save goes to this sub-folder of the old file's
        const char* reason;        // nullptr: the program is killed while it writes
    } cases[] = {
        {"disk full", 1000, false, "", "File too large"},
        {"read-only file", 0, true, "", "Permission denied"},
        {"folder gone", 0, false, "gone/", "No such file or directory"},
        {"killed while writing", 1000, false, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnly && ::geteuid() == 0)
            continue;   // root writes read-only files anyway
        testsupport::TempDir dir;
        const std::string old = dir.File("site.dep");
        const std::string target = dir.File(std::string(c.folder) + "site.dep");
        std::vector<std::uint8_t> before;
        {
            // The good file is written in a scope of its own, so this document and its fixture are
            // gone before the failing save starts with fresh ones.
            DocFixture f;
            CDeployDoc& doc = f.Make();
            doc.m_config.ProfileInterval = 900;
            ASSERT_TRUE(doc.OnSaveDocument(old));
            before = ReadFile(old);
        }
        if (c.readOnly)
            ::chmod(old.c_str(), 0444);
        // The save may run in a process of its own, where the prompt's history is out of this
        // test's reach. The message text therefore travels through a file, which is short enough
        // to stay below the 1000-byte limit.
        const std::string report = dir.File("message.txt");
        // The result tells the outcomes apart: 0 when the save failed as expected and its message
        // was stored, 1 when the document no longer counts as modified or the number of messages
        // is not one, 2 when the message could not be stored.
        auto save = [&] {
            // A write beyond the file-size limit raises SIGXFSZ. With the default action the
            // process dies in the middle of the save; when the signal does not end it, the write
            // fails with "File too large", which is what the first case expects.
            if (c.reason == nullptr)
                std::signal(SIGXFSZ, SIG_DFL);   // the write past the limit ends the process
            DocFixture f;
            CDeployDoc& doc = f.Make();
            doc.m_config.ProfileInterval = 1800;
            doc.SetPathName(target);
            doc.SetModifiedFlag();
            // Drops the port message from making the document, so that the one message counted
            // below is the one about the save.
            f.prompt.Clear();
            doc.OnFileSave();
            if (!doc.IsModified() || f.prompt.Count() != 1)
                return 1;
            const std::string& text = f.prompt.History()[0].text;
            return plat::BinaryFile::WriteAll(report, text.data(), text.size()) ? 0 : 2;
        };
        // A limit of 0 means none, and the save then runs directly in this process. With a limit
        // it goes through the helper, which keeps the limit and a possible kill away from the test
        // program.
        const int status = c.sizeLimit != 0 ? testsupport::RunWithFileSizeLimit(c.sizeLimit, save) : save();
        if (c.reason == nullptr) {
            // A status of -1 stands for a run ended by the signal. No report exists in that case,
            // so the loop moves on after comparing the old file.
            ASSERT_EQ(status, -1);
            EXPECT_EQ(ReadFile(old), before);
            continue;
        }
        ASSERT_EQ(status, 0);
        const std::string text = testsupport::TempDir::Read(report);
        // A search backwards from position 0 can match only at the start, so the result 0 means
        // that the text begins with the heading and the path. The path is the target of the save,
        // which for the missing folder differs from the old file's.
        EXPECT_EQ(text.rfind("Failed to save document.\r\r" + target + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(ReadFile(old), before);
        // Nothing but the old file and the report is left in the folder.
        std::size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            files += e.is_regular_file();
        // The two are "site.dep" and "message.txt". A partly written or temporary file left behind
        // by the failed save would make it three.
        EXPECT_EQ(files, 2u);
    }
}

// Runs damaged and outdated files through the document's open. A refused file must leave the
// document as if nothing had been opened, while a file of another version gives a warning and is
// used all the same.
TEST(DeployDoc, RefusedAndWarnedDeploymentFiles)
{
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>()> bytes;
        unsigned message;   // 0: none
        bool kept;          // the file's plan is in use afterwards
        std::string detail{};   // after the message: the field and value refused
    };
    // Wraps a change into a function that builds the file's bytes when called. The image is sealed
    // before the change is applied, so a change that calls Reseal again tests a field behind a
    // valid checksum, and one that does not leaves the checksum wrong.
    auto image = [](std::function<void(Image&)> change) {
        return [change] {
            Image i = DefaultImage();
            PutWord(i, 544, 777);  // a recognisable interval
            Reseal(i);
            change(i);
            return std::vector<std::uint8_t>(i.begin(), i.end());
        };
    };
    // The order of the checks shows in the second row: both family and checksum are wrong there,
    // and the message has to be the one about another instrument. The "short" and "one byte too
    // long" rows start from a good image, and the loop below changes their length.
    const Case cases[] = {
        {"good", image([](Image&) {}), 0, true},
        {"other family, checksum wrong too", image([](Image& i) { i[6] = 1; }), IDS_DEP_OTHER_INSTRUMENT, false},
        {"block id", image([](Image& i) { PutWord(i, 4, 121); Reseal(i); }), IDS_DEP_INVALID_FILE, false},
        {"checksum", image([](Image& i) { i[3472] ^= 1; }), IDS_DEP_INVALID_FILE, false},
        {"version 20001", image([](Image& i) { PutWord(i, 18, 20001); Reseal(i); }), IDS_DEP_OTHER_VERSION, true},
        {"short", image([](Image&) {}), IDS_DEP_INVALID_FILE, false},
        {"one byte too long", image([](Image&) {}), IDS_DEP_INVALID_FILE, false},
        {"a power level beyond 0-3",
         image([](Image& i) {
             // The power level is a 32-bit value stored with its low half first: 0xFFFF at 1082
             // and 0x7FFF at 1084 make 0x7FFFFFFF, the 2147483647 quoted in the expected message.
             PutWord(i, 1082, 0xFFFF);
             PutWord(i, 1084, 0x7FFF);
             Reseal(i);
         }),
         IDS_DEP_INVALID_FILE, false, "\r\rPowerLevel = 2147483647 (0 to 3)"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = c.bytes();
        // 3000 bytes end before the checksum at 3472. The file with one extra byte still has its
        // whole block and a valid checksum, so its length alone must get it refused.
        if (std::string(c.what) == "short")
            bytes.resize(3000);
        if (std::string(c.what) == "one byte too long")
            bytes.push_back(0);
        std::string path = WriteImage(dir, "case.dep", bytes);
        DocFixture f;
        CDeployDoc& doc = f.Make();
        f.prompt.Clear();
        // Opening reports success for a refused file too, since the file could be read and the
        // user has been told. A missing file and a running collection are the cases in these tests
        // that return false.
        EXPECT_TRUE(doc.OpenDocumentFile(path)) << c.what;
        if (c.message == 0) {
            EXPECT_EQ(f.prompt.Count(), 0u) << c.what;
        } else {
            ASSERT_EQ(f.prompt.Count(), 1u) << c.what;
            EXPECT_EQ(f.prompt.History()[0].text, plat::LoadString(c.message) + c.detail) << c.what;
            // The button type must be a plain OK: the user is informed and has nothing to decide,
            // even for the version warning.
            EXPECT_EQ(f.prompt.History()[0].flags & MB_TYPEMASK, MB_OK) << c.what;
        }
        // The interval 777 marks the file's plan. It is there exactly when the file was accepted,
        // and the default plan's interval must show otherwise.
        EXPECT_EQ(doc.m_config.ProfileInterval == 777, c.kept) << c.what;
        EXPECT_EQ(doc.m_config.InstrumentType, CConfig::kQumo) << c.what;
        // A refused file leaves the document untitled and unchanged, so that
        // Save asks for a name instead of writing over that file.
        EXPECT_EQ(doc.GetPathName(), c.kept ? path : std::string()) << c.what;
        EXPECT_EQ(doc.GetTitle(), c.kept ? "case.dep" : "Untitled") << c.what;
        EXPECT_FALSE(doc.IsModified()) << c.what;
        if (!c.kept) {
            // An empty save path gives the fake file dialog no name to return, so Save on the
            // untitled document has nowhere to write and the refused file must keep its bytes.
            f.files.savePath.clear();
            doc.OnFileSave();
            EXPECT_EQ(ReadFile(path), bytes) << c.what;
        }
    }
}

// One file is opened twice, without and with the "-x" switch. The diagnostics interval is
// corrected both times, but the FollowRegisters setting survives only with the switch and is
// otherwise reset to 0.
TEST(DeployDoc, LoadingFixesFieldsAndKeepsExpertOnes)
{
    Image i = DefaultImage();
    CConfig plan;
    // Decoding the default image gives a complete, valid plan, so the fields set next are the only
    // ones the loader has a reason to change.
    plan.Decode(i);
    plan.DiagnosticsInterval = 0;
    plan.DiagnosticsMinutes = 15;
    plan.FollowRegisters = 1;
    testsupport::TempDir dir;
    const std::string path = dir.File("fix.dep");
    ASSERT_TRUE(StoreDepFile(path, plan));

    for (bool expert : {false, true}) {
        CCmdLineInfo switches;
        if (expert)
            switches.Parse({"-x"});
        DocFixture f(&switches);
        CDeployDoc& doc = f.Make();
        // Making the document may already have sent hints to the views; they are dropped so that
        // the two counted below belong to the opening.
        f.views.hints.clear();
        ASSERT_TRUE(doc.OpenDocumentFile(path));
        // An interval of 0 is filled in from the minutes: 15 minutes times 60 gives 900 seconds.
        EXPECT_EQ(doc.m_config.DiagnosticsInterval, 900);
        EXPECT_EQ(doc.m_config.FollowRegisters, expert ? 1 : 0);
        // The views take the plan's cells, then the reset of the records
        // refreshes them.
        ASSERT_EQ(f.views.hints.size(), 2u);
        EXPECT_EQ(f.views.hints[0], doc.m_config.NumberOfCells);
        EXPECT_EQ(f.views.hints[1], 0);
    }
}

// The filters start afresh whichever way the plan is replaced, and even when a file is refused,
// because the document goes back to a plan without that file.
TEST(DeployDoc, OpeningAFileOrTheDefaultsRestartTheDisplayFilters)
{
    testsupport::TempDir dir;
    const Image i = DefaultImage();
    const std::string good = WriteImage(dir, "good.dep", std::vector<std::uint8_t>(i.begin(), i.end()));
    // A hundred bytes of value 7 are far too short for a block, so this file is refused by its
    // size.
    const std::string refused = WriteImage(dir, "refused.dep", std::vector<std::uint8_t>(100, 7));
    struct Case {
        const char* what;
        std::function<void(CDeployDoc&)> action;
    };
    const Case cases[] = {
        {"open", [&](CDeployDoc& d) { d.OpenDocumentFile(good); }},
        {"refused file", [&](CDeployDoc& d) { d.OpenDocumentFile(refused); }},
        {"new", [](CDeployDoc& d) { d.OnFileNew(); }},
    };
    for (const Case& c : cases) {
        DocFixture f;
        CDeployDoc& doc = f.Make();
        // Clearing the flag puts each filter in the state of one already running; the value 1
        // afterwards can then come only from the action.
        for (auto& filter : doc.m_filters)
            filter.first = 0;
        c.action(doc);
        EXPECT_EQ(doc.m_filters[0].first, 1) << c.what;
        EXPECT_EQ(doc.m_filters[1].first, 1) << c.what;
    }
}

// The file is valid and carries a recognisable interval, so the running collection is the only
// thing that can keep it from loading. The refusal is silent: false is returned, no message
// appears and the plan stays.
TEST(DeployDoc, NothingIsOpenedWhileCollecting)
{
    testsupport::TempDir dir;
    Image i = DefaultImage();
    PutWord(i, 544, 777);
    Reseal(i);
    const std::string path = WriteImage(dir, "busy.dep", {i.begin(), i.end()});
    DocFixture f;
    CDeployDoc& doc = f.Make();
    const auto before = doc.m_config.ProfileInterval;
    doc.m_bCollecting = 1;
    f.prompt.Clear();
    EXPECT_FALSE(doc.OpenDocumentFile(path));
    EXPECT_EQ(doc.m_config.ProfileInterval, before);
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_EQ(f.prompt.Count(), 0u);
}

// A file that is not there makes the open itself fail with one message, unlike a file with bad
// contents, for which the open returns true.
TEST(DeployDoc, MissingFileFailsToOpen)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    f.prompt.Clear();
    EXPECT_FALSE(doc.OpenDocumentFile("/nonexistent/site.dep"));
    ASSERT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History()[0].text, "Failed to open document.");
}

// Cancel keeps the edited plan and ends the command. Yes first saves to the chosen name and then
// starts the new plan, so the edits are on disk before they leave the document.
TEST(DeployDoc, AChangedDocumentAsksBeforeItIsReplaced)
{
    testsupport::TempDir dir;
    DocFixture f;
    CDeployDoc& doc = f.Make();
    doc.OnNewDocument();
    doc.m_config.ProfileInterval = 1234;
    // The interval was assigned straight to the plan, so the document has to be marked as changed
    // here; the question depends on that mark.
    doc.SetModifiedFlag();
    f.prompt.Clear();
    f.prompt.QueueAnswer(IDCANCEL);
    doc.OnFileNew();
    EXPECT_EQ(doc.m_config.ProfileInterval, 1234);
    f.prompt.QueueAnswer(IDYES);
    f.files.savePath = dir.File("kept.dep");
    doc.OnFileNew();
    EXPECT_EQ(ReadFile(f.files.savePath).size(), CConfig::kBlockSize);
    EXPECT_NE(doc.m_config.ProfileInterval, 1234);
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_FALSE(doc.IsModified());
}

// Stored values must be in place before the document is made, because it reads them then. They are
// written back when the fixture closes, and even with no port open the modem values must come
// through unchanged.
TEST(DeployDoc, FirstRunSettingsAndThePortCheck)
{
    DocFixture f;
    f.store.WriteProfileString("Settings", "Number", "5551234");
    f.store.WriteProfileString("Settings", "Redial", "7");
    CDeployDoc& doc = f.Make();
    // The port does not open: one message, and the modem values still reach
    // the link so that the next save keeps them.
    ASSERT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History()[0].text, "Unable to open port.\r\r/nonexistent/ttyS0: No such file or directory");
    EXPECT_EQ(doc.m_comm.m_phoneNumber, "5551234");
    EXPECT_EQ(doc.m_comm.m_maxRedials, 7);
    EXPECT_EQ(doc.m_nColorScheme, kSchemeWhite);
    EXPECT_EQ(doc.m_comm.m_cmdTimeout, 1000u);
    EXPECT_EQ(doc.m_lastConf.GetUserWord(29) & 0x20, 0x20);
    // The fraction is cut off when the frequency is stored: 1228800.9 becomes "1228800", where
    // rounding would give 1228801.
    doc.m_config.Frequency = 1228800.9;
    f.Close();
    EXPECT_EQ(f.store.GetProfileString("Settings", "Frequency"), "1228800");
    EXPECT_EQ(f.store.GetProfileString("Settings", "Number"), "5551234");
    EXPECT_EQ(f.store.GetProfileString("Settings", "Redial"), "7");
    // The scheme is stored as its index; 2 is white, the scheme used when none is stored.
    EXPECT_EQ(f.store.GetProfileString("Settings", "ColorScheme"), "2");
}

// The text depends on the error number: 0 gives the bare heading, other errors add the port and
// the system's reason, and a denied permission also adds how to get access.
TEST(DeployDoc, APortThatDoesNotOpenSaysWhyAndHowToGetPermission)
{
    struct Case {
        int err;
        const char* text;
    } cases[] = {
        {0, "Unable to open port."},
        {ENOENT, "Unable to open port.\r\r/nonexistent/ttyUSB7: No such file or directory"},
        {EBUSY, "Unable to open port.\r\r/nonexistent/ttyUSB7: Device or resource busy"},
        // The owner group of a port that is not there is not known: the usual one.
        {EACCES, "Unable to open port.\r\r/nonexistent/ttyUSB7: Permission denied\r\rTo use serial ports, join the "
                 "group \"dialout\":\r    sudo usermod -aG dialout $USER\rthen log out and in again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortOpenFailureText("/nonexistent/ttyUSB7", c.err), c.text) << c.err;

    // No port stored at all: said so, and where to choose one.
    DocFixture f(nullptr, false);
    // An empty name is a case of its own: there is no path to quote and no system error, so the
    // message points to the menu command instead.
    f.store.WriteProfileString("Settings", "SerialPort", "");
    f.Make();
    ASSERT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History()[0].text,
              "Unable to open port.\r\rNo serial port is set; choose one in Communication/Serial Port...");
}

// The instance number selects the section, here "Settings1". The span stays at the default 30
// although "Settings" holds 45, so a second copy does not fall back on the first one's values, and
// on closing it leaves them alone.
TEST(DeployDoc, SecondCopyUsesItsOwnSection)
{
    DocFixture f;
    f.store.WriteProfileString("Settings1", "SerialPort", "/nonexistent/ttyS9");
    f.store.WriteProfileString("Settings", "TimeSpan", "45");
    f.app.instance = 1;
    CDeployDoc& doc = f.Make();
    EXPECT_EQ(doc.m_settings.timeSpan, 30);
    doc.m_settings.timeSpan = 60;
    f.Close();
    EXPECT_EQ(f.store.GetProfileString("Settings", "TimeSpan"), "45");
    EXPECT_EQ(f.store.GetProfileString("Settings1", "TimeSpan"), "60");
}

// The stored search setting and the link's own search flag are checked separately because they can
// differ: with "-am" the setting stays 1 while the link does not search.
TEST(DeployDoc, SwitchRulesOfTheDefaults)
{
    struct Case {
        std::vector<std::string> args;
        int sdCard;
        int baud;
        int baudSearch;
        int serialOutput;
        int linkSearch;   // the link's own search flag
    };
    const Case cases[] = {
        {{}, 0, 9600, 1, 0, 1},                 // without "ovi" the SD card setting is cleared
        {{"-ovi"}, 1, 115200, 0, 0, 0},         // SD card without "x": fixed fast link
        {{"-ovi", "-x"}, 1, 9600, 1, 0, 1},
        {{"-da"}, 0, 9600, 0, 0, 0},
        {{"-am"}, 0, 9600, 1, 0, 0},            // the link's rate is fixed; the setting stays
        {{"-so"}, 0, 9600, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // The switches are declared before the fixture, which is given their address, so they are
        // destroyed after it.
        CCmdLineInfo switches;
        switches.Parse(c.args);
        DocFixture f(&switches);
        // The SD card setting is stored as 1 for each case; a 0 afterwards therefore means that
        // the rules cleared it.
        f.store.WriteProfileInt("Settings", "SDMemoryCard", 1);
        CDeployDoc& doc = f.Make();
        EXPECT_EQ(doc.m_settings.sdMemoryCard, c.sdCard);
        EXPECT_EQ(doc.m_settings.link.baudRate, c.baud);
        EXPECT_EQ(doc.m_settings.baudSearch, c.baudSearch);
        EXPECT_EQ(doc.m_settings.serialOutput, c.serialOutput);
        EXPECT_EQ(doc.m_comm.m_autoConnect, c.linkSearch);
    }
}

TEST(DeployDoc, ColourSchemes)
{
    struct Case {
        UINT id;
        int index;
        COLORREF background;
        COLORREF series1;
    };
    const Case cases[] = {
        {cmd::kColorBlue, 0, MakeColorRef(26, 48, 77), MakeColorRef(255, 255, 255)},
        {cmd::kColorGray, 1, MakeColorRef(87, 87, 87), MakeColorRef(255, 255, 255)},
        {cmd::kColorWhite, 2, MakeColorRef(243, 243, 243), MakeColorRef(0, 0, 128)},
        {cmd::kColorBlack, 3, MakeColorRef(30, 30, 30), MakeColorRef(255, 255, 255)},
    };
    DocFixture f;
    CDeployDoc& doc = f.Make();
    for (const Case& c : cases) {
        doc.OnColorScheme(c.id);
        EXPECT_EQ(doc.m_nColorScheme, c.index);
        EXPECT_EQ(doc.m_clrScheme[2], c.background);
        EXPECT_EQ(doc.m_clrScheme[7], c.series1);
        // The chart's copy of a colour has the top byte filled in: the white scheme's background
        // 243, 243, 243 is 0x00F3F3F3 in the table and 0xFFF3F3F3 for the chart.
        EXPECT_EQ(doc.m_clrSchemeChart[2], c.background | 0xFF000000u);
        // Going through all four commands proves that the chosen scheme is checked and that the
        // mark of the previous one is gone.
        for (UINT other : {cmd::kColorBlue, cmd::kColorGray, cmd::kColorWhite, cmd::kColorBlack})
            EXPECT_EQ(cmd::IsChecked(*cmd::FindCommand(other), doc), other == c.id);
    }
    EXPECT_EQ(SchemeTable(kSchemeWhite)[0], MakeColorRef(98, 98, 98));
    EXPECT_EQ(SchemeTable(kSchemeBlue)[5], MakeColorRef(189, 195, 199));
    // The graphs were told once for each of the four schemes, and the probe view not at all, since
    // no check was running.
    EXPECT_EQ(f.views.graphSettings, 4);
    EXPECT_EQ(f.views.probeColors, 0);
    // While a check runs the probe view takes the colours.
    doc.m_bCheckRunning = 1;
    doc.OnColorScheme(cmd::kColorWhite);
    EXPECT_EQ(f.views.probeColors, 1);
}

// Index 5 lies beyond the four schemes. The colours fall back to black, but the number itself is
// left alone, so no scheme command is checked and closing writes back the same "5".
TEST(DeployDoc, UnknownStoredSchemeShowsBlackAndIsKept)
{
    DocFixture f;
    f.store.WriteProfileString("Settings", "ColorScheme", "5");
    CDeployDoc& doc = f.Make();
    EXPECT_EQ(doc.m_nColorScheme, 5);
    EXPECT_EQ(doc.m_clrScheme, SchemeTable(kSchemeBlack));
    for (UINT id : {cmd::kColorBlue, cmd::kColorGray, cmd::kColorWhite, cmd::kColorBlack})
        EXPECT_FALSE(cmd::IsChecked(*cmd::FindCommand(id), doc));
    f.Close();
    EXPECT_EQ(f.store.GetProfileString("Settings", "ColorScheme"), "5");
}

// Cancelling the font dialog must change neither the setting nor the views; accepting it does
// both. The toolbar size is a toggle whose new state is passed to the frame each time.
TEST(DeployDoc, TableFontAndToolbarSize)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    const LogFont before = doc.m_settings.tabFont;
    doc.OnFormat();  // cancelled
    EXPECT_EQ(doc.m_settings.tabFont, before);
    EXPECT_TRUE(f.views.fonts.empty());
    f.dialogs.chooseFont = true;
    f.dialogs.chosenFont.height = -17;
    f.dialogs.chosenFont.faceName = "Mono";
    doc.OnFormat();
    EXPECT_EQ(doc.m_settings.tabFont.faceName, "Mono");
    ASSERT_EQ(f.views.fonts.size(), 1u);
    f.Close();
    // The font is stored as thirteen numbers, beginning with the height, followed by the face
    // name. The numbers not set here are 0.
    EXPECT_EQ(f.store.GetProfileString("Settings", "TabFont2"), "-17 0 0 0 0 0 0 0 0 0 0 0 0 Mono");

    DocFixture g;
    CDeployDoc& other = g.Make();
    const cmd::Command& large = *cmd::FindCommand(cmd::kLargeButtons);
    EXPECT_FALSE(cmd::IsChecked(large, other));
    other.OnLargeButtons();
    EXPECT_TRUE(cmd::IsChecked(large, other));
    other.OnLargeButtons();
    EXPECT_FALSE(cmd::IsChecked(large, other));
    EXPECT_EQ(g.frame.largeButtons, (std::vector<bool>{true, false}));
}

// Yes and No both end the collection and the recording in the document. During a check the
// question is left out, and the document closes in the same state.
TEST(DeployDoc, ClosingACollection)
{
    struct Case {
        int checkRunning;
        int answer;
        std::size_t questions;
    };
    const Case cases[] = {{0, IDNO, 1}, {0, IDYES, 1}, {1, IDNO, 0}};
    for (const Case& c : cases) {
        DocFixture f;
        CDeployDoc& doc = f.Make();
        f.prompt.Clear();
        doc.m_bCollecting = 1;
        doc.m_bDiskRecording = 1;
        doc.m_bCheckRunning = c.checkRunning;
        // The answer is queued for the check case as well, where it must stay unused: the count of
        // questions there is 0.
        f.prompt.QueueAnswer(c.answer);
        doc.OnCloseDocument();
        ASSERT_EQ(f.prompt.Count(), c.questions);
        if (c.questions != 0) {
            EXPECT_EQ(f.prompt.History()[0].text, "Do you want to stop data collection?");
        }
        EXPECT_EQ(doc.m_bCollecting, 0);
        EXPECT_EQ(doc.m_bCheckRunning, 0);
        EXPECT_EQ(doc.m_bDiskRecording, 0);
        EXPECT_EQ(f.frame.panes[2], "Disconnected");
    }
}

// Closing during a collection with the instrument on the line: Yes stops it
// (command mode), No leaves it measuring; the port is closed either way.
TEST(DeployDoc, ClosingStopsTheInstrumentOnlyWhenAsked)
{
    for (int answer : {IDYES, IDNO}) {
        testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess, 10);
        ASSERT_TRUE(inst.Ok());
        DocFixture f;
        CDeployDoc& doc = f.Make();
        // The simulated instrument's port is opened after the document is made, since the port
        // named in the fixture's settings does not open.
        ASSERT_TRUE(doc.m_comm.Open(inst.PortName()));
        ASSERT_TRUE(doc.m_comm.Configure(9600, 8, 0, 0, 2, 5, 1000));
        // The instrument is put in state 1, measuring, by hand; state 2, command mode, can then be
        // reached only if closing sends it there.
        inst.Sim().SetState(1);
        doc.m_bCollecting = 1;
        f.prompt.Clear();
        f.prompt.QueueAnswer(answer);
        doc.OnCloseDocument();
        // The simulator has to finish with what it received before its state is read, otherwise a
        // stop still being handled would look like no stop.
        ASSERT_TRUE(inst.Sim().WaitIdle());
        EXPECT_EQ(inst.Sim().State(), answer == IDYES ? 2 : 1) << answer;
        EXPECT_FALSE(doc.m_comm.IsOpen());
        EXPECT_EQ(doc.m_bCollecting, 0);
    }
}

// The switches select the records written beside the plan: "-c" gives all three, 48 + 224 + 512 =
// 784 bytes, "-cu" the last one alone and "-cph" the first two, 272 bytes. Without a switch no
// file may appear.
TEST(DeployDoc, CompanionConfigurationBesideTheDeployment)
{
    struct Case {
        std::vector<std::string> args;
        std::size_t size;  // 0: no file
    };
    const Case cases[] = {{{}, 0}, {{"-c"}, 48 + 224 + 512}, {{"-cu"}, 512}, {{"-cph"}, 48 + 224}};
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        CCmdLineInfo switches;
        switches.Parse(c.args);
        DocFixture f(&switches);
        CDeployDoc& doc = f.Make();
        ASSERT_TRUE(doc.OnSaveDocument(dir.File("site.a.dep")));
        std::vector<std::uint8_t> pcf;
        bool written = plat::BinaryFile::ReadAll(dir.File("site.a.pcf"), pcf);
        EXPECT_EQ(written, c.size != 0);
        EXPECT_EQ(pcf.size(), c.size);
        // With "-cu" the user record begins the file, so its version is at offset 72; with "-c"
        // the other two records come before it.
        if (c.size == 512) {
            EXPECT_EQ(pcf[72] | (pcf[73] << 8), 20002);  // software version of the user record
        }
    }
    // The last extension is replaced and earlier dots in the name stay. A dot in a folder name
    // does not count, so "/data.v2/site" gets ".pcf" added at its end.
    EXPECT_EQ(CompanionConfigPath("/data/site.a.dep"), "/data/site.a.pcf");
    EXPECT_EQ(CompanionConfigPath("/data.v2/site"), "/data.v2/site.pcf");
}

// The instrument configuration beside the plan cannot be saved (a folder of
// its name in the way, the rename that puts it in place refused): the save
// fails with the configuration file and the reason in the message, and the
// document still has changes to save.
TEST(DeployDoc, ACompanionConfigurationNotSavedFailsTheSave)
{
    struct Case {
        const char* what;
        bool folder;   // else the rename of the configuration file is refused
        const char* reason;
    } cases[] = {
        {"folder in the way", true, "cannot open: Is a directory"},
        {"rename refused", false, "cannot replace the file: Invalid cross-device link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string pcf = dir.File("site.pcf");
        if (c.folder) {
            ASSERT_TRUE(std::filesystem::create_directory(pcf));
        }
        plat::testing::FileFaults faults;
        // The fault answers EXDEV just for the rename onto the configuration file and 0 for
        // others, so the ".dep" file's own replacement is not what fails.
        if (!c.folder)
            faults.rename = [pcf](const std::string&, const std::string& to) { return to == pcf ? EXDEV : 0; };
        CCmdLineInfo switches;
        switches.Parse({"-c"});
        DocFixture f(&switches);
        CDeployDoc& doc = f.Make();
        doc.SetPathName(dir.File("site.dep"));
        doc.SetModifiedFlag();
        f.prompt.Clear();
        {
            // The faults are in force for the save alone and end with this scope, before the
            // results are checked.
            plat::testing::ScopedFileFaults seam(faults);
            doc.OnFileSave();
        }
        EXPECT_TRUE(doc.IsModified());
        ASSERT_EQ(f.prompt.Count(), 1u);
        EXPECT_EQ(f.prompt.History()[0].text, "Failed to save document.\r\r" + pcf + ": " + c.reason);
        // Neither case may leave a regular file under the configuration's name: in the first the
        // folder is still there, in the second nothing was put in place.
        EXPECT_FALSE(std::filesystem::is_regular_file(pcf));
    }
}

TEST(DeployDoc, AnalogScalingReachesTheInputs)
{
    DocFixture f;
    f.store.WriteProfileString("Settings\\AnalogScaling", "Conversion2", "1");
    f.store.WriteProfileString("Settings\\AnalogScaling", "SensorMax2", "2.5");
    f.store.WriteProfileString("Settings\\AnalogScaling", "UnitMax2", "20.0");
    f.store.WriteProfileString("Settings\\AnalogScaling", "Offset2", "-0.5");
    CDeployDoc& doc = f.Make();
    EXPECT_EQ(doc.m_analog[0].kind, 0);
    EXPECT_DOUBLE_EQ(doc.m_analog[0].highVoltage, 5.0);
    EXPECT_DOUBLE_EQ(doc.m_analog[0].highValue, 65535.0);
    EXPECT_EQ(doc.m_analog[1].kind, 1);
    EXPECT_DOUBLE_EQ(doc.m_analog[1].highVoltage, 2.5);
    EXPECT_DOUBLE_EQ(doc.m_analog[1].highValue, 20.0);
    EXPECT_DOUBLE_EQ(doc.m_analog[1].offset, -0.5);
}

// The first number of the stored text is the method, so the second row hands on 2. With no text
// stored the default 3 is handed on.
TEST(DeployDoc, ProcessingParametersReachTheWaveDataOnlyWhenReadable)
{
    struct Case {
        const char* zezo;
        unsigned method;  // what the wave data holds afterwards
    };
    const Case cases[] = {
        {nullptr, 3},
        {"2 0.03 0.4 0.03 0.8 0.02 1.25 10 32 32 1 7 90 0.5 1", 2},
        {"0 0.03 0.4 0.03 0.8 0.02 1.25 10 32 32 1 7 90 0.5 1", 0},  // fallback, not handed on
    };
    for (const Case& c : cases) {
        DocFixture f;
        if (c.zezo != nullptr)
            f.store.WriteProfileString("Settings", "ZezoZurc", c.zezo);
        CDeployDoc& doc = f.Make();
        EXPECT_EQ(doc.m_waveData.m_procPar.method, c.method) << (c.zezo ? c.zezo : "default");
    }
    DocFixture f;
    CDeployDoc& doc = f.Make();
    // Saving the deployment name also passes it to the wave history as its prefix, so the two must
    // agree afterwards.
    doc.m_settings.deployment = "BAY07";
    doc.SaveDeploymentName();
    EXPECT_EQ(doc.m_waveHistory.m_prefix, "BAY07");
}

}  // namespace
