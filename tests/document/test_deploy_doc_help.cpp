// The other document commands: the deployment log, the help documents and
// the web pages through a recording stand-in for the desktop's opener; the
// modem settings with timer 1; the Ulk load processing; the data logger's
// firmware upgrade against the simulator's logger.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "comm/xq_comm.h"
#include "doc_fakes.h"
#include "document/commands.h"
#include "document/help_pages.h"
#include "online_fixture.h"
#include "platform/file.h"
#include "support/instrument_simulator.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kNoViewer =
    "\rNo viewer could be started to show this file.\rInstall xdg-open (Debian package xdg-utils).";

class Host : public apptest::FakeDialogs {
public:
    DialogResult RunModem(ModemModel& model) override
    {
        modemSeen.push_back(model);
        if (!modem)
            return DialogResult::Cancel;
        modem(model);
        return DialogResult::OK;
    }
    DialogResult RunUlkProcessing(UlkProcessingModel& model) override
    {
        ulkSeen.push_back(model);
        if (!ulk)
            return DialogResult::Cancel;
        ulk(model);
        return DialogResult::OK;
    }
    std::function<void(ModemModel&)> modem;
    std::vector<ModemModel> modemSeen;
    std::function<void(UlkProcessingModel&)> ulk;
    std::vector<UlkProcessingModel> ulkSeen;
};

void Touch(const std::string& path, fs::file_time_type time)
{
    std::ofstream(path) << "x";
    fs::last_write_time(path, time);
}

// The current folder for the life of the object.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

class MoreCommands : public ::testing::Test {
protected:
    CDeployDoc& Make()
    {
        DocSeams seams{&f.files, &host, &f.frame, &f.views, &f.store, nullptr, &opener};
        doc = std::make_unique<CDeployDoc>(f.app, seams);
        f.prompt.Clear();
        return *doc;
    }
    std::string LastMessage() const { return f.prompt.Count() ? f.prompt.History().back().text : std::string(); }

    apptest::DocFixture f;
    Host host;
    apptest::RecordingOpener opener;
    testsupport::TempDir dir;
    std::unique_ptr<CDeployDoc> doc;
};

}  // namespace

TEST_F(MoreCommands, ViewLogOpensTheLogBesideTheDeployment)
{
    CDeployDoc& d = Make();
    struct Case {
        std::string pathName;   // the document's file ("" none)
        std::string name;       // the deployment name
        std::string log;        // the file opened ("" none)
    };
    const std::string folder = dir.Path().string();
    const Case cases[] = {
        {folder + "/dep1.dep", "", folder + "/dep1.log"},
        {folder + "/site", "", folder + "/site.log"},                      // no extension: ".log" appended
        {folder + "/v1.2/harbour", "", folder + "/v1.2/harbour.log"},      // a dot of a folder is no extension
        {"", "BAY", folder + "/BAY.log"},                                  // named only: the current folder
    };
    InFolder in(folder);
    fs::create_directories(folder + "/v1.2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        std::ofstream(c.log) << "log";
        d.SetPathName(c.pathName, false);
        std::snprintf(d.m_config.DeploymentName, sizeof d.m_config.DeploymentName, "%s", c.name.c_str());
        opener.started.clear();
        d.OnViewLog();
        ASSERT_EQ(opener.started.size(), 1u);
        EXPECT_EQ(opener.Targets()[0], c.log);
    }

    // A log not written yet: the path and "File not found.", nothing started.
    opener.started.clear();
    d.SetPathName(folder + "/new.dep", false);
    d.OnViewLog();
    EXPECT_TRUE(opener.started.empty());
    EXPECT_EQ(LastMessage(), folder + "/new.log\rFile not found.");
    // Neither a file nor a name (nor a name that would leave the folder): no log.
    for (const char* name : {"", "../x"}) {
        d.SetPathName("", false);
        std::snprintf(d.m_config.DeploymentName, sizeof d.m_config.DeploymentName, "%s", name);
        f.prompt.Clear();
        d.OnViewLog();
        EXPECT_TRUE(opener.started.empty());
        EXPECT_EQ(LastMessage(), "This deployment has no log file yet:\rit has neither a file nor a deployment name.");
    }
    // No opener could be started.
    opener.missing = {"xdg-open"};
    d.SetPathName(folder + "/dep1.dep", false);
    d.OnViewLog();
    EXPECT_EQ(LastMessage(), folder + "/dep1.log" + kNoViewer);
}

TEST_F(MoreCommands, HelpDocumentsTheNewestOfTheProgramsDocFolder)
{
    // The program's folder with its "doc" folder.
    const std::string program = dir.Path().string() + "/program/";
    const std::string docs = program + "doc/";
    fs::create_directories(docs);
    f.app.definitionsFolder = program;
    CDeployDoc& d = Make();
    EXPECT_EQ(d.HelpFolder(), docs);

    // Nothing there yet.
    d.OnQuickGuide();
    EXPECT_EQ(LastMessage(), "File not found!\rContact Velmar for an updated Quick Guide.");
    d.OnReleaseNotes();
    EXPECT_EQ(LastMessage(), "File not found!\rContact Velmar for updated release notes.");
    EXPECT_TRUE(opener.started.empty());

    // Of two guides the one written last, whatever its name; the case of the
    // extension does not matter; a folder named like a guide is no guide.
    const auto now = fs::file_time_type::clock::now();
    Touch(docs + "Guide 2.PDF", now - std::chrono::hours(2));
    Touch(docs + "A Guide.pdf", now - std::chrono::hours(1));
    Touch(docs + "Old Guide.pdf", now - std::chrono::hours(30));
    fs::create_directories(docs + "folder.pdf");
    Touch(docs + "QumoReadMe.txt", now - std::chrono::hours(5));
    Touch(docs + "ReadMe.txt.bak", now);
    d.OnQuickGuide();
    d.OnReleaseNotes();
    EXPECT_EQ(opener.Targets(), (std::vector<std::string>{docs + "A Guide.pdf", docs + "QumoReadMe.txt"}));

    // No opener could be started: the path and what to install.
    opener.missing = {"xdg-open"};
    d.OnQuickGuide();
    EXPECT_EQ(LastMessage(), docs + "A Guide.pdf" + kNoViewer);

    // Without the doc folder the current folder is searched.
    fs::remove_all(docs);
    const std::string here = dir.Path().string() + "/here";
    fs::create_directories(here);
    Touch(here + "/local.pdf", now);
    InFolder in(here);
    opener.missing.clear();
    opener.started.clear();
    d.OnQuickGuide();
    EXPECT_EQ(opener.Targets(), (std::vector<std::string>{fs::current_path().string() + "/local.pdf"}));
}

TEST_F(MoreCommands, WebPagesGoToTheOpener)
{
    CDeployDoc& d = Make();
    d.OnWebPage();
    d.OnSupportPage();
    EXPECT_EQ(opener.Targets(), (std::vector<std::string>{kVelmarWebPage, kVelmarSupportPage}));
    EXPECT_EQ(f.prompt.Count(), 0u);
    opener.missing = {"xdg-open"};
    d.OnSupportPage();
    EXPECT_EQ(LastMessage(), kVelmarSupportPage + "\rNo web browser could be started to show this page.\r"
                             "Install xdg-open (Debian package xdg-utils) or open the address in a browser.");
    // The help commands are always enabled.
    for (UINT id : {cmd::kViewLog, cmd::kQuickGuide, cmd::kReleaseNotes, cmd::kWebPage, cmd::kSupportPage})
        EXPECT_TRUE(cmd::IsEnabled(*cmd::FindCommand(id), d)) << id;
}

// OK on the modem settings without a change leaves the document unmodified.
TEST_F(MoreCommands, ModemOkWithoutAChangeKeepsTheDocument)
{
    CDeployDoc& d = Make();
    host.modem = [](ModemModel&) {};
    d.OnModem();
    ASSERT_EQ(host.modemSeen.size(), 1u);
    EXPECT_FALSE(d.IsModified());
    host.modem = [](ModemModel& m) { m.options.delimiter = ","; };
    d.OnModem();
    EXPECT_TRUE(d.IsModified());
}

TEST_F(MoreCommands, ModemSettingsReachTheLinkAndTimerOne)
{
    CDeployDoc& d = Make();
    d.m_settings.number = "555 1234";
    d.m_settings.interval = 30;
    d.m_settings.onlineExport.delimiter = "|";
    d.m_config.ProfileInterval = 600;

    // Cancel changes nothing and leaves the timer alone.
    f.frame.timers[1] = 5000;
    d.OnModem();
    ASSERT_EQ(host.modemSeen.size(), 1u);
    const ModemModel& shown = host.modemSeen[0];
    EXPECT_EQ(shown.phoneNumber, "555 1234");
    EXPECT_EQ(shown.connectInterval, 30);
    EXPECT_EQ(shown.options.delimiter, "|");
    EXPECT_EQ(shown.config.ProfileInterval, 600);
    EXPECT_EQ(f.frame.timers[1], 5000);
    EXPECT_FALSE(d.IsModified());

    // Automatic download on: the link takes the settings, timer 1 ticks every second.
    host.modem = [](ModemModel& m) {
        m.autoDownload = 1;
        m.phoneNumber = "0047 99";
        m.initString = "AT&F";
        m.connectInterval = 60;
        m.maxRedials = 5;
        m.redialWait = 20;
        m.dialTimeout = 90;
        m.dataFolder = "/data/in";
        m.asciiFolder = "/data/ascii";
        m.exportAscii = 1;
        m.recorderAddress = 7;
        m.options.fileTypes = 0x1234;
    };
    d.OnModem();
    EXPECT_EQ(f.frame.timers[1], 1000);
    EXPECT_EQ(d.m_settings.autoDownload, 1);
    EXPECT_EQ(d.m_settings.dataFolder, "/data/in");
    EXPECT_EQ(d.m_settings.onlineExport.fileTypes, 0x1234);
    EXPECT_EQ(d.m_comm.m_phoneNumber, "0047 99");
    EXPECT_EQ(d.m_comm.m_initString, "&F");
    EXPECT_EQ(d.m_comm.m_connectInterval, 3600);
    EXPECT_EQ(d.m_comm.m_maxRedials, 5);
    EXPECT_EQ(d.m_comm.m_redialWait, 20);
    EXPECT_EQ(d.m_comm.m_dialTimeout, 90);
    EXPECT_EQ(d.m_comm.m_recorderAddress, 7);
    EXPECT_EQ(d.m_comm.m_dataFolder, "/data/in");
    EXPECT_EQ(d.m_comm.m_asciiFolder, "/data/ascii");
    EXPECT_TRUE(d.m_comm.m_asciiOutput);
    EXPECT_EQ(d.m_comm.m_binaryExtension, ".qmr");
    EXPECT_TRUE(d.IsModified());
    // New and Open wait while the automatic download is on.
    EXPECT_FALSE(cmd::IsEnabled(*cmd::FindCommand(cmd::kFileNew), d));

    // Off: timer 1 stops.
    host.modem = [](ModemModel& m) { m.autoDownload = 0; };
    d.OnModem();
    EXPECT_EQ(f.frame.timers[1], -1);
    EXPECT_TRUE(cmd::IsEnabled(*cmd::FindCommand(cmd::kModem), d));
}

TEST_F(MoreCommands, UlkProcessingShowsTheCellFromOneAndStoresItFromZero)
{
    CDeployDoc& d = Make();
    d.m_config.NumberOfCells = 8;
    d.m_config.ProfileInterval = 4;
    d.m_ulk.m_results.resize(3);

    // Cancel keeps the settings and the results.
    d.m_ulkSettings.cellIndex = 11;   // beyond the plan's cells
    d.OnUlkProcessing();
    ASSERT_EQ(host.ulkSeen.size(), 1u);
    EXPECT_EQ(host.ulkSeen[0].cellNumber, 8);
    EXPECT_EQ(host.ulkSeen[0].cells, 8);
    EXPECT_EQ(host.ulkSeen[0].normSpeed, 4.5);
    EXPECT_EQ(d.m_ulkSettings.cellIndex, 11);
    EXPECT_EQ(d.m_ulk.m_results.size(), 3u);

    struct Case {
        int averageInterval;
        int cellNumber;
        unsigned toAverage;   // averaging interval in measurement intervals of 4 s
        int cellIndex;
        unsigned recordCell;  // the load record's cell, counted from 1
    };
    const Case cases[] = {
        {60, 3, 15, 2, 3},
        {10, 1, 2, 0, 1},    // 10 / 4 = 2 (whole intervals)
        {3, 0, 1, 0, 1},     // shorter than one interval: 1; cell 0 stores index 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.averageInterval);
        d.m_ulk.m_results.resize(2);
        host.ulk = [&c](UlkProcessingModel& m) {
            m.averageInterval = c.averageInterval;
            m.cellNumber = c.cellNumber;
            m.speedSource = 1;
            m.normSpeed = 3.0;
            m.warningLevel = 25;
            m.gain = 2.5;
            m.offset = -1.0;
            m.twoBeams = 1;
            m.tiltCompensation = 1;
        };
        d.OnUlkProcessing();
        EXPECT_EQ(d.m_ulkSettings.cellIndex, c.cellIndex);
        EXPECT_EQ(d.m_ulk.m_cellNumber, c.recordCell);
        EXPECT_EQ(d.m_ulk.m_recordsToAverage, c.toAverage);
        EXPECT_EQ(d.m_ulk.m_speedSource, 1u);
        EXPECT_EQ(d.m_ulk.m_normSpeed, 3.0);
        EXPECT_EQ(d.m_ulk.m_warningLevel, 25.0);
        EXPECT_EQ(d.m_ulk.m_gain, 2.5);
        EXPECT_EQ(d.m_ulk.m_offset, -1.0);
        EXPECT_EQ(d.m_ulk.m_twoBeams, 1u);
        EXPECT_EQ(d.m_ulk.m_tiltCompensation, 1u);
        EXPECT_TRUE(d.m_ulk.m_results.empty());
    }
    // Shown again: the stored index + 1.
    d.OnUlkProcessing();
    EXPECT_EQ(host.ulkSeen.back().cellNumber, 1);
    // A plan without a measurement interval counts it as one second.
    d.m_config.ProfileInterval = 0;
    host.ulk = [](UlkProcessingModel& m) { m.averageInterval = 30; };
    d.OnUlkProcessing();
    EXPECT_EQ(d.m_ulk.m_recordsToAverage, 30u);
}

// ---------------------------------------------------------------------------
// The data logger's firmware upgrade.

namespace {

class TallorUpgrade : public apptest::OnlineFixture {
protected:
    void SetLoggerFitted(bool fitted)
    {
        testsupport::HardwareFields hw;
        hw.firmwareOption = kFirmwareOptionZlr;
        hw.recorderSize = 4;
        // Data logger fitted, SD card inserted and of a known type.
        hw.status = fitted ? 0x10 | 0x400 | 0x2000 : 0;
        inst.Sim().SetConfiguration(apptest::S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(),
                                    inst.Sim().User());
    }
    std::string LoggerFile(int blocks)
    {
        std::string image(static_cast<std::size_t>(blocks) * 4096, '\0');
        std::uint32_t seed = 5;
        for (char& c : image) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        const std::uint16_t check = testsupport::InstrumentSimulator::Crc16(image);
        const std::string content = image + std::string{static_cast<char>(check & 0xFF), static_cast<char>(check >> 8)};
        const std::string path = dir.File("tallor.bin");
        EXPECT_TRUE(plat::BinaryFile::WriteAll(path, content.data(), content.size()));
        return path;
    }
};

}  // namespace

TEST_F(TallorUpgrade, TheChosenFileReachesTheLoggerAndTheLinkCloses)
{
    SetLoggerFitted(true);
    inst.Sim().SetLogger(false, true);
    const std::string path = LoggerFile(2);
    CDeployDoc& doc = Make();

    // No file chosen: nothing happens.
    doc.OnTallorUpgrade();
    EXPECT_EQ(inst.Sim().CountOf("TS"), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());

    f.files.openPath = path;
    doc.OnTallorUpgrade();
    EXPECT_EQ(inst.Sim().LoggerBlocks(), (std::vector<int>{0, 1}));
    ASSERT_EQ(inst.Sim().LoggerBoots().size(), 1u);
    EXPECT_EQ(inst.Sim().LoggerBoots()[0].byteCount, 8192u);
    EXPECT_FALSE(doc.m_comm.IsOpen());
    EXPECT_GT(f.frame.redraws, 0);
    // Enabled only while no collection runs.
    EXPECT_TRUE(cmd::IsEnabled(*cmd::FindCommand(cmd::kTallorUpgrade), doc));
    doc.m_bCollecting = 1;
    EXPECT_FALSE(cmd::IsEnabled(*cmd::FindCommand(cmd::kTallorUpgrade), doc));
}

TEST_F(TallorUpgrade, RefusalsAreToldAndTheLinkCloses)
{
    // An instrument without the logger: told, nothing sent to a logger.
    SetLoggerFitted(false);
    CDeployDoc& doc = Make();
    f.files.openPath = LoggerFile(1);
    doc.OnTallorUpgrade();
    EXPECT_EQ(LastMessage(), "The instrument has no Tallor data logger.");
    EXPECT_EQ(inst.Sim().CountOf("TS"), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());

    // No instrument on the line: "Unable to connect to instrument!".
    f.prompt.Clear();
    doc.m_settings.baudSearch = 0;
    inst.Sim().SetBaudRate(9600);
    doc.OnTallorUpgrade();
    EXPECT_EQ(LastMessage(), "Unable to connect to instrument!");
    EXPECT_FALSE(doc.m_comm.IsOpen());
}
