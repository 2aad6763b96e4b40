// Recorder memory, vertical range, onboard wave-processing output size and
// inductive-modem transfer power of deployment plans.
#include <cmath>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "config/cconfig.h"
#include "config/record_helpers.h"
#include "platform/calendar.h"

namespace {

// The beam angle is global state, so it is reset on both sides of each test: a value left by an
// earlier test cannot change the results here, and none leaks out to later ones.
class PlanMemory : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalBeamAngle(); }
    void TearDown() override { ResetGlobalBeamAngle(); }
};

// 3 beams and 20 cells (profile record 300 bytes), 600 s profiles for 30
// days (4320 profiles), waves of 1024 samples at 1 Hz every 3600 s when on.
CConfig BasePlan(int family)
{
    // Fields not set here keep the defaults of CConfig. The tests apply their own changes on top,
    // so altering a value here shifts the expected numbers of most cases below.
    CConfig plan;
    plan.InstrumentType = family;
    plan.Frequency = 1000000;
    plan.NumberOfBeams = 3;
    plan.NumberOfCells = 20;
    plan.CellSize = 1.0;
    plan.ProfileInterval = 600;
    plan.AverageInterval = 60;
    plan.CompassUpdateRate = 1;
    plan.AssumedDuration = 30;
    plan.WaveSamples = 1024;
    plan.WaveInterval = 3600;
    plan.WpStartFrequency = 0.02;
    plan.WpFrequencyStep = 0.01;
    plan.WpEndFrequency = 0.49;
    // Serves as the block length in the raw output sizes of WaveProcessingOutputSize: 1024 samples
    // / 42 give 24 whole blocks.
    plan.UserWord190 = 42;
    return plan;
}

// One plan and its expected memory. The change is applied on top of BasePlan. Megabytes are
// 1048576 bytes, rounded to one decimal: 4320 x 300 = 1296000 bytes is 1.236, so 1.2 is expected.
struct MemoryCase {
    const char* name;
    int family;
    std::function<void(CConfig&)> change;
    double megabytes;
};

TEST_F(PlanMemory, MemoryByFamily)
{
    const MemoryCase cases[] = {
        // 4320 x 300 bytes.
        {"qumo without waves", CConfig::kQumo, [](CConfig&) {}, 1.2},
        // 4319 profiles (one displaced by the burst) + 720 bursts of 1024 x 24 + 60 bytes.
        {"qumo with waves", CConfig::kQumo, [](CConfig& p) { p.WavesEnabled = 1; }, 18.2},
        // 1 Hz x 30 days x 24 bytes + 60.
        {"qumo continuous waves", CConfig::kQumo,
         [](CConfig& p) {
             // Zero samples selects continuous sampling. The 2592000 samples of 24 bytes already
             // make up the 59.3, so the profiles, which would add another 1.2, are not counted.
             p.WavesEnabled = 1;
             p.WaveSamples = 0;
         },
         59.3},
        // 360 bursts of (24576 + 75 + 60) and 360 ZLR bursts of (512 x 75 + 60).
        {"qumo alternating ZLR bursts", CConfig::kQumo,
         [](CConfig& p) {
             // The 720 bursts split evenly between the two kinds, and a ZLR burst holds half of
             // the 1024 samples. Together they take 21.7 megabytes, and the profiles bring the sum
             // to 22.9.
             p.WavesEnabled = 1;
             p.QumoWord12 = 1;
             p.ZlrCapable = 1;
             p.WaveZlrWindowSize = 1.0;
         },
         22.9},
        // Results of 80 + (2 x 97 + 46) + (8 x 47 + 40) bytes per burst, profiles counted twice.
        {"qumo onboard processing", CConfig::kQumo,
         [](CConfig& p) {
             // The result sizes are 240 bytes for the spectra and 416 for the Fourier
             // coefficients, so a burst adds 80 + 240 + 416 = 736 bytes. The same 240 and 416
             // appear in the binary cases of WaveProcessingOutputSize.
             p.WavesEnabled = 1;
             p.WpEnabled = 1;
             p.WpEnergySpectra = 1;
             p.WpFourierCoefficients = 1;
         },
         19.9},
        // 212 bytes a profile + 720 bursts.
        {"profiler with waves", CConfig::kCorvaneProfiler, [](CConfig& p) { p.WavesEnabled = 1; }, 17.8},
        {"profiler, flag 76", CConfig::kCorvaneProfiler, [](CConfig& p) { p.Flag76 = 1; }, 0.7},
        {"profiler high resolution", CConfig::kCorvaneProfiler, [](CConfig& p) { p.HighResolution = 1; }, 1.2},
        {"profiler high-resolution bursts", CConfig::kCorvaneProfiler,
         [](CConfig& p) {
             // Ten records are stored per profile interval instead of one, which takes the 1.22
             // megabytes of the case above to 12.2.
             p.HighResolution = 1;
             p.BurstMode = 1;
             p.BurstSamples = 10;
         },
         12.2},
        // 43200 profiles of 210 bytes, and 54 bytes more each with waves.
        {"ravik with waves", CConfig::kRavik,
         [](CConfig& p) {
             p.ProfileInterval = 60;
             p.WavesEnabled = 1;
         },
         10.9},
        {"meridane", CConfig::kMeridane, [](CConfig&) {}, 1.2},
        // 720 diagnostics records of (41 x 20 + 36) bytes.
        {"meridane with diagnostics", CConfig::kMeridane,
         [](CConfig& p) {
             p.DiagnosticsEnabled = 1;
             p.DiagnosticsSamples = 20;
             p.DiagnosticsInterval = 3600;
         },
         1.8},
        // One record a second for a year: 42, 78 and 52 x averaging bytes.
        {"meter", CConfig::kCorvaneMeter,
         [](CConfig& p) {
             p.ProfileInterval = 1;
             p.AssumedDuration = 365;
         },
         1263.2},
        {"meter, flag 72", CConfig::kCorvaneMeter,
         [](CConfig& p) {
             p.ProfileInterval = 1;
             p.AssumedDuration = 365;
             p.Flag72 = 1;
         },
         2345.9},
        {"meter, flag 1270", CConfig::kCorvaneMeter,
         [](CConfig& p) {
             // A year has 31536000 seconds, and at 52 x 10 bytes each the total is 16398720000
             // bytes. That is beyond 32 bits, so the byte count must be kept in a wider type.
             p.ProfileInterval = 1;
             p.AssumedDuration = 365;
             p.Flag1270 = 1;
             p.AverageInterval = 10;
         },
         15639.0},
        {"meter, flag 1154", CConfig::kCorvaneMeter,
         [](CConfig& p) {
             // The expected value corresponds to 168 bytes a record, or 5298048000 bytes, which
             // also exceeds an unsigned 32-bit count.
             p.ProfileInterval = 1;
             p.AssumedDuration = 365;
             p.Flag1154 = 1;
         },
         5052.6},
        {"meter with diagnostics", CConfig::kCorvaneMeter,
         [](CConfig& p) {
             // 8760 hourly records of 41 x 20 + 36 = 856 bytes add 7.15 megabytes to the 1263.15
             // of the plain meter case.
             p.ProfileInterval = 1;
             p.AssumedDuration = 365;
             p.DiagnosticsEnabled = 1;
             p.DiagnosticsSamples = 20;
             p.DiagnosticsInterval = 3600;
         },
         1270.3},
        // 4 Hz for a day, 24-byte records and a 28-byte compass record a second.
        {"stilon continuous", CConfig::kStilon,
         [](CConfig& p) {
             // 345600 samples of 24 bytes and 86400 compass records of 28 bytes make 10713600
             // bytes, or 10.2 megabytes.
             p.SamplingRate = 4;
             p.AssumedDuration = 1;
         },
         10.2},
        // The inertial packet of format 0xCC adds 86 bytes to each record.
        {"stilon with inertial data", CConfig::kStilon,
         [](CConfig& p) {
             p.SamplingRate = 4;
             p.AssumedDuration = 1;
             p.StilonFlag1254 = 1;
             p.StilonOutputCode = 0;
         },
         38.6},
        // 720 bursts of 1024 samples at 4 Hz: 257 compass records each.
        {"stilon bursts", CConfig::kStilon,
         [](CConfig& p) {
             // A burst lasts 1024 / 4 = 256 s; with a compass record every second and one extra,
             // that gives the 257.
             p.SamplingRate = 4;
             p.BurstMode = 1;
             p.BurstSamples = 1024;
             p.ProfileInterval = 3600;
         },
         23.1},
        // The rate and the compass interval divide as whole numbers: 1024 / 4 / 2 + 1.
        {"stilon bursts, fractional rate, 2 s compass", CConfig::kStilon,
         [](CConfig& p) {
             // 4.7 counts as 4, so a burst has 256 / 2 + 1 = 129 compass records. Dividing by the
             // true rate would give fewer and a smaller total.
             p.SamplingRate = 4.7;
             p.BurstMode = 1;
             p.BurstSamples = 1024;
             p.ProfileInterval = 3600;
             p.CompassUpdateRate = 2;
         },
         20.6},
        {"pointelo", CConfig::kPointelo, [](CConfig& p) { p.SamplingRate = 16; }, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan = BasePlan(c.family);
        c.change(plan);
        // A family whose calculation never stored a result would leave -1 behind, which no case
        // expects. This matters most for pointelo, where 0 must have been written.
        plan.MemoryRequired = -1.0;
        plan.CalcMemory();
        EXPECT_DOUBLE_EQ(plan.MemoryRequired, c.megabytes);
    }
}

TEST_F(PlanMemory, SeasonalMeridaneCountsRecordsBySeason)
{
    // The deployment runs 400 days, from 10 January 2024 to 13 February 2025, so it covers a leap
    // day and stays in the third season across the new year. The first season uses the plain
    // ProfileInterval of 600 s. With that interval throughout, there would be 57600 records and
    // 16.5 megabytes, so the expected 18.3 shows that the seasons were applied.
    CConfig plan = BasePlan(CConfig::kMeridane);
    plan.AssumedDuration = 400;
    plan.SeasonalSchedule = 1;
    plan.DeploymentStart = plat::OleDateTime(2024, 1, 10, 0, 0, 0).GetDate();
    plan.Season2Start = plat::OleDateTime(2024, 4, 1, 0, 0, 0).GetDate();
    plan.Season3Start = plat::OleDateTime(2024, 10, 1, 0, 0, 0).GetDate();
    plan.Season2Interval = 1200;
    plan.Season3Interval = 300;
    plan.CalcMemory();
    // 1968 h at 600 s, 4392 h at 1200 s and 3240 h at 300 s: 63864 records of 300 bytes.
    EXPECT_DOUBLE_EQ(plan.MemoryRequired, 18.3);
}

// For this family CalcMemory reports a data rate and zero memory. With three beams the rate is (3
// x 4 + 6) x 16 = 288, with four it is 352.
TEST_F(PlanMemory, PointeloShowsItsDataRate)
{
    for (std::uint16_t beams : {std::uint16_t{3}, std::uint16_t{4}}) {
        CConfig plan = BasePlan(CConfig::kPointelo);
        plan.NumberOfBeams = beams;
        plan.SamplingRate = 16;
        plan.CalcMemory();
        EXPECT_EQ(plan.PointeloDataRate, (beams * 4 + 6) * 16);
        EXPECT_DOUBLE_EQ(plan.MemoryRequired, 0.0);
    }
}

TEST_F(PlanMemory, VerticalRange)
{
    // The cell height is rounded before it is multiplied: cos 25° is 0.9063, so 20 unrounded cells
    // would give 18.13, not 18.2. A range of -1 means that CalcMemory leaves the field alone for
    // that family.
    struct Case {
        int family;
        double range;
    };
    // 20 cells of 1 m along a 25° beam: 0.91 m each; family 4 adds the
    // vertical blanking of 50 cm (45.32 cm).
    const Case cases[] = {
        {CConfig::kCorvaneProfiler, 18.2},
        {CConfig::kQumo, 18.2},
        {CConfig::kMeridane, 18.2},
        {CConfig::kRavik, 18.6532},
        {CConfig::kCorvaneMeter, -1.0},
        {CConfig::kStilon, -1.0},
        {CConfig::kPointelo, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        CConfig plan = BasePlan(c.family);
        // Set for every family, although only the kRavik case adds it to the range: 18.2 + 0.4532
        // = 18.6532.
        plan.BlankingDistance = 50;
        plan.VerticalRange = -1.0;
        plan.CalcMemory();
        EXPECT_NEAR(plan.VerticalRange, c.range, 1e-12);
    }
}

TEST_F(PlanMemory, ZerosGiveFiniteMemory)
{
    for (int family = 0; family <= 7; ++family) {
        for (int waves = 0; waves <= 1; ++waves) {
            SCOPED_TRACE(testing::Message() << family << " " << waves);
            // Starts from the defaults rather than BasePlan, so the profile, wave and diagnostics
            // intervals are not filled in. All the optional features are switched on to reach the
            // divisions that use such fields.
            CConfig plan;
            plan.InstrumentType = family;
            plan.AssumedDuration = 30;
            plan.WavesEnabled = waves;
            plan.WpEnabled = waves;
            plan.WpEnergySpectra = 1;
            plan.WpFourierCoefficients = 1;
            plan.WaveSamples = 1024;
            plan.BurstMode = 1;
            plan.BurstSamples = 100;
            plan.SamplingRate = 0.5;  // below one sample a second: a whole rate of 0
            plan.SeasonalSchedule = 1;
            plan.DiagnosticsEnabled = 1;
            plan.CalcMemory();
            // Needed beside the check below, because an infinity from a division by zero would
            // pass as not negative.
            EXPECT_TRUE(std::isfinite(plan.MemoryRequired));
            EXPECT_GE(plan.MemoryRequired, 0.0);
        }
    }
}

// ---------------------------------------------------------------------------
// Onboard wave-processing output
// ---------------------------------------------------------------------------

struct OutputCase {
    const char* name;
    std::function<void(CConfig&)> change;
    std::int32_t bytes;
};

TEST_F(PlanMemory, WaveProcessingOutputSize)
{
    // Bins from 0.02 to 0.49 Hz in 0.01 Hz steps: i = 47, j = 97.
    const OutputCase cases[] = {
        {"no serial output", [](CConfig& p) { p.WpSerialOutput = 0; }, 0},
        {"binary, wave parameters", [](CConfig& p) { p.WpWaveParameters = 1; }, 300 + 80 + 18},
        {"binary, everything",
         [](CConfig& p) {
             // Each switch adds its own part: 80 bytes for wave parameters, 96 for band
             // parameters, 240 for spectra and 416 for Fourier coefficients. The 300-byte profile
             // and the last 18 bytes are there in every binary case with processing on, which
             // makes 1150 here.
             p.WpWaveParameters = 1;
             p.WpBandParameters = 1;
             p.WpEnergySpectra = 1;
             p.WpFourierCoefficients = 1;
         },
         300 + 80 + 96 + 240 + 416 + 18},
        {"sentences, nothing selected", [](CConfig& p) { p.WpOutputNmea = 1; }, 72 * 20 + 76},
        {"sentences, wave parameters",
         [](CConfig& p) {
             p.WpOutputNmea = 1;
             p.WpWaveParameters = 1;
         },
         72 * 20 + 196},
        {"sentences, everything",
         [](CConfig& p) {
             // Wave parameters raise the 76 of the case with nothing selected to 196; the other
             // three switches add 156, 532 and 952, for a total of 3276 bytes.
             p.WpOutputNmea = 1;
             p.WpWaveParameters = 1;
             p.WpBandParameters = 1;
             p.WpEnergySpectra = 1;
             p.WpFourierCoefficients = 1;
         },
         72 * 20 + 196 + 156 + 532 + 952},
        // An odd spectrum sentence size is made even: j = 98 gives 537 -> 538.
        {"sentences, odd spectrum size",
         [](CConfig& p) {
             p.WpOutputNmea = 1;
             p.WpEnergySpectra = 1;
             p.WpEndFrequency = 0.495;
         },
         72 * 20 + 76 + 538},
        // Raw records: profile, burst and 1024 / 42 = 24 blocks of 18 bytes.
        {"raw profiles and waves",
         [](CConfig& p) {
             // With processing off, the samples themselves are sent. The block count is a
             // whole-number division, so the 16 samples left after 24 blocks of 42 add no further
             // 18 bytes.
             p.WpEnabled = 0;
             p.WavesEnabled = 1;
         },
         300 + 60 + 1024 * 24 + 24 * 18},
        {"raw with ZLR samples",
         [](CConfig& p) {
             p.WpEnabled = 0;
             p.WavesEnabled = 1;
             p.ZlrCapable = 1;
             p.WaveZlrWindowSize = 1.0;
         },
         75 + 300 + 60 + 1024 * 24 + 24 * 18},
        // A zero block length counts as 1.
        {"raw, block length 0",
         [](CConfig& p) {
             p.WpEnabled = 0;
             p.WavesEnabled = 1;
             p.UserWord190 = 0;
         },
         300 + 60 + 1024 * 24 + 1024 * 18},
        {"processing with a zero frequency step",
         [](CConfig& p) {
             // A zero step must not be divided by. The spectrum then has no bins and shrinks to
             // its fixed 46 bytes.
             p.WpEnergySpectra = 1;
             p.WpFrequencyStep = 0.0;
             p.WpStartFrequency = 0.0;
             p.WpEndFrequency = 0.0;
         },
         300 + 46 + 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan = BasePlan(CConfig::kQumo);
        plan.WpSerialOutput = 1;
        plan.WpEnabled = 1;
        // Makes a stored 0 distinguishable from a field that was never written, which the case
        // without serial output relies on. The change comes afterwards, so a case can override the
        // two switches above.
        plan.WpOutputBytes = -1;
        c.change(plan);
        plan.CalcWpOutputSize();
        EXPECT_EQ(plan.WpOutputBytes, c.bytes);
    }
}

// ---------------------------------------------------------------------------
// Inductive-modem transfers
// ---------------------------------------------------------------------------

TEST_F(PlanMemory, ModemModelOffChangesNothing)
{
    CConfig plan = BasePlan(CConfig::kQumo);
    plan.ImmContinuous = 0;
    plan.ImmWakeDelay = 5;
    // These intervals leave 10 s for a transfer, less than the 15.03 s needed. With the model on,
    // such a gap changes both modem fields, as ShortIdleTimeRaisesTheWakeDelay shows, so unchanged
    // values prove that the model was skipped.
    plan.ProfileInterval = 20;
    plan.AverageInterval = 10;
    EXPECT_EQ(plan.CalcImmTransferPower(), 0.0);
    EXPECT_EQ(plan.ImmContinuous, 0);
    EXPECT_EQ(plan.ImmWakeDelay, 5);
}

TEST_F(PlanMemory, ModemModelOfOtherFamiliesIsTen)
{
    // Families 2 and 3 are left out because their power is calculated. The others get a flat 10,
    // and their modem fields must stay as they were set.
    for (int family : {0, 1, 4, 5, 6, 7}) {
        SCOPED_TRACE(family);
        CConfig plan = BasePlan(family);
        plan.ImmPowerModel = 1;
        plan.ImmContinuous = 0;
        plan.ImmWakeDelay = 5;
        EXPECT_EQ(plan.CalcImmTransferPower(), 10.0);
        EXPECT_EQ(plan.ImmContinuous, 0);
        EXPECT_EQ(plan.ImmWakeDelay, 5);
    }
}

TEST_F(PlanMemory, ModemTransferPower)
{
    // Besides the power, a case gives the value ImmContinuous must have after the call, since the
    // calculation can switch it on by itself when time is short.
    struct Case {
        const char* name;
        int family;
        std::function<void(CConfig&)> change;
        int continuous;
        double power;
    };
    // One day; 144 profiles at 600 s; transfers of n bytes take n x 10 / 115200 s.
    const Case cases[] = {
        {"qumo profiles, sleeping", CConfig::kQumo, [](CConfig&) {}, 0, 13.654774305555556},
        {"qumo profiles, staying on", CConfig::kQumo, [](CConfig& p) { p.ImmContinuous = 1; }, 1,
         12.004774305555555},
        // 24 bursts of 24636 bytes; 119 profiles remain.
        {"qumo with waves, sleeping", CConfig::kQumo, [](CConfig& p) { p.WavesEnabled = 1; }, 0,
         13.694738257137345},
        {"profiler profiles", CConfig::kCorvaneProfiler, [](CConfig&) {}, 0, 13.653373842592593},
        // 144 bursts of 100 records of 296 bytes at 4 Hz (25 s).
        {"profiler high-resolution bursts", CConfig::kCorvaneProfiler,
         [](CConfig& p) {
             // Sampling rate code 2 gives the 4 Hz, so 100 samples take 25 s. The 29600 bytes of a
             // burst are sent in 29600 x 10 / 115200 = 2.57 s.
             p.HighResolution = 1;
             p.BurstMode = 1;
             p.BurstSamples = 100;
             p.SamplingRateCode = 2;
         },
         0, 14.125775462962963},
        {"profiler high-resolution bursts, staying on", CConfig::kCorvaneProfiler,
         [](CConfig& p) {
             // Staying on costs more here, 16.59 against 14.13, while for the qumo profiles it
             // costs less, 12.00 against 13.65. Neither mode can be assumed to be the cheaper one.
             p.HighResolution = 1;
             p.BurstMode = 1;
             p.BurstSamples = 100;
             p.SamplingRateCode = 2;
             p.ImmContinuous = 1;
         },
         1, 16.588043981481484},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan = BasePlan(c.family);
        plan.AssumedDuration = 1;
        plan.ImmPowerModel = 1;
        plan.ImmWakeDelay = 5;
        plan.ImmContinuous = 0;
        // Applied after ImmContinuous is cleared, so that the cases which stay on can set it
        // again.
        c.change(plan);
        EXPECT_NEAR(plan.CalcImmTransferPower(), c.power, 1e-12);
        EXPECT_EQ(plan.ImmContinuous, c.continuous);
        EXPECT_EQ(plan.ImmWakeDelay, 5);
    }
}

TEST_F(PlanMemory, ShortIdleTimeRaisesTheWakeDelay)
{
    // The spare time is what remains of the available time after the wake delay of 5 s. At 16 s, 6
    // s are available and 1 is spare, so the delay becomes 6 + 5 = 11; at 24 s it becomes 14 + 5 =
    // 19. From 10 s spare on, the delay is kept. At 25 s the 15 s available still miss the 15.03 s
    // needed, so the modem stays on.
    struct Case {
        std::uint16_t profileInterval;
        std::int32_t wakeDelay;
        std::int32_t continuous;
    };
    // Available time = profile interval - 10 s averaging; a transfer needs 15.03 s.
    const Case cases[] = {
        {15, 5, 1},   // available 5: no spare time
        {16, 11, 1},  // 1 s spare: available + 5
        {24, 19, 1},  // 9 s spare
        {25, 5, 1},   // 10 s spare: unchanged
        {600, 5, 0},  // the transfer fits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profileInterval);
        CConfig plan = BasePlan(CConfig::kQumo);
        plan.AssumedDuration = 1;
        plan.ImmPowerModel = 1;
        plan.ImmWakeDelay = 5;
        plan.ImmContinuous = 0;
        plan.AverageInterval = 10;
        plan.ProfileInterval = c.profileInterval;
        const double power = plan.CalcImmTransferPower();
        EXPECT_EQ(plan.ImmWakeDelay, c.wakeDelay);
        EXPECT_EQ(plan.ImmContinuous, c.continuous);
        // The power itself is checked in ModemTransferPower; here it only has to be a finite
        // number when the time runs short.
        EXPECT_TRUE(std::isfinite(power));
    }
}

TEST_F(PlanMemory, ModemModelWithZerosIsFinite)
{
    for (int family : {2, 3}) {
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(testing::Message() << family << " " << variant);
            CConfig plan;
            plan.InstrumentType = family;
            plan.ImmPowerModel = 1;
            plan.WavesEnabled = 1;
            // Bit 0 of the variant selects high resolution and bit 1 a duration of 30 days instead
            // of 0, so the four variants cover each combination.
            plan.HighResolution = variant & 1;
            plan.BurstMode = 1;
            // With zero days, a division by the deployment time would show up as an infinity or a
            // NaN.
            plan.AssumedDuration = (variant & 2) ? 30 : 0;
            EXPECT_TRUE(std::isfinite(plan.CalcImmTransferPower()));
        }
    }
}

}  // namespace
