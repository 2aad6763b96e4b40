// Instrument families of the planning model: the defaults each family starts
// from, and the recalculation in its computing and register-following forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "config/cconfig.h"
#include "config/error_message.h"
#include "config/record_helpers.h"
#include "platform/calendar.h"
#include "support/plan_fixtures.h"
#include "support/scripted.h"

using namespace testsupport;

namespace {

// Checks the planning model in two stages: SetInstrument loads the starting values of an
// instrument family, then Recalculate derives the dependent ones and corrects or refuses the plan.
// Mode flags that select a variant, such as HighResolution, are set between SetDefaults and
// SetInstrument, whereas FollowRegisters and KeepExtraRegisters are set afterwards because
// SetInstrument leaves both at 0. Results are compared by field name, by encoded block or by
// formula. Error text, beam angle, prompt and clock are shared outside the plan, so the fixture
// resets or replaces them for each test.
constexpr double kCos25 = 0.90630778703665;

// Gives the tests a prompt whose calls can be counted and a clock that moves when told to, so no
// test waits for a user or depends on the real time.
class FamiliesTest : public ::testing::Test {
protected:
    // The error message and the beam angle are global, so values left by an earlier test would
    // otherwise reach this one and make results depend on test order.
    void SetUp() override
    {
        ResetErrorMessage();
        ResetGlobalBeamAngle();
    }
    void TearDown() override { ResetErrorMessage(); }

    ScriptedPrompt prompt;
    // Members are built in the order written and destroyed in reverse. Each scope therefore has to
    // stand after the object it refers to, which then outlives it.
    PromptScope promptScope{prompt};
    ManualClock clock{1700000000000LL};   // 2023-11-14 22:13:20
    ClockScope clockScope{clock};
};

// Reduces a plan to its encoded bytes, so two plans can be compared in one step. Fields that
// Encode does not write are not covered by such a comparison.
std::array<std::uint8_t, CConfig::kBlockSize> Image(const CConfig& p)
{
    // The braces zero the block first. Bytes that Encode leaves alone would otherwise hold
    // leftovers from the stack and make equal plans look different.
    std::array<std::uint8_t, CConfig::kBlockSize> block{};
    p.Encode(block);
    return block;
}

TEST_F(FamiliesTest, DefaultsAreAFamilyZeroPlan)
{
    CConfig p;
    p.SetDefaults();
    EXPECT_EQ(p.InstrumentType, CConfig::kCorvaneMeter);
    EXPECT_EQ(p.BlockId, 122);
    EXPECT_EQ(p.Frequency, 2000000.0);
    EXPECT_EQ(p.NumberOfBeams, 3);
    EXPECT_EQ(p.HeadBeams, 3);
    EXPECT_EQ(p.ZlrCapable, 1);
    EXPECT_EQ(p.WpWaveParameters, 1);
    EXPECT_EQ(p.WpDistanceFromBottom, 0.5);
    EXPECT_EQ(p.WpBandSeparation, 0.2);
    EXPECT_EQ(p.ProfileInterval, 600);
    EXPECT_EQ(p.CompassMode, 1);
    EXPECT_EQ(p.Mode550, 1);
    EXPECT_EQ(p.Mode554, 1);
    EXPECT_EQ(p.AssumedDuration, 30.0);
    EXPECT_EQ(p.UserWord190, 42);
    EXPECT_EQ(p.KeepExtraRegisters, 0);
    EXPECT_EQ(p.FollowRegisters, 0);
    // Fields that only another family's defaults set are initialised too.
    EXPECT_EQ(p.RavikWord220, 60);
    EXPECT_EQ(p.PointeloFlag1234, 1);
    EXPECT_EQ(p.StilonOutputCode, 3);
    EXPECT_EQ(p.ProfilerMode684, 13);
}

TEST_F(FamiliesTest, DefaultsDoNotDependOnWhatThePlanHeldBefore)
{
    CConfig fresh;
    fresh.SetDefaults();

    // This plan gets mode flags and another family's values before its second SetDefaults.
    // Whatever SetDefaults failed to reset would show up as a difference from the fresh plan.
    CConfig used;
    used.SetDefaults();
    used.HighResolution = 1;
    used.AltMeridaneMode = 1;
    used.Vl4rxPlatform = 1;
    used.WpEnabled = 1;
    used.SetInstrument(4, CConfig::kQumo, 0, 400000.0);
    used.SetDefaults();

    EXPECT_EQ(Image(used), Image(fresh));
}

// One SetInstrument call and the fields to check after it. The expected list may be partial:
// fields not named in it are not checked for that case.
struct FamilyCase {
    const char* name;
    int family;
    int beams;
    int subType;
    double frequency;
    std::function<void(CConfig&)> before;   // mode flags set before SetInstrument
    std::vector<std::pair<std::string, double>> expected;
};

// The cases cover the families 0 to 6 and one unknown number, with variants for frequency, beams,
// sub type and mode flags. Families that ignore the frequency are given 123456, so a value passed
// through would be noticed at once.
std::vector<FamilyCase> FamilyCases()
{
    // Cell sizes are lengths along the slanted beam: 1.0 m vertical divided by cos 25° is 1.10338
    // m, and 2.5 m gives 2.75844 m. Other families hold whole centimetres, so 2.0 m gives 2.2068
    // and then 2.21. An unknown family keeps its number 9 but gets the values of family 0.
    return {
        {"Qumo600k", 3, 3, 0, 600000.0, nullptr,
         {{"InstrumentType", 3}, {"Frequency", 600000}, {"NumberOfBeams", 3}, {"ProfileInterval", 600},
          {"NumberOfCells", 20}, {"WavesEnabled", 1}, {"WaveSamples", 1024}, {"WaveSamplingRateCode", 0},
          {"WaveRateRegister", 0}, {"WaveInterval", 3600}, {"EstimatedDepth", 40}, {"BatteryCapacity", 540},
          {"MaxWaveHeight", 10}, {"AssumedDuration", 30}}},
        {"Qumo400k", 3, 3, 0, 400000.0, nullptr,
         {{"ProfileInterval", 900}, {"NumberOfCells", 40}, {"WaveSamplingRateCode", 2}, {"WaveRateRegister", 2},
          {"WaveInterval", 5400}, {"EstimatedDepth", 80}}},
        {"Qumo1200k", 3, 3, 0, 1200000.0, nullptr,
         {{"ProfileInterval", 600}, {"NumberOfCells", 20}, {"EstimatedDepth", 20}}},
        {"QumoVl4rxOneBeam", 3, 1, 0, 600000.0, [](CConfig& p) { p.Vl4rxPlatform = 1; },
         {{"NumberOfBeams", 1}, {"HeadBeams", 1}, {"WaveRateRegister", 1}}},
        {"QumoOneBeamRaisedToThree", 3, 1, 0, 600000.0, nullptr, {{"HeadBeams", 1}}},
        {"StilonIgnoresFrequency", 1, 3, 0, 123456.0, nullptr,
         {{"Frequency", 6000000}, {"ProfileInterval", 600}, {"SamplingRateCode", 3}, {"VelocityRangeCode", 4},
          {"BurstSamples", 10}, {"SoundSpeedSetting", 1525}, {"SalinitySetting", 35}, {"StilonOutputCode", 3},
          {"AssumedDuration", 1}, {"AverageInterval", 64}}},
        {"PointeloIgnoresFrequency", 6, 3, 0, 123456.0, nullptr,
         {{"Frequency", 10000000}, {"SamplingRateCode", 25}, {"VelocityRangeCode", 3}, {"CoordinateSystem", 1},
          {"SalinitySetting", 0}, {"Mode584", 3}, {"PointeloFlag1238", 1}, {"AssumedDuration", 1},
          {"T1", 6}, {"T3", 7}, {"AverageInterval", 2000}}},
        {"ProfilerStandard", 2, 3, 0, 1000000.0, nullptr,
         {{"ProfileInterval", 600}, {"NumberOfCells", 20}, {"CompassMode", 2}, {"ProfilerMode684", 13},
          // Default cell size 1.0 m vertical; its vertical centimetres, whole, scaled to the frequency.
          {"CellSize", 1.10338}, {"ZCellSize", 0.5}, {"AssumedDuration", 30}}},
        {"ProfilerStandardZCellCapped", 2, 3, 0, 300000.0, nullptr,
         {{"CellSize", 2.75844}, {"ZCellSize", 0.4}}},
        {"ProfilerSubType", 2, 3, 7, 1000000.0, nullptr, {{"ProfilerSubType", 7}}},
        {"ProfilerHighResolution", 2, 3, 0, 1000000.0, [](CConfig& p) { p.HighResolution = 1; },
         {{"ProfileInterval", 1}, {"VelocityRangeMode", 1}, {"RequestedVelocityRange", 0.25},
          {"ProfilerValue2016", 2}, {"ProfilerValue2024", 2}, {"CellSize", 0.05517}, {"AssumedDuration", 1}}},
        {"ProfilerHighResolutionFine", 2, 3, 0, 2000000.0, [](CConfig& p) { p.HighResolution = 1; },
         {{"CellSize", 0.0331}}},
        {"Ravik", 4, 3, 0, 1000000.0, nullptr,
         {{"ProfileInterval", 300}, {"NumberOfCells", 3}, {"RavikWord220", 60}, {"RavikWord221", 150},
          {"RavikValue630", 10}, {"WavesEnabled", 1}, {"CellSize", 1.10}, {"BlankingDistance", 110}}},
        {"MeridaneLow", 5, 3, 0, 200000.0, nullptr,
         {{"ProfileInterval", 600}, {"NumberOfCells", 30}, {"CompassMode", 2}, {"BatteryCapacity", 540}}},
        {"MeridaneHigh", 5, 3, 0, 300000.0, nullptr, {{"NumberOfCells", 40}, {"CellSize", 2.21}}},
        {"MeridaneAlternative", 5, 3, 0, 300000.0, [](CConfig& p) { p.AltMeridaneMode = 1; },
         {{"Flag1154", 1}, {"NumberOfCells", 40}, {"MeridaneValue658", 25}, {"MeridaneValue650", 10},
          {"BatteryCapacity", 540}}},
        {"CorvaneMeterIgnoresFrequency", 0, 3, 0, 123456.0, nullptr,
         {{"Frequency", 2000000}, {"ProfileInterval", 600}, {"CompassMode", 1}, {"Mode550", 1},
          {"BlankingDistance", 35}}},
        {"CorvaneMeterOtherHead", 0, 3, 0, 0.0, [](CConfig& p) { p.AltHeadType = 1; },
         {{"AverageInterval", 60}, {"BlankingDistance", 50}, {"DiagnosticsEnabled", 1},
          {"DiagnosticsInterval", 43200}, {"MeasurementLoadAuto", 1}}},
        {"UnknownFamilyIsACorvaneMeter", 9, 3, 0, 500000.0, nullptr,
         {{"InstrumentType", 9}, {"Frequency", 2000000}, {"ProfileInterval", 600}}},
    };
}

TEST_F(FamiliesTest, SetInstrumentLoadsTheFamilyDefaults)
{
    for (const FamilyCase& c : FamilyCases()) {
        SCOPED_TRACE(c.name);
        CConfig p;
        // The order matters. SetDefaults would clear the flags that the case sets, and
        // SetInstrument reads them to choose the variant, so the hook runs between the two.
        p.SetDefaults();
        if (c.before)
            c.before(p);
        // The beam count comes before the family here, while FamilyCase lists the family first.
        // Both are int, so the compiler would not report a swap.
        p.SetInstrument(c.beams, c.family, c.subType, c.frequency);
        const auto values = PlanFieldValues(p);
        EXPECT_EQ(p.BlockId, 122);
        EXPECT_EQ(p.KeepExtraRegisters, 0);
        EXPECT_EQ(p.FollowRegisters, 0);
        for (const auto& [name, value] : c.expected) {
            // A misspelt or renamed field stops the test with its name. Without this check, at()
            // would throw and the message would not say which field was meant.
            ASSERT_TRUE(values.count(name)) << name;
            // The tolerance is far finer than the decimals in the table, so 1.10338 requires a
            // value already rounded to five decimals. The unrounded 1.1033779 would fail.
            EXPECT_NEAR(values.at(name), value, 1e-9) << name;
        }
    }
}

TEST_F(FamiliesTest, SetInstrumentStartsNowWithoutNameOrComment)
{
    CConfig p;
    p.SetDefaults();
    std::snprintf(p.DeploymentName, sizeof p.DeploymentName, "OLD");
    std::snprintf(p.Comment, sizeof p.Comment, "old comment");
    // Moves the clock on by one hour in milliseconds, so a start time taken when the plan was
    // created can be told from one taken by SetInstrument.
    clock.Advance(3600 * 1000);
    p.SetInstrument(3, CConfig::kQumo, 0, 600000.0);

    double now = 0.0;
    ASSERT_TRUE(plat::SystemTimeToOleDate(clock.LocalNow(), now));
    // OLE dates count in days, so 1e-6 is about 0.09 seconds. That absorbs rounding, yet is far
    // below the hour added above, which is about 0.042 days.
    EXPECT_NEAR(p.DeploymentStart, now, 1e-6);
    EXPECT_EQ(std::string(p.DeploymentName), "");
    EXPECT_EQ(std::string(p.Comment), "");
}

// ---- Recalculation -----------------------------------------------------------

TEST_F(FamiliesTest, RecalculateIsIdempotentForValidPlans)
{
    // Seven families at three frequencies give 21 plans, all starting from unmodified family
    // defaults.
    for (int family = 0; family <= 6; ++family) {
        for (double f : {300000.0, 600000.0, 1200000.0}) {
            SCOPED_TRACE(testing::Message() << "family " << family << " f " << f);
            CConfig p;
            p.SetDefaults();
            p.SetInstrument(3, family, 0, f);
            // The return value -1 means that the plan was refused. Stability is required here of
            // accepted plans, and the error text is added to the failure message to show the
            // reason.
            ASSERT_NE(p.Recalculate(), -1) << TakeErrorMessage();
            const auto first = Image(p);
            // Runs on the already corrected plan. If rounding or a correction fed back into its
            // own input, values would drift with each call and the encoded blocks would differ.
            p.Recalculate();
            EXPECT_EQ(Image(p), first);
        }
    }
}

// A measurement interval too short for the plan is raised by the checks
// (for the wave bursts, or for the modem transfer); the averaging, pings and
// figures follow the raised interval at once, so one recalculation gives the
// plan a second one gives, and the message box comes once.
TEST_F(FamiliesTest, ARaisedIntervalGivesItsPlanInOneRecalculation)
{
    const struct {
        const char* name;
        int family;
        bool waves, modem;
        std::uint16_t interval, average;  // after the first recalculation
    } cases[] = {
        {"Qumo with wave bursts", CConfig::kQumo, true, false, 60, 55},
        {"Qumo with the modem", CConfig::kQumo, false, true, 120, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig p;
        p.SetDefaults();
        p.SetInstrument(3, c.family, 0, 1000000.0);
        p.NumberOfCells = 40;
        p.WavesEnabled = c.waves ? 1 : 0;
        p.ImmEnabled = c.modem ? 1 : 0;
        // Ten seconds is too short in both cases and forces the correction: to 60 with wave bursts
        // and to 120 with the modem, with averages of 55 and 60.
        p.ProfileInterval = 10;
        // Both cases share the fixture's prompt, so it is emptied here. The count below then
        // belongs to this recalculation alone.
        prompt.Clear();
        p.Recalculate();
        EXPECT_EQ(p.ProfileInterval, c.interval);
        EXPECT_EQ(p.AverageInterval, c.average);
        EXPECT_EQ(prompt.Count(), 1u);
        const auto first = Image(p);
        // A full copy is kept beside the encoded block, because DiffFields compares plans and so
        // can also see fields that are not taken from the bytes.
        const CConfig once = p;
        p.Recalculate();
        EXPECT_EQ(Image(p), first);
        EXPECT_EQ(DiffFields(p, once, {"BatteryUtilization", "VerticalPrecision", "HorizontalPrecision", "NumberOfPings"}), "");
        // Still one: the second run finds an interval that is already long enough and has nothing
        // to report.
        EXPECT_EQ(prompt.Count(), 1u);
    }
}

TEST_F(FamiliesTest, StilonFollowingRegistersDerivesTheSamplingRate)
{
    struct Case {
        std::uint16_t average;
        std::int32_t code;
        double rate;
    };
    // The rate is 512 divided by the average interval, cut to a whole number: 512 / 16 is 32, and
    // 512 / 100 is 5.12, giving 5. The code is the power of two reached by that rate, so 32 gives
    // 5, 64 gives 6, and 5, lying between 4 and 8, gives 2.
    const Case cases[] = {{16, 5, 32.0}, {8, 6, 64.0}, {256, 1, 2.0}, {512, 0, 1.0}, {100, 2, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.average);
        CConfig p;
        p.SetDefaults();
        p.SetInstrument(3, CConfig::kStilon, 0, 0.0);
        // Set after SetInstrument, which would put both flags back to 0. With registers followed,
        // the average interval is the input and the sampling rate the result.
        p.FollowRegisters = 1;
        p.KeepExtraRegisters = 1;
        p.AverageInterval = c.average;
        p.Recalculate();
        EXPECT_EQ(p.SamplingRateCode, c.code);
        EXPECT_EQ(p.SamplingRate, c.rate);
    }
}

TEST_F(FamiliesTest, PointeloFollowingRegistersDerivesTheSamplingRate)
{
    CConfig p;
    p.SetDefaults();
    p.SetInstrument(3, CConfig::kPointelo, 0, 0.0);
    p.FollowRegisters = 1;
    // In this family the code is the rate itself. The default interval of 2000 goes with 25, and
    // 3000 gives 50000 / 3000 = 16.67, cut to 16.
    p.AverageInterval = 3000;
    p.Recalculate();
    EXPECT_EQ(p.SamplingRateCode, 16);
    EXPECT_EQ(p.SamplingRate, 16.0);
}

// A plan that follows registers takes its distances from them instead of
// computing the registers from the distances.
TEST_F(FamiliesTest, FollowingRegistersKeepsTheRegistersAndDerivesDistances)
{
    CConfig p;
    p.SetDefaults();
    p.SetInstrument(3, CConfig::kQumo, 0, 1000000.0);
    p.FollowRegisters = 1;
    p.KeepExtraRegisters = 1;
    // These four values are chosen by hand and differ from what the model would compute, so
    // finding them unchanged afterwards shows that they were treated as input.
    p.T1 = 100;
    p.T2 = 200;
    p.T4 = 3000;
    p.NumberOfPings = 7;
    p.Recalculate();
    EXPECT_EQ(p.T1, 100);
    EXPECT_EQ(p.T2, 200);
    EXPECT_EQ(p.NumberOfPings, 7);
    // 100 counts of 750 / (1000000 / 16) m, whole centimetres.
    EXPECT_EQ(p.T1Cm, 120.0);
    // 200 counts come to 457.76 cm. Taking off the 120 cm of T1 leaves 337.76, cut to 337. The
    // subtraction comes before the cut, and the order can change the last centimetre.
    EXPECT_EQ(p.BlankingDistance, std::floor(200 * 100 * 750.0 / 32768.0 - 120.0));
    // 3000 counts come to 6866.46 cm, cut to 6866. Nothing is subtracted here, unlike for the
    // blanking distance.
    EXPECT_EQ(p.T4Cm, std::floor(3000 * 100 * 750.0 / 32768.0));
    // The load is worked out backwards from the seven pings set above, where a computed plan would
    // go from load to pings.
    EXPECT_EQ(p.MeasurementLoad, p.LoadFromPings(7, 3, 0));
}

TEST_F(FamiliesTest, QumoAdaptiveWaveCellFollowsTheDepth)
{
    struct Case {
        double f;
        double depth;
        double cell;
    };
    // 0.12 × depth, limited per frequency class.
    const Case cases[] = {{300000, 20, 2.4}, {300000, 50, 4.0}, {300000, 5, 1.0}, {500000, 50, 6.0},
                          {500000, 80, 8.0}, {800000, 20, 2.4}, {800000, 2, 0.5}, {1200000, 50, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " " << c.depth);
        CConfig p;
        p.SetDefaults();
        p.SetInstrument(3, CConfig::kQumo, 0, c.f);
        p.KeepExtraRegisters = 1;
        // Selects the mode in which the wave cell follows the estimated depth. Without it, the
        // depths in the table would not drive the cell size in this way.
        p.WaveCellPositionMode = 1;
        p.EstimatedDepth = c.depth;
        p.Recalculate();
        // At 300 kHz, 20 m gives 0.12 × 20 = 2.4. A depth of 50 m would give 6.0 and is held at
        // 4.0, and 5 m would give 0.6 and is raised to 1.0. At 500 kHz the upper limit is 8.0, so
        // the same 50 m keeps its 6.0.
        EXPECT_NEAR(p.WaveCellSize, c.cell, 1e-12);
        EXPECT_NEAR(p.WaveCellPosition, c.depth * 78.0, 1e-9);
        // For 20 m and a cell of 2.4 the window starts at 18 - 2.4 - 0.5 = 15.1, and its size is
        // twice the remaining 4.9, or 9.8. The limited cell size is used, so an error in the
        // limits moves the window too.
        EXPECT_NEAR(p.WaveZlrWindowStart, c.depth * 0.9 - c.cell - 0.5, 1e-9);
        EXPECT_NEAR(p.WaveZlrWindowSize, 2.0 * (c.depth - p.WaveZlrWindowStart), 1e-9);
    }
}

// A high-resolution range longer than the cells allowed is cut to the cell
// limit and the range is recomputed from the cells that remain.
TEST_F(FamiliesTest, HighResolutionRangeIsCutToTheCellLimit)
{
    CConfig p;
    p.SetDefaults();
    // Has to come before SetInstrument, which then loads the high-resolution values, including the
    // 0.05517 m cell that this test relies on.
    p.HighResolution = 1;
    p.SetInstrument(3, CConfig::kCorvaneProfiler, 0, 1000000.0);
    // 15 m vertical is about 16.55 m along the beam. With cells of 0.05517 m that would take about
    // 300 cells, far above the limit of 64.
    p.ProfilerValue2024 = 30.0;   // 15 m vertical in velocity range mode 1
    // The cut plan is one the instrument can sample.
    EXPECT_NE(p.Recalculate(), -1) << TakeErrorMessage();

    EXPECT_LE(p.NumberOfCells, 64);
    EXPECT_GE(p.NumberOfCells, 63);
    // The profile starts after T1 and the blanking distance, but never nearer than 14 cm. The
    // factor turns centimetres into metres to match the cell size.
    const double e = std::max(p.T1Cm + p.BlankingDistance, 14.0) * 0.01;
    // The range is built from 64 cells even when NumberOfCells comes out as 63, so it may be up to
    // one cell longer than the count suggests.
    EXPECT_NEAR(p.HrRange, e + 64 * p.CellSize, 0.0005);
    EXPECT_NEAR(p.HrVerticalRange1, p.HrRange * kCos25, 0.0006);

    // Following a loaded image, the instrument's own 128-cell limit applies.
    p.FollowRegisters = 1;
    p.KeepExtraRegisters = 1;
    // 100 lies between the two limits. It would be cut when computing but must survive here, which
    // shows which limit was applied.
    p.NumberOfCells = 100;
    p.Recalculate();
    EXPECT_EQ(p.NumberOfCells, 100);
}

TEST_F(FamiliesTest, ProfilerSubTypeUsesAtMostThreeBeams)
{
    CConfig p;
    p.SetDefaults();
    p.SetInstrument(4, CConfig::kCorvaneProfiler, 5, 1000000.0);
    // Sets four beams again directly, so the reduction to three is seen to come from Recalculate
    // whatever SetInstrument made of its argument.
    p.NumberOfBeams = 4;
    p.Recalculate();
    EXPECT_EQ(p.NumberOfBeams, 3);
}

// The VL4RX platform skips validation: no result, no message, no box, also
// for a plan that validation would refuse.
TEST_F(FamiliesTest, Vl4rxPlansAreNotValidated)
{
    CConfig p;
    p.SetDefaults();
    p.Vl4rxPlatform = 1;
    p.SetInstrument(2, CConfig::kQumo, 0, 600000.0);
    EXPECT_EQ(p.NumberOfBeams, 2);
    p.KeepExtraRegisters = 1;
    // The averaging of 5000 seconds cannot fit into an interval of 10, so validation would have to
    // object if it ran.
    p.AverageInterval = 5000;
    p.ProfileInterval = 10;
    ResetErrorMessage();
    prompt.Clear();
    EXPECT_EQ(p.Recalculate(), 0);
    EXPECT_EQ(GetErrorMessage(), "");
    EXPECT_EQ(prompt.Count(), 0u);

    // The same plan off the platform is corrected and reported.
    p.Vl4rxPlatform = 0;
    // The same object is used with just the flag changed, so the different outcome comes from
    // validation and not from another plan.
    EXPECT_NE(p.Recalculate(), 0);
    EXPECT_NE(GetErrorMessage(), "");
}

// Plans with zeros where the model divides (a damaged file, empty records)
// recalculate to finite values in every family, validated or not.
TEST_F(FamiliesTest, ZeroPlansRecalculateToFiniteValues)
{
    // Seven families with four variants each give 28 plans. The two bits of the variant switch the
    // platform and register following independently. For family 2, high resolution is switched
    // together with following.
    for (int family = 0; family <= 6; ++family) {
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(testing::Message() << "family " << family << " variant " << variant);
            CConfig p;   // every field zero
            // The family is written straight into the field. SetInstrument would load defaults and
            // replace the zeros that this test needs.
            p.InstrumentType = family;
            p.Vl4rxPlatform = variant & 1;
            p.FollowRegisters = (variant >> 1) & 1;
            p.HighResolution = family == 2 ? (variant >> 1) & 1 : 0;
            p.WaveCellPositionMode = 1;
            // The result is ignored on purpose: a plan of zeros may be refused, but its values
            // still have to be usable numbers.
            p.Recalculate();
            // isfinite rejects both infinity and NaN, so a nonzero value divided by zero and zero
            // divided by zero are both caught, with the field named.
            for (const auto& [name, value] : PlanFieldValues(p))
                EXPECT_TRUE(std::isfinite(value)) << name;
        }
    }
}

}  // namespace
