// Recalculation as a fixed point: the plan one recalculation gives is left
// as it is by the next, for every family and whatever inputs the derivation
// and the checks had to move.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <type_traits>

#include "config/cconfig.h"
#include "config/error_message.h"
#include "config/record_helpers.h"
#include "support/plan_fixtures.h"
#include "support/scripted.h"

using namespace testsupport;

namespace {

using Image = std::array<std::uint8_t, CConfig::kBlockSize>;

Image ImageOf(const CConfig& p)
{
    Image block{};
    p.Encode(block);
    return block;
}

// Sets a number field by its name; false when the plan has none.
bool SetField(CConfig& p, const std::string& name, double value)
{
    bool found = false;
    p.VisitFields([&](const char* n, std::size_t, auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_arithmetic_v<T>) {
            if (name == n) {
                field = static_cast<T>(value);
                found = true;
            }
        }
    });
    return found;
}

// "Name: a -> b" for every field the second plan holds otherwise.
std::string Changes(const CConfig& a, const CConfig& b)
{
    const auto va = PlanFieldValues(a);
    const auto vb = PlanFieldValues(b);
    std::string out;
    for (const auto& [name, value] : va) {
        const double other = vb.at(name);
        const bool bothNaN = std::isnan(value) && std::isnan(other);
        if (value != other && !bothNaN)
            out += name + ": " + std::to_string(value) + " -> " + std::to_string(other) + "\n";
    }
    return out;
}

class RecalculateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetErrorMessage();
        ResetGlobalBeamAngle();
    }
    void TearDown() override { ResetErrorMessage(); }

    // Recalculates the plan twice; what the second changed (fields, the
    // result), empty when it changed nothing and gave the first's result.
    static std::string SecondRecalculationChanges(CConfig& p)
    {
        const std::int32_t firstResult = p.Recalculate();
        const CConfig once = p;
        const Image first = ImageOf(p);
        const std::int32_t secondResult = p.Recalculate();
        std::string changes;
        if (secondResult != firstResult)
            changes = "result: " + std::to_string(firstResult) + " -> " + std::to_string(secondResult) + "\n";
        if (ImageOf(p) != first) {
            const std::string fields = Changes(once, p);
            changes += fields.empty() ? "the block changed" : fields;
        }
        return changes;
    }

    ScriptedPrompt prompt;
    PromptScope promptScope{prompt};
    ManualClock clock{1700000000000LL};   // 2023-11-14 22:13:20
    ClockScope clockScope{clock};
};

// Plans whose entries the derivation or the checks move on their first
// recalculation, one or more per family: the moved field is named, and the
// second recalculation must find nothing left to change.
TEST_F(RecalculateTest, OneRecalculationGivesThePlanTheNextWould)
{
    struct Case {
        const char* name;
        int family, beams;
        double frequency;
        std::function<void(CConfig&)> before;   // mode flags, set before the family defaults
        std::function<void(CConfig&)> edit;     // the entries as a file or a person left them
        const char* moved;                      // a field the first recalculation moves, if any
    };
    const Case cases[] = {
        {"family 0, pings from a load that rounds down", 0, 1, 0.0, [](CConfig& p) { p.AltHeadType = 1; },
         [](CConfig& p) {
             p.MeasurementLoadAuto = 0;
             p.MeasurementLoad = 100;
         },
         nullptr},
        {"family 0, modem after a short interval", 0, 3, 0.0, nullptr,
         [](CConfig& p) {
             p.ImmEnabled = 1;
             p.ProfileInterval = 30;
         },
         "ProfileInterval"},
        {"family 0, serial sensor with short averaging", 0, 3, 0.0, [](CConfig& p) { p.AltHeadType = 1; },
         [](CConfig& p) {
             p.SerialCtSensor = 1;
             p.AverageInterval = 5;
             p.ProfileInterval = 10;
         },
         "ProfileInterval"},
        {"family 1, loaded with less load than its range needs", 1, 3, 0.0, nullptr,
         [](CConfig& p) {
             p.KeepExtraRegisters = 1;
             p.MeasurementLoad = 1;
         },
         "MeasurementLoad"},
        {"family 2, no beams, no cells and averaging 0 (high resolution)", 2, 3, 592177.90625,
         [](CConfig& p) {
             p.HighResolution = 1;
             p.Flag76 = 1;
         },
         [](CConfig& p) {
             p.NumberOfBeams = 0;
             p.HeadBeams = 0;
             p.NumberOfCells = 0;
             p.AverageInterval = 0;
             p.ProfileInterval = 16384;
         },
         "NumberOfCells"},
        {"family 2, Z-cell sub-type with one cell", 2, 3, 1000000.0, nullptr,
         [](CConfig& p) {
             p.ProfilerSubType = 1;
             p.NumberOfCells = 1;
         },
         "NumberOfCells"},
        {"family 2, modem and continuous waves", 2, 3, 1000000.0, nullptr,
         [](CConfig& p) {
             p.KeepExtraRegisters = 1;
             p.ImmEnabled = 1;
             p.WavesEnabled = 1;
             p.WaveSamples = 0;
             p.AverageInterval = 300;
         },
         "ProfileInterval"},
        {"family 3, saved with two beams of a three-beam head", 3, 3, 1000000.0, nullptr,
         [](CConfig& p) { p.NumberOfBeams = 2; }, "NumberOfBeams"},
        {"family 3, continuous waves", 3, 3, 1000000.0, nullptr,
         [](CConfig& p) {
             p.WaveSamples = 0;
             p.ProfileInterval = 45;
         },
         "AverageInterval"},
        {"family 3, continuous waves with the modem", 3, 3, 1000000.0, nullptr,
         [](CConfig& p) {
             p.WaveSamples = 0;
             p.ImmEnabled = 1;
             p.ProfileInterval = 45;
         },
         "ProfileInterval"},
        {"family 3, continuous waves and the long averaging option", 3, 3, 1000000.0, nullptr,
         [](CConfig& p) {
             p.KeepExtraRegisters = 1;
             p.AppOption40 = 1;
             p.WaveSamples = 0;
             p.AverageInterval = 600;
         },
         "AverageInterval"},
        {"family 4, averaging longer than the interval", 4, 3, 1000000.0, nullptr,
         [](CConfig& p) { p.AverageInterval = 400; }, "AverageInterval"},
        {"family 5, seasons of intervals below 4 s", 5, 3, 300000.0, nullptr,
         [](CConfig& p) {
             p.SeasonalSchedule = 1;
             p.Season2Interval = 1;
             p.Season3Interval = 2;
         },
         "Season2Interval"},
        {"family 5, pings from a load that rounds down", 5, 3, 300000.0, nullptr,
         [](CConfig& p) {
             p.MeasurementLoadAuto = 0;
             p.MeasurementLoad = 77;
         },
         nullptr},
        {"family 6, sampling rate beyond its range", 6, 3, 0.0, nullptr,
         [](CConfig& p) { p.SamplingRateCode = 40; }, "SamplingRateCode"},
        {"family 6, a transmit count that reads back a count more", 6, 3, 0.0, nullptr,
         [](CConfig& p) { p.T1 = 6509; }, "T1Cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig p;
        p.SetDefaults();
        if (c.before)
            c.before(p);
        p.SetInstrument(c.beams, c.family, 0, c.frequency);
        c.edit(p);
        const double entered = c.moved ? PlanFieldValues(p).at(c.moved) : 0.0;
        EXPECT_EQ(SecondRecalculationChanges(p), "");
        if (c.moved) {
            EXPECT_NE(PlanFieldValues(p).at(c.moved), entered) << c.moved << " was not moved";
        }
    }
}

// A hand-entered measurement load (MeasurementLoadAuto 0) is shown as
// entered when its pings are the plan's; when the time budget of the ping
// interval holds the pings below what it stands for, the smallest load that
// gives the plan's pings is shown (never more than the entered one). Either
// way the load shown gives the plan's pings, so the next recalculation keeps
// it (no drift 100 -> 99 -> 95 -> 90 on repeated OKs).
TEST_F(RecalculateTest, HandEnteredLoadShowsALoadThatGivesThePlansPings)
{
    struct Case {
        const char* name;
        int family, beams;
        double frequency;
        int altHead;      // AltHeadType, set before the family defaults
        int entered;      // the load entered
        int shown;        // the load shown and stored as LoadFigure
        int pings;
    };
    const Case cases[] = {
        // The time budget holds the pings at 5; 9 % is the least load of 5 pings.
        {"family 3, 2 MHz, 1 beam, 10 %", 3, 1, 2000000.0, 0, 10, 9, 5},
        {"family 3, 2 MHz, 1 beam, 20 %", 3, 1, 2000000.0, 0, 20, 9, 5},
        {"family 3, 2 MHz, 1 beam, 40 %", 3, 1, 2000000.0, 0, 40, 9, 5},
        {"family 3, 2 MHz, 1 beam, 77 %", 3, 1, 2000000.0, 0, 77, 9, 5},
        {"family 3, 2 MHz, 1 beam, 100 %", 3, 1, 2000000.0, 0, 100, 9, 5},
        // At the least load of the capped pings the entered load stays.
        {"family 3, 2 MHz, 1 beam, 9 %", 3, 1, 2000000.0, 0, 9, 9, 5},
        {"family 3, 1 MHz, 1 beam, 77 %", 3, 1, 1000000.0, 0, 77, 25, 5},
        {"family 2, 2 MHz, 3 beams, 77 %", 2, 3, 2000000.0, 0, 77, 66, 15},
        // Pings that the entered load stands for: the load stays, where the
        // load they convert back to would give a ping fewer.
        {"family 0, 100 % of a load that rounds down", 0, 1, 0.0, 1, 100, 100, 69},
        {"family 5, 77 % of a load that rounds down", 5, 3, 300000.0, 0, 77, 77, 4},
        {"family 3, 2 MHz, 4 beams, 20 %", 3, 4, 2000000.0, 0, 20, 20, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig p;
        p.SetDefaults();
        p.AltHeadType = c.altHead;
        p.SetInstrument(c.beams, c.family, 0, c.frequency);
        p.KeepExtraRegisters = 1;
        p.MeasurementLoadAuto = 0;
        p.MeasurementLoad = static_cast<std::int16_t>(c.entered);
        EXPECT_EQ(SecondRecalculationChanges(p), "");
        EXPECT_EQ(p.MeasurementLoad, c.shown);
        EXPECT_EQ(p.LoadFigure, c.shown);
        EXPECT_EQ(p.NumberOfPings, c.pings);
        // The load shown, entered again, gives the same pings.
        CConfig again = p;
        again.CalcUserConfiguration();
        EXPECT_EQ(again.NumberOfPings, c.pings);
    }
}

// Validation shows some texts in a message box at once; a rule can fire on
// more than one pass of a recalculation (or twice in one), and the user sees
// each text once per recalculation, and again at the next one that fires it.
TEST_F(RecalculateTest, EachNoticeIsShownOncePerRecalculation)
{
    const std::string modem =
        "Please note that the measurement interval will be\rchanged to allow for serial IMM data transfer.";
    const std::string ct = "Please note that the average interval will be\rchanged to allow for serial CT measurements.";
    struct Case {
        const char* name;
        int altHead;
        std::function<void(CConfig&)> edit;
        std::string text;
    };
    const Case cases[] = {
        {"family 0, modem after a 30 s interval", 0,
         [](CConfig& p) {
             p.ImmEnabled = 1;
             p.ProfileInterval = 30;
         },
         modem},
        {"family 0, modem after a 48 s interval", 0,
         [](CConfig& p) {
             p.ImmEnabled = 1;
             p.ProfileInterval = 48;
         },
         modem},
        {"family 0, serial sensor with short averaging", 1,
         [](CConfig& p) {
             p.SerialCtSensor = 1;
             p.AverageInterval = 5;
             p.ProfileInterval = 10;
         },
         ct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig p;
        p.SetDefaults();
        p.AltHeadType = c.altHead;
        p.SetInstrument(3, 0, 0, 0.0);
        c.edit(p);
        prompt.Clear();
        p.Recalculate();
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text, c.text);

        // A later recalculation that fires the rule shows the text again.
        c.edit(p);
        prompt.Clear();
        p.Recalculate();
        EXPECT_EQ(prompt.Count(), 1u);
    }
}

// Many plans made from the family defaults with a few entries set anywhere
// in (and beyond) their ranges, from a fixed seed: each is a fixed point
// after one recalculation.
TEST_F(RecalculateTest, GeneratedPlansSettleInOneRecalculation)
{
    struct Entry {
        const char* name;
        double lo, hi;
    };
    const Entry entries[] = {
        {"ProfileInterval", 0, 2000},     {"AverageInterval", 0, 700},       {"NumberOfCells", 0, 200},
        {"CellSize", 0, 10},              {"BlankingDistance", 0, 500},      {"MeasurementLoad", 0, 120},
        {"MeasurementLoadAuto", 0, 1},    {"NumberOfBeams", 0, 5},           {"HeadBeams", 0, 5},
        {"WavesEnabled", 0, 1},           {"WaveSamples", 0, 3000},          {"WaveInterval", 0, 20000},
        {"WaveSamplingRateCode", 0, 2},   {"ImmEnabled", 0, 1},              {"AppOption40", 0, 1},
        {"CompassUpdateRate", 0, 700},    {"DiagnosticsEnabled", 0, 1},      {"DiagnosticsSamples", 0, 100},
        {"DiagnosticsInterval", 0, 90000}, {"SerialCtSensor", 0, 1},         {"Flag72", 0, 1},
        {"BurstMode", 0, 1},              {"BurstSamples", 0, 2000},         {"SamplingRateCode", 0, 30},
        {"VelocityRangeCode", 0, 7},      {"RequestedVelocityRange", 0, 2},  {"VelocityRangeMode", 0, 2},
        {"ExtendedVelocityRange", 0, 1},  {"ProfilerSubType", 0, 2},         {"ZCellSize", 0, 3},
        {"WaveSuvMode", 0, 1},            {"WaveCellPositionMode", 0, 2},    {"EstimatedDepth", 0, 150},
        {"AnalogInput1", 0, 3},           {"AnalogInput2", 0, 3},            {"SeasonalSchedule", 0, 1},
        {"Season2Interval", 0, 2000},     {"Season3Interval", 0, 2000},      {"KeepExtraRegisters", 0, 1},
        {"FollowRegisters", 0, 1},        {"WpEnabled", 0, 1},               {"Flag76", 0, 1},
        {"ProfilerFourBeams", 0, 1},      {"AppOption1246", 0, 1},           {"Flag1154", 0, 1},
        {"StilonFlag1254", 0, 1},         {"MaxWaveHeight", 0, 20},          {"T1Cm", 0, 400},
    };
    const double frequencies[] = {150000, 300000, 400000, 500000, 600000, 1000000, 1200000, 2000000};
    std::mt19937 rng(20240611u);
    auto pick = [&rng](std::uint32_t n) { return static_cast<int>(rng() % n); };
    int failures = 0;
    for (int i = 0; i < 4000 && failures < 5; ++i) {
        CConfig p;
        p.SetDefaults();
        const int family = pick(7);
        p.HighResolution = pick(4) == 0;
        p.AltHeadType = pick(4) == 0;
        p.AltMeridaneMode = pick(4) == 0;
        p.Vl4rxPlatform = pick(8) == 0;
        p.SetInstrument(1 + pick(4), family, 0, frequencies[pick(8)]);
        std::string edits;
        for (int e = pick(6); e > 0; --e) {
            const Entry& entry = entries[pick(std::size(entries))];
            double v = entry.lo + (entry.hi - entry.lo) * (rng() / 4294967296.0);
            if (entry.hi <= 7)
                v = std::round(v);
            ASSERT_TRUE(SetField(p, entry.name, v)) << entry.name;
            edits += std::string(entry.name) + "=" + std::to_string(v) + " ";
        }
        const std::string changes = SecondRecalculationChanges(p);
        if (!changes.empty()) {
            ++failures;
            ADD_FAILURE() << "plan " << i << ", family " << family << ", " << edits << "\n" << changes;
        }
    }
}

// Blocks with arbitrary bytes, as a damaged or foreign ".dep" file holds
// them, put into each family: each is a fixed point after one recalculation.
TEST_F(RecalculateTest, ArbitraryBlocksSettleInOneRecalculation)
{
    std::mt19937 rng(77u);
    int failures = 0;
    for (int i = 0; i < 3000 && failures < 5; ++i) {
        Image block{};
        for (auto& b : block)
            b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0);
        CConfig p;
        p.SetDefaults();
        ASSERT_TRUE(p.Decode(block));
        p.InstrumentType = static_cast<std::int32_t>(rng() % 7);
        if (rng() % 2) {
            // A plan computed from its entries rather than one following registers.
            p.KeepExtraRegisters = 0;
            p.FollowRegisters = 0;
        }
        const int family = p.InstrumentType;
        const std::string changes = SecondRecalculationChanges(p);
        if (!changes.empty()) {
            ++failures;
            ADD_FAILURE() << "block " << i << ", family " << family << "\n" << changes;
        }
    }
}

}  // namespace
