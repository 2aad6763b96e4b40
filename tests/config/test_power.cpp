// Power consumption, energy and battery use of deployment plans, the load
// figure, the choice of the inductive-modem mode, and the season walk of a
// seasonal schedule.
#include <cmath>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "config/cconfig.h"
#include "config/record_helpers.h"
#include "platform/calendar.h"

namespace {

class PlanPower : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalBeamAngle(); }
    void TearDown() override { ResetGlobalBeamAngle(); }
};

double Ole(int year, int month, int day, int hour = 0, int minute = 0)
{
    return plat::OleDateTime(year, month, day, hour, minute, 0).GetDate();
}

// A current-meter plan with a 50 % load (1 beam, 35 pings), power level 0, a
// transmit length below 1 cm, 60 s averaging every 600 s, compass every 1 s,
// 30 days and a 100 Wh battery.
CConfig MeterPlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kCorvaneMeter;
    plan.Frequency = 2000000;
    plan.NumberOfBeams = 1;
    plan.NumberOfPings = 35;
    plan.T1 = 0;
    plan.PowerLevel = 0;
    plan.AverageInterval = 60;
    plan.ProfileInterval = 600;
    plan.CompassUpdateRate = 1;
    plan.AssumedDuration = 30;
    plan.BatteryCapacity = 100;
    return plan;
}

TEST_F(PlanPower, CurrentMeterEnergy)
{
    struct Case {
        const char* name;
        std::function<void(CConfig&)> change;
        double energy;
        double meanPower;
        double battery;
    };
    // d = 1.2 / 75 + 0.43 = 0.446; E = d x 0.5 x 72 + 720 x 0.0017 + 0.5 x 0.06 x 72 + 0.5 x 0.045 x 72.
    const Case cases[] = {
        {"plain", [](CConfig&) {}, 21.06, 0.446, 21},
        {"other head", [](CConfig& p) { p.AltHeadType = 1; }, 20.94, 0.95 / 75 + 0.43, 20},
        {"lowest power", [](CConfig& p) { p.PowerLevel = 3; }, 20.5368, 0.11 / 75 + 0.43, 20},
        {"power level out of range", [](CConfig& p) { p.PowerLevel = 9; }, 20.5368, 0.11 / 75 + 0.43, 20},
        {"flag 1270", [](CConfig& p) { p.Flag1270 = 1; }, 21.996, 0.446, 21},
        // The flag also changes the load: 35 pings of 1 beam are 193 %.
        {"flag 1154", [](CConfig& p) { p.Flag1154 = 1; }, 243.21024, 1.784, 243},
        {"diagnostics",
         [](CConfig& p) {
             p.DiagnosticsEnabled = 1;
             p.DiagnosticsSamples = 60;
             p.DiagnosticsInterval = 3600;
             p.UserWord33 = 35;
         },
         24.366, 0.446, 24},
        {"modem, high power", [](CConfig& p) { p.ImmEnabled = 1; }, 22.2594, 0.446, 22},
        {"modem, low power",
         [](CConfig& p) {
             p.ImmEnabled = 1;
             p.ImmPowerLow = 1;
         },
         21.8394, 0.446, 21},
        {"unknown type", [](CConfig& p) { p.InstrumentType = 8; }, 21.06, 0.446, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan = MeterPlan();
        c.change(plan);
        plan.CalcPerformance();
        EXPECT_NEAR(plan.EnergyRequired, c.energy, 1e-9);
        EXPECT_NEAR(plan.MeanPower, c.meanPower, 1e-12);
        EXPECT_DOUBLE_EQ(plan.BatteryUtilization, c.battery);
    }
}

TEST_F(PlanPower, StilonEnergy)
{
    struct Case {
        const char* name;
        std::function<void(CConfig&)> change;
        double meanPower;
        double energy;
    };
    const Case cases[] = {
        {"continuous", [](CConfig&) {}, 0.5042295, 12.101508},
        {"burst of 60 samples",
         [](CConfig& p) {
             p.BurstMode = 1;
             p.BurstSamples = 60;
         },
         31.78007, 1.2712028},
        {"transmit, flag 1254, mode 580",
         [](CConfig& p) {
             p.T1 = 3000;
             p.T4 = 16384;
             p.StilonFlag1254 = 1;
             p.Mode580 = 1;
         },
         1.594369, 38.264856},
        {"low power, lag register, 4 Hz",
         [](CConfig& p) {
             p.T1 = 3000;
             p.T4 = 16384;
             p.PowerLevel = 2;
             p.RegisterA = 48000;
             p.SamplingRate = 4;
         },
         0.737639, 17.703336},
        {"second lag averages the transmit lengths",
         [](CConfig& p) {
             p.T1 = 3000;
             p.T1Lag2 = 1000;
             p.RegisterB = 1;
             p.T4 = 16384;
         },
         0.9310356666666667, 22.344856},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan;
        plan.InstrumentType = CConfig::kStilon;
        plan.T4 = 32768;
        plan.SamplingRate = 1;
        plan.ProfileInterval = 600;
        plan.AssumedDuration = 1;
        plan.BatteryCapacity = 100;
        c.change(plan);
        plan.CalcPerformance();
        EXPECT_NEAR(plan.MeanPower, c.meanPower, 1e-12);
        EXPECT_NEAR(plan.EnergyRequired, c.energy, 1e-9);
        EXPECT_DOUBLE_EQ(plan.BatteryUtilization, std::trunc(c.energy));
    }
}

// A Qumo plan at 1 MHz with wave collection of 0.75 m cells, wave power level
// 0 and 2 wave pings, no modem model, no onboard processing.
CConfig QumoWavePlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kQumo;
    plan.Frequency = 1000000;
    plan.NumberOfBeams = 3;
    plan.NumberOfCells = 20;
    plan.CellSize = 1.0;
    plan.BlankingDistance = 50;
    plan.NumberOfPings = 10;
    plan.AverageInterval = 60;
    plan.ProfileInterval = 600;
    plan.T5 = 512;
    plan.T1 = 50;
    plan.CompassUpdateRate = 1;
    plan.WavesEnabled = 1;
    plan.WaveSamples = 0;
    plan.WaveCellSize = 0.75;
    plan.WavePowerLevel = 0;
    plan.UserWord33 = 2;
    plan.WaveInterval = 3600;
    plan.AssumedDuration = 30;
    plan.BatteryCapacity = 1000;
    return plan;
}

TEST_F(PlanPower, ContinuousWavesTakeTheWavePowerAsMeanPower)
{
    struct Case {
        const char* name;
        std::function<void(CConfig&)> change;
        double meanPower;
    };
    const Case cases[] = {
        {"plain", [](CConfig&) {}, 0.33920117302083336},
        // Profile settings do not enter a continuous wave plan.
        {"other profile settings",
         [](CConfig& p) {
             p.ProfileInterval = 60;
             p.AverageInterval = 30;
             p.CellSize = 4.0;
             p.NumberOfPings = 50;
         },
         0.33920117302083336},
        {"surface tracking with 3 cells",
         [](CConfig& p) {
             p.ZlrCapable = 1;
             p.ZlrCells = 3;
         },
         0.2754825063541667},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan = QumoWavePlan();
        c.change(plan);
        plan.CalcPerformance();
        EXPECT_NEAR(plan.MeanPower, c.meanPower, 1e-12);
        EXPECT_NEAR(plan.EnergyRequired, c.meanPower * 720, 1e-9);
    }
}

TEST_F(PlanPower, RavikShortModeAndPointeloComputeNoEnergy)
{
    for (int family : {CConfig::kRavik, CConfig::kPointelo}) {
        SCOPED_TRACE(family);
        CConfig plan = QumoWavePlan();
        plan.InstrumentType = family;
        plan.RavikMode626 = 1;
        plan.MeanPower = 7.0;
        plan.EnergyRequired = 8.0;
        plan.BatteryUtilization = 50.0;
        plan.CalcPerformance();
        EXPECT_DOUBLE_EQ(plan.MeanPower, 7.0);
        EXPECT_DOUBLE_EQ(plan.EnergyRequired, 8.0);
        EXPECT_DOUBLE_EQ(plan.BatteryUtilization, family == CConfig::kRavik ? 0.0 : 50.0);
    }
}

// A plan with its family's usual settings, used for properties across families.
CConfig TypicalPlan(int family)
{
    CConfig plan = QumoWavePlan();
    plan.InstrumentType = family;
    plan.WaveSamples = 1024;
    plan.NumberOfPings = 4;
    plan.T4 = 2000;
    plan.T4Cm = 4577;
    plan.T3Cm = 100;
    plan.SamplingRate = 2;
    plan.BurstSamples = 120;
    plan.BurstMode = family == CConfig::kStilon ? 1 : 0;
    plan.DiagnosticsEnabled = 1;
    plan.DiagnosticsSamples = 20;
    plan.DiagnosticsInterval = 3600;
    plan.RavikValue1150 = 1;
    plan.RavikReg1778 = 100;
    plan.RavikWord220 = 60;
    plan.UserWord32 = 10;
    if (family == CConfig::kMeridane)
        plan.Frequency = 300000;
    plan.BatteryCapacity = 2000;
    return plan;
}

TEST_F(PlanPower, DoublingTheDurationDoublesEnergyAndBatteryUse)
{
    for (int family = 0; family <= 5; ++family) {
        for (int highRes = 0; highRes <= 1; ++highRes) {
            SCOPED_TRACE(testing::Message() << "family " << family << " high resolution " << highRes);
            CConfig plan = TypicalPlan(family);
            plan.HighResolution = highRes;
            plan.CalcPerformance();
            CConfig twice = TypicalPlan(family);
            twice.HighResolution = highRes;
            twice.AssumedDuration *= 2;
            twice.CalcPerformance();
            ASSERT_GT(plan.EnergyRequired, 0.0);
            EXPECT_NEAR(twice.EnergyRequired / plan.EnergyRequired, 2.0, 1e-12);
            EXPECT_NEAR(twice.BatteryUtilization, 2 * plan.BatteryUtilization, 1.0);
            EXPECT_DOUBLE_EQ(twice.MeanPower, plan.MeanPower);
        }
    }
}

TEST_F(PlanPower, PlansOfZerosGiveFiniteFigures)
{
    for (int family = 0; family <= 8; ++family) {
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(testing::Message() << "family " << family << " variant " << variant);
            CConfig plan;
            plan.InstrumentType = family;
            plan.AssumedDuration = (variant & 1) ? 30 : 0;
            plan.HighResolution = (variant & 2) ? 1 : 0;
            plan.BurstMode = plan.HighResolution;
            plan.WavesEnabled = 1;
            plan.WpEnabled = 1;
            plan.WpSerialOutput = 1;
            plan.ImmPowerModel = 1;
            plan.ImmEnabled = 1;
            plan.DiagnosticsEnabled = 1;
            plan.SeasonalSchedule = 1;
            plan.ProfilerSubType = 1;
            plan.CalcPerformance();
            for (double v : {plan.MeanPower, plan.EnergyRequired, plan.BatteryUtilization, plan.MemoryRequired,
                             plan.HorizontalPrecision, plan.VerticalPrecision, plan.ZCellPrecision,
                             plan.BeamVelocityRange, plan.HorizontalVelocityRange, plan.VerticalRange})
                EXPECT_TRUE(std::isfinite(v)) << v;
        }
    }
}

// A damaged record or ".dep" file can carry any 16-bit beam count; the
// figures convert it to the 16-bit register value (the sanitizer build
// catches a conversion out of range).
TEST_F(PlanPower, BeamCountsAbove32767GiveFiniteFigures)
{
    for (int family : {0, 2, 3, 8}) {
        for (std::uint16_t beams : {std::uint16_t{32768}, std::uint16_t{65535}}) {
            SCOPED_TRACE(testing::Message() << "family " << family << " beams " << beams);
            CConfig plan = MeterPlan();
            plan.InstrumentType = family;
            plan.NumberOfBeams = beams;
            plan.DiagnosticsEnabled = 1;
            plan.DiagnosticsSamples = 20;
            plan.DiagnosticsInterval = 3600;
            plan.UserWord33 = 10;
            plan.CalcPerformance();
            for (double v : {plan.MeanPower, plan.EnergyRequired, plan.BatteryUtilization, plan.MemoryRequired})
                EXPECT_TRUE(std::isfinite(v)) << v;
        }
    }
}

TEST_F(PlanPower, HighResolutionLoadFigure)
{
    struct Case {
        int highRes;
        double frequency;
        std::uint16_t load;
    };
    // (512 / 512) x (3 / 3) x 100 x 41 pings = 4100, divided by 41 from 1010000 Hz, by 20 below.
    const Case cases[] = {
        {1, 1200000, 100},
        {1, 1010000, 100},
        {1, 600000, 205},
        {0, 1200000, 37},  // the measurement load
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        CConfig plan;
        plan.InstrumentType = CConfig::kCorvaneProfiler;
        plan.HighResolution = c.highRes;
        plan.Frequency = c.frequency;
        plan.T5 = 512;
        plan.T5Cm = 512;
        plan.NumberOfBeams = 3;
        plan.NumberOfPings = 41;
        plan.MeasurementLoad = 37;
        plan.AssumedDuration = 1;
        plan.CalcPerformance();
        EXPECT_EQ(plan.LoadFigure, c.load);
    }
}

TEST_F(PlanPower, ModemModeIsTheCheaperOne)
{
    struct Case {
        const char* name;
        int waves;
        int highRes;
        int continuous;
    };
    const Case cases[] = {
        // Profiles only: staying on saves the wake-ups.
        {"profiles", 0, 0, 1},
        // Long wave bursts: sleeping through the burst is cheaper.
        {"waves", 1, 0, 0},
        // High resolution keeps the modem on without comparing.
        {"high resolution", 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan = QumoWavePlan();
        plan.WavesEnabled = c.waves;
        plan.WaveSamples = 1024;
        plan.HighResolution = c.highRes;
        plan.AssumedDuration = 1;
        plan.ImmPowerModel = 1;
        plan.ImmContinuous = 7;
        plan.ImmWakeDelay = 99;
        plan.CalcPerformance();
        EXPECT_EQ(plan.ImmContinuous, c.continuous);
        EXPECT_EQ(plan.ImmWakeDelay, 5);
    }

    // The modem's power adds to the mean power: 144 transfers of 300 bytes a day, staying on.
    CConfig with = QumoWavePlan();
    with.WavesEnabled = 0;
    with.AssumedDuration = 1;
    with.ImmPowerModel = 1;
    with.CalcPerformance();
    CConfig without = QumoWavePlan();
    without.WavesEnabled = 0;
    without.AssumedDuration = 1;
    without.CalcPerformance();
    const double transfer = 3000.0 / 115200.0;
    const double expected = (144 * ((5 + transfer + 1) * 110 + 540)) / 86400.0 + 10;
    EXPECT_NEAR((with.MeanPower - without.MeanPower) * 1000, expected, 1e-9);
}

TEST_F(PlanPower, OnboardProcessingCostsAtLeastItsShare)
{
    CConfig plain = QumoWavePlan();
    plain.WaveSamples = 1024;
    plain.CalcPerformance();
    CConfig processing = plain;
    processing.WpEnabled = 1;
    processing.CalcPerformance();
    // 720 bursts over 30 days at 9000 each is less than 1.5 % of this plan's power.
    EXPECT_NEAR(processing.MeanPower, plain.MeanPower * 1.015, 1e-12);
}

// ---------------------------------------------------------------------------
// Seasons
// ---------------------------------------------------------------------------

struct SeasonCase {
    const char* name;
    double start;
    double season2;
    double season3;
    double days;
    int h1;
    int h2;
    int h3;
};

TEST_F(PlanPower, SeasonHours)
{
    const SeasonCase cases[] = {
        // Dates of an earlier year move to their next occurrence; the walk
        // crosses the year end and the leap day of 2024.
        {"across a year end", Ole(2023, 11, 1), Ole(2020, 12, 1), Ole(2020, 3, 1), 365, 720, 2184, 5856},
        {"future dates", Ole(2024, 1, 10), Ole(2024, 4, 1), Ole(2024, 10, 1), 400, 1968, 4392, 3240},
        // Season 2 has begun: the first segment runs to its next start.
        {"seasons begun", Ole(2023, 6, 1), Ole(2023, 4, 1), Ole(2023, 10, 1), 365, 7320, 1440, 0},
        // The start's time of day is dropped; a start on season 2's first day
        // runs to the start of season 3 first.
        {"start on season 2", Ole(2024, 4, 1, 14), Ole(2024, 4, 1), Ole(2024, 10, 1), 365, 4392, 0, 4368},
        // 29 February falls on 1 March in common years.
        {"leap day", Ole(2024, 9, 1), Ole(2024, 2, 29), Ole(2024, 8, 1), 365, 4344, 3672, 744},
        {"boundary at noon", Ole(2024, 1, 1), Ole(2024, 1, 2, 12), Ole(2024, 6, 1), 2, 36, 12, 0},
        {"fraction of a day", Ole(2024, 1, 1), Ole(2024, 4, 1), Ole(2024, 10, 1), 0.9, 0, 0, 0},
        {"no duration", Ole(2024, 1, 1), Ole(2024, 4, 1), Ole(2024, 10, 1), 0, 0, 0, 0},
        {"negative duration", Ole(2024, 1, 1), Ole(2024, 4, 1), Ole(2024, 10, 1), -5, 0, 0, 0},
        // Unset season dates (both 30 December) still give a walk; the empty
        // segment between the two equal boundaries counts nowhere.
        {"unset seasons", Ole(2024, 1, 1), 0.0, 0.0, 365, 8736, 0, 24},
        // Dates outside the calendar: the whole deployment at the plan's own interval.
        {"no calendar date", 1e12, Ole(2024, 4, 1), Ole(2024, 10, 1), 10, 240, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan;
        plan.InstrumentType = CConfig::kMeridane;
        plan.DeploymentStart = c.start;
        plan.Season2Start = c.season2;
        plan.Season3Start = c.season3;
        plan.AssumedDuration = c.days;
        int h1 = -1;
        int h2 = -1;
        int h3 = -1;
        plan.SeasonHours(h1, h2, h3);
        EXPECT_EQ(h1, c.h1);
        EXPECT_EQ(h2, c.h2);
        EXPECT_EQ(h3, c.h3);
    }
}

// A Meridane plan whose seasons start on 1 April and 1 October, deployed for a year.
CConfig SeasonalPlan()
{
    CConfig plan = TypicalPlan(CConfig::kMeridane);
    plan.DiagnosticsEnabled = 0;
    plan.WavesEnabled = 0;
    plan.AssumedDuration = 365;
    plan.BatteryCapacity = 1000;
    plan.DeploymentStart = Ole(2024, 1, 10);
    plan.Season2Start = Ole(2024, 4, 1);
    plan.Season3Start = Ole(2024, 10, 1);
    plan.SeasonalSchedule = 1;
    return plan;
}

TEST_F(PlanPower, SeasonalScheduleChangesBatteryUseOnly)
{
    CConfig plain = SeasonalPlan();
    plain.SeasonalSchedule = 0;
    plain.CalcPerformance();
    ASSERT_GT(plain.BatteryUtilization, 10.0);

    // Seasons at the plan's own interval use the battery as the plain plan does.
    CConfig same = SeasonalPlan();
    same.Season2Interval = same.ProfileInterval;
    same.Season3Interval = same.ProfileInterval;
    same.CalcPerformance();
    EXPECT_DOUBLE_EQ(same.BatteryUtilization, plain.BatteryUtilization);
    EXPECT_DOUBLE_EQ(same.EnergyRequired, plain.EnergyRequired);

    // Longer season intervals use less of the battery; the energy figure stays.
    CConfig sparse = SeasonalPlan();
    sparse.Season2Interval = 6000;
    sparse.Season3Interval = 6000;
    sparse.CalcPerformance();
    EXPECT_LT(sparse.BatteryUtilization, plain.BatteryUtilization / 2);
    EXPECT_DOUBLE_EQ(sparse.EnergyRequired, plain.EnergyRequired);
}

}  // namespace
