// The self-running pressure calibration and the compass and magnetometer
// calibration commands, against the simulator's sensor streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "comm/link_wait.h"
#include "comm/xq_comm.h"
#include "platform/format.h"
#include "platform/string_table.h"
#include "support/config_builders.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"

using testsupport::Bytes;
using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;

namespace {

WORD WordOf(const std::string& record, int n)
{
    const auto at = static_cast<std::size_t>(2 * n);
    return static_cast<WORD>(static_cast<std::uint8_t>(record[at]) | (static_cast<std::uint8_t>(record[at + 1]) << 8));
}

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Presses Cancel once, when the bar has come to cancelAtPos, and OK at the end.
class CancelOnceProgress : public testsupport::PressOkProgress {
public:
    bool CheckCancel() override
    {
        if (!cancelled && cancelOnceAt > 0 && pos_ >= cancelOnceAt) {
            cancelled = true;
            return true;
        }
        return PressOkProgress::CheckCancel();
    }
    int cancelOnceAt = 0;
    bool cancelled = false;
};

// A link in command mode to a simulated instrument with the given hardware
// identification and head.
class CalibrationLink : public ::testing::Test {
protected:
    void Install(const std::string& identification, testsupport::HeadFields headFields)
    {
        ASSERT_TRUE(inst.Connect(link));
        link.SetReadTimeouts(0, 0, 300);
        link.m_showErrors = 0;
        link.m_state = protocol::kStateCommand;
        testsupport::HardwareFields hw;
        hw.identification = identification;
        hw.recorderSize = 4;
        const Bytes hardware = testsupport::BuildHardwareConfig(hw);
        const Bytes head = testsupport::BuildHeadConfig(headFields);
        user = testsupport::AsString(testsupport::BuildUserConfig());
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        std::copy(head.begin(), head.end(), link.m_conf.Head().begin());
        std::copy(user.begin(), user.end(), link.m_conf.User().begin());
        link.m_instrumentType = link.m_conf.ClassifyInstrument();
        // Classification may change user words (a Ravik's cells): the
        // instrument holds the same record as the link.
        link.m_conf.UpdateUserChecksum();
        user.assign(link.m_conf.User().begin(), link.m_conf.User().end());
        inst.Sim().SetConfiguration(testsupport::AsString(hardware), testsupport::AsString(head), user);
        link.SetupRecords();
        link.SetProgress(&progress);
    }

    SimulatedInstrument inst{LineKind::InProcess};
    CXqComm link;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope promptScope{prompt};
    CancelOnceProgress progress;
    std::string user;
};

class PressureCalibration : public CalibrationLink {
protected:
    // A Qumo whose head holds A0 and A1 (word 60, the multiplier, is 0).
    void Setup(WORD a0, WORD a1, WORD sensorFlags = 0x0007)
    {
        testsupport::HeadFields head;
        head.sensorFlags = sensorFlags;
        head.words = {{60, 0}, {61, a1}, {62, a0}};
        Install("QMR 1234", head);
        // Short polls keep the test quick; the wait still spans 20 polls.
        link.m_calPollMs = 50;
    }

    // The instrument ends in command mode holding its own user record again.
    void ExpectUserRestored()
    {
        EXPECT_EQ(inst.Sim().User(), user);
        EXPECT_EQ(std::memcmp(link.m_conf.User().data(), user.data(), user.size()), 0);
        EXPECT_EQ(link.m_state, protocol::kStateCommand);
        EXPECT_FALSE(inst.Sim().Streaming());
    }
};

TEST_F(PressureCalibration, HeadCoefficientIsCorrectedAndTheUserRecordRestored)
{
    // A1 = 3000: the new A0 is rounded, and the result is what the rounding leaves.
    Setup(20000, 3000);
    inst.Sim().SetPressureReadings({9.0});
    double result = -1.0;
    ASSERT_TRUE(link.CalibratePressure(10.0, result)) << link.m_calibrationText;

    const double stored = std::round(20000 - 1000.0 * 4096.0 / 3000.0);
    EXPECT_EQ(WordOf(inst.Sim().Head(), 62), stored);
    EXPECT_DOUBLE_EQ(result, 10.0 - ((9.0 * 1000.0 * 4096.0 / 3000.0 + 20000) - stored) * 0.001 * 3000 / 4096.0);
    EXPECT_EQ(link.m_calibrationText, "Successful calibration!\r" + plat::Format("Difference: %.2f m.", result));
    // The head upload erases the recorder.
    EXPECT_EQ(inst.Sim().CountOf("FO"), 1u);

    // The measurement ran with the short sensor set-up, which was taken back.
    const auto atStarts = inst.Sim().UserAtStarts();
    ASSERT_EQ(atStarts.size(), 1u);
    const std::string& during = atStarts[0];
    EXPECT_EQ(WordOf(during, 19), 10);
    EXPECT_EQ(WordOf(during, 15), 10);
    EXPECT_EQ(WordOf(during, 7), 1);
    EXPECT_EQ(WordOf(during, 8), 1);
    EXPECT_NE(WordOf(during, 29) & 0x20, 0);
    ExpectUserRestored();

    EXPECT_TRUE(Contains(progress.messages, "Calibrating... [#0]"));
    EXPECT_TRUE(Contains(progress.messages, "Calibrating... (P = 9.000)"));
    EXPECT_TRUE(Contains(progress.messages, "Updating instrument..."));
    EXPECT_EQ(progress.messages.back(), link.m_calibrationText);
    EXPECT_EQ(progress.upper_, 20);
}

TEST_F(PressureCalibration, SensorReadingZeroLowersA0ByOneDbarAndTriesAgain)
{
    Setup(20000, 4096);
    link.m_deepWaterEnabled = 1;
    inst.Sim().SetPressureReadings({0.0, 9.5});
    double result = 0.0;
    ASSERT_TRUE(link.CalibratePressure(10.0, result)) << link.m_calibrationText;

    // 20000 - 1000 (the zero reading), then - 500 for the half dbar left.
    EXPECT_EQ(WordOf(inst.Sim().Head(), 62), 18500);
    EXPECT_NEAR(result, 0.0, 1e-9);
    EXPECT_EQ(link.m_calibrationText, "Successful calibration!\rDifference: 0.00 m.  A0=18500  A1=4096");
    const auto writes = inst.Sim().HeadWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(WordOf(writes[0].substr(2), 62), 19000);
    EXPECT_EQ(inst.Sim().UserAtStarts().size(), 2u);
    EXPECT_TRUE(Contains(progress.messages, "Continuing..."));
    EXPECT_TRUE(Contains(progress.messages, "Calibrating... [#1]"));
    ExpectUserRestored();
}

TEST_F(PressureCalibration, ReferenceOfZeroIsTakenAsOneMillibar)
{
    Setup(20000, 4096);
    inst.Sim().SetPressureReadings({1.0});
    double result = -1.0;
    ASSERT_TRUE(link.CalibratePressure(0.0, result)) << link.m_calibrationText;
    // d = (0.001 - 1.0) dbar = -999 units.
    EXPECT_EQ(WordOf(inst.Sim().Head(), 62), 20999);
    EXPECT_NEAR(result, 0.0, 1e-9);
}

TEST_F(PressureCalibration, FailuresEndWithTheirTextAndTheUserRecordRestored)
{
    struct Case {
        const char* name;
        WORD a0, a1;
        std::vector<double> readings;
        std::string text;
        std::size_t starts;
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"no data", 20000, 4096, {none}, "Calibration failed!\rNo pressure sensor data.", 1},
        {"A1 of 0", 20000, 0, {9.0}, "Calibration failed!\r", 0},
        {"A0 below its range", 500, 4096, {9.0}, "Calibration failed!\rInvalid pressure offset.", 1},
        // The zero reading would take A0 below 0.
        {"no room to shift", 800, 4096, {0.0}, "Calibration failed!\rInvalid pressure offset.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setup(c.a0, c.a1);
        inst.Sim().SetPressureReadings(c.readings);
        const std::size_t startsBefore = inst.Sim().UserAtStarts().size();
        const std::size_t headWrites = inst.Sim().HeadWrites().size();
        double result = 0.0;
        EXPECT_FALSE(link.CalibratePressure(10.0, result));
        EXPECT_EQ(link.m_calibrationText, c.text);
        EXPECT_EQ(inst.Sim().UserAtStarts().size() - startsBefore, c.starts);
        EXPECT_EQ(inst.Sim().HeadWrites().size(), headWrites);
        EXPECT_EQ(WordOf(inst.Sim().Head(), 62), c.a0);
        ExpectUserRestored();
    }
}

TEST_F(PressureCalibration, CancelConfirmedEndsTheWait)
{
    Setup(20000, 4096);
    inst.Sim().SetPressureReadings({std::nan("")});
    progress.cancelOnceAt = 8;
    prompt.QueueAnswer(IDYES);
    double result = 0.0;
    EXPECT_FALSE(link.CalibratePressure(10.0, result));
    ASSERT_FALSE(prompt.History().empty());
    EXPECT_EQ(prompt.History().front().text, "Are you sure you want to Cancel?");
    EXPECT_EQ(link.m_calibrationText, "Calibration failed!\r");
    ExpectUserRestored();
}

TEST_F(PressureCalibration, OffsetKeptByTheInstrument)
{
    struct Case {
        double measured;   // against 10.0 dbar, the instrument's offset at -10000
        bool ok;
        std::int16_t offset;
        std::size_t sent;
    };
    const Case cases[] = {
        {9.0, true, -9000, 1},     // k = 1000
        {11.0, true, -11000, 1},   // k = -1000
        {8.999, false, -10000, 0}, // -8999 is outside the instrument's range
        {9.95, true, -10000, 0},   // k = 50: close enough, nothing sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        Setup(20000, 4096, 0x0007 | 0x0400);
        inst.Sim().SetPressureOffset(-10000);
        inst.Sim().SetPressureReadings({c.measured});
        const std::size_t before = inst.Sim().CountOf("OS");
        double result = 0.0;
        EXPECT_EQ(link.CalibratePressure(10.0, result), c.ok ? TRUE : FALSE) << link.m_calibrationText;
        EXPECT_EQ(inst.Sim().CountOf("OS") - before, c.sent);
        EXPECT_EQ(inst.Sim().PressureOffset(), c.offset);
        if (c.ok) {
            EXPECT_NEAR(result, 10.0 - c.measured, 1e-9);
            EXPECT_EQ(link.m_calibrationText, "Successful calibration!\r" + plat::Format("Difference: %.2f m.", result));
        } else {
            EXPECT_EQ(link.m_calibrationText, "Calibration failed!\rInvalid pressure offset.");
        }
        EXPECT_EQ(WordOf(inst.Sim().Head(), 62), 20000);   // A0 is not touched
        ExpectUserRestored();
    }
}

TEST_F(CalibrationLink, ShortSensorSetUpByInstrumentType)
{
    struct Case {
        const char* name;
        std::string identification;
        std::string serial;
        WORD hardwareStatus;
        int forcedType;                     // -1: as classified
        std::map<int, WORD> during;         // user words at the start
        bool started;
    };
    const Case cases[] = {
        {"Corvane", "CRV 1234", "QMK1000", 0, -1, {{19, 10}, {8, 1}, {15, 10}, {7, 1}}, true},
        {"Qumo with data logger", "QMR 1234", "QMR1000", 0x10, -1, {{19, 10}, {8, 2}, {15, 10}, {7, 1}}, true},
        {"Stilon", "STI 1234", "QMR1000", 0, -1, {{8, 256}, {226, 0}, {19, 7}}, true},
        {"Pointelo", "PTO 1234", "QMR1000", 0, -1, {{8, 25000}, {226, 0}, {15, 3}}, true},
        {"unknown type", "QMR 1234", "QMR1000", 0, 7, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HardwareFields hw;
        hw.identification = c.identification;
        hw.status = c.hardwareStatus;
        testsupport::HeadFields head;
        head.serial = c.serial;
        head.words = {{61, 4096}, {62, 20000}};
        testsupport::UserFields userFields;
        // Bits the short measurement clears, and words it must not need.
        userFields.words = {{5, 5}, {9, 3}, {7, 9}, {8, 9}, {15, 3}, {19, 7}, {226, 44},
                            {29, 0x0002}, {10, 0x0003}, {34, 0x4000}};
        ASSERT_TRUE(inst.Connect(link));
        link.SetReadTimeouts(0, 0, 300);
        link.m_showErrors = 0;
        link.m_state = protocol::kStateCommand;
        const Bytes hardware = testsupport::BuildHardwareConfig(hw);
        const Bytes headRecord = testsupport::BuildHeadConfig(head);
        const Bytes userRecord = testsupport::BuildUserConfig(userFields);
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        std::copy(headRecord.begin(), headRecord.end(), link.m_conf.Head().begin());
        std::copy(userRecord.begin(), userRecord.end(), link.m_conf.User().begin());
        link.m_instrumentType = c.forcedType >= 0 ? c.forcedType : link.m_conf.ClassifyInstrument();
        link.SetupRecords();
        link.m_conf.UpdateUserChecksum();
        const std::string before(link.m_conf.User().begin(), link.m_conf.User().end());
        inst.Sim().SetConfiguration(testsupport::AsString(hardware), testsupport::AsString(headRecord), before);
        inst.Sim().SetPressureReadings({std::nan("")});
        link.m_calPollMs = 5;
        const std::size_t starts = inst.Sim().UserAtStarts().size();
        double result = 0.0;
        EXPECT_FALSE(link.CalibratePressure(10.0, result));
        const auto atStarts = inst.Sim().UserAtStarts();
        ASSERT_EQ(atStarts.size() - starts, c.started ? 1u : 0u);
        if (c.started) {
            const std::string& during = atStarts.back();
            for (const auto& [word, value] : c.during)
                EXPECT_EQ(WordOf(during, word), value) << "word " << word;
            EXPECT_NE(WordOf(during, 29) & 0x20, 0);
            const bool cleared = c.during.count(15) != 0 && c.during.at(15) == 10;
            if (cleared) {
                EXPECT_EQ(WordOf(during, 29) & 0x02, 0);
                EXPECT_EQ(WordOf(during, 10) & 0x03, 0);
                EXPECT_EQ(WordOf(during, 34) & 0x4000, 0);
            }
            EXPECT_EQ(link.m_calibrationText, "Calibration failed!\rNo pressure sensor data.");
        } else {
            EXPECT_EQ(link.m_calibrationText, "Calibration failed!\r");
        }
        // Restored (the configuration write of a Stilon works out word 227 again).
        EXPECT_EQ(std::memcmp(link.m_conf.User().data(), before.data(), 454), 0);
        EXPECT_EQ(inst.Sim().User().substr(0, 454), before.substr(0, 454));
        link.Close();
    }
}

TEST_F(CalibrationLink, RavikWaitsForStageRecords)
{
    testsupport::HeadFields head;
    head.serial = "EXQ1000";
    head.words = {{60, 0}, {61, 4096}, {62, 20000}};
    Install("CRV 1234", head);
    ASSERT_EQ(link.m_instrumentType, kInstrumentRavik);
    link.m_calPollMs = 50;
    inst.Sim().SetPressureReadings({9.0}, true);
    double result = 0.0;
    ASSERT_TRUE(link.CalibratePressure(10.0, result)) << link.m_calibrationText;
    EXPECT_EQ(link.m_calSeconds, 25u);
    EXPECT_EQ(progress.upper_, 25);
    EXPECT_EQ(WordOf(inst.Sim().Head(), 62), 19000);
    const std::string during = inst.Sim().UserAtStarts().at(0);
    EXPECT_EQ(WordOf(during, 7), 2);
    EXPECT_EQ(WordOf(during, 8), 2);
    EXPECT_EQ(WordOf(during, 220), 2);
    EXPECT_NE(WordOf(during, 29) & 0x80, 0);
}

}  // namespace

namespace {

class MagCalibration : public CalibrationLink {
protected:
    void Setup(std::map<int, WORD> words = {})
    {
        testsupport::HeadFields head;
        head.matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        head.words = std::move(words);
        Install("QMR 1234", head);
    }

    // Starts the run with the turn held until the start has returned, so
    // that every sample reaches the collector however slowly the reader
    // starts on a loaded machine.
    bool StartRun(int kind, BOOL tilt)
    {
        inst.Sim().HoldStream();
        const bool started = link.StartMagCalibration(kind, tilt, 0, 0) != FALSE;
        inst.Sim().ReleaseStream();
        return started;
    }

    // Waits (at most 5 s) until a system record with id 0x02 has been taken
    // by the reader since the last call, so what follows is read after it.
    bool WaitForSystemRecord()
    {
        for (int i = 0; i < 500; ++i) {
            {
                plat::CriticalSectionLock lock(link.m_dataLock);
                if (link.m_latest02[1] != 0) {
                    link.m_latest02[1] = 0;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Waits until the collector holds n samples (generous: a loaded machine
    // may take long to schedule the reader).
    bool WaitForSamples(std::size_t n)
    {
        for (int i = 0; i < 3000; ++i) {
            std::array<double, 9> m{};
            std::array<double, 3> o{};
            std::size_t stored = 0;
            int bad = 0;
            double quality = 0.0;
            link.GetCalibrationResult(m, o, stored, bad, quality);
            if (stored >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(MagCalibration, CompassTurnIsCollectedFittedAndStored)
{
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "Z axis down" : "Z axis up");
        Setup();
        InstrumentSimulator::MagTurn turn;
        turn.horizontal = 1000;
        turn.offset = {300, -200, 50};
        turn.samplesPerTurn = 64;
        turn.turns = 2;
        turn.down = down;
        inst.Sim().SetMagnetometerTurn(turn);
        const std::size_t erased = inst.Sim().CountOf("FO");

        // No calibration in the head yet: it is reset to the unit matrix first.
        ASSERT_TRUE(StartRun(CCompassCalib::kCompass, FALSE)) << link.m_errorText;
        // The start goes out without an answer to wait for.
        ASSERT_TRUE(inst.Sim().WaitIdle(20000));
        EXPECT_EQ(inst.Sim().LastStart(), "SS");
        const std::string reset = inst.Sim().HeadWrites().back();
        EXPECT_EQ(WordOf(reset.substr(2), 75), 0x7FFF);
        EXPECT_EQ(WordOf(reset.substr(2), 79), 0x7FFF);
        EXPECT_EQ(WordOf(reset.substr(2), 83), 0x7FFF);
        EXPECT_EQ(inst.Sim().CountOf("FO"), erased + 1);
        ASSERT_TRUE(inst.Sim().WaitStreamDone(30000));
        ASSERT_TRUE(WaitForSamples(128));
        ASSERT_TRUE(link.StopMeasuring());
        EXPECT_FALSE(link.m_calibrationMode);
        EXPECT_EQ(link.m_orientationDown != 0, down);

        ASSERT_TRUE(link.m_compassCalib.Calculate());
        std::array<double, 9> matrix{};
        std::array<double, 3> offsets{};
        std::size_t stored = 0;
        int bad = -1;
        double quality = -1.0;
        link.GetCalibrationResult(matrix, offsets, stored, bad, quality);
        EXPECT_EQ(stored, 128u);
        EXPECT_EQ(bad, 0);
        // The centre in the sensor's own axes, however the instrument lay.
        EXPECT_NEAR(offsets[0], 3.0, 0.02);
        EXPECT_NEAR(offsets[1], -2.0, 0.02);
        EXPECT_NEAR(quality, 0.0, 0.05);
        EXPECT_EQ(matrix[0], 1.0);

        ASSERT_TRUE(link.StoreMagCalibration()) << link.m_errorText;
        const std::string head = inst.Sim().Head();
        EXPECT_EQ(static_cast<std::int16_t>(WordOf(head, 84)), -300);
        EXPECT_EQ(static_cast<std::int16_t>(WordOf(head, 85)), 200);
        EXPECT_EQ(WordOf(head, 75), 0x7FFF);
        // Storing the result does not erase the recorder.
        EXPECT_EQ(inst.Sim().CountOf("FO"), erased + 1);
    }
}

// The instrument's settling pause after a calibration's sensor start is cut
// into short pieces while a wait holds the progress window, with the
// window's events run between them, so it keeps painting; without a held
// window it stays one pause. The test clock lets real time count as well
// (scaled), so on a loaded machine fewer pieces fill the pause: what holds
// whatever the load is that no piece is longer than the pump's interval,
// each piece is followed by a check of the window, and the clock has moved
// on by the whole pause when the start returns.
TEST_F(MagCalibration, SettlingPauseLetsAHeldWindowPaint)
{
    Setup();
    inst.Sim().SetMagnetometerTurn({});
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        std::vector<unsigned> sleeps;
        int checks = 0;
        std::uint64_t passed = 0;
        {
            std::optional<LinkWait> wait;
            if (held)
                wait.emplace(link, IDS_STARTING_CALIBRATION, IDS_STARTING_CALIBRATION);
            inst.Clock().ClearSleeps();
            const int checksBefore = progress.checks;
            const std::uint64_t before = inst.Clock().TickCount();
            ASSERT_TRUE(StartRun(CCompassCalib::kCompass, FALSE)) << link.m_errorText;
            passed = inst.Clock().TickCount() - before;
            sleeps = inst.Clock().Sleeps();
            checks = progress.checks - checksBefore;
        }
        ASSERT_TRUE(link.StopMeasuring());
        EXPECT_GE(passed, 4000u);
        const auto whole = std::count(sleeps.begin(), sleeps.end(), 4000u);
        if (held) {
            EXPECT_EQ(whole, 0);
            ASSERT_FALSE(sleeps.empty());
            EXPECT_LE(*std::max_element(sleeps.begin(), sleeps.end()), CXqComm::kProgressPumpMs);
            EXPECT_GE(checks, static_cast<int>(sleeps.size()));
        } else {
            EXPECT_EQ(whole, 1);
        }
    }
}

TEST_F(MagCalibration, TiltedSamplesAreLevelledWithPitchAndRoll)
{
    Setup();
    InstrumentSimulator::MagTurn turn;
    turn.horizontal = 1000;
    turn.vertical = 500;
    turn.pitch = 12.0;
    turn.roll = -7.5;
    turn.samplesPerTurn = 36;
    inst.Sim().SetMagnetometerTurn(turn);
    ASSERT_TRUE(StartRun(CCompassCalib::kCompass, TRUE));
    ASSERT_TRUE(inst.Sim().WaitStreamDone());
    ASSERT_TRUE(WaitForSamples(36));
    ASSERT_TRUE(link.StopMeasuring());
    // Levelled, the turn is a horizontal circle under a constant vertical field.
    const CCompassCalib& c = link.m_compassCalib;
    ASSERT_EQ(c.SampleCount(), 36u);
    for (std::size_t i = 0; i < c.SampleCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(c.m_z[i], 500, 2);
        EXPECT_NEAR(std::hypot(double(c.m_x[i]), double(c.m_y[i])), 1000, 2);
    }
    // The sensor record shows the levelled sample.
    EXPECT_EQ(link.m_sensorData.m_magX, c.m_x.back());
    EXPECT_EQ(link.m_sensorData.m_magZ, c.m_z.back());
}

TEST_F(MagCalibration, PointeloSystemRecordsCarryNoMagnetometer)
{
    testsupport::HeadFields head;
    Install("PTO 1234", head);
    ASSERT_EQ(link.m_instrumentType, kInstrumentPointelo);
    InstrumentSimulator::MagTurn turn;
    turn.samplesPerTurn = 16;
    inst.Sim().SetMagnetometerTurn(turn);
    ASSERT_TRUE(link.StartMagCalibration(CCompassCalib::kStepY, FALSE, 0, 0)) << link.m_errorText;
    ASSERT_TRUE(inst.Sim().WaitStreamDone());
    ASSERT_TRUE(WaitForSystemRecord());   // the records did arrive
    ASSERT_TRUE(link.StopMeasuring());
    EXPECT_EQ(link.m_compassCalib.SampleCount(), 0u);
}

TEST_F(MagCalibration, CompassRunStartsFromTheCalibrationHeld)
{
    Setup({{75, 30000}, {79, 0x7FFF}, {83, 0x7FFF}, {84, static_cast<WORD>(-100)}, {85, 40}});
    InstrumentSimulator::MagTurn turn;
    turn.offset = {150, 0, 0};
    turn.horizontal = 800;
    turn.samplesPerTurn = 48;
    inst.Sim().SetMagnetometerTurn(turn);
    const std::size_t headWrites = inst.Sim().HeadWrites().size();
    ASSERT_TRUE(StartRun(CCompassCalib::kCompass, FALSE));
    EXPECT_EQ(inst.Sim().HeadWrites().size(), headWrites);
    EXPECT_DOUBLE_EQ(link.m_compassCalib.m_matrix[0], 30000 / 32767.0);
    EXPECT_DOUBLE_EQ(link.m_compassCalib.m_offset[0], 1.0);
    ASSERT_TRUE(inst.Sim().WaitStreamDone());
    ASSERT_TRUE(WaitForSamples(48));
    ASSERT_TRUE(link.StopMeasuring());
    ASSERT_TRUE(link.m_compassCalib.Calculate());
    ASSERT_TRUE(link.StoreMagCalibration());
    // The correction, taken through the inverse of the matrix held, adds to
    // the offsets the instrument held.
    const std::string head = inst.Sim().Head();
    EXPECT_EQ(static_cast<std::int16_t>(WordOf(head, 84)), -100 - std::lround(150 / (30000 / 32767.0)));
    EXPECT_EQ(static_cast<std::int16_t>(WordOf(head, 85)), 40);
    EXPECT_EQ(WordOf(head, 75), 30000);
}

TEST_F(MagCalibration, FirstMagnetometerStepResetsTheHeadAndSamplesStopWithTheRun)
{
    Setup({{75, 30000}, {84, 77}});
    InstrumentSimulator::MagTurn turn;
    turn.samplesPerTurn = 16;
    inst.Sim().SetMagnetometerTurn(turn);
    ASSERT_TRUE(StartRun(CCompassCalib::kStepDown, FALSE));
    EXPECT_EQ(WordOf(inst.Sim().Head(), 75), 0x7FFF);
    EXPECT_EQ(WordOf(inst.Sim().Head(), 84), 0);
    EXPECT_EQ(link.m_compassCalib.m_nMode, CCompassCalib::kStepDown);
    ASSERT_TRUE(inst.Sim().WaitStreamDone());
    ASSERT_TRUE(WaitForSamples(16));
    ASSERT_TRUE(link.StopMeasuring());

    // An ordinary measurement afterwards feeds nothing to the collector.
    inst.Sim().SetMagnetometerTurn(turn);
    {
        plat::CriticalSectionLock lock(link.m_dataLock);
        link.m_latest02[1] = 0;
    }
    ASSERT_TRUE(link.StartMeasurement(kStartSensorsOnly));
    ASSERT_TRUE(inst.Sim().WaitStreamDone());
    ASSERT_TRUE(WaitForSystemRecord());
    ASSERT_TRUE(link.StopMeasuring());
    EXPECT_EQ(link.m_compassCalib.SampleCount(), 16u);

    // A start the instrument cannot take leaves no calibration running.
    link.m_state = protocol::kStateNone;
    EXPECT_FALSE(link.StartMagCalibration(CCompassCalib::kStepY, FALSE, 0, 0));
    EXPECT_FALSE(link.m_calibrationMode);
    EXPECT_EQ(link.m_compassCalib.m_nMode, CCompassCalib::kStepY);
}

}  // namespace

namespace {

// The simulated operator of qumo-sim follows the magnetometer calibration's
// two steps: Z-axis down for the step that resets the calibration, turned
// over for the next, so both steps pass the dialog's orientation check and
// the fit sees the field from both sides.
TEST_F(MagCalibration, SimulatedOperatorTurnsTheInstrumentOverBetweenTheSteps)
{
    Setup();
    InstrumentSimulator::MagTurn turn;
    turn.horizontal = 1000;
    turn.vertical = 400;
    turn.offset = {300, -200, 50};
    turn.samplesPerTurn = 32;
    turn.followSteps = true;
    inst.Sim().SetMagnetometerTurn(turn);
    struct Step {
        int kind;
        bool down;
    };
    for (const Step& step : {Step{CCompassCalib::kStepDown, true}, Step{CCompassCalib::kStepUp, false},
                             Step{CCompassCalib::kStepUp, false}}) {
        SCOPED_TRACE(step.kind);
        {
            // A record of the previous step read after its wait must not
            // count as one of this step.
            plat::CriticalSectionLock lock(link.m_dataLock);
            link.m_latest02[1] = 0;
        }
        ASSERT_TRUE(link.StartMagCalibration(step.kind, FALSE, 0, 0)) << link.m_errorText;
        ASSERT_TRUE(inst.Sim().WaitStreamDone());
        ASSERT_TRUE(WaitForSystemRecord());
        ASSERT_TRUE(link.StopMeasuring());
        EXPECT_EQ(link.m_orientationDown != 0, step.down);
    }
}

}  // namespace
