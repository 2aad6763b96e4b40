// The instrument checks and the other online starts against the simulated
// instrument: each check started from its command, the probe view switched
// in while it runs and the graph tabs back after Stop, the start mode the
// instrument got, the records handed to the probe view, the failures that
// close the link, and the enable rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "comm/protocol_values.h"
#include "document/commands.h"
#include "doc_fakes.h"
#include "online_fixture.h"
#include "platform/messages.h"
#include "support/instrument_simulator_live.h"

namespace {

using Checks = apptest::OnlineFixture;
using testsupport::InstrumentSimulator;

// The start-command word of the user record the instrument holds.
int StartWord(const std::string& user)
{
    return static_cast<std::uint8_t>(user.at(464)) | (static_cast<std::uint8_t>(user.at(465)) << 8);
}

class CheckFixture : public Checks {
protected:
    CheckFixture()
    {
        InstrumentSimulator::CheckStreams streams;
        streams.itemsPerSecond = 40.0;
        streams.probeSamples = 50;
        streams.rangeCells = 20;
        streams.stageSamples = 100;
        inst.Sim().SetCheckStreams(true, streams);
    }

    void Run(UINT id)
    {
        const cmd::Command* c = cmd::FindCommand(id);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->handler, nullptr);
        c->handler(*f.doc, id);
    }

    void Drain()
    {
        testsupport::QueueMessageTarget::Message m{};
        while (owner.Take(m, 100)) {
        }
    }

    // Hands the announced records to the document for a while; the ids handed.
    std::vector<int> PumpFor(CDeployDoc& doc, int ms)
    {
        std::vector<int> ids;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        testsupport::QueueMessageTarget::Message m{};
        while (std::chrono::steady_clock::now() < end)
            if (owner.Take(m, 50) && m.msg == WM_NEW_RECORD) {
                doc.OnNewData(static_cast<int>(m.wParam & 0xFF));
                ids.push_back(static_cast<int>(m.wParam & 0xFF));
            }
        return ids;
    }
};

TEST_F(CheckFixture, EachCheckRunsInTheProbeViewUntilStop)
{
    struct Case {
        UINT command;
        int check;          // the probe view's mode
        int startWord;      // what the instrument was told
        const char* start;  // the start command it got
        int record;         // the records it then streams
    } cases[] = {
        {cmd::kStartProbeCheck, 0, 6, "AA", 0x07},
        {cmd::kStartRangeCheck, 1, 7, "AA", 0x41},
        {cmd::kStartStageCheck, 2, 8, "CS", 0x42},
        {cmd::kStartTest, 3, 5, "DD", 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + std::to_string(c.check));
        inst.Sim().SetState(protocol::kStateCommand);
        CDeployDoc& doc = Make();
        doc.m_config.NumberOfBeams = 3;
        Run(c.command);
        ASSERT_EQ(doc.m_bCheckRunning, 1) << LastMessage();
        EXPECT_EQ(doc.m_bCollecting, 1);
        EXPECT_EQ(CheckStartMode(c.check), c.startWord);
        EXPECT_EQ(inst.Sim().LastStart().substr(0, 2), c.start);
        EXPECT_EQ(StartWord(inst.Sim().User()), c.startWord);
        ASSERT_EQ(f.views.paneSwitches.size(), 1u);
        EXPECT_EQ(f.views.paneSwitches[0], std::make_pair(int(kRightPaneProbe), c.check));
        // A check keeps "Connected" in the link pane.
        EXPECT_EQ(f.frame.panes[2], "Connected");

        const std::vector<int> ids = PumpFor(doc, 600);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), c.record);
        ASSERT_FALSE(f.views.probeRecords.empty());
        EXPECT_EQ(f.views.probeRecords.back(), c.record);
        const BYTE* raw = c.record == 0x07   ? doc.m_probeRaw.data()
                          : c.record == 0x41 ? doc.m_rangeRaw.data()
                          : c.record == 0x42 ? doc.m_stageRaw.data()
                                             : doc.m_testRaw.data();
        EXPECT_EQ(raw[0], 0xA5);
        EXPECT_EQ(raw[1], c.record);

        // Stop asks nothing during a check, stops the instrument and brings
        // the graph tabs back.
        f.prompt.Clear();
        doc.OnStopDataCollection();
        EXPECT_EQ(f.prompt.Count(), 0u) << LastMessage();
        EXPECT_EQ(doc.m_bCheckRunning, 0);
        EXPECT_EQ(doc.m_bCollecting, 0);
        EXPECT_FALSE(doc.m_comm.IsOpen());
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        ASSERT_EQ(f.views.paneSwitches.size(), 2u);
        EXPECT_EQ(f.views.paneSwitches[1].first, kRightPaneGraphs);
        EXPECT_FALSE(f.views.probeShown);
        f.Close();
        f.views = {};
        Drain();
    }
}

TEST_F(CheckFixture, FailuresAfterTheConnectCloseTheLinkAndKeepTheGraphTabs)
{
    struct Case {
        const char* name;
        const char* refused;
        const char* message;   // "" for none of this routine
        bool probeShownFirst;
    } cases[] = {
        {"configuration write refused", "CC", "Unable to write configuration!", false},
        {"start refused", "AA", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.Sim().SetState(protocol::kStateCommand);
        inst.Sim().ClearFaults();
        inst.Sim().InjectFault({InstrumentSimulator::Fault::Refuse, c.refused, 5, 0});
        CDeployDoc& doc = Make();
        doc.OnStartRangeCheck();
        EXPECT_EQ(doc.m_bCheckRunning, 0);
        EXPECT_EQ(doc.m_bCollecting, 0);
        EXPECT_FALSE(doc.m_comm.IsOpen());
        if (*c.message) {
            EXPECT_EQ(LastMessage(), c.message);
        }
        // The right pane ends on the graph tabs.
        if (c.probeShownFirst) {
            ASSERT_EQ(f.views.paneSwitches.size(), 2u);
            EXPECT_EQ(f.views.paneSwitches[0].first, kRightPaneProbe);
        } else {
            EXPECT_TRUE(f.views.paneSwitches.empty() || f.views.paneSwitches.back().first == kRightPaneGraphs);
        }
        EXPECT_FALSE(f.views.probeShown);
        inst.Sim().ClearFaults();
        f.Close();
        f.views = {};
    }
}

TEST_F(CheckFixture, ProbeCheckWhoseRateQuestionIsRefusedDoesNotConnect)
{
    CDeployDoc& doc = Make();
    doc.m_settings.tellTale = 1;   // the instrument needs 9600 baud; the link has 115200
    inst.Sim().ClearLog();
    f.prompt.QueueAnswer(IDCANCEL);
    Run(cmd::kStartProbeCheck);
    EXPECT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(doc.m_bCollecting, 0);
    EXPECT_TRUE(inst.Sim().Commands().empty());
    EXPECT_TRUE(f.views.paneSwitches.empty());
}

TEST_F(CheckFixture, CheckRecordsReachTheProbeViewOnlyWhileTheyBelong)
{
    CDeployDoc& doc = Make();
    f.views.probeShown = true;
    doc.m_bCollecting = 1;
    // Without a running check, probe and stage records are not the view's;
    // range and test records always are.
    for (int id : {0x07, 0x42, 0x41, 0x03})
        doc.OnNewData(id);
    EXPECT_EQ(f.views.probeRecords, (std::vector<int>{0x41, 0x03}));
    f.views.probeRecords.clear();
    doc.m_bCheckRunning = 1;
    for (int id : {0x07, 0x42, 0x20})
        doc.OnNewData(id);
    EXPECT_EQ(f.views.probeRecords, (std::vector<int>{0x07, 0x42}));
    // Without the probe view nothing is handed on.
    f.views.probeShown = false;
    f.views.probeRecords.clear();
    doc.OnNewData(0x41);
    EXPECT_TRUE(f.views.probeRecords.empty());
}

TEST_F(CheckFixture, SensorsDistanceAndSingleWaveBurstStarts)
{
    struct Case {
        UINT command;
        const char* start;
        int startWord;
        int waveTabs;
    } cases[] = {
        {cmd::kStartSensors, "SS", kStartSensorsOnly, 0},
        {cmd::kStartDistanceCheck, "SS", kStartSensorsOnly, 0},
        {cmd::kStartSingleWaveBurst, "AD", kStartSingleWaveBurst, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        inst.Sim().SetState(protocol::kStateCommand);
        inst.Sim().ClearLog();
        CDeployDoc& doc = Make();
        Run(c.command);
        ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
        EXPECT_EQ(doc.m_bCheckRunning, 0);
        // The sensors start goes out without waiting for its acknowledge;
        // the start word of the configuration tells the mode.
        if (c.startWord != kStartSensorsOnly) {
            EXPECT_TRUE(inst.Sim().WaitForCommand(c.start, 1));
            EXPECT_EQ(inst.Sim().LastStart().substr(0, 2), c.start);
        }
        EXPECT_EQ(StartWord(inst.Sim().User()), c.startWord);
        EXPECT_EQ(f.views.waveBurstTabs, c.waveTabs);
        EXPECT_TRUE(f.views.paneSwitches.empty());
        if (c.waveTabs) {
            // The whole burst arrives and ends as one.
            const std::vector<int> ids = PumpFor(doc, 800);
            EXPECT_NE(std::find(ids.begin(), ids.end(), 0x34), ids.end());
        }
        f.prompt.QueueAnswer(IDYES);
        doc.OnStopDataCollection();
        EXPECT_EQ(doc.m_bCollecting, 0);
        f.Close();
        f.views = {};
        Drain();
    }
}

TEST_F(CheckFixture, StartWithRecorder)
{
    // Onboard wave processing: a message and nothing else.
    {
        CDeployDoc& doc = Make();
        doc.m_config.WpEnabled = 1;
        doc.OnStartWithRecorder();
        EXPECT_EQ(LastMessage().rfind("Onboard wave processing is enabled.", 0), 0u);
        EXPECT_TRUE(f.dialogs.startRecSeen.empty());
        f.Close();
    }
    // Cancel changes nothing.
    {
        CDeployDoc& doc = Make();
        std::strcpy(doc.m_config.DeploymentName, "BAY");
        std::strcpy(doc.m_config.Comment, "old");
        doc.OnStartWithRecorder();
        ASSERT_EQ(f.dialogs.startRecSeen.size(), 1u);
        EXPECT_EQ(f.dialogs.startRecSeen[0].name, "BAY");
        EXPECT_EQ(f.dialogs.startRecSeen[0].comment, "old");
        EXPECT_EQ(doc.m_bCollecting, 0);
        EXPECT_STREQ(doc.m_config.DeploymentName, "BAY");
        f.Close();
        f.dialogs = {};
    }
    // OK: the name and comment are cut to their fields, the clock is set and
    // the collection starts with the recorder.
    {
        CDeployDoc& doc = Make();
        f.dialogs.startRec = [](StartRecModel& m) {
            m.name = "HARBOUR12";
            m.comment = std::string(80, 'c') + "X";
            return DialogResult::OK;
        };
        f.dialogs.setClock = [](SetClockModel&) { return DialogResult::OK; };
        doc.OnStartWithRecorder();
        EXPECT_STREQ(doc.m_config.DeploymentName, "HARBOU");
        EXPECT_EQ(std::string(doc.m_config.Comment), std::string(80, 'c'));
        EXPECT_GT(doc.m_config.DeploymentStart, 40000.0);
        EXPECT_EQ(f.dialogs.setClockSeen.size(), 1u);
        EXPECT_EQ(f.dialogs.setClockSeen[0].deployment, 1);
        ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
        EXPECT_EQ(inst.Sim().LastStart().substr(0, 2), "SR");
        f.prompt.QueueAnswer(IDYES);
        doc.OnStopDataCollection();
        f.Close();
        f.dialogs = {};
    }
    // A clock the instrument refuses stops the start.
    {
        inst.Sim().SetState(protocol::kStateCommand);
        CDeployDoc& doc = Make();
        f.dialogs.startRec = [](StartRecModel&) { return DialogResult::OK; };
        f.dialogs.setClock = [](SetClockModel&) { return DialogResult::OK; };
        inst.Sim().InjectFault({InstrumentSimulator::Fault::Refuse, "SC", 3, 0});
        doc.OnStartWithRecorder();
        EXPECT_EQ(LastMessage(), "Warning\rInstrument clock not set!");
        EXPECT_EQ(doc.m_bCollecting, 0);
        inst.Sim().ClearFaults();
    }
}

TEST(CheckCommands, EnableRules)
{
    apptest::DocFixture f;
    CDeployDoc& doc = f.Make();
    struct Case {
        UINT command;
        bool blockedBySdi;
        bool blockedByOnboardWaves;
    } cases[] = {
        {cmd::kStartWithRecorder, true, false},  {cmd::kStartProbeCheck, false, false},
        {cmd::kStartRangeCheck, true, false},    {cmd::kStartStageCheck, false, false},
        {cmd::kStartTest, true, false},          {cmd::kStartSingleWaveBurst, true, true},
        {cmd::kStartSensors, false, false},      {cmd::kStartDistanceCheck, false, false},
    };
    for (const Case& c : cases)
        for (int collecting : {0, 1})
            for (int sdi : {0, 1, 2})
                for (int waves : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << c.command << " collecting " << collecting << " sdi " << sdi
                                                    << " waves " << waves);
                    doc.m_bCollecting = collecting;
                    doc.m_config.SerialCtSensor = sdi;
                    doc.m_config.WpEnabled = waves;
                    const bool expected = collecting == 0 && !(c.blockedBySdi && sdi == 1) &&
                                          !(c.blockedByOnboardWaves && waves != 0);
                    const cmd::Command* command = cmd::FindCommand(c.command);
                    ASSERT_NE(command, nullptr);
                    EXPECT_EQ(cmd::IsEnabled(*command, doc), expected);
                }
}

TEST(CheckCommands, TextsAndAccelerators)
{
    struct Case {
        UINT command;
        const char* text;
        const char* accel;
    } cases[] = {
        {cmd::kStartProbeCheck, "Start Pro&be Check\tCtrl+L", "Ctrl+L"},
        {cmd::kStartDistanceCheck, "St&art Distance Check\tCtrl+K", "Ctrl+K"},
        {cmd::kStartStageCheck, "Start Sta&ge Check", ""},
        {cmd::kStartSingleWaveBurst, "St&art Single Wave Burst ", ""},
    };
    for (const Case& c : cases) {
        const cmd::Command* command = cmd::FindCommand(c.command);
        ASSERT_NE(command, nullptr);
        EXPECT_STREQ(command->text, c.text);
        EXPECT_STREQ(command->accel, c.accel);
    }
    EXPECT_EQ(CheckStartMode(4), kStartNone);
    EXPECT_EQ(CheckStartMode(-1), kStartNone);
}

}  // namespace

namespace {

// The distance check against the simulated instrument a person meets
// (qumo-sim): the sensors-only start reaches the instrument, which streams
// sensor records, and the document takes their values.
TEST_F(CheckFixture, DistanceCheckGetsTheLiveInstrumentsSensorRecords)
{
    testsupport::SetUpLiveInstrument(inst.Sim(), {});
    inst.Sim().SetState(protocol::kStateCommand);
    CDeployDoc& doc = Make();
    Run(cmd::kStartDistanceCheck);
    ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
    EXPECT_TRUE(inst.Sim().WaitForCommand("SS", 1));
    const std::vector<int> ids = PumpFor(doc, 3000);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x02), ids.end());
    EXPECT_GT(doc.m_sensor.m_battery, 10.0);
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 0);
}

}  // namespace
