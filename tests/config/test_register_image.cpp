// Register image of a plan: timing counts, pings and mode words by family,
// the family-derived settings, and plans with zeros that must stay finite.
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "config/cconfig.h"
#include "config/record_helpers.h"

namespace {

// The calculations read a beam angle held as global state, so the fixture resets it both before
// and after each test. Without the first reset a test would depend on what ran earlier, and
// without the second it could shift results in later suites of the same binary.
class RegisterImage : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalBeamAngle(); }
    void TearDown() override { ResetGlobalBeamAngle(); }
};

// A family-3 plan with round settings: 1.23 m cells keep every count away
// from a rounding edge.
CConfig QumoPlan(double frequency)
{
    CConfig plan;
    plan.InstrumentType = CConfig::kQumo;
    plan.Frequency = frequency;
    plan.HeadBeams = 3;
    plan.NumberOfBeams = 3;
    plan.CellSize = 1.23;
    plan.NumberOfCells = 20;
    plan.BlankingDistance = 50.0;
    // 600 against an averaging of 60 leaves a gap between profiles, so plans built here do not
    // profile continuously unless a test shortens the interval.
    plan.ProfileInterval = 600;
    plan.AverageInterval = 60;
    // With automatic load the ping count comes from the timing and the head's cap.
    // QumoPingsFromLoadWhenNotAutomatic switches this off to bring MeasurementLoad into play.
    plan.MeasurementLoadAuto = 1;
    plan.WaveCellSize = 1.23;
    // In position mode 0 the wave cell ends where this window starts: 10.0 m less one 1.23 m cell
    // puts its position at 877 cm.
    plan.WaveZlrWindowStart = 10.0;
    plan.WaveZlrWindowSize = 4.0;
    plan.MaxWaveHeight = 10.0;
    return plan;
}

// Every double of the register image is finite.
void ExpectFinite(const CConfig& plan)
{
    // VisitFields hands over the fields one by one with their types, so a double added to the
    // visited set is checked without a change here. The field name goes into the failure text,
    // since the line number alone would only point at this helper.
    plan.VisitFields([](const char* name, std::size_t, const auto& field) {
        using T = std::decay_t<decltype(field)>;
        // The lambda is instantiated for each field type, and the constexpr branch drops the check
        // for the non-double ones. T must be decayed first: the parameter is a const reference,
        // and comparing that with double would never match, leaving the test to pass without
        // checking anything.
        if constexpr (std::is_same_v<T, double>) {
            // EXPECT rather than ASSERT lets the visit go on, so one run lists each non-finite
            // field of the plan.
            EXPECT_TRUE(std::isfinite(field)) << name;
        }
    });
}

// ---------------------------------------------------------------------------
// Family 3
// ---------------------------------------------------------------------------

TEST_F(RegisterImage, QumoTimingFromSettings)
{
    CConfig plan = QumoPlan(600000);
    plan.ZlrCapable = 0;
    plan.WavesEnabled = 0;
    plan.WaveCellPositionMode = 0;
    plan.CalcUserConfiguration();

    // 600 kHz: transmit 0.02 m per count, receive 0.0796875 m per count.
    EXPECT_EQ(plan.NumberOfBeams, 3);
    // Cell size is given in metres while the fields ending in Cm hold centimetres, hence 1.23
    // becomes 123.
    EXPECT_DOUBLE_EQ(plan.T1Cm, 123.0);
    EXPECT_DOUBLE_EQ(plan.T3Cm, 123.0);
    // Counts are rounded up, so the programmed length is never shorter than the one asked for:
    // 1.23 / 0.02 = 61.5 gives 62.
    EXPECT_EQ(plan.T1, 62);    // 61.5 up
    // The distance is blanking plus one cell, 0.50 + 1.23 = 1.73 m. At 750/32768 m per count that
    // is 75.6, so 76.
    EXPECT_EQ(plan.T2, 76);    // 1.73 m over 750/32768, up
    EXPECT_EQ(plan.T3, 16);    // 15.4 up
    EXPECT_DOUBLE_EQ(plan.T4Cm, 6000.0);  // the class-B floor of the ping interval
    // 60 m over 750/32768 m is 2621.4 counts, rounded up. T4Cm keeps the exact 6000 rather than
    // the distance of the rounded count.
    EXPECT_EQ(plan.T4, 2622);
    EXPECT_EQ(plan.T5, 512);
    EXPECT_DOUBLE_EQ(plan.T5Cm, 512.0);
    EXPECT_EQ(plan.NumberOfPings, 4);     // 12 / 3 beams caps the head
    // The quotient is 3.08 and is cut to 3, which is below the head's cap of 4, so here the
    // distance budget decides and not the head.
    EXPECT_EQ(plan.UserWord33, 3);        // 74000 / (4 × 6000) without surface tracking
    EXPECT_EQ(plan.Word34Bit2, 1);
    EXPECT_EQ(plan.SynchronousPings, 1);
    EXPECT_EQ(plan.UserWord32, 0);

    // The wave cell: its position follows the ZLR window start in mode 0.
    EXPECT_DOUBLE_EQ(plan.WaveCellPosition, (10.0 - 1.23) * 100.0);
    EXPECT_EQ(plan.WaveT1, 62);
    // Wave position plus wave cell, 8.77 + 1.23 = 10.0 m, is 436.9 counts.
    EXPECT_EQ(plan.WaveT2, 437);   // 10.0 m over 750/32768, up
    // The multiplication comes before the rounding: 256 × 1.23 / 0.0796875 = 3951.4 gives 3952.
    // Multiplying the already rounded T3 of 16 would give 4096.
    EXPECT_EQ(plan.WaveT3, 3952);  // 256 receive lengths
    // The sum is wave height, an 8 m margin and one cell: 19.23 / 1.23 = 15.6, rounded up to 16.
    EXPECT_EQ(plan.ZlrCells, 16);  // (10 + 8 + 1.23) / 1.23 up
    EXPECT_EQ(plan.WaveWord226, 167);
}

TEST_F(RegisterImage, QumoPingIntervalBySurfaceTrackingAndFrequency)
{
    struct Case {
        double frequency;
        int zlr;
        int waves;
        std::uint16_t t4;
        double t4Cm;
    };
    // Where a count is imposed, the distance is worked back from it and cut to whole centimetres:
    // 4095 × 750/32768 m is 9372.8 cm, stored as 9372. Where the timing decides, the distance
    // comes first and keeps its fraction, and 3112.6484375 cm then rounds up to 1360 counts.
    const Case cases[] = {
        {500000, 1, 1, 4095, 9372.0},   // surface tracking with waves, below 610 kHz
        {800000, 1, 1, 2047, 4685.0},   // the same from 610 kHz
        {800000, 0, 1, 1360, 3112.6484375},  // no surface tracking: the timing decides
        {800000, 1, 0, 1360, 3112.6484375},  // surface tracking without waves
        {400000, 1, 1, 5112, 11700.0},  // below 410 kHz at least 5112 counts
        {400000, 0, 0, 5112, 11700.0},  // even when the timing allows less
    };
    for (const auto& c : cases) {
        // The helper leaves ZlrCapable and WavesEnabled unset, so both are written for each row.
        // The fixed 4095 and 2047 counts need the two together.
        CConfig plan = QumoPlan(c.frequency);
        plan.ZlrCapable = c.zlr;
        plan.WavesEnabled = c.waves;
        plan.CalcUserConfiguration();
        EXPECT_EQ(plan.T4, c.t4) << c.frequency << " zlr " << c.zlr << " waves " << c.waves;
        EXPECT_DOUBLE_EQ(plan.T4Cm, c.t4Cm) << c.frequency << " zlr " << c.zlr << " waves " << c.waves;
    }
}

TEST_F(RegisterImage, QumoModeWords)
{
    struct Case {
        int waves;
        std::uint16_t profileInterval;
        int zlr;
        double frequency;
        int continuous;
        std::uint16_t wavePings;
    };
    // The 3 pings per wave sample are the 74000 / 24000 quotient seen in the timing test. With
    // surface tracking the count becomes 2 at 600 kHz, and at 800 kHz it rises to the head's 12 /
    // 3 = 4.
    const Case cases[] = {
        {0, 60, 0, 600000, 1, 3},   // averaging fills the interval: continuous
        {0, 600, 0, 600000, 0, 3},
        {1, 60, 0, 600000, 0, 3},   // waves never profile continuously
        {1, 600, 1, 600000, 0, 2},  // surface tracking below 610 kHz: 2 pings per wave sample
        {1, 600, 1, 800000, 0, 4},  // from 610 kHz the head's cap
    };
    for (const auto& c : cases) {
        CConfig plan = QumoPlan(c.frequency);
        plan.WavesEnabled = c.waves;
        // An interval of 60 equals the averaging time set by QumoPlan, so no idle time is left.
        // That is the condition for continuous profiling, and waves override it.
        plan.ProfileInterval = c.profileInterval;
        plan.ZlrCapable = c.zlr;
        plan.CalcUserConfiguration();
        EXPECT_EQ(plan.ContinuousProfile, c.continuous) << "waves " << c.waves << " interval " << c.profileInterval;
        EXPECT_EQ(plan.UserWord33, c.wavePings) << "zlr " << c.zlr << " f " << c.frequency;
    }
}

TEST_F(RegisterImage, QumoPingsFromLoadWhenNotAutomatic)
{
    CConfig plan = QumoPlan(600000);
    plan.MeasurementLoadAuto = 0;
    plan.MeasurementLoad = 50;
    plan.CalcUserConfiguration();
    // min(25000 / (123 + 6000), 50 × 4 / 100 × 3 / 3) = 2
    EXPECT_EQ(plan.NumberOfPings, 2);
}

TEST_F(RegisterImage, QumoSurfaceCellsAndWaveCellPosition)
{
    struct Case {
        double maxWaveHeight;
        int positionMode;
        double position;
        std::int32_t zlrCells;
        double expectedPosition;
    };
    // A zero wave height gives (0 + 8 + 1.23) / 1.23 = 7.5, up to 8 cells. With -20 the sum is
    // negative, and the lower limit of one cell takes over.
    const Case cases[] = {
        {0.0, 0, 5.0, 8, 877.0},      // zero wave height: the 8 m margin still needs cells
        {-20.0, 0, 5.0, 1, 877.0},    // never fewer than one cell
        {10.0, 2, 1500.0, 16, 1500.0}, // adaptive position is left as set
    };
    for (const auto& c : cases) {
        CConfig plan = QumoPlan(600000);
        plan.MaxWaveHeight = c.maxWaveHeight;
        // Mode 0 overwrites the 5.0 given in the first two rows with the derived 877 cm, while
        // mode 2 must leave the caller's 1500 untouched.
        plan.WaveCellPositionMode = c.positionMode;
        plan.WaveCellPosition = c.position;
        plan.CalcUserConfiguration();
        EXPECT_EQ(plan.ZlrCells, c.zlrCells) << c.maxWaveHeight;
        EXPECT_DOUBLE_EQ(plan.WaveCellPosition, c.expectedPosition) << c.positionMode;
    }
}

TEST_F(RegisterImage, QumoKeepsLoadedProcessingSettings)
{
    CConfig plan = QumoPlan(600000);
    // 7 and 16 differ from the values 4 and 64 that the calculation writes by itself, so keeping
    // and overwriting can be told apart.
    plan.WpMethod = 7;
    plan.WpSmoothingBins = 16;
    plan.KeepExtraRegisters = 1;
    plan.CalcUserConfiguration();
    EXPECT_EQ(plan.WpMethod, 7);
    EXPECT_EQ(plan.WpSmoothingBins, 16);

    // The same plan is calculated again on purpose. Clearing the flag is enough to bring the
    // standard values back, whatever an earlier load or calculation left behind.
    plan.KeepExtraRegisters = 0;
    plan.CalcUserConfiguration();
    EXPECT_EQ(plan.WpMethod, 4);
    EXPECT_EQ(plan.WpSmoothingBins, 64);
}

TEST_F(RegisterImage, CommonStartClearsOtherFamiliesRegisters)
{
    CConfig plan = QumoPlan(600000);
    // These registers belong to other families, and each starts non-zero so that a skipped reset
    // shows up. Stale values matter when a plan changes its family and is calculated again.
    plan.MeridaneReg1880 = 5;
    plan.ProfilerReg1906[11] = 9;
    plan.PointeloReg1938 = 200;
    plan.PointeloReg1944 = 200;
    // Started at 0 because the calculation has to set this one to 1; a clearing pass alone would
    // not satisfy the check below.
    plan.Word34Bit2 = 0;
    plan.CalcUserConfiguration();
    EXPECT_EQ(plan.MeridaneReg1880, 0);
    EXPECT_EQ(plan.ProfilerReg1906[11], 0);
    EXPECT_EQ(plan.PointeloReg1938, 0);
    EXPECT_EQ(plan.PointeloReg1944, 0);
    EXPECT_EQ(plan.Word34Bit2, 1);
}

TEST_F(RegisterImage, QumoDerivedSettings)
{
    struct Case {
        double frequency;
        int waves;
        int suv;
        std::uint16_t average;
        std::uint16_t compass;
        std::uint16_t positionAlt;
    };
    const Case cases[] = {
        {600000, 1, 0, 60, 600, 90},  // 595 s limited to 60 s
        {400000, 1, 0, 90, 600, 95},  // 90 s below 410 kHz
        {600000, 0, 0, 60, 600, 90},
        {600000, 1, 1, 60, 1, 90},    // SUV mode reads the compass every second
    };
    for (const auto& c : cases) {
        CConfig plan = QumoPlan(c.frequency);
        plan.WavesEnabled = c.waves;
        plan.WaveSuvMode = c.suv;
        // This input and the position mode in the next line start at values the derivation must
        // replace: the input goes to 0 and the mode to 2.
        plan.AnalogInput1 = 2;
        plan.WaveCellPositionMode = 0;
        // Only the derivation step runs here. It changes settings such as the averaging time and
        // the blanking, while the counts checked in the tests above come from
        // CalcUserConfiguration.
        plan.CalcExtraRegisters();
        EXPECT_EQ(plan.AverageInterval, c.average) << c.frequency;
        EXPECT_EQ(plan.CompassUpdateRate, c.compass) << c.suv;
        EXPECT_EQ(plan.WaveCellPositionAlt, c.positionAlt) << c.frequency;
        EXPECT_EQ(plan.MeasurementLoadAuto, 1);
        // Compared with the plan's own default rather than a number, because the default is not
        // the subject of this test. The call follows the derivation, so it sees the settings as
        // they stand afterwards.
        EXPECT_DOUBLE_EQ(plan.BlankingDistance, plan.DefaultBlanking());
        EXPECT_DOUBLE_EQ(plan.SoundSpeedSetting, 1525.0);
        EXPECT_DOUBLE_EQ(plan.SalinitySetting, 35.0);
        EXPECT_EQ(plan.WaveCellPositionMode, 2);
        EXPECT_DOUBLE_EQ(plan.WaveZlrWindowStart, 10.0);
        EXPECT_EQ(plan.WaveZlrQualityThreshold, 100);
        EXPECT_EQ(plan.AnalogInput1, 0);
    }
}

// ---------------------------------------------------------------------------
// Family 0
// ---------------------------------------------------------------------------

CConfig MeterPlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kCorvaneMeter;
    // Counts scale with the head frequency: at 2 MHz one transmit count is 0.006 m, against 0.02 m
    // at 600 kHz.
    plan.Frequency = 2000000;
    plan.HeadBeams = 3;
    plan.BlankingDistance = 35.0;
    plan.ProfileInterval = 600;
    plan.AverageInterval = 60;
    plan.MeasurementLoadAuto = 1;
    return plan;
}

TEST_F(RegisterImage, MeterFixedTiming)
{
    struct Case {
        std::int32_t family;
        std::int32_t flag1154;
        std::uint16_t t5;
    };
    // Any value outside the known families is planned like family 0.
    const Case cases[] = {{CConfig::kCorvaneMeter, 0, 512}, {CConfig::kCorvaneMeter, 1, 128}, {9, 0, 512}};
    for (const auto& c : cases) {
        CConfig plan = MeterPlan();
        plan.InstrumentType = c.family;
        plan.Flag1154 = c.flag1154;
        plan.CalcUserConfiguration();
        EXPECT_DOUBLE_EQ(plan.T1Cm, 75.0);
        EXPECT_DOUBLE_EQ(plan.T4Cm, 1000.0);
        EXPECT_EQ(plan.T1, 125);   // 0.75 m over 0.006 m
        // Blanking of 0.35 m plus the fixed 0.75 m transmit length makes 1.10 m, or 48.06 counts.
        // Even this small excess goes up to 49.
        EXPECT_EQ(plan.T2, 49);    // 1.10 m over 750/32768, up
        EXPECT_EQ(plan.T4, 437);   // 10 m over 750/32768, up
        EXPECT_EQ(plan.T5, c.t5) << c.flag1154;
        EXPECT_DOUBLE_EQ(plan.T5Cm, c.t5);
        // Integer division makes 50 / 60 zero, and the added 1 keeps at least one ping however
        // long the averaging is.
        EXPECT_EQ(plan.NumberOfPings, 1);  // 50 / 60 + 1
        EXPECT_EQ(plan.UserWord32, 1);
        EXPECT_EQ(plan.UserWord33, 20);
        EXPECT_EQ(plan.ContinuousProfile, 0);
    }
}

TEST_F(RegisterImage, MeterDerivedSettings)
{
    struct Case {
        std::uint16_t profileInterval;
        std::int32_t altHead;
        std::uint16_t average;
        std::uint16_t diagnostics;
    };
    // The spare time is the profile interval less the averaging and 5 s, so 84 - 60 - 5 = 19 and
    // 85 gives 20. These two rows pin the limit at 20 s inclusive. With a 30 s interval the
    // averaging is also cut to 30.
    const Case cases[] = {
        {600, 0, 60, 1},  // 535 s to spare: diagnostics on
        {84, 0, 60, 0},   // 19 s to spare: off
        {85, 0, 60, 1},   // 20 s to spare: on
        {30, 0, 30, 0},
        {600, 1, 7, 9},   // the alternative head keeps its settings
    };
    for (const auto& c : cases) {
        CConfig plan = MeterPlan();
        plan.ProfileInterval = c.profileInterval;
        plan.AltHeadType = c.altHead;
        // 7 and 9 are markers that the derivation does not produce in the other rows. Finding them
        // unchanged in the last row shows that the alternative head skips this step.
        plan.AverageInterval = 7;
        plan.DiagnosticsEnabled = 9;
        plan.CalcExtraRegisters();
        EXPECT_EQ(plan.AverageInterval, c.average) << c.profileInterval;
        EXPECT_EQ(plan.DiagnosticsEnabled, c.diagnostics) << c.profileInterval;
    }
}

// ---------------------------------------------------------------------------
// Family 1
// ---------------------------------------------------------------------------

CConfig StilonPlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kStilon;
    plan.Frequency = 6000000;
    plan.HeadBeams = 3;
    plan.SamplingRateCode = 3;
    plan.VelocityRangeCode = 4;
    plan.MeasurementLoad = 50;
    // This family takes its transmit and receive lengths directly in centimetres, so the helper
    // sets no cell size or blanking.
    plan.T1Cm = 0.4;
    plan.T3Cm = 1.09;
    return plan;
}

TEST_F(RegisterImage, StilonRegisters)
{
    struct Case {
        std::int32_t rateCode;
        std::int32_t rangeCode;
        std::int16_t load;
        std::uint16_t average;
        double samplingRate;
        std::uint16_t registerA;
        std::uint16_t registerB;
        std::uint16_t t4;
    };
    // The sampling rate is 2 to the power of the code, and the averaging is 512 divided by the
    // rate: code 3 gives 8 Hz and 64, code 6 gives 64 Hz and 8. A load of 0 is treated as 1 in the
    // T4 division, hence 100 × 26 / 1 = 2600.
    const Case cases[] = {
        {3, 4, 50, 64, 8.0, 130, 0, 52},      // 100 × 26 / 50
        {6, 0, 40, 8, 64.0, 12, 24, 40},      // 100 × 16 / 40
        {0, 6, 100, 512, 1.0, 2000, 0, 140},  // code 0 is 1 Hz
        {9, 5, 100, 512, 1.0, 300, 0, 36},    // unknown codes take 512 samples
        {3, 4, 0, 64, 8.0, 130, 0, 2600},     // load 0 never divides by zero
    };
    for (const auto& c : cases) {
        CConfig plan = StilonPlan();
        plan.SamplingRateCode = c.rateCode;
        plan.VelocityRangeCode = c.rangeCode;
        plan.MeasurementLoad = c.load;
        plan.CalcUserConfiguration();
        EXPECT_EQ(plan.AverageInterval, c.average) << c.rateCode;
        EXPECT_DOUBLE_EQ(plan.SamplingRate, c.samplingRate) << c.rateCode;
        EXPECT_EQ(plan.RegisterA, c.registerA) << c.rangeCode;
        EXPECT_EQ(plan.RegisterB, c.registerB) << c.rangeCode;
        EXPECT_EQ(plan.T4, c.t4) << c.rangeCode << " load " << c.load;
        // The zero-load row is the one most likely to leave an infinity in some field other than
        // those compared above.
        ExpectFinite(plan);
    }
}

TEST_F(RegisterImage, StilonTimingDistances)
{
    CConfig plan = StilonPlan();
    plan.CalcUserConfiguration();
    EXPECT_EQ(plan.T1, 2);
    EXPECT_EQ(plan.T1Lag2, 2);
    EXPECT_EQ(plan.T2, 16);
    EXPECT_EQ(plan.T3, 7);   // 1.09 cm over 750/480000 m, up
    EXPECT_DOUBLE_EQ(plan.T1Lag2Cm, 0.4);
    // Blanking runs the other way round in this family: the count is fixed and the distance
    // follows. 16 × 750/32768 m is 36.62 cm, less 0.4 cm of transmit length.
    EXPECT_DOUBLE_EQ(plan.BlankingDistance, 36.22);  // 16 counts less the transmit length
    // 52 counts are 119.0186 cm, cut and not rounded to hundredths, which gives 119.01 rather than
    // 119.02.
    EXPECT_DOUBLE_EQ(plan.T4Cm, 119.01);
    EXPECT_EQ(plan.NumberOfPings, 1);
    EXPECT_EQ(plan.ContinuousProfile, 1);
    EXPECT_EQ(plan.DiagnosticsInterval, 43200u);
    EXPECT_EQ(plan.DiagnosticsSamples, 20);
    EXPECT_EQ(plan.StilonWord13Low, 17);
    EXPECT_EQ(plan.StilonWord13High, 15);
    EXPECT_EQ(plan.UserWord33, 20);
}

TEST_F(RegisterImage, StilonDerivedSettings)
{
    CConfig plan = StilonPlan();
    // Mode584 and the flag below start at the opposite of what is expected, so the test proves
    // that the derivation writes them.
    plan.Mode584 = 0;
    plan.StilonFlag1162 = 1;
    plan.CalcExtraRegisters();
    EXPECT_DOUBLE_EQ(plan.T1Cm, 0.4);
    EXPECT_DOUBLE_EQ(plan.T3Cm, 1.09);
    EXPECT_DOUBLE_EQ(plan.TransmitPlusReceive, 1.49);
    EXPECT_EQ(plan.CompassUpdateRate, 1);
    EXPECT_EQ(plan.Mode584, 3);
    EXPECT_EQ(plan.StilonFlag1162, 0);
    EXPECT_EQ(plan.PowerLevel, 0);
}

// ---------------------------------------------------------------------------
// Family 6
// ---------------------------------------------------------------------------

TEST_F(RegisterImage, PointeloRegisters)
{
    struct Case {
        std::int32_t rateCode;
        std::int32_t rangeCode;
        std::int32_t flag1242;
        std::int32_t flag1238;
        std::uint16_t average;
        std::uint16_t t4;
        std::uint16_t reg1976;
        std::int32_t reg1956;
    };
    // Averaging is 50000 divided by the rate code, so 25 gives 2000 and 8 gives 6250. The largest
    // of four candidate times sets T4 before the fixed addition: 320 + 125 = 445, or 1050 + 125 =
    // 1175.
    const Case cases[] = {
        {25, 3, 0, 1, 2000, 445, 155, 2},   // max(140, 300, 155, 320) + 125
        {25, 3, 1, 0, 2000, 505, 155, 3},   // + 185
        {8, 5, 0, 1, 6250, 1175, 550, 2},   // max(500, 1000, 550, 1050) + 125
        {10, 9, 0, 1, 5000, 445, 150, 2},   // unknown range code
        {0, 3, 0, 1, 50000, 445, 155, 2},   // rate 0 never divides by zero
    };
    for (const auto& c : cases) {
        CConfig plan;
        plan.InstrumentType = CConfig::kPointelo;
        plan.Frequency = 10000000;
        plan.HeadBeams = 3;
        plan.SamplingRateCode = c.rateCode;
        plan.VelocityRangeCode = c.rangeCode;
        plan.PointeloFlag1242 = c.flag1242;
        plan.PointeloFlag1238 = c.flag1238;
        plan.T1Cm = 0.18;
        plan.T3Cm = 0.53;
        plan.CalcUserConfiguration();
        EXPECT_EQ(plan.AverageInterval, c.average) << c.rateCode;
        // The rate code is the rate itself here, not an exponent as in family 1. Code 0 is still
        // reported as 0 Hz, although the averaging is worked out as if it were 1.
        EXPECT_DOUBLE_EQ(plan.SamplingRate, c.rateCode);
        EXPECT_EQ(plan.T4, c.t4) << c.rangeCode << " " << c.flag1242;
        EXPECT_EQ(plan.PointeloReg1976, c.reg1976) << c.rangeCode;
        EXPECT_EQ(plan.PointeloReg1956, c.reg1956);
        EXPECT_EQ(plan.T1, 6);
        EXPECT_EQ(plan.T1Lag2, 6);
        EXPECT_EQ(plan.T2, 50);
        EXPECT_EQ(plan.PointeloReg1938, 200);
        EXPECT_EQ(plan.PointeloReg1954, 6);
        ExpectFinite(plan);
    }
}

// ---------------------------------------------------------------------------
// Family 4
// ---------------------------------------------------------------------------

TEST_F(RegisterImage, RavikFixedSecondTimingSet)
{
    CConfig plan;
    plan.InstrumentType = CConfig::kRavik;
    plan.Frequency = 600000;
    plan.HeadBeams = 2;
    plan.NumberOfCells = 3;
    plan.CellSize = 2.2;
    plan.BlankingDistance = 220.0;
    plan.ProfileInterval = 300;
    plan.AverageInterval = 120;
    plan.MeasurementLoadAuto = 1;
    plan.CalcUserConfiguration();

    EXPECT_DOUBLE_EQ(plan.T3Cm, 220.0);
    // The transmit length is half the 220 cm cell, whereas family 3 uses the full cell for both
    // lengths.
    EXPECT_DOUBLE_EQ(plan.T1Cm, 110.0);
    EXPECT_EQ(plan.RavikReg1738, 12);
    EXPECT_EQ(plan.RavikReg1740, 5);
    EXPECT_EQ(plan.RavikReg1742, 416);
    EXPECT_EQ(plan.RavikReg1744, 512);
    EXPECT_EQ(plan.RavikReg1778, 40);
    EXPECT_DOUBLE_EQ(plan.RavikValue1770, 512.0);
    const std::int16_t weights[12] = {0, 0, 0, 0, -246, -51, 139, 229, 238, 11, -124, -195};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(static_cast<std::int16_t>(plan.ProfilerReg1906[i]), weights[i]) << i;
    EXPECT_EQ(plan.UserWord32, 4);
    EXPECT_EQ(plan.RegisterA, 0);
    EXPECT_EQ(plan.ContinuousProfile, 0);
}

TEST_F(RegisterImage, RavikCellLimitedByLongestRegisterDistance)
{
    CConfig plan;
    plan.InstrumentType = CConfig::kRavik;
    plan.Frequency = 2000000;
    plan.HeadBeams = 2;
    plan.NumberOfCells = 3;
    plan.CellSize = 100.0;  // far beyond what a register can hold
    plan.CalcUserConfiguration();
    // 65535 is the largest value of a 16-bit register, and the factor 100 turns metres into
    // centimetres. The limit is asked of the plan, so the test follows its conversion instead of
    // repeating it.
    const double longest = 100.0 * plan.DistanceFromRegister(65535);
    EXPECT_DOUBLE_EQ(plan.T3Cm, longest);
    // The limit applies before the halving. Taking half of the requested 100 m would leave the
    // transmit length at 5000 cm, out of step with the limited cell.
    EXPECT_DOUBLE_EQ(plan.T1Cm, longest / 2.0);
}

TEST_F(RegisterImage, RavikDerivedQualityCode)
{
    struct Case {
        double value630;
        std::int32_t code;
    };
    // The rows sit on and just past the steps: 5.0 still earns code 3 and 5.5 drops to 2, while
    // 10.0 is the last value shown with code 1.
    const Case cases[] = {{5.0, 3}, {5.5, 2}, {8.0, 2}, {10.0, 1}, {10.5, 0}};
    for (const auto& c : cases) {
        CConfig plan;
        plan.InstrumentType = CConfig::kRavik;
        plan.Frequency = 600000;
        plan.RavikValue630 = c.value630;
        plan.CalcExtraRegisters();
        EXPECT_EQ(plan.RavikValue1150, c.code) << c.value630;
        EXPECT_EQ(plan.CoordinateSystem, 1);
        EXPECT_EQ(plan.DiagnosticsInterval, 86400u);
        EXPECT_EQ(plan.DiagnosticsSamples, 10);
    }
}

// ---------------------------------------------------------------------------
// Family 5
// ---------------------------------------------------------------------------

TEST_F(RegisterImage, MeridaneAlternativeMode)
{
    struct Case {
        std::int32_t alt;
        double t5Cm;
        std::uint16_t t5;
        std::int32_t reg1822;
        bool singlePing;
    };
    const Case cases[] = {{0, 512.0, 512, 0, false}, {1, 256.0, 256, 1, true}};
    for (const auto& c : cases) {
        CConfig plan;
        plan.InstrumentType = CConfig::kMeridane;
        plan.Frequency = 300000;
        plan.HeadBeams = 3;
        plan.NumberOfCells = 40;
        plan.CellSize = 2.2;
        plan.BlankingDistance = 110.0;
        plan.ProfileInterval = 600;
        plan.AverageInterval = 60;
        plan.MeasurementLoadAuto = 1;
        plan.AltMeridaneMode = c.alt;
        plan.MeridaneValue650 = 10.0;
        plan.MeridaneValue658 = 25;
        plan.MeridaneValue1178 = 100.0;
        // Starting at 4 separates the modes: the alternative mode must clear this register, and
        // the normal mode must leave it alone.
        plan.MeridaneReg1790 = 4;
        plan.CalcUserConfiguration();
        EXPECT_DOUBLE_EQ(plan.T5Cm, c.t5Cm) << c.alt;
        EXPECT_EQ(plan.T5, c.t5) << c.alt;
        EXPECT_EQ(plan.MeridaneReg1822, c.reg1822);
        if (c.singlePing) {
            EXPECT_EQ(plan.NumberOfPings, 1);
            EXPECT_EQ(plan.MeridaneReg1790, 0);
            // The 10 m cell in centimetres; the sum below uses it three times over, once
            // multiplied by the 25 cells.
            EXPECT_DOUBLE_EQ(plan.MeridaneValue1864, 1000.0);
            // 25 cells of 10 m behind 100 cm: 25000 + 1000 + 100, plus 1000 cm
            EXPECT_DOUBLE_EQ(plan.MeridaneValue1872, 27100.0);
            // The counts are taken through the plan's own conversion, so this checks that the
            // register is derived from the 27100 cm total and not from the ordinary ping interval.
            EXPECT_EQ(plan.MeridaneReg1862, plan.PingIntervalCounts(27100.0));
        } else {
            // Only a lower bound is checked, because the point is the contrast with the single
            // ping of the alternative mode.
            EXPECT_GE(plan.NumberOfPings, 2);
            EXPECT_EQ(plan.MeridaneReg1790, 4);
        }
        EXPECT_EQ(plan.UserWord33, 2);
    }
}

// ---------------------------------------------------------------------------
// Family 2
// ---------------------------------------------------------------------------

CConfig ProfilerPlan(double frequency, int highResolution)
{
    CConfig plan;
    plan.InstrumentType = CConfig::kCorvaneProfiler;
    plan.Frequency = frequency;
    plan.HighResolution = highResolution;
    plan.HeadBeams = 3;
    plan.NumberOfBeams = 3;
    plan.NumberOfCells = 20;
    // High resolution needs centimetre cells, so the helper picks 5 cm there and the usual 1.23 m
    // otherwise.
    plan.CellSize = highResolution ? 0.05 : 1.23;
    plan.BlankingDistance = 50.0;
    plan.ProfileInterval = 600;
    plan.AverageInterval = 60;
    plan.MeasurementLoadAuto = 1;
    plan.ZCellSize = 0.5;
    plan.ZCellBlanking = 40.0;
    plan.WaveCellSize = 2.0;
    plan.HrRange = 2.0;
    return plan;
}

TEST_F(RegisterImage, ProfilerStandardResolution)
{
    struct Case {
        double frequency;
        std::int32_t powerLevel;
        double wavePosition;
        std::int32_t reg1894;
        std::int32_t zcellPower;
    };
    // The Z-cell level is the plan's power level plus one, limited to 3: level 0 gives 1, while
    // levels 2 and 3 both give 3.
    const Case cases[] = {
        {300000, 0, 200.0, 50, 1},
        {500000, 1, 100.0, 50, 2},
        {800000, 2, 50.0, 50, 3},
        {1200000, 3, 20.0, 30, 3},  // the Z-cell power level stops at 3
    };
    for (const auto& c : cases) {
        CConfig plan = ProfilerPlan(c.frequency, 0);
        plan.PowerLevel = c.powerLevel;
        plan.CalcUserConfiguration();
        EXPECT_DOUBLE_EQ(plan.WaveCellPosition, c.wavePosition) << c.frequency;
        EXPECT_EQ(plan.ProfilerReg1894, c.reg1894) << c.frequency;
        EXPECT_EQ(plan.ZCellPowerLevel, c.zcellPower) << c.powerLevel;
        EXPECT_EQ(plan.WavePowerLevel, 3);
        EXPECT_EQ(plan.ProfilerReg2156, 437);
        EXPECT_EQ(plan.ProfilerReg1892, 1);
        EXPECT_EQ(static_cast<std::int16_t>(plan.ProfilerReg1906[0]), -92);
        EXPECT_EQ(static_cast<std::int16_t>(plan.ProfilerReg1906[11]), 153);
        // The Z-cell set is timed at 2000000 Hz whatever the head frequency.
        EXPECT_EQ(plan.ZCellT1, plan.TransmitCounts(50.0, 2000000.0));
        EXPECT_EQ(plan.UserWord32, 1);
        EXPECT_EQ(plan.UserWord229, 0);
    }
}

TEST_F(RegisterImage, ProfilerFourBeamsAndSubTypeTiming)
{
    CConfig three = ProfilerPlan(500000, 0);
    three.CalcUserConfiguration();
    CConfig four = ProfilerPlan(500000, 0);
    four.ProfilerFourBeams = 1;
    four.CalcUserConfiguration();
    // Four beams share the head's ping budget.
    EXPECT_EQ(three.NumberOfPings, 4);
    EXPECT_EQ(four.NumberOfPings, 3);
    // The fourth beam changes the ping budget without being counted in NumberOfBeams, so code that
    // needs the real number must look at ProfilerFourBeams as well.
    EXPECT_EQ(four.NumberOfBeams, 3);
}

TEST_F(RegisterImage, ProfilerHighResolutionPings)
{
    struct Case {
        std::uint16_t average;
        std::int32_t burst;
        std::int32_t rateCode;
        std::int32_t extended;
        std::uint16_t t5;
        std::uint16_t registerB;
    };
    // In burst mode rate code 3 means 8 Hz, so 512 samples are split into 64. Without a burst the
    // code has no influence and T5 stays at 512.
    const Case cases[] = {
        {1, 0, 0, 0, 512, 0},
        {1, 1, 3, 0, 64, 0},   // burst: 512 / 8
        {1, 0, 0, 1, 512, 49}, // extended range: a third of the range
        {0, 0, 0, 0, 512, 0},  // averaging 0 never divides by zero
    };
    for (const auto& c : cases) {
        CConfig plan = ProfilerPlan(600000, 1);
        plan.AverageInterval = c.average;
        plan.BurstMode = c.burst;
        plan.SamplingRateCode = c.rateCode;
        plan.ExtendedVelocityRange = c.extended;
        plan.CalcUserConfiguration();
        EXPECT_EQ(plan.T5, c.t5) << c.burst;
        EXPECT_DOUBLE_EQ(plan.T5Cm, c.t5);
        EXPECT_EQ(plan.RegisterA, 148);  // 2.0 m × 24000000 / 324000
        // The quotient 148.1 is cut to 148, and the extended range gets a third of it, 49.
        EXPECT_EQ(plan.RegisterB, c.registerB) << c.extended;
        EXPECT_GE(plan.NumberOfPings, 1);
        // The limits matter for the row with averaging 0, where the ping count cannot come from a
        // plain division.
        EXPECT_LE(plan.NumberOfPings, 64);
        EXPECT_EQ(plan.CompassUpdateRate, c.average);
        EXPECT_EQ(plan.UserWord229, 30);
        EXPECT_EQ(plan.ProfilerReg2036, 1);
        EXPECT_EQ(plan.ZCellPowerLevel, 0);
        // Without the extended range the second lag repeats the timing of the first. With it the
        // second set is timed separately, so equality is not expected.
        if (!c.extended) {
            EXPECT_EQ(plan.T1Lag2, plan.T1);
            EXPECT_EQ(plan.BlankingLag2, plan.T2);
            EXPECT_EQ(plan.ReceiveLag2, plan.T3);
        }
        ExpectFinite(plan);
    }
}

TEST_F(RegisterImage, ProfilerHighResolutionDerivedRange)
{
    struct Case {
        std::int32_t mode;
        double requested;
        double range;
    };
    // One lag sample is 324000 / 24000000 = 0.0135 m, the inverse of the RegisterA formula, so 197
    // samples make 2.6595 m and 41 make 0.5535 m. In the last row a missing requested range would
    // otherwise lead to a division by zero.
    const Case cases[] = {
        {0, 0.25, 2.31709},  // (2.0 + 0.1) / cos 25°
        {1, 0.25, 1.10338},  // 2.0 × 0.5 / cos 25°
        {2, 0.25, 2.6595},   // lag of 197 samples, doubled below 1010000 Hz
        {2, 0.0, 0.5535},    // no requested range: 41 samples, finite
    };
    for (const auto& c : cases) {
        CConfig plan = ProfilerPlan(600000, 1);
        plan.VelocityRangeMode = c.mode;
        plan.RequestedVelocityRange = c.requested;
        plan.ProfilerValue2016 = 2.0;
        plan.ProfilerValue2024 = 2.0;
        plan.CalcExtraRegisters();
        // The tolerance is far below the fifth decimal, so the derived range must itself be
        // rounded to five places: 2.1 / cos 25° is 2.317093 and is stored as 2.31709.
        EXPECT_NEAR(plan.HrRange, c.range, 1e-9) << c.mode << " " << c.requested;
        EXPECT_DOUBLE_EQ(plan.BlankingDistance, 44.14);  // 40 cm / cos 25°
        EXPECT_EQ(plan.NumberOfBeams, 3);
        EXPECT_EQ(plan.MeasurementLoad, 100);
        // ProfilerPlan starts with automatic load, so this shows that the derivation switches it
        // off and fixes the load at 100.
        EXPECT_EQ(plan.MeasurementLoadAuto, 0);
        EXPECT_EQ(plan.BurstSamples, 512);
        ExpectFinite(plan);
    }
}

TEST_F(RegisterImage, ProfilerStandardDerivedSettings)
{
    struct Case {
        double frequency;
        std::int32_t flag76;
        std::int32_t mode684;
        double cellSize;
        double waveCell;
    };
    // Without Flag76 the plan keeps its own 1.23 m cell. With it, 500 kHz gives 0.19125 m in mode
    // 13 and twice that in mode 26. The wave cell depends on the frequency alone.
    const Case cases[] = {
        {500000, 0, 13, 1.23, 4.0},
        {800000, 0, 13, 1.23, 2.0},
        {1200000, 0, 13, 1.23, 1.0},
        {500000, 1, 13, 0.19125, 4.0},  // the short-cell variant sets its cell size
        {500000, 1, 26, 0.3825, 4.0},
        {1200000, 1, 13, 0.2, 1.0},
    };
    for (const auto& c : cases) {
        CConfig plan = ProfilerPlan(c.frequency, 0);
        plan.Flag76 = c.flag76;
        plan.ProfilerMode684 = c.mode684;
        // Switched on so that the check for 0 below proves the derivation turns waves off for this
        // family.
        plan.WavesEnabled = 1;
        plan.CalcExtraRegisters();
        EXPECT_DOUBLE_EQ(plan.CellSize, c.cellSize) << c.frequency << " " << c.flag76;
        EXPECT_DOUBLE_EQ(plan.WaveCellSize, c.waveCell) << c.frequency;
        EXPECT_EQ(plan.WavesEnabled, 0);
        EXPECT_EQ(plan.WaveSamples, 1024);
        EXPECT_EQ(plan.WaveInterval, 3600u);
        EXPECT_DOUBLE_EQ(plan.ZCellBlanking, 40.0);
    }
}

// ---------------------------------------------------------------------------
// Plans with zeros
// ---------------------------------------------------------------------------

TEST_F(RegisterImage, ZeroPlanOfEveryFamilyStaysFinite)
{
    // The range runs one past the highest family number tested above, so 7 also covers the path
    // for unknown values.
    for (std::int32_t family = 0; family <= 7; ++family) {
        for (int highRes = 0; highRes <= 1; ++highRes) {
            CConfig plan;
            plan.InstrumentType = family;
            plan.HighResolution = highRes;
            // Waves and surface tracking are switched on because they open extra calculations,
            // each with divisors such as cell size that this plan never sets.
            plan.WavesEnabled = 1;
            plan.ZlrCapable = 1;
            // The derivation comes first, so the timing works on what it produces from an empty
            // plan, and a non-finite value from either step is still there to be found at the end.
            plan.CalcExtraRegisters();
            plan.CalcUserConfiguration();
            // ExpectFinite reports failures from its own line, so the trace is what tells which
            // family and resolution failed. It only has to be in scope before the check, not
            // before the calculations.
            SCOPED_TRACE(testing::Message() << "family " << family << " hr " << highRes);
            ExpectFinite(plan);
        }
    }
}

}  // namespace
