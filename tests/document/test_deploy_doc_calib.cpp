// The sensor calibration commands and the analog-input scaling of the
// document: enable rules, the link handed to the dialogs and closed after
// them, the faster rate of the compass and magnetometer runs, the refusals,
// and the zero-pressure calibration with its messages.
#include <gtest/gtest.h>

#include "comm/xq_comm.h"
#include "document/commands.h"
#include "online_fixture.h"
#include "support/instrument_simulator.h"

using apptest::S;

namespace
{

using Calib = apptest::OnlineFixture;

// Joins two bytes into a word, low byte first: word 62 sits in bytes 124 and 125, and 0x45
// followed by 0x05 gives 0x0545, which is 1349. The casts to BYTE keep a char of 0x80 or more from
// being sign-extended and filling the high bits. The index is not checked, so n must lie inside
// the head.
WORD HeadWord(const std::string& head, int n)
{
    const auto at = static_cast<std::size_t>(2 * n);
    return static_cast<WORD>(static_cast<BYTE>(head[at]) | (static_cast<BYTE>(head[at + 1]) << 8));
}

// An id that is not in the command table counts as disabled. Each row of the table below expects
// true when idle, so a missing command still fails there.
bool Enabled(const CDeployDoc& doc, UINT id)
{
    const cmd::Command* c = cmd::FindCommand(id);
    return c != nullptr && cmd::IsEnabled(*c, doc);
}

TEST(CalibCommands, EnableRules)
{
    apptest::DocFixture f;
    CDeployDoc& doc = f.Make();
    struct Case {
        UINT id;
        bool idle, collecting, sdi;
    };
    // The calibrations need the link to themselves; the SDI-12 mode keeps
    // the instrument on its bus. The zero pressure only waits for a
    // collection; the analog-input scaling is a display setting.
    const Case cases[] = {
        {cmd::kSetPressureOffset, true, false, false},       {cmd::kCompassCalibration, true, false, false},
        {cmd::kMagnetometerCalibration, true, false, false}, {cmd::kTemperatureCalibration, true, false, false},
        {cmd::kSetZeroPressure, true, false, true},          {cmd::kAnalogInputs, true, true, true},
    };
    for (const Case& c : cases) {
        // Both fields are written again before the checks that depend on them, because the last
        // check of a row leaves SerialCtSensor at 1 for the next one.
        SCOPED_TRACE(c.id);
        doc.m_bCollecting = 0;
        doc.m_config.SerialCtSensor = 0;
        EXPECT_EQ(Enabled(doc, c.id), c.idle);
        doc.m_bCollecting = 1;
        EXPECT_EQ(Enabled(doc, c.id), c.collecting);
        doc.m_bCollecting = 0;
        doc.m_config.SerialCtSensor = 1;
        EXPECT_EQ(Enabled(doc, c.id), c.sdi);
    }
}

TEST_F(Calib, PressureAndTemperatureDialogsRunOnTheOpenLinkWhichIsClosedAfterThem)
{
    CDeployDoc& doc = Make();
    bool openWhileShown = false;
    // The link has to be looked at from inside the dialog: when the command returns, it is closed
    // again. The hook runs while the dialog counts as shown and keeps its finding in the local
    // variable.
    auto hook = [&](CalibrationModel& m) {
        openWhileShown = m.comm == &doc.m_comm && doc.m_comm.IsOpen() && m.colors == &doc.m_clrSchemeChart &&
                         m.files != nullptr;
    };
    f.dialogs.pressureCalib = hook;
    f.dialogs.tempCalib = hook;
    // The handlers are called directly, so the enable rules play no part here.
    for (auto command : {&CDeployDoc::OnSetPressureOffset, &CDeployDoc::OnTemperatureCalibration}) {
        // Reset for each command, or the second would pass on the finding of the first.
        openWhileShown = false;
        (doc.*command)();
        EXPECT_TRUE(openWhileShown);
        EXPECT_FALSE(doc.m_comm.IsOpen());
    }
    // The whole list is compared, so a dialog shown twice or in the wrong order fails as well.
    EXPECT_EQ(f.dialogs.calibSeen, (std::vector<std::string>{"pressure", "temperature"}));
    EXPECT_FALSE(f.dialogs.calibModels[0].production);
}

TEST_F(Calib, NoDialogWhenTheInstrumentCannotBeReached)
{
    // The path lies in the test's own directory and nothing here creates it, so opening the port
    // has to fail. It is stored before the document is made.
    f.store.WriteProfileString("Settings", "SerialPort", dir.File("no-such-port"));
    CDeployDoc& doc = Make();
    doc.OnSetPressureOffset();
    doc.OnTemperatureCalibration();
    doc.OnCompassCalibration();
    doc.OnMagnetometerCalibration();
    EXPECT_TRUE(f.dialogs.calibSeen.empty());
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(Calib, CompassAndMagnetometerRunAtTheirRateAndGiveTheLinkItsOwnBack)
{
    struct Case {
        const char* name;
        bool compass;
        int baudSearch;
        std::vector<std::string> switches;
        // The rate the instrument must have while the dialog is up; before and after it is 115200
        // in each row.
        DWORD during;
    };
    // The compass follows the baud-rate search setting; the magnetometer
    // always raises the rate; a fixed rate keeps it.
    const Case cases[] = {
        {"compass, search on", true, 1, {}, 38400},
        {"compass, search off", true, 0, {}, 115200},
        {"magnetometer, search off", false, 0, {}, 38400},
        {"magnetometer, fixed rate", false, 1, {"-am"}, 115200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCmdLineInfo switches;
        switches.Parse(c.switches);
        // The document's application data points at a local of this loop pass, so the pointer is
        // taken back at the end of the pass, after the document is closed.
        f.app.cmdInfo = &switches;
        f.store.WriteProfileInt("Settings", "BaudSearch", c.baudSearch);
        CDeployDoc& doc = Make();
        inst.Sim().SetBaudRate(115200);
        // Zero matches no expected rate, so a dialog that never came up cannot pass.
        DWORD during = 0;
        bool open = false;
        // Captures locals of this pass by reference and is therefore installed anew for each row.
        // The rate is read from the simulator, which shows that the instrument itself was switched
        // and not just the document's side of the link.
        auto hook = [&](CalibrationModel&) {
            during = inst.Sim().BaudRate();
            open = doc.m_comm.IsOpen();
        };
        f.dialogs.compassCalib = hook;
        f.dialogs.magCalib = hook;
        if (c.compass)
            doc.OnCompassCalibration();
        else
            doc.OnMagnetometerCalibration();
        EXPECT_TRUE(open);
        EXPECT_EQ(during, c.during);
        // A rate left at 38400 would show here, since the simulator was put at 115200 before the
        // command.
        EXPECT_EQ(inst.Sim().BaudRate(), 115200u);
        EXPECT_FALSE(doc.m_comm.IsOpen());
        EXPECT_EQ(f.prompt.Count(), 0u) << LastMessage();
        f.Close();
        f.app.cmdInfo = nullptr;
    }
}

TEST_F(Calib, CompassDialogGetsTheSwitchesMagnetometerDialogOnlyTheLink)
{
    // Both switches are given together and stay set for both commands, so the difference between
    // the two models comes from the commands alone.
    CCmdLineInfo switches;
    switches.Parse({"-mag", "-x"});
    f.app.cmdInfo = &switches;
    CDeployDoc& doc = Make();
    doc.OnCompassCalibration();
    doc.OnMagnetometerCalibration();
    ASSERT_EQ(f.dialogs.calibModels.size(), 2u);
    // The models are kept in the order of the calls: index 0 is the compass, index 1 the
    // magnetometer.
    EXPECT_TRUE(f.dialogs.calibModels[0].showSave);
    EXPECT_TRUE(f.dialogs.calibModels[0].expert);
    EXPECT_FALSE(f.dialogs.calibModels[1].showSave);
    EXPECT_FALSE(f.dialogs.calibModels[1].expert);
    EXPECT_EQ(f.dialogs.calibModels[1].comm, &doc.m_comm);
}

TEST_F(Calib, InstrumentWithoutCompassCalibrationIsRefusedAndTheLinkClosed)
{
    testsupport::HardwareFields hw;
    hw.firmwareOption = kFirmwareOptionZlr;
    // A current meter whose firmware has the surface tracking but is older
    // than its compass calibration.
    hw.identification = "CRV 1234";
    hw.firmwareVersion = "0.12";
    // Only the hardware part is replaced; head and user records are handed back as the simulator
    // holds them.
    inst.Sim().SetConfiguration(S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(), inst.Sim().User());
    CDeployDoc& doc = Make();
    doc.OnCompassCalibration();
    EXPECT_EQ(LastMessage(), "The instrument does not support\rcompass calibration.\r\rContact Velmar for firmware upgrade.");
    // Checked after each command, so each refusal has to close the link by itself.
    EXPECT_FALSE(doc.m_comm.IsOpen());
    doc.OnMagnetometerCalibration();
    EXPECT_EQ(LastMessage(),
              "The instrument does not support\rmagnetometer calibration.\r\rContact Velmar for firmware upgrade.");
    EXPECT_FALSE(doc.m_comm.IsOpen());
    EXPECT_TRUE(f.dialogs.calibSeen.empty());
}

TEST_F(Calib, ZeroPressureCancelTouchesNothing)
{
    CDeployDoc& doc = Make();
    // Empties the log so that anything sent from here on would be the command's doing. The
    // dialog's answer is left at its default, unlike in the tests below, which set OK.
    inst.Sim().ClearLog();
    doc.OnSetZeroPressure();
    EXPECT_EQ(f.dialogs.calibSeen, std::vector<std::string>{"zero"});
    EXPECT_TRUE(inst.Sim().Commands().empty());
    EXPECT_EQ(f.prompt.Count(), 0u);
}

TEST_F(Calib, ZeroPressureThroughTheHeadCoefficientAndThroughTheInstrumentsOffset)
{
    struct Case {
        const char* name;
        WORD sensorFlags;   // bit 10: the instrument keeps the offset itself
    };
    // The two flag words differ only in bit 10 (0x0407 is 0x0007 with 0x0400 added), so that bit
    // alone decides where the correction goes.
    for (const Case& c : {Case{"head coefficient A0", 0x0007}, Case{"instrument offset", 0x0407}}) {
        SCOPED_TRACE(c.name);
        testsupport::HeadFields head;
        head.sensorFlags = c.sensorFlags;
        // Pairs of word index and value. Word 62 is A0, starting at 1000; with A1 at 4096 the
        // factor 4096 / A1 is one, so A0 must move by exactly the millibars corrected.
        head.words = {{60, 0}, {61, 4096}, {62, 1000}};
        inst.Sim().SetConfiguration(inst.Sim().Hardware(), S(testsupport::BuildHeadConfig(head)), inst.Sim().User());
        // A starting offset other than zero shows that the correction is added to the old value:
        // -10000 - 349 = -10349.
        inst.Sim().SetPressureOffset(-10000);
        // The sensor reads 0.35 dbar in air.
        inst.Sim().SetPressureReadings({0.35});
        CDeployDoc& doc = Make();
        doc.m_comm.m_calPollMs = 20;
        f.dialogs.zeroPressure = DialogResult::OK;
        doc.OnSetZeroPressure();
        // Success is silent and leaves the link closed.
        EXPECT_EQ(f.prompt.Count(), 0u) << LastMessage();
        EXPECT_FALSE(doc.m_comm.IsOpen());
        if (c.sensorFlags & 0x0400) {
            // 0.001 - 0.35 dbar is -349 offset steps.
            EXPECT_EQ(inst.Sim().PressureOffset(), -10349);
            // The head must stay as it was here; a correction made in both places would count
            // twice.
            EXPECT_EQ(HeadWord(inst.Sim().Head(), 62), 1000);
        } else {
            // A0 rises by 349 mbar x 4096 / A1.
            EXPECT_EQ(HeadWord(inst.Sim().Head(), 62), 1349);
        }
        f.Close();
    }
}

TEST_F(Calib, ZeroPressureFailureWarnsWithTheWaveSentenceOnlyForWaveInstrumentsInDiagnostics)
{
    // No A1 in the head: the calibration cannot be made.
    struct Case {
        int type;
        int diagnostics;
        bool wave;
    };
    // The wave sentence needs both conditions: type 3 loses it with diagnostics off, and types 1
    // and 0 do not get it with diagnostics on.
    const Case cases[] = {{3, 1, true}, {2, 1, true}, {3, 0, false}, {1, 1, false}, {0, 1, false}};
    const std::string start = "The pressure sensor calibration failed!";
    const std::string wave = "\r\rPlease be aware that the pressure sensor\ris critical to getting good wave data.";
    const std::string end = "\rThe instrument should not be deployed\rbefore the pressure sensor has been tested.";
    // One document serves all rows, so each failure must also leave it fit for the next attempt.
    CDeployDoc& doc = Make();
    f.dialogs.zeroPressure = DialogResult::OK;
    for (const Case& c : cases) {
        // Type and diagnostics in one number: 31 is type 3 with diagnostics on.
        SCOPED_TRACE(c.type * 10 + c.diagnostics);
        doc.m_config.InstrumentType = c.type;
        doc.m_config.DiagnosticsEnabled = static_cast<std::uint16_t>(c.diagnostics);
        // Without this the message of the row before could satisfy the check.
        f.prompt.Clear();
        doc.OnSetZeroPressure();
        EXPECT_EQ(LastMessage(), start + (c.wave ? wave : "") + end);
        EXPECT_FALSE(doc.m_comm.IsOpen());
    }
}

TEST(CalibCommands, AnalogInputsCancelKeepsEverythingOkTakesEverything)
{
    apptest::DocFixture f;
    CDeployDoc& doc = f.Make();
    // A copy, not a reference, so it keeps the old values whatever the command does to the
    // document.
    const DeploySettings before = doc.m_settings;
    const auto analogBefore = doc.m_analog;
    // Edits the model and then cancels, so the edit must be dropped with it.
    f.dialogs.analogInputs = [](AnalogInputsModel& m) {
        m.label1 = "changed";
        return DialogResult::Cancel;
    };
    doc.OnAnalogInputs();
    ASSERT_EQ(f.dialogs.analogSeen.size(), 1u);
    // The recorded model holds what the dialog was opened with, so the hook's "changed" must not
    // appear in it.
    EXPECT_EQ(f.dialogs.analogSeen[0].label1, before.label1);
    EXPECT_EQ(f.dialogs.analogSeen[0].unitMax2, before.unitMax2);
    EXPECT_EQ(doc.m_settings.label1, before.label1);
    EXPECT_EQ(doc.m_analog[0].highValue, analogBefore[0].highValue);
    EXPECT_EQ(f.views.analogRefreshes, 0);

    // The two inputs get different values in each pair of fields, so values swapped between them
    // would show below.
    f.dialogs.analogInputs = [](AnalogInputsModel& m) {
        m.conversion1 = 1;
        m.conversion2 = 0;
        m.label1 = "DO";
        m.label2 = "Turbidity";
        m.unit1 = "%";
        m.unit2 = "NTU";
        m.sensorMin1 = 0.5;
        m.sensorMax1 = 4.5;
        m.sensorMin2 = 1.0;
        m.sensorMax2 = 2.0;
        m.unitMin1 = 0.0;
        m.unitMax1 = 120.0;
        m.unitMin2 = 10.0;
        m.unitMax2 = 20.0;
        m.offset1 = 0.25;
        m.offset2 = -1.5;
        return DialogResult::OK;
    };
    doc.OnAnalogInputs();
    const DeploySettings& s = doc.m_settings;
    EXPECT_EQ(s.conversion1, 1);
    EXPECT_EQ(s.label1, "DO");
    EXPECT_EQ(s.label2, "Turbidity");
    EXPECT_EQ(s.unit1, "%");
    EXPECT_EQ(s.unit2, "NTU");
    EXPECT_EQ(s.unitMax1, 120.0);
    EXPECT_EQ(s.scalingOffset2, -1.5);
    // The same numbers have to arrive a second time in the scaling objects, input 1 at index 0:
    // sensor limits become the voltages, unit limits the values.
    const CAnalogInput& a1 = doc.m_analog[0];
    const CAnalogInput& a2 = doc.m_analog[1];
    EXPECT_EQ(a1.kind, 1);
    EXPECT_EQ(a1.lowVoltage, 0.5);
    EXPECT_EQ(a1.highVoltage, 4.5);
    EXPECT_EQ(a1.highValue, 120.0);
    EXPECT_EQ(a1.offset, 0.25);
    EXPECT_EQ(a2.kind, 0);
    EXPECT_EQ(a2.lowVoltage, 1.0);
    EXPECT_EQ(a2.lowValue, 10.0);
    EXPECT_EQ(a2.highValue, 20.0);
    EXPECT_EQ(a2.offset, -1.5);
    // One refresh covers both inputs, and the cancelled run before added none.
    EXPECT_EQ(f.views.analogRefreshes, 1);
}

}  // namespace

namespace
{

TEST(FilterCommand, OkStoresTheTimeConstantAndRestartsTheFiltersCancelChangesNothing)
{
    apptest::DocFixture f;
    // The stored constant sets the filters from the start: k intervals of
    // the plan in the constant weigh the last value k - 1 to 1.
    f.store.WriteProfileString("Settings", "TimeConst", "3600.00");
    CDeployDoc& doc = f.Make();
    // Whole intervals in the constant, with the interval held at 1 or more to avoid dividing by
    // zero. An interval of 600 would give k = 6 and an old weight of 5/6.
    const int k = 3600 / std::max<int>(doc.m_config.ProfileInterval, 1);
    // With k at 1 the expected weight would be 0, and with k at 0 the formula would divide by
    // zero.
    ASSERT_GT(k, 1);
    EXPECT_DOUBLE_EQ(doc.m_filters[0].oldWeight, (k - 1.0) / k);

    // Reached by its id (it has no menu item), always enabled.
    const cmd::Command* c = cmd::FindCommand(cmd::kFilter);
    ASSERT_NE(c, nullptr);
    doc.m_bCollecting = 1;
    EXPECT_TRUE(cmd::IsEnabled(*c, doc));
    doc.m_bCollecting = 0;
    // Clears the restart marks, so that a 1 found later can only come from the command.
    for (auto& filter : doc.m_filters)
        filter.first = 0;

    f.dialogs.filter = [](FilterModel& m) {
        m.timeConstant = 10.0;
        return DialogResult::Cancel;
    };
    c->handler(doc, c->id);
    ASSERT_EQ(f.dialogs.filterSeen.size(), 1u);
    EXPECT_DOUBLE_EQ(f.dialogs.filterSeen[0].timeConstant, 3600.0);
    EXPECT_DOUBLE_EQ(doc.m_settings.timeConst, 3600.0);
    EXPECT_EQ(doc.m_filters[0].first, 0);

    f.dialogs.filter = [](FilterModel& m) {
        m.timeConstant = 4.0;
        return DialogResult::OK;
    };
    // Changed after the document was made, so the weight must be worked out from the current
    // interval: 4 / 2 gives k = 2 and (2 - 1) / 2 = 0.5.
    doc.m_config.ProfileInterval = 2;
    // Leaves only the view updates of the accepted dialog to be counted; exactly one with hint 0
    // is expected.
    f.views.hints.clear();
    c->handler(doc, c->id);
    EXPECT_DOUBLE_EQ(doc.m_settings.timeConst, 4.0);
    EXPECT_EQ(doc.m_filters[0].first, 1);
    EXPECT_EQ(doc.m_filters[1].first, 1);
    EXPECT_DOUBLE_EQ(doc.m_filters[0].oldWeight, 0.5);
    EXPECT_EQ(f.views.hints, std::vector<long>{0});
    f.Close();
    // Read after the close, and compared as text because the constant is stored with two decimals.
    EXPECT_EQ(f.store.GetProfileString("Settings", "TimeConst"), "4.00");
}

}  // namespace
