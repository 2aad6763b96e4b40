// The switches that reach the link, the fixed baud rate that leaves the
// stored baud-rate search alone, the automatic resume of a collection at
// start-up, the automatic start that is refused only once, and the views fed
// afresh from the newest data file by the periodic task and by the
// companion program's results notice.
#include <gtest/gtest.h>

#include <functional>

#include "comm/protocol_values.h"
#include "doc_fakes.h"
#include "document/commands.h"
#include "online_fixture.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

using apptest::DocFixture;
using apptest::Profile;
using apptest::S;

namespace {

CCmdLineInfo Parsed(std::vector<std::string> args)
{
    CCmdLineInfo c;
    c.Parse(args);
    return c;
}

TEST(SwitchesReachTheLink, CopiedWhenTheDocumentIsBuilt)
{
    struct Case {
        std::vector<std::string> args;
        const char* what;
        std::function<bool(const CXqComm&)> holds;
    };
    const Case cases[] = {
        {{}, "no switch sets none",
         [](const CXqComm& c) {
             return !c.m_stationMode && !c.m_switchBeta && !c.m_switchDvl && !c.m_commTest && !c.m_fixedBaud &&
                    !c.m_readerSwitchWl && c.m_commTestA == 1000 && c.m_commTestB == 1 && c.m_commTestC == 1000;
         }},
        {{"-z"}, "z is the station mode", [](const CXqComm& c) { return c.m_stationMode == 1; }},
        {{"-beta"}, "beta", [](const CXqComm& c) { return c.m_switchBeta == 1 && !c.m_switchDvl; }},
        {{"-dvl"}, "dvl", [](const CXqComm& c) { return c.m_switchDvl == 1 && !c.m_switchBeta; }},
        {{"-test"}, "test keeps its default numbers",
         [](const CXqComm& c) {
             return c.m_commTest == 1 && c.m_commTestA == 1000 && c.m_commTestB == 1 && c.m_commTestC == 1000;
         }},
        {{"-test:500,2,250"}, "test with its numbers",
         [](const CXqComm& c) {
             return c.m_commTest == 1 && c.m_commTestA == 500 && c.m_commTestB == 2 && c.m_commTestC == 250;
         }},
        {{"-wl"}, "wl sets the reader's flag", [](const CXqComm& c) { return c.m_readerSwitchWl == 1; }},
        {{"-am"}, "am fixes the rate and turns the search off",
         [](const CXqComm& c) { return c.m_fixedBaud == 1 && c.m_autoConnect == 0; }},
    };
    for (const Case& c : cases) {
        const CCmdLineInfo switches = Parsed(c.args);
        DocFixture f(&switches);
        CDeployDoc& doc = f.Make();
        EXPECT_TRUE(c.holds(doc.m_comm)) << c.what;
    }
}

// "am" is for the run it is given in: the stored "BaudSearch" survives it,
// while "da" (and the recorder module's card) switch the setting off.
TEST(SwitchesReachTheLink, FixedBaudLeavesTheStoredSearchAlone)
{
    struct Case {
        const char* sw;
        int searchDuringRun;
        std::string storedAfter;
    } cases[] = {
        {"-am", 0, "1"},
        {"-da", 0, "0"},
        {"-x", 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sw);
        const CCmdLineInfo switches = Parsed({c.sw});
        DocFixture f(&switches);
        f.store.WriteProfileInt("Settings", "BaudSearch", 1);
        CDeployDoc& doc = f.Make();
        EXPECT_EQ(doc.m_comm.m_autoConnect, c.searchDuringRun);
        EXPECT_EQ(doc.BaudSearchOn(), c.searchDuringRun == 1);
        f.Close();
        EXPECT_EQ(f.store.GetProfileString("Settings", "BaudSearch"), c.storedAfter);

        // The next run without a switch searches as the setting says.
        DocFixture next;
        next.store.WriteProfileString("Settings", "BaudSearch", c.storedAfter);
        EXPECT_EQ(next.Make().m_comm.m_autoConnect, c.storedAfter == "1" ? 1 : 0);
    }
}

// The serial-port settings' search box does not turn the search on under "am".
TEST(SwitchesReachTheLink, PortSettingsKeepTheFixedRate)
{
    const CCmdLineInfo switches = Parsed({"-am"});
    DocFixture f(&switches);
    CDeployDoc& doc = f.Make();
    f.dialogs.comm = [](CommModel& m) {
        m.search = 1;
        return DialogResult::OK;
    };
    doc.OnSerialPort();
    EXPECT_EQ(doc.m_settings.baudSearch, 1);
    EXPECT_EQ(doc.m_comm.m_autoConnect, 0);
}

// Onboard wave processing refuses the online start. An automatic start is
// refused once: the timer that brought it stops, so the message does not
// come back every period.
TEST(AutomaticStart, RefusedOnceNotEveryPeriod)
{
    struct Case {
        std::vector<std::string> args;
        int timerAfter;   // -1 stopped
    } cases[] = {
        {{"-s5"}, -1},
        {{"-r"}, -1},
        {{}, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "manual start" : c.args[0]);
        const CCmdLineInfo switches = Parsed(c.args);
        DocFixture f(&switches);
        CDeployDoc& doc = f.Make();
        doc.m_config.WpEnabled = 1;
        f.frame.timers[1] = 60000;
        f.prompt.Clear();
        doc.OnStartDataCollection();
        EXPECT_EQ(f.frame.timers[1], c.timerAfter);
        ASSERT_EQ(f.prompt.Count(), 1u);
        EXPECT_EQ(f.prompt.History()[0].text,
                  "Onboard wave processing is enabled.\r\rPlease use the Start Recorder Deployment command\rto "
                  "start data collection.");
        EXPECT_EQ(doc.m_bCollecting, 0);
    }
}

// ---- Resume at start-up ---------------------------------------------------------

class Resume : public apptest::OnlineFixture {
protected:
    CDeployDoc& MakeWithCompanion()
    {
        f.app.brinemarInstalled = true;
        f.store.WriteProfileString("Settings", "DataFolder", dir.Path());
        f.store.WriteProfileInt("Settings", "BaudSearch", 1);
        return Make();
    }
};

TEST_F(Resume, AMeasuringInstrumentIsResumed)
{
    CDeployDoc& doc = MakeWithCompanion();
    inst.Sim().SetStream({{S(Profile(1)), S(Profile(2)), S(Profile(3))}, 1, 3.0, 0, false});
    inst.Sim().StartMeasuringNow();
    doc.OnResumeCollection();
    EXPECT_EQ(doc.m_bResumed, 1);
    EXPECT_EQ(f.frame.panes[2], "Resuming...");
    ASSERT_EQ(f.frame.posted.size(), 1u);
    EXPECT_EQ(f.frame.posted[0], static_cast<UINT>(cmd::kStartDataCollection));
    // Nothing was asked, the instrument was not stopped, and the search is
    // back as the setting has it.
    EXPECT_EQ(f.prompt.Count(), 0u);
    EXPECT_EQ(inst.Sim().CountOf("MC"), 0u);
    EXPECT_EQ(doc.m_comm.m_autoConnect, 1);

    // The start that was posted is not refused for onboard wave processing,
    // and attaches to the running instrument.
    doc.m_config.WpEnabled = 1;
    doc.OnStartDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 1);
    EXPECT_EQ(doc.m_bResumed, 0);
    EXPECT_EQ(f.frame.panes[2], "Collecting...");
    // The instrument goes on measuring, and its records arrive.
    EXPECT_GE(Pump(doc), 1);
    EXPECT_GT(doc.m_current.m_cell[0].velocity[0], 0.0);
    doc.OnCloseDocument();
}

// The resumed collection is recorded for the companion program in the data
// folder, which a first run has still to make.
TEST_F(Resume, TheHandOverMakesAMissingDataFolder)
{
    CDeployDoc& doc = MakeWithCompanion();
    doc.m_settings.dataFolder = dir.File("new/Data");
    inst.Sim().SetStream({{S(Profile(1))}, 1, 100.0, 0, false});
    inst.Sim().StartMeasuringNow();
    doc.OnResumeCollection();
    doc.OnStartDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 1);
    EXPECT_EQ(doc.m_bDiskRecording, 1);
    EXPECT_EQ(doc.m_comm.m_dataFilePath, dir.File("new/Data") + "/data_0000.qmr");
    EXPECT_EQ(f.prompt.Count(), 0u);
    doc.OnCloseDocument();
    // The recording starts with the instrument's configuration (its
    // recorder has no file to take it from), so it can be read back.
    const std::string bytes = testsupport::TempDir::Read(dir.File("new/Data") + "/data_0000.qmr");
    ASSERT_GE(bytes.size(), 784u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xA5);
    EXPECT_EQ(bytes[1], 0x05);
    EXPECT_EQ(static_cast<unsigned char>(bytes[48]), 0xA5);
    EXPECT_EQ(bytes[49], 0x04);
}

TEST_F(Resume, AnIdleInstrumentIsNotStartedAndTheLinkCloses)
{
    CDeployDoc& doc = MakeWithCompanion();
    inst.Sim().SetState(protocol::kStateCommand);
    doc.OnResumeCollection();
    EXPECT_EQ(doc.m_bResumed, 1);
    EXPECT_TRUE(f.frame.posted.empty());
    EXPECT_FALSE(doc.m_comm.IsOpen());
    EXPECT_EQ(doc.m_comm.m_autoConnect, 1);
}

TEST_F(Resume, NothingWhileCollecting)
{
    CDeployDoc& doc = MakeWithCompanion();
    doc.m_bCollecting = 1;
    doc.OnResumeCollection();
    EXPECT_EQ(doc.m_bResumed, 0);
    EXPECT_TRUE(f.frame.posted.empty());
    EXPECT_EQ(inst.Sim().CountOf("II"), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());
    doc.m_bCollecting = 0;
}

// The resume's connect does not search other rates: an instrument that is
// not at the set rate is not found (and not moved).
TEST_F(Resume, NoBaudSearchWhileResuming)
{
    CDeployDoc& doc = MakeWithCompanion();
    inst.Sim().SetBaudRate(9600);
    f.prompt.QueueAnswer(IDOK);
    doc.OnResumeCollection();
    EXPECT_TRUE(f.frame.posted.empty());
    EXPECT_EQ(inst.Sim().BaudRate(), 9600u);
    EXPECT_EQ(doc.m_comm.m_autoConnect, 1);
}

// The expert switch reaches the link when it opens.
TEST_F(Resume, OpeningTheLinkCopiesTheExpertSwitch)
{
    for (bool expert : {false, true}) {
        SCOPED_TRACE(expert);
        CCmdLineInfo switches;
        switches.m_bExpert = expert ? 1 : 0;
        f.app.cmdInfo = &switches;
        CDeployDoc& doc = Make();
        ASSERT_TRUE(doc.Connect(true, false, false));
        EXPECT_EQ(doc.m_comm.m_switchExpert, expert ? 1 : 0);
        doc.Disconnect();
        f.Close();
    }
}

// ---- Newest data file ---------------------------------------------------------

class LatestFile : public ::testing::Test {
protected:
    CDeployDoc& Make()
    {
        CDeployDoc& doc = f.Make();
        spec.profiles = 2;
        path = testsupport::WriteRecording(dir.Path(), spec, "newest");
        doc.m_settings.dataFolder = dir.Path();
        doc.m_strDownloadFolder = "/elsewhere/old.qmr";
        f.views.dataViewUpdates = 0;
        return doc;
    }
    bool Loaded(const CDeployDoc& doc) const
    {
        return doc.m_strDownloadFolder == path &&
               std::abs(doc.m_current.m_cell[0].velocity[0] - testsupport::RecordingVelocity(spec, 1)) < 1e-9;
    }

    testsupport::TempDir dir;
    DocFixture f;
    testsupport::RecordingSpec spec;
    std::string path;
};

TEST_F(LatestFile, ThePeriodicTaskReloadsOnlyForTheDownloadNumber)
{
    struct Case {
        const char* number;
        int latestMode;
        bool reloads;
    } cases[] = {
        {"fpHd", 1, true},
        {"fpHd", 0, false},
        {"0123456", 1, false},
        {"FPHD", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + (c.latestMode ? " latest" : " not latest"));
        CDeployDoc& doc = Make();
        doc.m_settings.number = c.number;
        doc.m_bLatestFileMode = c.latestMode;
        EXPECT_EQ(doc.RefreshLatestFileByTimer(), c.reloads);
        EXPECT_EQ(Loaded(doc), c.reloads);
        EXPECT_EQ(f.views.dataViewUpdates > 0, c.reloads);
        if (!c.reloads) {
            EXPECT_EQ(doc.m_strDownloadFolder, "/elsewhere/old.qmr");
        }
        f.Close();
    }
}

TEST_F(LatestFile, TheResultsNoticeSavesTheNameAndReloads)
{
    for (int latestMode : {1, 0}) {
        SCOPED_TRACE(latestMode);
        CDeployDoc& doc = Make();
        doc.m_settings.deployment = "Harbour";
        doc.m_bLatestFileMode = latestMode;
        doc.OnResultsUpdatedNotice();
        EXPECT_EQ(f.store.GetProfileString("Settings", "Deployment"), "Harbour");
        EXPECT_EQ(Loaded(doc), latestMode == 1);
        // The file loaded before is forgotten either way.
        if (latestMode == 0) {
            EXPECT_TRUE(doc.m_strDownloadFolder.empty());
        }
        f.Close();
    }
}

TEST_F(LatestFile, AnEmptyFolderLoadsNothing)
{
    CDeployDoc& doc = Make();
    testsupport::TempDir empty;
    doc.m_settings.dataFolder = empty.Path();
    doc.m_settings.number = "fpHd";
    doc.m_bLatestFileMode = 1;
    EXPECT_FALSE(doc.RefreshLatestFileByTimer());
    EXPECT_TRUE(doc.m_strDownloadFolder.empty());
    EXPECT_EQ(f.views.dataViewUpdates, 0);
}

}  // namespace
