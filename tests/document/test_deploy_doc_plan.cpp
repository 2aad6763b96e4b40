// The planning commands and the set-clock command of the document, with
// scripted dialogs; the set-clock command against the simulated instrument.
#include <gtest/gtest.h>

#include <vector>

#include "document/commands.h"
#include "config/dep_file.h"
#include "config/instrument_clock.h"
#include "doc_fakes.h"
#include "platform/calendar.h"
#include "platform/file.h"
#include "support/config_builders.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"

namespace {

using apptest::DocFixture;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;

// Gives a date as a number of days, with the time of day as the fraction. The clock tests can
// therefore compare times with a tolerance such as 1.0 / 86400, which is one second.
double Ole(int y, int mo, int d, int h, int mi, int s) { return plat::OleDateTime(y, mo, d, h, mi, s).GetDate(); }

// A sheet that changes the profile interval and ends as given.
std::function<DialogResult(PlanningModel&)> SheetSetting(int interval, DialogResult end)
{
    // Captured by value, because the returned function runs after SheetSetting has returned. The
    // model is edited whatever the end result is, so a test with Cancel also shows that the edits
    // are dropped.
    return [interval, end](PlanningModel& m) {
        m.config.ProfileInterval = static_cast<std::uint16_t>(interval);
        // Differs from the id 1 that the Cancel test expects the document to keep, so the two
        // outcomes can be told apart.
        m.station.m_nStationId = 77;
        return end;
    };
}

TEST(PlanningCommands, CancelKeepsThePlanButRefreshesTheViews)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    const CConfig before = doc.m_config;
    const int span = doc.m_settings.timeSpan;
    // Emptied after Make, so that the hints checked below can only come from the command.
    f.views.hints.clear();
    f.dialogs.planning = SheetSetting(10, DialogResult::Cancel);
    doc.OnUseExisting();
    ASSERT_EQ(f.dialogs.planningSeen.size(), 1u);
    EXPECT_EQ(doc.m_config.ProfileInterval, before.ProfileInterval);
    EXPECT_EQ(doc.m_station.m_nStationId, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_settings.timeSpan, span);
    EXPECT_EQ(f.views.graphSettings, 1);
    // Must be an ASSERT: calling back() on an empty list in the next check would be undefined.
    ASSERT_FALSE(f.views.hints.empty());
    EXPECT_EQ(f.views.hints.back(), doc.m_config.NumberOfCells);
}

TEST(PlanningCommands, OkTakesThePlanAndSetsTheGraphSpan)
{
    // The expected span is not one fixed multiple of the interval: 10 gives 60, six intervals,
    // while 30 gives 120 and 900 gives 3600, four intervals each.
    struct {
        int interval;
        int span;
    } cases[] = {{10, 60}, {30, 120}, {900, 3600}};
    for (const auto& c : cases) {
        // A fresh document for each case, so that neither the modified flag nor the span of the
        // previous case can satisfy the checks.
        DocFixture f;
        CDeployDoc& doc = f.Make();
        f.dialogs.planning = SheetSetting(c.interval, DialogResult::OK);
        doc.OnUseExisting();
        EXPECT_EQ(doc.m_config.ProfileInterval, c.interval);
        EXPECT_EQ(doc.m_station.m_nStationId, 77);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.m_settings.timeSpan, c.span) << c.interval;
    }
}

// The document counts as changed (and asks to be saved at the end) only when
// a command changed it: OK on the planning sheet or the serial-port dialog
// without a change leaves it as it was, and so do the deployment commands,
// which ask themselves whether the plan goes to a file.
TEST(PlanningCommands, OnlyAChangeMarksTheDocumentModified)
{
    // Each case scripts its own dialog and calls the command itself, so the loop below only
    // prepares the document and compares the flag.
    struct Case {
        const char* what;
        std::function<void(DocFixture&, CDeployDoc&)> run;
        bool modified;
    } cases[] = {
        {"planning sheet OK, nothing changed",
         [](DocFixture& f, CDeployDoc& doc) {
             f.dialogs.planning = [](PlanningModel&) { return DialogResult::OK; };
             doc.OnUseExisting();
         },
         false},
        {"planning sheet Start, nothing changed",
         [](DocFixture& f, CDeployDoc& doc) {
             // Start also accepts the sheet, but with an untouched model it must leave the flag
             // alone just as OK does.
             f.dialogs.planning = [](PlanningModel&) { return DialogResult::Start; };
             doc.OnUseExisting();
         },
         false},
        {"planning sheet OK with a new interval",
         [](DocFixture& f, CDeployDoc& doc) {
             // The loop sets the document to 600 beforehand, so 30 is a real change.
             f.dialogs.planning = SheetSetting(30, DialogResult::OK);
             doc.OnUseExisting();
         },
         true},
        {"serial port OK, nothing changed",
         [](DocFixture& f, CDeployDoc& doc) {
             f.dialogs.comm = [](CommModel&) { return DialogResult::OK; };
             doc.OnSerialPort();
         },
         false},
        {"serial port OK with another rate",
         [](DocFixture& f, CDeployDoc& doc) {
             f.dialogs.comm = [](CommModel& m) {
                 m.baudRate = 19200;
                 return DialogResult::OK;
             };
             doc.OnSerialPort();
         },
         true},
        {"recorder deployment, not saved",
         [](DocFixture& f, CDeployDoc& doc) {
             f.dialogs.deployment = [](DeploymentModel& m) {
                 m.name = "SITE1";
                 return DialogResult::OK;
             };
             // The answer has to be queued before the command runs, because the command asks its
             // question while it is running. No keeps the plan out of a file, and the document
             // must still count as unchanged.
             f.prompt.QueueAnswer(IDNO);
             doc.OnStartRecorderDeployment();
         },
         false},
        {"companion deployment, not saved",
         [](DocFixture& f, CDeployDoc& doc) {
             f.dialogs.brinemar = [](BrinemarDeploymentModel& m) {
                 m.comment = "North mooring";
                 return DialogResult::OK;
             };
             f.prompt.QueueAnswer(IDNO);
             doc.OnStartBrinemarDeployment();
         },
         false},
    };
    for (const Case& c : cases) {
        DocFixture f;
        CDeployDoc& doc = f.Make();
        // Written straight into the field, not through a command, so the flag stays clear and the
        // cases that expect false start from an unmodified document.
        doc.m_config.ProfileInterval = 600;
        f.prompt.Clear();
        c.run(f, doc);
        EXPECT_EQ(doc.IsModified(), c.modified) << c.what;
    }
}

TEST(PlanningCommands, TheSheetGetsCopiesAndTheSwitches)
{
    // Declared before the fixture, which gets a pointer to it, so the switches are destroyed after
    // the fixture.
    CCmdLineInfo switches;
    switches.m_bSwitchZ = 1;
    switches.m_bSwitchQm = 1;
    DocFixture f(&switches);
    CDeployDoc& doc = f.Make();
    // Set to 1 so that the 0 expected in the sheet can only come from a change to the copy; the
    // document's own value is checked again afterwards.
    doc.m_config.FollowRegisters = 1;
    doc.m_settings.sdMemoryCard = 1;
    doc.OnUseExisting();
    ASSERT_EQ(f.dialogs.planningSeen.size(), 1u);
    const PlanningModel& seen = f.dialogs.planningSeen[0];
    // Outside expert mode the hardware settings are not offered.
    EXPECT_EQ(seen.config.FollowRegisters, 0);
    EXPECT_EQ(doc.m_config.FollowRegisters, 1);
    // An SD memory card makes the plan use the extended data logger.
    EXPECT_EQ(seen.config.AppOption40, 1);
    EXPECT_TRUE(seen.switchZ);
    EXPECT_TRUE(seen.switchQm);
    EXPECT_FALSE(seen.expert);
    // The definitions are the exception to the copying: the sheet gets the address of the
    // document's own object, so the document must outlive the model's use of it.
    EXPECT_EQ(seen.deviceDefs, &doc.m_deviceDefs);

    CCmdLineInfo expert;
    expert.m_bExpert = 1;
    // The switches are handed over when the fixture is built, so expert mode needs a second
    // fixture and document.
    DocFixture g(&expert);
    CDeployDoc& other = g.Make();
    other.m_config.FollowRegisters = 1;
    other.OnUseExisting();
    EXPECT_EQ(g.dialogs.planningSeen[0].config.FollowRegisters, 1);
}

TEST(PlanningCommands, ChangesWhileCollectingAreDiscarded)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    doc.m_bCollecting = 1;
    const std::uint16_t interval = doc.m_config.ProfileInterval;
    f.views.hints.clear();
    f.prompt.Clear();
    // The script changes the interval and returns Update, so the unchanged value below shows that
    // the edit was discarded and not that it was never made.
    f.dialogs.planning = SheetSetting(10, DialogResult::Update);
    doc.OnUseExisting();
    ASSERT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History()[0].text,
              "The instrument is collecting data.\rUnable to change configuration.\rYour changes have been discarded.");
    EXPECT_EQ(doc.m_config.ProfileInterval, interval);
    // Unlike Cancel, which refreshes the views, a discarded change during collection sends them no
    // hint and no graph settings.
    EXPECT_TRUE(f.views.hints.empty());
    EXPECT_EQ(f.views.graphSettings, 0);
}

TEST(PlanningCommands, StartResultStartsTheCollection)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    f.dialogs.planning = SheetSetting(600, DialogResult::Start);
    doc.OnUseExisting();
    // The collection is requested by posting its command to the frame. Comparing the whole vector
    // also proves that nothing else was posted and that it was posted once.
    EXPECT_EQ(f.frame.posted, std::vector<UINT>{cmd::kStartDataCollection});
}

TEST(PlanningCommands, LoadFromInstrumentFallsBackToTheExistingPlan)
{
    DocFixture f;  // the port does not exist
    CDeployDoc& doc = f.Make();
    f.prompt.Clear();
    doc.OnLoadFromInstrument();
    // The messages come in a fixed order: the port error with the system's reason, the failed
    // connection, then the fallback. After them the sheet still opens once, on the existing plan.
    ASSERT_EQ(f.prompt.Count(), 3u);
    EXPECT_EQ(f.prompt.History()[0].text, "Unable to open port.\r\r/nonexistent/ttyS0: No such file or directory");
    EXPECT_EQ(f.prompt.History()[1].text, "Unable to connect to instrument!");
    EXPECT_EQ(f.prompt.History()[2].text, "Using existing configuration.");
    EXPECT_EQ(f.dialogs.planningSeen.size(), 1u);
}

TEST(PlanningCommands, LoadFromFile)
{
    testsupport::TempDir dir;
    DocFixture f;
    CDeployDoc& doc = f.Make();
    // Cancelled file dialog: nothing.
    doc.OnLoadFromFile();
    EXPECT_TRUE(f.dialogs.planningSeen.empty());

    f.files.openPath = dir.File("missing.dep");
    f.prompt.Clear();
    doc.OnLoadFromFile();
    ASSERT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History()[0].text, f.files.openPath + "\rFile not found.");
    EXPECT_TRUE(f.dialogs.planningSeen.empty());

    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(3, CConfig::kQumo, 0, 1000000.0);
    // Set before Recalculate, so that the values derived from the interval are worked out from
    // 1200 before the plan is stored.
    plan.ProfileInterval = 1200;
    plan.Recalculate();
    plan.SoftwareVersion = 20002;
    f.files.openPath = dir.File("site.dep");
    ASSERT_TRUE(StoreDepFile(f.files.openPath, plan));
    f.prompt.Clear();
    doc.OnLoadFromFile();
    ASSERT_EQ(f.dialogs.planningSeen.size(), 1u);
    EXPECT_EQ(f.dialogs.planningSeen[0].config.ProfileInterval, 1200);
    // No planning script is set in this test, so 1200 can only have come from the file.
    EXPECT_EQ(doc.m_config.ProfileInterval, 1200);
    // The document keeps its own path.
    EXPECT_TRUE(doc.GetPathName().empty());
}

// The document linked to a simulated instrument in command mode.
class SetClockCommand : public ::testing::Test {
protected:
    // Prepares both ends of the link. The document is not built here: each test calls Make
    // afterwards, so the port settings are already in the store when the document is created.
    SetClockCommand()
    {
        f.store.WriteProfileString("Settings", "SerialPort", inst.PortName());
        f.store.WriteProfileString("Settings", "BaudRate", "115200");
        // The simulator has to run at the same rate as the one stored for the document, or the two
        // could not talk to each other.
        inst.Sim().SetBaudRate(115200);
        inst.Sim().SetState(2);
        // Firmware with the surface tracking, which the program needs.
        testsupport::HardwareFields hw;
        hw.firmwareOption = kFirmwareOptionZlr;
        const testsupport::Bytes hwBytes = testsupport::BuildHardwareConfig(hw);
        // The three configuration blocks are set together, so the head and user blocks are read
        // back and passed in unchanged.
        inst.Sim().SetConfiguration(std::string(hwBytes.begin(), hwBytes.end()), inst.Sim().Head(),
                                    inst.Sim().User());
        // The digits are packed two to a byte, in the order minute, second, day, hour, year,
        // month. The explicit length of 6 fixes the number of bytes taken.
        inst.Sim().SetClockBytes(std::string("\x30\x15\x17\x09\x26\x12", 6));  // 2026-12-17 09:30:15
    }

    // Reads the time straight from the simulator, so the checks do not depend on what the document
    // believes it has set.
    double InstrumentClock()
    {
        const std::string bytes = inst.Sim().ClockBytes();
        std::array<BYTE, BcdClock::kSize> b{};
        // Relies on the simulator returning no more than BcdClock::kSize bytes, since the copy is
        // bounded only by its source.
        std::copy(bytes.begin(), bytes.end(), b.begin());
        return BcdClockToDate(BcdClock::FromBytes(b));
    }

    // Declared before the fixture: members are destroyed in reverse order, so the port is still
    // there while the fixture is torn down.
    SimulatedInstrument inst{LineKind::InProcess};
    DocFixture f{nullptr, false};
};

TEST_F(SetClockCommand, SetsTheChosenTime)
{
    CDeployDoc& doc = f.Make();
    f.dialogs.setClock = [](SetClockModel& m) {
        m.usePcTime = 0;
        m.date = Ole(2027, 1, 2, 0, 0, 0);
        // The day in this value is deliberately far from the chosen one. The expected result,
        // 2027-01-02 13:14:15, takes only the time from here and only the day from date.
        m.timeOfDay = Ole(1999, 9, 9, 13, 14, 15);
        return DialogResult::OK;
    };
    f.prompt.Clear();
    EXPECT_EQ(doc.SetClock(0), TRUE);
    ASSERT_EQ(f.dialogs.setClockSeen.size(), 1u);
    // The dialog opens on the instrument's time.
    EXPECT_NEAR(f.dialogs.setClockSeen[0].date, Ole(2026, 12, 17, 9, 30, 15), 1.0 / 86400);
    EXPECT_EQ(f.dialogs.setClockSeen[0].deployment, 0);
    EXPECT_EQ(f.dialogs.setClockSeen[0].usePcTime, 1);
    // The instrument took the date with the time of day (the protocol may send the next second).
    const double set = InstrumentClock();
    // The margin of 1e-6 days is about 0.09 seconds; it absorbs floating-point rounding without
    // widening the one-second window noticeably.
    EXPECT_GE(set, Ole(2027, 1, 2, 13, 14, 15) - 1e-6);
    EXPECT_LE(set, Ole(2027, 1, 2, 13, 14, 16) + 1e-6);
    ASSERT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History()[0].text.rfind("Instrument clock set to ", 0), 0u) << f.prompt.History()[0].text;
    EXPECT_EQ(f.prompt.History()[0].text.find("Diff"), std::string::npos);
    EXPECT_EQ(f.frame.panes[2], "Disconnected");
}

TEST_F(SetClockCommand, NoWritesNothing)
{
    CDeployDoc& doc = f.Make();
    f.dialogs.setClock = [](SetClockModel&) { return DialogResult::Cancel; };
    // Declining still returns TRUE, so the result does not say that the clock was written, only
    // that nothing failed.
    EXPECT_EQ(doc.SetClock(1), TRUE);
    ASSERT_EQ(f.dialogs.setClockSeen.size(), 1u);
    EXPECT_EQ(f.dialogs.setClockSeen[0].deployment, 1);
    // The clock was read for the dialog, but no set command followed. Both counts are needed: zero
    // writes alone would also hold if the link had never come up.
    EXPECT_EQ(inst.Sim().CountOf("SC"), 0u);
    EXPECT_GE(inst.Sim().CountOf("RC"), 1u);
}

TEST_F(SetClockCommand, RefusedTimeIsAFailure)
{
    CDeployDoc& doc = f.Make();
    doc.m_comm.m_showErrors = 0;
    f.dialogs.setClock = [](SetClockModel&) { return DialogResult::OK; };
    // Only the set command is refused; connecting and reading the clock still work, so the failure
    // comes from the write itself.
    inst.Sim().InjectFault({testsupport::InstrumentSimulator::Fault::Refuse, "SC", 1});
    EXPECT_EQ(doc.SetClock(1), FALSE);
}

TEST(SetClockWithoutInstrument, FailedConnectionCountsAsDone)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    // Together with the Cancel case this means that a caller cannot take TRUE as proof of a set
    // clock. Here not even the dialog was shown.
    EXPECT_EQ(doc.SetClock(1), TRUE);
    EXPECT_TRUE(f.dialogs.setClockSeen.empty());
}

}  // namespace

namespace {

TEST_F(SetClockCommand, UpdateWritesThePlanToTheInstrument)
{
    CDeployDoc& doc = f.Make();
    doc.m_comm.m_showErrors = 0;
    // The instrument holds a plan that was last started with serial output.
    testsupport::UserFields user;
    // Word 232 holds the start command. Starting from a value other than kStartNone makes the
    // check below prove that the update overwrote it.
    user.words[232] = kStartSerialOutput;
    const testsupport::Bytes userBytes = testsupport::BuildUserConfig(user);
    inst.Sim().SetConfiguration(inst.Sim().Hardware(), inst.Sim().Head(),
                                std::string(userBytes.begin(), userBytes.end()));
    f.dialogs.planning = SheetSetting(1200, DialogResult::Update);
    f.prompt.Clear();
    doc.OnUseExisting();
    EXPECT_EQ(doc.m_config.ProfileInterval, 1200);
    EXPECT_GE(inst.Sim().CountOf("CC"), 1u);
    // The plan goes out with "no start", so the instrument does not begin measuring.
    EXPECT_EQ(doc.m_comm.m_conf.GetStartCommand(), kStartNone);
    const std::string written = inst.Sim().User();
    // Word 232 occupies bytes 464 and 465, low byte first. The casts to BYTE keep a char of 0x80
    // or more from being sign-extended before the two are combined.
    EXPECT_EQ(static_cast<BYTE>(written[2 * 232]) | (static_cast<BYTE>(written[2 * 232 + 1]) << 8), kStartNone);
    ASSERT_GE(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History().back().text, "The instrument was successfully configured.");
    EXPECT_EQ(f.frame.panes[2], "Connected");  // the link stays open
}

// Erasing the recorder of the simulated instrument.
class EraseRecorderCommand : public SetClockCommand {
protected:
    EraseRecorderCommand()
    {
        // Runs after the base constructor, so the link and hardware block are already in place.
        // The image is 0x20000 zero bytes, and the file entry below gives the recorder something
        // to erase.
        inst.Sim().SetRecorderImage(std::string(0x20000, '\0'));
        inst.Sim().SetFileEntry(0, {"SITE", 0, 2 << 2, 0x7000, 0x8000});
    }
};

TEST_F(EraseRecorderCommand, YesErasesAndDisconnects)
{
    CDeployDoc& doc = f.Make();
    f.views.hints.clear();
    f.prompt.Clear();
    f.prompt.QueueAnswer(IDYES);
    doc.OnEraseRecorder();
    // Exactly one format command may go out: the erase must be neither skipped nor repeated.
    EXPECT_EQ(inst.Sim().CountOf("FO"), 1u);
    ASSERT_EQ(f.prompt.Count(), 2u);
    EXPECT_EQ(f.prompt.History()[0].text, "Are you sure you want to erase the recorder?");
    EXPECT_EQ(f.prompt.History()[1].text, "Recorder erased.");
    EXPECT_EQ(f.frame.panes[2], "Disconnected");
    EXPECT_FALSE(f.views.hints.empty());
}

TEST_F(EraseRecorderCommand, RefusedEraseReportsTheInstrumentError)
{
    CDeployDoc& doc = f.Make();
    doc.m_comm.m_showErrors = 0;
    inst.Sim().InjectFault({testsupport::InstrumentSimulator::Fault::Refuse, "FO", 1});
    f.prompt.Clear();
    f.prompt.QueueAnswer(IDYES);
    doc.OnEraseRecorder();
    // Just the question and one failure message: the instrument's error is folded into that
    // message and gets no prompt of its own.
    ASSERT_EQ(f.prompt.Count(), 2u);
    const std::string& text = f.prompt.History()[1].text;
    const std::string head = "Unable to erase recorder!\r\r";
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the text begins with head.
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_NE(text.find("(Format)"), std::string::npos) << text;  // the instrument's reason follows
    // The stored error text must be used up by the report, so that it cannot turn up again in a
    // later message.
    EXPECT_TRUE(doc.m_comm.m_errorText.empty());
    EXPECT_EQ(f.frame.panes[2], "Disconnected");
}

TEST_F(EraseRecorderCommand, NoOrACollectionSendsNothing)
{
    struct {
        int collecting;
        int answer;
        std::size_t prompts;
    } cases[] = {{0, IDNO, 1}, {1, IDYES, 0}};
    for (const auto& c : cases) {
        // The simulator is shared by both cases, so its log is emptied first. Make comes after
        // this, so building the document must not send anything either.
        inst.Sim().ClearLog();
        CDeployDoc& doc = f.Make();
        doc.m_bCollecting = c.collecting;
        f.prompt.Clear();
        f.prompt.QueueAnswer(c.answer);
        doc.OnEraseRecorder();
        EXPECT_TRUE(inst.Sim().Commands().empty()) << c.collecting;
        EXPECT_EQ(f.prompt.Count(), c.prompts) << c.collecting;
    }
}

TEST(EraseRecorderWithoutInstrument, FailedConnectionEndsTheCommand)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    f.prompt.Clear();
    f.prompt.QueueAnswer(IDYES);
    doc.OnEraseRecorder();
    // The confirmation comes before the connection attempt, hence at least two prompts. The number
    // in between is left open, and only the last one has to report the failed connection.
    ASSERT_GE(f.prompt.Count(), 2u);
    EXPECT_EQ(f.prompt.History().back().text, "Unable to connect to instrument!");
}

}  // namespace
