// Unit and count conversions and rule functions of the planning model, by
// family and frequency class, with a boundary case of each rounding rule.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "config/cconfig.h"
#include "config/plan_math.h"
#include "config/record_helpers.h"

namespace {

// Checks CConfig conversions and rule functions, and the free helpers beside them, against tables
// of fixed expected numbers. In most tests a row supplies family, frequency and options, Plan()
// builds a fresh CConfig from them, and one call is compared with the row's last value. The
// conversion tests come in pairs, distance to count and count to distance, and one test runs both
// directions over the whole positive 16-bit range. The one state that outlives a plan is the
// global beam angle, which the fixture resets around each of its tests. The last tests leave the
// ordinary ranges and use zero, tiny and non-finite input.
constexpr int kFam0 = CConfig::kCorvaneMeter;
constexpr int kFam1 = CConfig::kStilon;
constexpr int kFam2 = CConfig::kCorvaneProfiler;
constexpr int kFam3 = CConfig::kQumo;
constexpr int kFam4 = CConfig::kRavik;
constexpr int kFam5 = CConfig::kMeridane;
constexpr int kFam6 = CConfig::kPointelo;

// Sets the three fields that choose the conversion branch and leaves the others as the CConfig
// constructor makes them. A rule that also reads Flag76, AltHeadType, ZlrCapable or the cell
// fields needs them set by the test afterwards, on a plan that is not const.
CConfig Plan(int family, double frequency, int highResolution = 0)
{
    CConfig plan;
    plan.InstrumentType = family;
    plan.Frequency = frequency;
    plan.HighResolution = highResolution;
    return plan;
}

// Fixture for the tests that build a plan. Its members hold no data, so a test shares nothing with
// the next one except what lives in globals.
class PlanConversions : public ::testing::Test {
protected:
    // The reset runs before and after, so a test neither inherits an angle from earlier code nor
    // leaves one behind. Without it VerticalDistanceFollowsBeamAngle, which sets 20 degrees, would
    // make results depend on the order in which tests run.
    void SetUp() override { ResetGlobalBeamAngle(); }
    void TearDown() override { ResetGlobalBeamAngle(); }
};

// ---------------------------------------------------------------------------
// Distances to counts
// ---------------------------------------------------------------------------

struct DistanceCase {
    // Rows are filled by position, so the order of these fields must match the tables of
    // TransmitCounts, ReceiveCounts, PingIntervalCounts. A frequency of 0 in a row marks a family
    // whose scale in that table does not come from the frequency.
    int family;
    double frequency;
    int highRes;
    double cm;
    std::int32_t counts;
};

TEST_F(PlanConversions, TransmitCounts)
{
    // For family 3 the count is cm × frequency / 1200000: 100 cm at 1 MHz gives 83.33. Family 1
    // uses 0.2 cm per count, so 100 cm is exactly 500, and family 6 uses 0.03 cm, so 3333.33 goes
    // up to 3334. The 3.125 and 3.12 rows sit on both sides of one half and fix the tie rule.
    const DistanceCase cases[] = {
        {kFam3, 1000000, 0, 100.0, 84},  // 83.33 rounded up
        {kFam3, 400000, 0, 100.0, 33},   // 33.33 half away below 410 kHz
        {kFam3, 1000000, 1, 100.0, 83},  // high resolution rounds half away
        {kFam3, 1000000, 0, 120.0, 100}, // exactly 100 stays 100 when rounded up
        {kFam3, 192000, 0, 3.125, 1},    // exactly 0.5 goes away from zero
        {kFam3, 192000, 0, 3.12, 0},     // 0.4992 goes to zero
        {kFam1, 0, 0, 100.0, 500},
        {kFam5, 300000, 0, 100.0, 44},
        {kFam6, 0, 0, 100.0, 3334},
    };
    // The streamed text is printed only when a comparison fails. It names the row, because the
    // reported source line is the same for the whole table.
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_EQ(plan.TransmitCounts(c.cm), c.counts)
            << "family " << c.family << " f " << c.frequency << " hr " << c.highRes << " d " << c.cm;
    }
}

TEST_F(PlanConversions, FrequencyArgument)
{
    // A negative frequency means the plan's own; any other is used as given.
    const CConfig plan = Plan(kFam3, 1000000);
    // The explicit -1.0 must give the same 84 as the call without a frequency in TransmitCounts.
    EXPECT_EQ(plan.TransmitCounts(100.0, -1.0), 84);
    // The argument chooses the rounding rule as well as the scale. The plan is at 1 MHz, where
    // counts round up, yet 33.33 goes to 33 because 400 kHz lies below the 410 kHz limit.
    EXPECT_EQ(plan.TransmitCounts(100.0, 400000.0), 33);
    // At 400 kHz a count is 3 cm, so 83 counts are 249 cm. With the plan's own 1 MHz the same
    // count would be 99.6 cm before rounding.
    EXPECT_DOUBLE_EQ(plan.TransmitCm(83, 400000.0), 249.0);
    // 0 Hz is used unchanged and still gives a finite count.
    EXPECT_EQ(plan.TransmitCounts(100.0, 0.0), 0);
    // Receive and transmit counts differ at 0 Hz: the transmit product with the frequency is 0,
    // while the receive count comes out as 1.
    EXPECT_EQ(plan.ReceiveCounts(100.0, 0.0), 1);
}

TEST_F(PlanConversions, BlankingCounts)
{
    // The two distances a and b are added before the conversion, so only their sum matters to the
    // count.
    struct Case {
        int family;
        double frequency;
        int highRes;
        double a, b;
        std::int32_t counts;
    };
    // At 1 MHz without the option a count is about 2.289 cm: 50 + 50 = 100 cm gives 43.69 and then
    // 44. With the option the scale depends on the frequency class: 20 + 7 = 27 cm is 20 counts of
    // 1.35 cm at 600 kHz and 40 counts of 0.675 cm at 2 MHz. Family 6 has 0.075 cm per count, so
    // 15 cm is 200 with or without the option.
    const Case cases[] = {
        {kFam3, 1000000, 0, 50.0, 50.0, 44},  // 43.69 up from 410 kHz
        {kFam3, 400000, 0, 40.0, 0.0, 17},    // 17.48 half away below 410 kHz
        {kFam3, 1000000, 0, 40.0, 0.0, 18},
        {kFam3, 600000, 1, 20.0, 7.0, 20},    // 0.0135 m per count
        {kFam3, 2000000, 1, 20.0, 7.0, 40},   // 0.00675 m per count from 1010 kHz
        {kFam6, 0, 0, 10.0, 5.0, 200},
        {kFam6, 0, 1, 10.0, 5.0, 200},        // family 6 ignores the option
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_EQ(plan.BlankingCounts(c.a, c.b), c.counts)
            << "family " << c.family << " f " << c.frequency << " hr " << c.highRes;
    }
}

TEST_F(PlanConversions, ReceiveCounts)
{
    // The family 3 and family 4 rows at 1 MHz start from the same 20.92 and end at 21 and 20, so
    // the rounding direction belongs to the family and not to the scale. Family 6 gets 100 / 0.075
    // = 1333.33, rounded up to 1334.
    const DistanceCase cases[] = {
        {kFam3, 1000000, 0, 100.0, 21},   // 20.92 up
        {kFam4, 1000000, 0, 100.0, 20},   // family 4 rounds down
        {kFam4, 1000000, 1, 100.0, 20},   // and has no high-resolution scale
        {kFam3, 600000, 1, 100.0, 74},    // 74.07 half away
        {kFam2, 2000000, 1, 100.0, 148},  // 148.15
        {kFam1, 0, 0, 100.0, 640},
        {kFam5, 200000, 0, 100.0, 5},     // 4.50 up
        {kFam5, 300000, 0, 100.0, 12},    // 11.02 up
        {kFam6, 0, 0, 100.0, 1334},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_EQ(plan.ReceiveCounts(c.cm), c.counts)
            << "family " << c.family << " f " << c.frequency << " hr " << c.highRes;
    }
}

TEST_F(PlanConversions, PingIntervalCounts)
{
    // The first two rows share the value 17.48 and differ only in the option, which changes the
    // rounding here but not the scale. In BlankingCounts the option changes the scale too, so the
    // two functions cannot share one rule.
    const DistanceCase cases[] = {
        {kFam3, 1000000, 0, 40.0, 18},  // 17.48 up
        {kFam3, 1000000, 1, 40.0, 17},  // half away with the option
        {kFam1, 0, 0, 100.0, 44},
        {kFam6, 0, 0, 15.0, 200},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_EQ(plan.PingIntervalCounts(c.cm), c.counts) << "family " << c.family << " hr " << c.highRes;
    }
}

TEST_F(PlanConversions, DistanceToRegister)
{
    struct Case {
        int family;
        double frequency;
        int highRes;
        double metres;
        std::int32_t reg;
    };
    // The register holds 256 times the unrounded receive count. At 600 kHz with the option a count
    // is 0.0135 m, and 256 / 0.0135 = 18962.96 gives 18963. The 37926 of the 2 MHz row is above
    // 32767, so it fits 16 bits only when they are read as unsigned.
    const Case cases[] = {
        {kFam3, 1000000, 0, 1.0, 5354},    // 5354.25
        {kFam5, 200000, 0, 1.0, 1153},     // 1152.83
        {kFam5, 200000, 1, 1.0, 1153},     // family 5 keeps its scale
        {kFam3, 600000, 1, 1.0, 18963},    // 18962.96
        {kFam3, 2000000, 1, 1.0, 37926},   // callers keep the low 16 bits
        {kFam3, 0, 0, 1.0, 0},             // 0 Hz: finite
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_EQ(plan.DistanceToRegister(c.metres), c.reg)
            << "family " << c.family << " f " << c.frequency << " hr " << c.highRes;
    }
}

// ---------------------------------------------------------------------------
// Counts to distances
// ---------------------------------------------------------------------------

struct CountCase {
    // The reverse of DistanceCase, with the count as input and centimetres as result. The count is
    // a signed 16-bit value, so a row cannot hold more than 32767.
    int family;
    double frequency;
    int highRes;
    std::int16_t counts;
    double cm;
};

TEST_F(PlanConversions, TransmitCm)
{
    // These rows feed counts from TransmitCounts back in. Family 3 has 1.2 cm per count at 1 MHz
    // and 3 cm at 400 kHz, so 83 gives 99.6 and 33 gives 99. Families 1 and 6 keep their
    // fractions, as 3 × 0.2 = 0.6 and 3334 × 0.03 = 100.02 show.
    const CountCase cases[] = {
        {kFam3, 1000000, 0, 83, 99.0},   // 99.6 down to whole centimetres
        {kFam3, 1000000, 1, 83, 99.6},   // to 0.01 with the option
        {kFam3, 400000, 0, 33, 99.0},
        {kFam1, 0, 0, 500, 100.0},
        {kFam1, 0, 0, 3, 0.6},
        {kFam5, 300000, 0, 44, 100.0},   // 100.71 down
        {kFam6, 0, 0, 3334, 100.02},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_DOUBLE_EQ(plan.TransmitCm(c.counts), c.cm)
            << "family " << c.family << " f " << c.frequency << " hr " << c.highRes;
    }
}

TEST_F(PlanConversions, BlankingFromCounts)
{
    struct Case {
        int family;
        double frequency;
        int highRes;
        // t is the transmit count and n the count of the whole distance. The result is the
        // distance of n less the transmit distance of t.
        std::int16_t t, n;
        double cm;
    };
    // In the 600 kHz row n = 21 gives 21 × 1.35 = 28.35 cm and t = 8 gives 8 × 2 = 16 cm, which
    // leaves 12.35. In the first row the transmit part is already cut from 9.6 to 9 before the
    // subtraction, as TransmitCm does without the option. The 2 MHz row has t = 0, so it shows the
    // rounding of 10.125 alone.
    const Case cases[] = {
        {kFam3, 1000000, 0, 8, 44, 91.0},    // 100.71 - 9, down
        {kFam3, 600000, 1, 8, 21, 12.35},    // 28.35 - 16.0, to 0.01
        {kFam3, 2000000, 1, 0, 15, 10.13},   // 10.125 half away
        {kFam1, 0, 0, 3, 44, 100.1},
        {kFam6, 0, 0, 0, 200, 15.0},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_DOUBLE_EQ(plan.BlankingFromCounts(c.t, c.n), c.cm)
            << "family " << c.family << " f " << c.frequency << " hr " << c.highRes;
    }
}

TEST_F(PlanConversions, RangeFromSamples)
{
    // At 1 MHz without the option a count is about 4.78 cm, so 21 counts give 100.41 and are cut
    // to 100. With the option at 600 kHz, 74 × 1.35 = 99.9 keeps its fraction. The family 4 row
    // sets the option and still gets whole centimetres.
    const CountCase cases[] = {
        {kFam3, 1000000, 0, 21, 100.0},   // 100.41 down
        {kFam3, 600000, 1, 74, 99.9},
        {kFam4, 1000000, 1, 21, 100.0},   // no high-resolution branch for family 4
        {kFam1, 0, 0, 640, 100.0},
        {kFam5, 300000, 0, 12, 108.0},    // 108.9 down
        {kFam6, 0, 0, 1334, 100.05},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_DOUBLE_EQ(plan.RangeFromSamples(c.counts), c.cm)
            << "family " << c.family << " f " << c.frequency << " hr " << c.highRes;
    }
}

// The families with fixed scales derive their distances from the register
// counts and the counts again from the distances on every recalculation: a
// count read back as a distance gives that count, every 16-bit count.
TEST_F(PlanConversions, FixedScaleCountsReadBackAsThemselves)
{
    // Family 5 appears with two frequencies because its scale depends on the frequency. It works
    // because one direction cuts down to whole centimetres and the other rounds up: 44 counts are
    // 100.71 cm, stored as 100, and 100 cm is 43.69 counts, rounded up to 44. The cut loses less
    // than 1 cm, which is less than one count, so changing either rounding alone breaks the
    // return.
    const struct {
        int family;
        double frequency;
    } cases[] = {{kFam1, 0}, {kFam6, 0}, {kFam5, 150000}, {kFam5, 300000}};
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency);
        int transmitMoved = 0, receiveMoved = 0;
        std::int16_t firstTransmit = 0, firstReceive = 0;
        // The loop variable is an int because a 16-bit one could never exceed its own maximum, and
        // the loop would not end.
        for (int n = 1; n <= std::numeric_limits<std::int16_t>::max(); ++n) {
            const auto count = static_cast<std::int16_t>(n);
            // The counter is raised only after a mismatch, since && skips its right side
            // otherwise. The post-increment is 0 just for the first mismatch, so the first bad
            // count is kept while later ones only add to the total.
            if (plan.TransmitCounts(plan.TransmitCm(count)) != n && transmitMoved++ == 0)
                firstTransmit = count;
            if (plan.ReceiveCounts(plan.RangeFromSamples(count)) != n && receiveMoved++ == 0)
                firstReceive = count;
        }
        // One check per family and direction after the loop keeps a broken scale from printing up
        // to 32767 failures.
        EXPECT_EQ(transmitMoved, 0) << "family " << c.family << ", first transmit count " << firstTransmit;
        EXPECT_EQ(receiveMoved, 0) << "family " << c.family << ", first receive count " << firstReceive;
    }
}

TEST_F(PlanConversions, PingAndBurstIntervalCm)
{
    // Rows one and two both start from 44 × 2.289 = 100.71 and differ by the option alone: it does
    // not add decimals here, it only changes the cut to a rounding.
    const CountCase cases[] = {
        {kFam3, 1000000, 0, 44, 100.0},  // 100.71 down
        {kFam3, 1000000, 1, 44, 101.0},  // half away
        {kFam1, 0, 0, 44, 100.7},
        {kFam6, 0, 0, 200, 15.0},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_DOUBLE_EQ(plan.PingIntervalCm(c.counts), c.cm) << "family " << c.family << " hr " << c.highRes;
    }
    // The burst interval passes through unchanged, with no scale, no rounding and no lower limit,
    // so -5 stays -5.
    for (int family : {kFam0, kFam1, kFam3, kFam6}) {
        const CConfig plan = Plan(family, 1000000);
        EXPECT_DOUBLE_EQ(plan.BurstIntervalCm(1234), 1234.0);
        EXPECT_DOUBLE_EQ(plan.BurstIntervalCm(-5), -5.0);
    }
}

TEST_F(PlanConversions, DistanceFromRegister)
{
    struct Case {
        int family;
        double frequency;
        int highRes;
        std::uint16_t reg;
        double metres;
    };
    // The inverse of DistanceToRegister. Family 3 turns 5354 / 5354.25 = 0.99995 into 1.0 where
    // family 4 cuts it to 0.99. At 600 kHz with the option, 1000 × 0.0135 / 256 = 0.05273 becomes
    // 0.0527.
    const Case cases[] = {
        {kFam3, 1000000, 0, 5354, 1.0},     // 0.99995 to 0.01
        {kFam4, 1000000, 0, 5354, 0.99},    // family 4 rounds down
        {kFam5, 200000, 0, 1153, 1.0},
        {kFam5, 200000, 1, 1153, 1.0001},   // to 0.0001 with the option
        {kFam3, 600000, 1, 1000, 0.0527},
        {kFam3, 2000000, 1, 1000, 0.0264},  // 0.026367 half away
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency, c.highRes);
        EXPECT_DOUBLE_EQ(plan.DistanceFromRegister(c.reg), c.metres)
            << "family " << c.family << " f " << c.frequency << " hr " << c.highRes;
    }
}

TEST_F(PlanConversions, VerticalDistanceFollowsBeamAngle)
{
    // The factor is the cosine of the beam angle, to two decimals without the option and three
    // with it: 0.91 and 0.906 fit 25 degrees, and 0.94 fits 20 degrees.
    EXPECT_DOUBLE_EQ(Plan(kFam3, 1000000, 0).VerticalDistance(10, 1.0), 10 * 0.91);
    EXPECT_DOUBLE_EQ(Plan(kFam3, 1000000, 1).VerticalDistance(10, 1.0), 10 * 0.906);
    // The angle is global, so it also acts on plans built after this call. The fixture's TearDown
    // takes it back.
    SetGlobalBeamAngle(20.0);
    EXPECT_DOUBLE_EQ(Plan(kFam3, 1000000, 0).VerticalDistance(10, 1.0), 10 * 0.94);
}

// ---------------------------------------------------------------------------
// Rule functions
// ---------------------------------------------------------------------------

TEST_F(PlanConversions, CellsForRange)
{
    struct Case {
        int highRes;
        double frequency;
        // range and cell are in metres while b1 and b2 are blanking parts in centimetres that are
        // added together.
        double range, cell, b1, b2;
        std::int16_t cells;
    };
    // Without the option the cell argument is ignored: 20 / 0.91 = 21.98 gives 22, where a 5 m
    // cell would give about 4. With the option the blanking comes off first and the quotient is
    // cut: 6 + 4 = 10 cm is raised to 14, and (2.0 - 0.14) / 0.1 = 18.6 gives 18. At 2 MHz, 5 cm
    // is raised to 7, and 0.93 / 0.05 = 18.6 also gives 18.
    const Case cases[] = {
        {0, 1000000, 20.0, 5.0, 0, 0, 22},       // 20 / 0.91 with the plan's 1 m cell
        {0, 1000000, 0.1, 1.0, 0, 0, 1},         // never below 1
        {0, 1000000, -5.0, 1.0, 0, 0, 1},
        {1, 600000, 2.0, 0.1, 6.0, 4.0, 18},     // blanking at least 14 cm
        {1, 600000, 2.0, 0.1, 30.0, 0.0, 17},    // 1.7 / 0.1
        {1, 2000000, 1.0, 0.05, 5.0, 0.0, 18},   // at least 7 cm from 1010 kHz
        {1, 600000, 0.1, 0.1, 20.0, 0.0, 1},     // range shorter than the blanking
    };
    for (const auto& c : cases) {
        CConfig plan = Plan(kFam3, c.frequency, c.highRes);
        // Set to 1 m, unlike the cell passed in the first row, so that the result shows which of
        // the two cell sizes was used.
        plan.CellSize = 1.0;
        EXPECT_EQ(plan.CellsForRange(c.range, c.cell, c.b1, c.b2), c.cells)
            << "hr " << c.highRes << " range " << c.range;
    }
}

TEST_F(PlanConversions, ValidAverageInterval)
{
    struct Case {
        int family;
        double frequency;
        int flag76;
        std::uint16_t in, out;
    };
    // The interval is limited from above and otherwise unchanged, as 45 and 30 show. The limit
    // depends on the family, the frequency and, for family 0, on Flag76, which lowers it from 60
    // to 10. The 65535 row would come through as a small or negative number if the value passed
    // through a signed 16-bit type.
    const Case cases[] = {
        {kFam3, 600000, 0, 600, 60}, {kFam3, 400000, 0, 600, 90}, {kFam3, 400000, 0, 45, 45},
        {kFam5, 200000, 0, 600, 100}, {kFam5, 300000, 0, 600, 60}, {kFam0, 1000000, 1, 600, 10},
        {kFam0, 1000000, 0, 600, 60}, {kFam2, 1000000, 0, 30, 30}, {kFam3, 600000, 0, 65535, 60},
    };
    for (const auto& c : cases) {
        CConfig plan = Plan(c.family, c.frequency);
        plan.Flag76 = c.flag76;
        EXPECT_EQ(plan.ValidAverageInterval(c.in), c.out) << "family " << c.family << " f " << c.frequency;
    }
}

TEST_F(PlanConversions, PingsFromInterval)
{
    struct Case {
        int family;
        double frequency;
        std::uint16_t interval;
        std::int16_t beams;
        int flag;
        double cellCm, pingCm;
        std::int16_t pings;
    };
    // The first three rows differ only in the interval: 90 / 60, 90 / 30 and 90 / 120 are 1, 3 and
    // 0 in integers, and the pings are 3, 7 and 1. The caps are integer divisions by the number of
    // beams too, so 16 / 3 is 5. A long ping distance lowers the result further, but not below 1,
    // or 2 for family 5.
    const Case cases[] = {
        {kFam3, 1000000, 60, 3, 0, 100, 1000, 3},
        {kFam3, 1000000, 30, 3, 0, 100, 1000, 7},
        {kFam3, 1000000, 120, 3, 0, 100, 1000, 1},    // 90 / 120 is 0 in integers
        {kFam3, 400000, 60, 3, 0, 200, 8000, 2},      // capped at 6 / 3
        {kFam3, 400000, 60, 3, 0, 200, 30000, 1},     // no time for a ping: still 1
        {kFam2, 400000, 60, 3, 0, 200, 8000, 3},      // family 2 cap 9 / 3
        {kFam4, 700000, 10, 3, 0, 100, 1000, 5},      // 50 / 10 + 1 capped at 16 / 3
        {kFam5, 200000, 60, 3, 0, 500, 37000, 2},
        {kFam5, 200000, 60, 3, 0, 500, 74000, 2},     // at least 2 for family 5
        {kFam5, 300000, 60, 3, 0, 100, 12000, 6},
        {kFam0, 1000000, 1, 3, 0, 100, 1000, 23},
        {kFam0, 1000000, 1, 3, 1, 100, 1000, 6},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency);
        EXPECT_EQ(plan.PingsFromInterval(c.interval, c.beams, c.flag, c.cellCm, c.pingCm), c.pings)
            << "family " << c.family << " f " << c.frequency << " I " << c.interval << " p " << c.pingCm;
    }
}

TEST_F(PlanConversions, PingsFromLoad)
{
    struct Case {
        int family;
        double frequency;
        std::int16_t load, beams;
        int flag;
        double cellCm, pingCm;
        std::int16_t pings;
    };
    // The load is a percentage of the largest number of pings: 50 × 8 / 100 = 4 for family 3 at 1
    // MHz. A load of 10 gives 80 / 100, which is 0 in integers and is raised to 1. In the row with
    // 2000 and 2000 the time limit is below the 8 pings of full load, so 6 wins.
    const Case cases[] = {
        {kFam3, 1000000, 50, 3, 0, 100, 1000, 4},
        {kFam3, 1000000, 45, 3, 0, 100, 1000, 3},     // 45 × 8 / 100 is 3 in integers
        {kFam3, 1000000, 10, 3, 0, 100, 1000, 1},     // at least 1
        {kFam3, 1000000, 100, 3, 0, 2000, 2000, 6},   // 25000 / 4000 = 6.25
        {kFam3, 400000, 100, 3, 0, 100, 1000, 2},
        {kFam2, 400000, 100, 3, 0, 100, 1000, 3},
        {kFam4, 1200000, 50, 4, 0, 100, 1000, 6},
        {kFam5, 200000, 100, 3, 0, 100, 37000, 2},
        {kFam5, 200000, 10, 3, 0, 100, 37000, 2},     // at least 2 for family 5
        {kFam5, 300000, 100, 3, 0, 100, 12000, 6},
        {kFam0, 1000000, 100, 3, 0, 100, 1000, 23},
        {kFam0, 1000000, 100, 3, 1, 100, 1000, 6},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency);
        EXPECT_EQ(plan.PingsFromLoad(c.load, c.beams, c.flag, c.cellCm, c.pingCm), c.pings)
            << "family " << c.family << " f " << c.frequency << " L " << c.load;
    }
}

TEST_F(PlanConversions, LoadFromPings)
{
    struct Case {
        int family;
        double frequency;
        std::int16_t pings, beams;
        int flag;
        std::int16_t load;
    };
    // The reverse of PingsFromLoad: the 8 pings that are full load for family 3 at 1 MHz read back
    // as 100. Order and type of the division show in the result. One ping of 23 is 4.35 and gives
    // 4, while family 5 at 300 kHz gets 16 from 100 / 6, where rounding 16.67 would give 17.
    const Case cases[] = {
        {kFam3, 1000000, 8, 3, 0, 100},
        {kFam3, 400000, 2, 3, 0, 100},
        {kFam2, 400000, 3, 3, 0, 100},
        {kFam3, 500000, 4, 3, 0, 100},
        {kFam3, 1200000, 5, 3, 0, 22},    // 21.74 half away
        {kFam3, 1200000, 12, 4, 0, 69},   // 100 × 4 / 3 is 133 in integers
        {kFam4, 700000, 4, 4, 0, 100},
        {kFam5, 200000, 2, 3, 0, 100},
        {kFam5, 300000, 1, 3, 0, 16},     // 100 / 6 in integers
        {kFam0, 1000000, 6, 3, 1, 100},
        {kFam0, 1000000, 1, 3, 0, 4},
    };
    for (const auto& c : cases) {
        const CConfig plan = Plan(c.family, c.frequency);
        EXPECT_EQ(plan.LoadFromPings(c.pings, c.beams, c.flag), c.load)
            << "family " << c.family << " f " << c.frequency << " P " << c.pings;
    }
}

TEST_F(PlanConversions, PingsFromLoadLag2)
{
    struct Case {
        double frequency;
        std::int16_t load, beams, cells;
        std::int32_t lag;
        double d1, d2;
        std::int32_t pings;
    };
    // The reduction grows with cells × lag, at 0.009 for each: 10 × 1 takes off 0.09 and 100 × 2
    // takes off 1.8. The remainder is cut, so 39.91 gives 39 and 38.2 gives 38.
    const Case cases[] = {
        {1000000, 100, 3, 10, 1, 1000, 1024, 39},    // 40 - 0.09, down
        {1000000, 100, 3, 100, 2, 1000, 1024, 38},   // 40 - 1.8
        {1200000, 100, 3, 10, 1, 1000, 1024, 49},    // the time cap 25 wins
        {1000000, 0, 3, 10, 1, 1000, 1024, 1},       // at least 1
    };
    for (const auto& c : cases) {
        // The rows all run on family 2 with the high-resolution option on.
        const CConfig plan = Plan(kFam2, c.frequency, 1);
        EXPECT_EQ(plan.PingsFromLoadLag2(c.load, c.beams, c.cells, c.lag, c.d1, c.d2), c.pings)
            << "f " << c.frequency << " L " << c.load << " N " << c.cells << " g " << c.lag;
    }
}

TEST_F(PlanConversions, WavePings)
{
    struct Case {
        int family;
        double frequency;
        int zlr;
        std::int32_t rate;
        double pingCm;
        std::int16_t pings;
    };
    // Without ZLR the time limit is 74000 at rate 0 and half of that at rate 1, divided by beams ×
    // ping distance: 3 × 10000 = 30000 gives 2 and 1. With a ping distance of 1000 that limit is
    // far away, and the family's own maximum decides, 6 at rate 0 and 3 at rate 1.
    const Case cases[] = {
        {kFam3, 1000000, 1, 0, 1000, 4},  {kFam3, 1000000, 1, 1, 1000, 2},
        {kFam3, 1000000, 1, 0, 90000, 4},   // no time cap with ZLR
        {kFam3, 1000000, 0, 0, 1000, 6},  {kFam3, 1000000, 0, 1, 1000, 3},
        {kFam3, 1000000, 0, 0, 10000, 2},   // 74000 / 30000
        {kFam3, 1000000, 0, 1, 10000, 1},   // 37000 / 30000
        {kFam3, 1000000, 0, 2, 50000, 1},   // at least 1
        {kFam2, 500000, 1, 2, 1000, 4},   {kFam2, 700000, 1, 1, 1000, 4},
        {kFam2, 1200000, 1, 0, 1000, 24}, {kFam0, 1000000, 1, 1, 1000, 4},
    };
    for (const auto& c : cases) {
        CConfig plan = Plan(c.family, c.frequency);
        plan.ZlrCapable = c.zlr;
        EXPECT_EQ(plan.WavePings(c.rate, 3, c.pingCm), c.pings)
            << "family " << c.family << " zlr " << c.zlr << " s " << c.rate << " p " << c.pingCm;
    }
}

TEST_F(PlanConversions, CompassRate)
{
    struct Case {
        int family;
        std::int16_t mode;
        std::uint16_t interval;
        std::int16_t rate;
    };
    // Mode 1 halves the interval in integers, so 5 gives 2, and an interval of 1 still gives 1.
    // Mode 0 depends on the family: family 3 follows the interval, families 0 and 2 stay at 1. The
    // second argument is 0 in the whole table.
    const Case cases[] = {
        {kFam0, 0, 5, 1}, {kFam2, 0, 5, 1}, {kFam5, 0, 0, 0}, {kFam3, 0, 5, 5},
        {kFam3, 1, 5, 2}, {kFam3, 1, 1, 1}, {kFam0, 2, 5, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plan(c.family, 1000000).CompassRate(c.mode, 0, c.interval), c.rate)
            << "family " << c.family << " m " << c.mode << " v " << c.interval;
}

TEST_F(PlanConversions, PowerLevelForRange)
{
    struct Case {
        int family;
        double frequency;
        int flag76;
        std::uint16_t cells;
        double cellM, blankingCm;
        std::int16_t m, k;
        std::int32_t u, w;
        std::int32_t level;
    };
    // R is the range in metres, cells × cell size plus blanking: 10 × 1.0 + 0.5 = 10.5, and with
    // 20 cells 20.5, which is past the limit of 15. F is the frequency in MHz, so at 200 kHz the
    // mode term 2 / F is 10 and at 1 MHz only 2. With Flag76 the four 500 kHz rows keep the same
    // cells, and the blanking alone moves the level from 3 down to 0.
    const Case cases[] = {
        // Family 3: 1 when x = R - 10 log10(cell) / F is below 15.
        {kFam3, 1000000, 0, 10, 1.0, 50, 0, 0, 0, 0, 1},
        {kFam3, 1000000, 0, 20, 1.0, 50, 0, 0, 0, 0, 0},
        {kFam3, 1000000, 0, 10, 0.5, 50, 0, 0, 0, 0, 1},   // 5.5 + 3.01
        // Family 2: the mode adds 2 / F (m = 0) or 4 / F (m = 3).
        {kFam2, 1000000, 0, 10, 1.0, 50, 1, 0, 0, 0, 2},   // 10.5
        {kFam2, 1000000, 0, 10, 1.0, 50, 0, 0, 0, 0, 2},   // 12.5
        {kFam2, 1000000, 0, 10, 1.0, 50, 3, 0, 0, 0, 1},   // 14.5
        {kFam2, 1000000, 0, 10, 1.0, 50, 2, 0, 0, 0, 0},
        {kFam2, 300000, 0, 10, 1.0, 50, 1, 0, 0, 0, 3},
        {kFam2, 1200000, 0, 5, 1.0, 50, 1, 0, 0, 0, 1},    // 5.5
        {kFam2, 500000, 1, 10, 1.0, 400, 1, 0, 0, 0, 3},   // by blanking with Flag76
        {kFam2, 500000, 1, 10, 1.0, 900, 1, 0, 0, 0, 2},
        {kFam2, 500000, 1, 10, 1.0, 1500, 1, 0, 0, 0, 1},
        {kFam2, 500000, 1, 10, 1.0, 2000, 1, 0, 0, 0, 0},
        {kFam2, 1200000, 1, 10, 1.0, 2000, 1, 0, 0, 0, 2},
        {kFam1, 0, 0, 10, 1.0, 50, 0, 0, 5, 0, 2},
        {kFam1, 0, 0, 10, 1.0, 50, 0, 2, 0, 0, 2},
        {kFam1, 0, 0, 10, 1.0, 50, 0, 1, 0, 0, 0},
        {kFam4, 500000, 0, 10, 1.0, 50, 0, 0, 0, 1, 0},
        {kFam4, 500000, 0, 10, 1.0, 50, 0, 0, 0, 0, 3},    // 10.5, no mode range
        {kFam5, 300000, 0, 10, 1.0, 50, 1, 0, 0, 0, 3},
        {kFam5, 300000, 0, 35, 1.0, 50, 1, 0, 0, 0, 2},
        {kFam5, 200000, 0, 10, 1.0, 50, 0, 0, 0, 0, 3},    // 10.5 + 10
        {kFam5, 200000, 0, 60, 1.0, 50, 1, 0, 0, 0, 2},
        {kFam5, 200000, 0, 10, 1.0, 50, 2, 0, 0, 0, 0},
        {kFam6, 0, 0, 10, 1.0, 50, 0, 0, 5, 0, 3},
        {kFam6, 0, 0, 10, 1.0, 50, 0, 0, 4, 0, 0},
        {kFam0, 0, 0, 10, 1.0, 50, 0, 0, 0, 0, 0},
        {kFam0, 0, 0, 10, 1.0, 50, 1, 0, 0, 0, 3},
        {kFam0, 0, 0, 10, 1.0, 50, 1, 2, 0, 0, 2},
        {kFam0, 0, 0, 10, 1.0, 50, 1, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CConfig plan = Plan(c.family, c.frequency);
        plan.Flag76 = c.flag76;
        // The range comes from the plan's own cells, cell size and blanking, not from arguments,
        // so all three must be set before the call.
        plan.NumberOfCells = c.cells;
        plan.CellSize = c.cellM;
        plan.BlankingDistance = c.blankingCm;
        EXPECT_EQ(plan.PowerLevelForRange(c.m, c.k, c.u, c.w), c.level)
            << "family " << c.family << " f " << c.frequency << " cells " << c.cells << " m " << c.m << " k "
            << c.k;
    }
}

TEST_F(PlanConversions, DefaultSalinity)
{
    struct Case {
        int family;
        int highRes, flag76;
        std::int16_t m, k;
        double salinity;
    };
    // The answer is either fresh water, 0.0, or 35.0. Which of m and k decides depends on the
    // family: k for families 0 and 6, m for family 2. There the high-resolution option turns the
    // meaning of m round: with it m = 0 gives 0.0 and m = 1 gives 35.0, without it and without
    // Flag76 the opposite.
    const Case cases[] = {
        {kFam0, 0, 0, 0, 0, 0.0},  {kFam0, 0, 0, 0, 1, 35.0}, {kFam5, 0, 0, 1, 0, 0.0},
        {kFam1, 0, 0, 0, 1, 0.0},  {kFam6, 0, 0, 0, 3, 0.0},  {kFam6, 0, 0, 0, 2, 35.0},
        {kFam2, 1, 0, 0, 0, 0.0},  {kFam2, 1, 0, 1, 0, 35.0}, {kFam2, 0, 1, 0, 0, 0.0},
        {kFam2, 0, 0, 1, 0, 0.0},  {kFam2, 0, 0, 0, 0, 35.0}, {kFam3, 0, 0, 0, 0, 35.0},
        {kFam4, 0, 0, 0, 0, 35.0},
    };
    for (const auto& c : cases) {
        CConfig plan = Plan(c.family, 1000000, c.highRes);
        plan.Flag76 = c.flag76;
        EXPECT_EQ(plan.DefaultSalinity(c.m, c.k), c.salinity) << "family " << c.family << " m " << c.m << " k " << c.k;
    }
}

TEST_F(PlanConversions, MinMeasurementLoad)
{
    struct Case {
        std::int16_t base;
        std::int32_t code;
        double load;
    };
    // The code chooses the numerator and base divides it in integers, although the result is a
    // double: 1600 / 44 = 36.36 gives 36.0. The zero base guards an integer division, which unlike
    // a floating one has no defined result for a zero divisor.
    const Case cases[] = {
        {44, 0, 36.0},   // 1600 / 44
        {200, 6, 70.0},
        {110, 3, 23.0},  // 2600 / 110 in integers
        {44, 5, 81.0},
        {0, 1, 1600.0},  // a zero base counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plan(kFam1, 0).MinMeasurementLoad(c.base, c.code), c.load) << "a " << c.base << " c " << c.code;
}

TEST_F(PlanConversions, VelocityRangeTables)
{
    const CConfig pointelo = Plan(kFam6, 0);
    const CConfig other = Plan(kFam1, 0);
    struct Case {
        std::int32_t code;
        std::int32_t value6, value, lag6, lag;
    };
    // Codes outside the table, here 7 and -1, fall back to a middle range, 140 for family 6 and
    // 130 for the others. Family 6 has no entry of its own for code 6, where the other table ends
    // with 2000.
    const Case cases[] = {
        {0, 25, 12, 70, 24},    {1, 40, 20, 140, 40},   {2, 70, 30, 160, 60},  {3, 140, 50, 300, 130},
        {4, 300, 130, 600, 0},  {5, 500, 300, 1000, 0}, {6, 140, 2000, 140, 0}, {7, 140, 130, 140, 0},
        {-1, 140, 130, 140, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pointelo.VelocityRangeValue(c.code), c.value6) << c.code;
        EXPECT_EQ(other.VelocityRangeValue(c.code), c.value) << c.code;
        EXPECT_EQ(pointelo.VelocityRangeLag2Value(c.code), c.lag6) << c.code;
        EXPECT_EQ(other.VelocityRangeLag2Value(c.code), c.lag) << c.code;
    }

    struct CodeCase {
        std::int16_t value;
        std::int32_t code6, code;
    };
    // The code is that of the smallest range that still holds the value, limits included: 12 gives
    // 0 and 13 gives 1, because the first range of the other table is 12. The codes are not in
    // order of size there, since 130 is code 4 and 300 is code 5. Values above the largest range
    // get the code of the fallback range, 3 (140) for family 6 and 4 (130) otherwise.
    const CodeCase codes[] = {
        {-5, 0, 0}, {12, 0, 0}, {13, 0, 1}, {25, 0, 2}, {26, 1, 2}, {50, 2, 3},
        {140, 3, 5}, {500, 5, 6}, {501, 3, 6}, {2000, 3, 6}, {2001, 3, 4},
    };
    for (const auto& c : codes) {
        EXPECT_EQ(pointelo.VelocityRangeCodeOf(c.value), c.code6) << c.value;
        EXPECT_EQ(other.VelocityRangeCodeOf(c.value), c.code) << c.value;
    }
}

TEST_F(PlanConversions, TransmitCodeRegister)
{
    struct Case {
        int family;
        std::int32_t code, range;
        std::int32_t reg;
    };
    // Family 6 registers are a quarter of family 1's: 4793 / 4 = 1198.25 gives 1198. The range can
    // divide by ten more: 111848 / 10 = 11184.8 gives 11185 at range 4 for family 1, and 8388.5 /
    // 10 gives 839 at range 3 for family 6. The result needs 32 bits, since 111848 is above 65535.
    const Case cases[] = {
        {kFam1, 0, 0, 4793},  {kFam1, 1, 0, 13422}, {kFam1, 2, 0, 33554}, {kFam1, 3, 0, 111848},
        {kFam1, 3, 4, 11185}, {kFam6, 0, 0, 1198},  {kFam6, 3, 0, 27962},  {kFam6, 2, 3, 839},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plan(c.family, 0).TransmitCodeToRegister(c.code, c.range), c.reg)
            << "family " << c.family << " code " << c.code << " range " << c.range;

    struct BackCase {
        int family;
        std::uint16_t reg;
        std::int32_t range;
        std::int32_t code;
    };
    // The reverse direction takes a 16-bit register, so code 3 of family 1 is read back with range
    // 4, where its value is 11185 and fits. The range must be the one used for writing. A register
    // of 0 matches no code and gives 0.
    const BackCase back[] = {
        {kFam1, 4793, 0, 0}, {kFam1, 13422, 0, 1}, {kFam1, 33554, 0, 2}, {kFam1, 11185, 4, 3},
        {kFam6, 1198, 0, 0}, {kFam6, 27962, 0, 3}, {kFam1, 0, 0, 0},
    };
    for (const auto& c : back)
        EXPECT_EQ(Plan(c.family, 0).RegisterToTransmitCode(c.reg, c.range), c.code)
            << "family " << c.family << " reg " << c.reg << " range " << c.range;
}

TEST_F(PlanConversions, DefaultBlankingAndCellSize)
{
    struct Case {
        int family;
        double frequency;
        int altHead;
        double blankingCm, cellM;
    };
    // The first four rows take one frequency from each class of family 3. altHead is set in two
    // rows: for family 0 it raises the blanking from 35 to 50 and leaves the cell size alone.
    // Blanking is in centimetres and cell size in metres.
    const Case cases[] = {
        {kFam3, 400000, 0, 110.0, 2.75844},
        {kFam3, 500000, 0, 55.0, 2.20676},
        {kFam3, 700000, 0, 44.0, 1.10338},
        {kFam3, 1200000, 0, 22.0, 0.55169},
        {kFam2, 1200000, 1, 55.0, 0.55169},
        {kFam4, 500000, 0, 221.0, 2.21},
        {kFam4, 700000, 0, 110.0, 1.10},
        {kFam4, 1200000, 0, 55.0, 1.10},
        {kFam5, 200000, 0, 221.0, 5.52},
        {kFam5, 300000, 0, 110.0, 2.21},
        {kFam0, 1000000, 0, 35.0, 1.0},
        {kFam0, 1000000, 1, 50.0, 1.0},
        {kFam6, 0, 0, 35.0, 1.0},
    };
    for (const auto& c : cases) {
        CConfig plan = Plan(c.family, c.frequency);
        plan.AltHeadType = c.altHead;
        EXPECT_DOUBLE_EQ(plan.DefaultBlanking(), c.blankingCm) << "family " << c.family << " f " << c.frequency;
        EXPECT_DOUBLE_EQ(plan.DefaultCellSize(), c.cellM) << "family " << c.family << " f " << c.frequency;
    }
}

TEST_F(PlanConversions, MinPingInterval)
{
    struct Case {
        int family;
        double frequency;
        std::int32_t cells, beams;
        double blankingCm, cellM, cellCm;
        double interval;
    };
    // The result grows with the range but has a floor per family and frequency: family 5 at 300
    // kHz stays at 12000 for 10 cells and reaches 21150 for 200. The cell size is passed twice, in
    // metres and in centimetres, and the rows keep the two equal.
    const Case cases[] = {
        {kFam3, 1000000, 10, 3, 50, 1.0, 100, 3100.0},
        {kFam3, 1000000, 30, 3, 50, 1.0, 100, 3611.71875},
        {kFam3, 400000, 50, 3, 100, 2.0, 200, 10989.296875},
        {kFam3, 1000000, 1, 1, 50, 10.0, 1000, 15075.0},   // the cell-size term
        {kFam4, 1200000, 1, 4, 10, 0.1, 10, 1000.0},
        {kFam5, 200000, 10, 3, 50, 1.0, 100, 37000.0},
        {kFam5, 300000, 10, 3, 50, 1.0, 100, 12000.0},
        {kFam5, 300000, 200, 3, 50, 1.0, 100, 21150.0},
        {kFam0, 1000000, 10, 3, 50, 1.0, 100, 1000.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Plan(c.family, c.frequency).MinPingInterval(c.cells, c.beams, c.blankingCm, c.cellM, c.cellCm),
                         c.interval)
            << "family " << c.family << " f " << c.frequency << " cells " << c.cells;
}

TEST_F(PlanConversions, WaveParamDefaults)
{
    CConfig plan = Plan(kFam3, 400000);
    plan.SetWaveParamDefaults();
    // EXPECT_EQ asks for the exact double of the literal. A value built by adding steps, such as
    // 0.02 + 35 × 0.01 for the end frequency, could differ in its last bit and fail.
    EXPECT_EQ(plan.WpStartFrequency, 0.02);
    EXPECT_EQ(plan.WpFrequencyStep, 0.01);
    EXPECT_EQ(plan.WpEndFrequency, 0.37);
    EXPECT_EQ(plan.WpMethod, 4);
    EXPECT_EQ(plan.WpSpectrumSource, 2);
    EXPECT_EQ(plan.WpSmoothingBins, 64);
    EXPECT_EQ(plan.WpSensorMask, 15);

    CConfig zlr = Plan(kFam3, 600000);
    zlr.WaveSuvMode = 1;
    // A value other than the default goes in first, so the final check proves that the function
    // overwrites an offset left from earlier use.
    zlr.WpPressureOffset = 3.0;
    zlr.SetWaveParamDefaults();
    EXPECT_EQ(zlr.WpEndFrequency, 0.49);
    EXPECT_EQ(zlr.WpMethod, 2);
    EXPECT_EQ(zlr.WpPressureOffset, 0.0);
}

TEST_F(PlanConversions, SmallTables)
{
    const std::pair<int, std::string> texts[] = {{0, "HIGH"}, {1, "HIGH -"}, {2, "LOW +"}, {3, "LOW"}, {-1, "LOW"}};
    for (const auto& [index, text] : texts)
        EXPECT_EQ(CConfig::GetPowerLevelText(index), text) << index;

    CConfig plan = Plan(kFam3, 1000000);
    // Code 5 stands for a custom number of samples. It gives 512 here because the plan has no
    // custom number yet, the same answer as for the unknown code 9.
    const std::pair<int, int> samples[] = {{0, 512}, {1, 1024}, {2, 1200}, {3, 2048}, {4, 2400}, {5, 512}, {9, 512}};
    for (const auto& [code, count] : samples)
        EXPECT_EQ(plan.CodeToWaveSamples(code), count) << code;
    plan.CustomWaveSamples = 3000;
    EXPECT_EQ(plan.CodeToWaveSamples(5), 3000);
    // A custom number that is not positive is not passed on, and the default of 512 takes its
    // place.
    plan.CustomWaveSamples = -4;
    EXPECT_EQ(plan.CodeToWaveSamples(5), 512);

    // A positive count without a code of its own becomes the custom code 5, while zero and
    // negative counts become 0. A 3000 therefore survives the way to code 5 and back only if
    // CustomWaveSamples holds it.
    const std::pair<int, int> codes[] = {{512, 0}, {1024, 1}, {1200, 2}, {2048, 3}, {2400, 4},
                                         {3000, 5}, {100, 5}, {0, 0},    {-1, 0}};
    for (const auto& [count, code] : codes)
        EXPECT_EQ(WaveSamplesToCode(static_cast<std::int16_t>(count)), code) << count;

    // Codes outside 0 to 6 give 1, the neutral factor, and not 0, which could end up as a divisor.
    const std::pair<int, int> powers[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 64}, {7, 1}, {-1, 1}};
    for (const auto& [code, value] : powers)
        EXPECT_EQ(DecodePowerOfTwo(code), value) << code;
}

// Divisions of values read from outside: a zero or tiny divisor counts as 1,
// a quotient that is still not finite gives 0, ordinary quotients are exact.
TEST(PlanMath, DivisionOfOutsideValues)
{
    // The expected values contain neither of these two. A NaN would be unequal even to itself, so
    // EXPECT_EQ could not confirm it.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b, expected;
    } cases[] = {
        {6.0, 3.0, 2.0},
        {-1.0, 4.0, -0.25},
        {1.0e6, 0.001, 1.0e9},
        {5.0, 1.0e-9, 5.0e9},              // the smallest divisor that divides
        {5.0, 0.0, 5.0},
        {5.0, -0.0, 5.0},
        {5.0, 1.0e-300, 5.0},
        {5.0, -1.0e-300, 5.0},
        {5.0, 4.9e-324, 5.0},              // subnormal
        {5.0, 9.9e-10, 5.0},
        {1.0e308, 0.5, 0.0},               // overflows
        {inf, 2.0, 0.0},
        {nan, 2.0, 0.0},
        {2.0, nan, 0.0},
        {2.0, inf, 0.0},
        {inf, 0.0, 0.0},
    };
    // The limit applies to the size of the divisor, so -1.0e-300 counts as 1 and the sign of the
    // result does not flip. The last row needs both rules: infinity / 0 becomes infinity / 1,
    // which is still not finite and gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, planmath::Div(c.a, c.b)) << c.a << " / " << c.b;
}

// A plan read from a damaged file can hold zeros everywhere; every conversion
// must stay finite for every family, with and without the option.
TEST_F(PlanConversions, ZeroPlanStaysFinite)
{
    // Nine family values against seven named ones, so the loop also reaches plans whose family no
    // constant names.
    for (int family = -1; family <= 7; ++family) {
        for (int highRes : {0, 1}) {
            const CConfig plan = Plan(family, 0.0, highRes);
            // The checks below print no family or option of their own. The trace adds both to a
            // failure raised inside this block.
            SCOPED_TRACE(::testing::Message() << "family " << family << " hr " << highRes);
            EXPECT_TRUE(std::isfinite(plan.TransmitCm(0)));
            EXPECT_TRUE(std::isfinite(plan.TransmitCm(100)));
            EXPECT_TRUE(std::isfinite(plan.BlankingFromCounts(10, 100)));
            EXPECT_TRUE(std::isfinite(plan.RangeFromSamples(100)));
            EXPECT_TRUE(std::isfinite(plan.PingIntervalCm(100)));
            EXPECT_TRUE(std::isfinite(plan.DistanceFromRegister(1000)));
            EXPECT_TRUE(std::isfinite(plan.MinPingInterval(0, 0, 0, 0, 0)));
            EXPECT_TRUE(std::isfinite(plan.MinMeasurementLoad(0, 0)));
            EXPECT_TRUE(std::isfinite(plan.DefaultBlanking()));
            EXPECT_TRUE(std::isfinite(plan.DefaultCellSize()));
            (void)plan.TransmitCounts(100.0);
            (void)plan.BlankingCounts(10.0, 10.0);
            (void)plan.ReceiveCounts(100.0);
            (void)plan.PingIntervalCounts(100.0);
            (void)plan.DistanceToRegister(1.0);
            (void)plan.PowerLevelForRange(0, 0, 0, 0);
            (void)plan.RegisterToTransmitCode(0, 0);
            // Cell sizes, beams, intervals and ping distances of 0 stand where these rules divide.
            // A result of at least 1 shows that the lower limit holds there too. The calls with a
            // discarded result return integers, so they only have to run to the end.
            EXPECT_GE(plan.CellsForRange(10.0, 0.0, 0.0, 0.0), 1);
            EXPECT_GE(plan.PingsFromInterval(0, 0, 0, 0.0, 0.0), 1);
            EXPECT_GE(plan.PingsFromLoad(100, 0, 0, 0.0, 0.0), 1);
            EXPECT_GE(plan.PingsFromLoadLag2(100, 0, 10, 1, 0.0, 0.0), 1);
            EXPECT_GE(plan.WavePings(0, 0, 0.0), 1);
            (void)plan.LoadFromPings(10, 0, 0);
        }
    }
}

}  // namespace
