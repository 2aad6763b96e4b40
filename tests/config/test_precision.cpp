// Velocity precision and velocity range of deployment plans.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "config/cconfig.h"
#include "config/record_helpers.h"

namespace {

// The fixture resets the process-wide beam angle on both sides of a test. The reset before shields
// it from an angle left by other tests in the same program, and the one after undoes the 20
// degrees that the high-resolution range test sets and leaves in place.
class VelocityPrecision : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalBeamAngle(); }
    void TearDown() override { ResetGlobalBeamAngle(); }
};

// One row of the precision table. Rows are filled by position, so a field added in the middle
// shifts the values behind it. The fields from family to burstSamples are inputs, and the last two
// are the expected figures, already rounded to one decimal.
struct PrecisionCase {
    const char* name;
    int family;
    double frequency;
    int altHead;
    int highRes;
    int burst;
    // Transmit length as a count, not in cm. The centimetres it stands for depend on the
    // frequency: 50 gives 100 cm at 600 kHz but 30 cm at 2 MHz.
    std::uint16_t t1;
    std::uint16_t pings;
    std::uint16_t average;
    // Together with burstSamples this matters to the high-resolution burst row, where t5 / 512 x
    // burstSamples takes the place of the averaging time. The continuous row carries the same two
    // values to show that they are ignored without bursts.
    std::uint16_t t5;
    std::uint16_t burstSamples;
    double horizontal;
    double vertical;
};

// In the rows that expect figures, except the two meter rows, the horizontal factor is 1.93 and
// the vertical one 0.64. For the 1.2 MHz profiler, sqrt(60 x 60) = 60 and 843.75 / (60 x 100) =
// 0.140625, which gives 0.271 and 0.09, rounded to 0.3 and 0.1. At 300 kHz the meridane keeps the
// factor 4 but not the 2.5: 0.84375 x 4 x 1.93 = 6.51, so 6.5.
TEST_F(VelocityPrecision, PrecisionByFamilyAndFrequency)
{
    // base = 843.75 / (sqrt(pings x averaging time) x transmit cm), then the family's factors.
    const PrecisionCase cases[] = {
        // 100 cm at 600 kHz, P = 60: base 0.140625, x 1.93 x 3.33 and x 0.64 x 3.33.
        {"qumo 600 kHz", CConfig::kQumo, 600000, 0, 0, 0, 50, 60, 60, 0, 0, 0.9, 0.3},
        // 100 cm at 1.2 MHz: factor 1.
        {"profiler 1.2 MHz", CConfig::kCorvaneProfiler, 1200000, 0, 0, 0, 100, 60, 60, 0, 0, 0.3, 0.1},
        // 75 cm at 400 kHz: base 0.1875, factor 5.
        {"qumo 400 kHz", CConfig::kQumo, 400000, 0, 0, 0, 25, 60, 60, 0, 0, 1.8, 0.6},
        // 100 cm below 210 kHz, P = 10: base 0.84375, x 4 x 2.5.
        {"meridane 150 kHz", CConfig::kMeridane, 150000, 0, 0, 0, 44, 2, 50, 0, 0, 16.3, 5.4},
        {"meridane 300 kHz", CConfig::kMeridane, 300000, 0, 0, 0, 44, 2, 50, 0, 0, 6.5, 2.2},
        // 30 cm at 2 MHz, P = 10: base 2.8125.
        {"meter", CConfig::kCorvaneMeter, 2000000, 0, 0, 0, 50, 25, 4, 0, 0, 2.8, 4.8},
        {"meter, other head", CConfig::kCorvaneMeter, 2000000, 1, 0, 0, 50, 25, 4, 0, 0, 1.8, 2.7},
        // Averaging 0 counts as 1 s and a transmit length of 0 cm as 1 cm: P = 2, base 421.875.
        {"zero averaging and transmit", CConfig::kQumo, 1200000, 0, 0, 0, 0, 4, 0, 0, 0, 814.2, 270.0},
        // High-resolution burst: 512 / 512 x 100 samples, P = 10, 100 cm.
        {"high-resolution burst", CConfig::kQumo, 1200000, 0, 1, 1, 100, 1, 60, 512, 100, 1.6, 0.5},
        // High resolution without bursts averages over the interval: P = sqrt(60).
        {"high-resolution continuous", CConfig::kQumo, 1200000, 0, 1, 0, 100, 1, 60, 512, 100, 2.1, 0.7},
        {"ravik", CConfig::kRavik, 1000000, 0, 0, 0, 50, 60, 60, 0, 0, 0.0, 0.0},
        {"unknown type", 9, 1000000, 0, 0, 0, 50, 60, 60, 0, 0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan;
        plan.InstrumentType = c.family;
        plan.Frequency = c.frequency;
        plan.AltHeadType = c.altHead;
        plan.HighResolution = c.highRes;
        plan.BurstMode = c.burst;
        plan.T1 = c.t1;
        plan.NumberOfPings = c.pings;
        plan.AverageInterval = c.average;
        plan.T5 = c.t5;
        plan.BurstSamples = c.burstSamples;
        // Starting from a value that no row expects shows that the figures are really written.
        // Without it the ravik and unknown-type rows, which expect 0, could pass on a plan that
        // was never touched.
        plan.HorizontalPrecision = 5.0;
        plan.VerticalPrecision = 5.0;
        plan.CalcVelocityPrecision();
        EXPECT_DOUBLE_EQ(plan.HorizontalPrecision, c.horizontal);
        EXPECT_DOUBLE_EQ(plan.VerticalPrecision, c.vertical);
    }
}

TEST_F(VelocityPrecision, StilonAndPointeloRangesFollowTheLagRegister)
{
    struct Case {
        int family;
        std::uint16_t registerA;
        double beam;
        double horizontal;
    };
    const Case cases[] = {
        {CConfig::kStilon, 100, 0.3, 1.05},
        {CConfig::kStilon, 50, 0.6, 2.1},
        {CConfig::kPointelo, 100, 0.38, 1.31},  // 0.375 and 1.3125, half away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        CConfig plan;
        plan.InstrumentType = c.family;
        plan.RegisterA = c.registerA;
        plan.NumberOfPings = 10;
        plan.AverageInterval = 10;
        // Precision figures are not computed for these families.
        plan.HorizontalPrecision = 1.2;
        plan.VerticalPrecision = 3.4;
        plan.CalcVelocityPrecision();
        EXPECT_DOUBLE_EQ(plan.BeamVelocityRange, c.beam);
        // The horizontal range has to come from the unrounded beam range. For kPointelo 0.375 x
        // 3.5 = 1.3125 gives 1.31, while the rounded 0.38 would give 1.33.
        EXPECT_DOUBLE_EQ(plan.HorizontalVelocityRange, c.horizontal);
        EXPECT_DOUBLE_EQ(plan.HorizontalPrecision, 1.2);
        EXPECT_DOUBLE_EQ(plan.VerticalPrecision, 3.4);
    }
}

// The horizontal range is the beam range divided by the sine of 25 degrees, taken before rounding:
// 375 / 180 = 2.0833, and 2.0833 / 0.4226 = 4.93. Starting from the rounded 2.08 would give 4.92.
TEST_F(VelocityPrecision, HighResolutionRangeUsesTheLagAndAFixedBeamAngle)
{
    struct Case {
        double frequency;
        int extended;
        double beam;
        double horizontal;
    };
    // F / fs is 1/18 in both frequency classes: beam = 750 x 0.5 / (18 x lag).
    const Case cases[] = {
        {600000, 0, 2.08, 4.93},   // lag 10 (RegisterA)
        {1200000, 0, 2.08, 4.93},
        {600000, 1, 1.04, 2.46},   // lag 20 (RegisterB)
    };
    // An angle other than the default makes the fixed one visible. If the calculation followed
    // this setting, the first row would give 2.0833 / 0.3420 = 6.09 instead of 4.93.
    SetGlobalBeamAngle(20.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        CConfig plan;
        plan.InstrumentType = CConfig::kQumo;
        plan.Frequency = c.frequency;
        plan.HighResolution = 1;
        plan.ExtendedVelocityRange = c.extended;
        // Both registers are filled in all rows, so reading the wrong one changes the result by a
        // factor of two. ExtendedVelocityRange selects RegisterB.
        plan.RegisterA = 10;
        plan.RegisterB = 20;
        plan.NumberOfPings = 10;
        plan.AverageInterval = 10;
        plan.CalcVelocityPrecision();
        EXPECT_DOUBLE_EQ(plan.BeamVelocityRange, c.beam);
        EXPECT_DOUBLE_EQ(plan.HorizontalVelocityRange, c.horizontal);
    }
}

// Without high resolution this family does not derive its ranges here. The values already in the
// plan stay and are only rounded to two decimals.
TEST_F(VelocityPrecision, StandardModeKeepsRangesAndRoundsThem)
{
    CConfig plan;
    plan.InstrumentType = CConfig::kQumo;
    plan.Frequency = 1000000;
    plan.NumberOfPings = 10;
    plan.AverageInterval = 10;
    plan.BeamVelocityRange = 100.0;
    plan.HorizontalVelocityRange = 1.23456;
    plan.CalcVelocityPrecision();
    EXPECT_DOUBLE_EQ(plan.BeamVelocityRange, 100.0);
    EXPECT_DOUBLE_EQ(plan.HorizontalVelocityRange, 1.23);
}

// The Z cell gets its own figure, with the cell size in place of the transmit length. ZCellSize is
// in metres, so 0.5 counts as 50 cm, and 0.28125 is rounded to one decimal.
TEST_F(VelocityPrecision, ZCellPrecision)
{
    CConfig plan;
    plan.InstrumentType = CConfig::kCorvaneProfiler;
    plan.Frequency = 1000000;
    plan.ProfilerSubType = 1;
    plan.ZCellSize = 0.5;
    plan.NumberOfPings = 60;
    plan.AverageInterval = 60;
    plan.CalcVelocityPrecision();
    // 843.75 / (50 cm x 60) = 0.28125.
    EXPECT_DOUBLE_EQ(plan.ZCellPrecision, 0.3);
}

// The figures divide by a square root of the pings, so zero pings could give infinity and a
// negative count NaN. The loop goes through families 0 to 7 in both resolution modes, because the
// modes average over different times.
TEST_F(VelocityPrecision, DamagedPlansGiveFiniteFigures)
{
    // Everything zero, and pings that read as negative 16-bit values.
    for (int family = 0; family <= 7; ++family) {
        for (int highRes = 0; highRes <= 1; ++highRes) {
            for (std::uint16_t pings : {std::uint16_t{0}, std::uint16_t{0xFFFF}}) {
                SCOPED_TRACE(testing::Message() << family << " " << highRes << " " << pings);
                CConfig plan;
                plan.InstrumentType = family;
                plan.HighResolution = highRes;
                // Bursts are switched on together with high resolution, so the path that takes its
                // averaging time from T5 and BurstSamples runs with damaged input too.
                plan.BurstMode = highRes;
                plan.NumberOfPings = pings;
                plan.CalcVelocityPrecision();
                EXPECT_TRUE(std::isfinite(plan.HorizontalPrecision));
                EXPECT_TRUE(std::isfinite(plan.VerticalPrecision));
                EXPECT_TRUE(std::isfinite(plan.ZCellPrecision));
                EXPECT_TRUE(std::isfinite(plan.BeamVelocityRange));
                EXPECT_TRUE(std::isfinite(plan.HorizontalVelocityRange));
                // A finite figure could still be negative if the sign of the pings got through, so
                // the sign is checked separately.
                EXPECT_GE(plan.HorizontalPrecision, 0.0);
            }
        }
    }
}

}  // namespace
