// Plan validation by family: result, the message left for the caller, the
// message boxes shown at once and the settings corrected in place.
#include <clocale>
#include <cmath>
#include <type_traits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cconfig.h"
#include "config/error_message.h"
#include "config/record_helpers.h"
#include "platform/calendar.h"
#include "support/plan_fixtures.h"
#include "support/scripted.h"

namespace {

using Edit = std::function<void(CConfig&)>;

// Appended after a blank line to notices about blanking, cell size and profiling range. The
// carriage returns are part of the compared text, so a changed line break fails the cases just as
// a changed word does.
const std::string kVelocityNote = "Please be aware that this setting may give\rerrors in the velocity.";
const std::string kIntervalChanged =
    "Please note that the measurement interval will be\rchanged to its minimum allowed value.";
// Reaches the user as a box during Validate, unlike the low power note below, which is expected as
// the message left for the caller with result 1.
const std::string kIntervalForImm =
    "Please note that the measurement interval will be\rchanged to allow for serial IMM data transfer.";
const std::string kImmLowPower =
    "Only use IMM low power mode over short and well qualified cables,\rand over cables with thick insulation "
    "jackets that minimize losses.";
const std::string kAverageForCt =
    "Please note that the average interval will be\rchanged to allow for serial CT measurements.";

// One row of a table: an edit applied to a valid plan, and what Validate must then give. Each row
// changes as little as it can, so that a failure points to a single rule.
struct Case {
    const char* name;
    Edit edit;
    // -1 goes with an error that refuses the plan, 1 with a notice the caller should show, and 0
    // with nothing to show, even where Validate has silently corrected a setting.
    std::int32_t result;
    std::string message;
    // Texts of the boxes in the order shown. The default lets a row leave the list out, and such a
    // row then demands that no box appears at all, because Run compares the whole list.
    std::vector<std::string> boxes = {};
};

class Validation : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member is constructed and
    // destroyed once per test and not once per row. Rows inside one test share whatever global
    // state Validate touches, which is why Run clears the error text itself.
    testsupport::PlanGlobalsReset globals;

    // Validates an edited copy of base for every case.
    static void Run(const CConfig& base, const std::vector<Case>& cases)
    {
        for (const auto& c : cases) {
            // Validate writes corrections into the plan it checks. A fresh copy per row keeps one
            // row's edit and its corrections from reaching the next.
            CConfig plan = base;
            c.edit(plan);
            testsupport::ScriptedPrompt prompt;
            // Declared after the prompt it refers to, so it is destroyed first at the end of each
            // iteration. Swapping the two declarations would leave the scope holding a prompt that
            // no longer exists.
            testsupport::PromptScope scope(prompt);
            // The error text is global and outlives the plan. Without this reset a row that
            // expects an empty message could fail on the text of the row before it.
            ResetErrorMessage();
            EXPECT_EQ(plan.Validate(), c.result) << c.name;
            EXPECT_EQ(GetErrorMessage(), c.message) << c.name;
            std::vector<std::string> shown;
            for (const auto& box : prompt.History()) {
                shown.push_back(box.text);
                // The boxes only inform: a plain OK button and no caption, so there is no answer
                // that could steer the validation.
                EXPECT_EQ(box.flags, MB_OK) << c.name;
                EXPECT_TRUE(box.caption.empty()) << c.name;
            }
            EXPECT_EQ(shown, c.boxes) << c.name;
        }
    }
};

// ---------------------------------------------------------------------------
// Families 2 and 3, standard resolution
// ---------------------------------------------------------------------------

// A valid family-3 plan at 600 kHz: 2 m vertical cells, 0.5 m vertical
// blanking, 20 cells (40 m), waves with surface tracking and adaptive cell.
CConfig QumoPlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kQumo;
    plan.Frequency = 600000;
    plan.ZlrCapable = 1;
    plan.HeadBeams = 3;
    plan.NumberOfBeams = 3;
    // Cell size is given along the slanted beam in metres, while the limits are vertical. The
    // factor is about 0.9063, the cosine of 25 degrees: 2.20676 * 0.9063 = 2.0 m.
    plan.CellSize = 2.20676;
    plan.NumberOfCells = 20;
    // Centimetres along the beam: 55.17 * 0.9063 = 50 cm, which sits on the 0.50 m limit of the
    // blanking notice. A smaller value makes the plan give that notice and breaks the rows that
    // expect result 0.
    plan.BlankingDistance = 55.17;
    plan.ProfileInterval = 600;
    // Just above the 55 s that adaptive positioning asks for. Lowering it below 55 adds a notice
    // to the rows that start from this plan.
    plan.AverageInterval = 60;
    plan.CompassUpdateRate = 600;
    plan.MeasurementLoad = 100;
    plan.BatteryCapacity = 540.0;
    plan.SalinitySetting = 35.0;
    plan.WavesEnabled = 1;
    plan.WaveSamples = 2400;
    plan.WaveSamplingRateCode = 0;
    // Not a multiple of the 600 s measurement interval, so Validate raises it to 3600. That
    // correction gives neither a notice nor a box, and the plan still returns 0.
    plan.WaveInterval = 3100;
    plan.EstimatedDepth = 40.0;
    plan.WaveCellPositionMode = 2;
    plan.WaveCellSize = 2.0;
    plan.WaveZlrWindowStart = 10.0;
    plan.WaveZlrWindowSize = 4.0;
    plan.WaveZlrQualityThreshold = 100;
    plan.ZCellSize = 0.5;
    // Centimetres, like the other blanking: 40.0 is 0.4 m, inside the 0.10 - 2.5 m range of the
    // Z-cell.
    plan.ZCellBlanking = 40.0;
    return plan;
}

// The ZLR window rules apply to a fixed wave cell.
void FixedCell(CConfig& p)
{
    // Replaces the adaptive mode 2 of the base plan. The window values below are valid ones for
    // this mode, so a row can then spoil exactly one of them.
    p.WaveCellPositionMode = 0;
    p.WaveCellSize = 2.0;
    p.WaveZlrWindowStart = 20.0;
    p.WaveZlrWindowSize = 10.0;
}

TEST_F(Validation, QumoStandardResolution)
{
    // Limits apply to vertical distances, so the edits read best after multiplying by 0.9063.
    // Blanking 45.0 gives 0.41 m, a notice, while 30.0 gives 0.27 m, below the hard limit of 0.30.
    // A cell of 0.8 gives 0.73 m, a notice, while 9.0 gives 8.16 m, an error. With 36 cells of 2 m
    // the profile is 72 m, over the 70 m limit. The row with 97 cells breaks that limit too, so it
    // also fixes that the cell count is the error reported.
    const std::vector<Case> cases = {
        {"valid", [](CConfig&) {}, 0, ""},
        {"short blanking", [](CConfig& p) { p.BlankingDistance = 45.0; }, 1,
         "The blanking distance is less than 0.50 m.\r\r" + kVelocityNote},
        {"small cell", [](CConfig& p) { p.CellSize = 0.8; }, 1, "The cell size is less than 1.00 m.\r\r" + kVelocityNote},
        {"two notices: the last one stays",
         [](CConfig& p) {
             // Both edits earn a notice by themselves: 0.41 m of blanking, and 30 cells * 2 m = 60
             // m of range. The error text holds one message, so the later check overwrites the
             // earlier. Reordering the checks in Validate would change what the user reads here.
             p.BlankingDistance = 45.0;
             p.NumberOfCells = 30;
         },
         1, "The profiling range is greater than 40.00 m.\r\r" + kVelocityNote},
        {"too many cells", [](CConfig& p) { p.NumberOfCells = 97; }, -1, "The maximum number of cells is 96."},
        {"blanking below range", [](CConfig& p) { p.BlankingDistance = 30.0; }, -1,
         "Invalid blanking distance.\r\rValid range is 0.30 - 40.0 m.\r"},
        {"cell above range", [](CConfig& p) { p.CellSize = 9.0; }, -1,
         "Invalid cell size.\r\rValid range is 0.50 - 8.00 m.\r"},
        {"profile range too long", [](CConfig& p) { p.NumberOfCells = 36; }, -1,
         "The profile range is greater than 70.0 m.\rPlease reduce the cell size or number of cells."},
        {"Z-cell size",
         [](CConfig& p) {
             // The subtype brings in the Z-cell checks, and the edit then takes one value out of
             // its range: 2.0 m is above 1.5 m.
             p.ProfilerSubType = 1;
             p.ZCellSize = 2.0;
         },
         -1, "Invalid Z-cell size.\r\rValid range is 0.4 - 1.5 m.\r"},
        {"Z-cell blanking",
         [](CConfig& p) {
             p.ProfilerSubType = 1;
             // In centimetres, so 5.0 is 0.05 m and falls below the 0.10 m minimum.
             p.ZCellBlanking = 5.0;
         },
         -1, "Invalid Z-cell blanking distance.\r\rValid range is 0.10 - 2.5 m.\r"},
        {"short average with surface tracking", [](CConfig& p) { p.AverageInterval = 40; }, 1,
         "Please be aware that minimum average interval is 55 sec\rto allow adaptive ZLR configuration."},
        {"short average without surface tracking",
         [](CConfig& p) {
             p.AverageInterval = 40;
             // The same 40 s of averaging as in the row before. Without surface tracking only the
             // wording changes, from adaptive ZLR configuration to adaptive wave cell positioning;
             // the 55 s minimum stays.
             p.ZlrCapable = 0;
         },
         1, "Please be aware that minimum average interval is 55 sec\rto allow adaptive wave cell positioning."},
        {"deep water", [](CConfig& p) { p.EstimatedDepth = 60.0; }, 1,
         "Please be aware that the wave data quality\rmay be degraded at depths above 55.0 m."},
        {"depth out of range", [](CConfig& p) { p.EstimatedDepth = 80.0; }, -1,
         "Invalid depth.\r\rValid range is 5.0 - 70.0 m.\r"},
        {"continuous waves", [](CConfig& p) { p.WaveSamples = 0; }, 1,
         "Please be aware that when using continuous\rmode the battery and memory consumption\rwill increase "
         "considerably.",
         {kIntervalChanged}},
        {"fixed cell: wave cell size",
         [](CConfig& p) {
             // The helper must run before the override, because it writes the wave cell size and
             // the window values itself. Called afterwards it would restore the valid value and
             // the row would pass the check.
             FixedCell(p);
             p.WaveCellSize = 9.0;
         },
         -1, "Invalid wave cell size.\r\rValid range is 1.0 - 8.0 m.\r"},
        {"fixed cell: window start",
         [](CConfig& p) {
             FixedCell(p);
             p.WaveZlrWindowStart = 1.0;
         },
         -1, "Invalid ZLR window start position.\r\rValid range is 2.1 - 58.0 m.\r"},
        {"fixed cell: window size",
         [](CConfig& p) {
             FixedCell(p);
             p.WaveZlrWindowSize = 50.0;
         },
         -1, "Invalid ZLR window size.\r\rValid range is 2.0 - 47.0 m.\r"},
        {"fixed cell: threshold outside the recommended values",
         [](CConfig& p) {
             FixedCell(p);
             p.WaveZlrFindFirstPeak = 1;
             // 60 lies between the hard minimum of 50 and the recommended 70, so it gives a
             // notice. The next row goes below 50 and is refused.
             p.WaveZlrQualityThreshold = 60;
         },
         1,
         "The appropriate threshold varies with\rsea conditions and instrument tilt angle.\r\rThe recommended "
         "values are 70-110."},
        {"fixed cell: threshold below the minimum",
         [](CConfig& p) {
             FixedCell(p);
             p.WaveZlrFindFirstPeak = 1;
             p.WaveZlrQualityThreshold = 40;
         },
         -1, "Invalid ZLR quality threshold.\r\rMinimum setting is 50.\r"},
        {"fixed cell without tracking: far position",
         [](CConfig& p) {
             FixedCell(p);
             p.ZlrCapable = 0;
             // Centimetres: 5000 lies beyond the 45 m notice but inside the 70 m limit, so the
             // plan is accepted with result 1. The next row uses 200, about 2 m, which is under
             // the 2.50 m minimum and is refused.
             p.WaveCellPosition = 5000.0;
         },
         1,
         "The wave cell position is greater than 45.00 m.\r\rPlease be aware that the actual max "
         "range\rvaries with acoustic scattering conditions.\n"},
        {"fixed cell without tracking: close position",
         [](CConfig& p) {
             FixedCell(p);
             p.ZlrCapable = 0;
             p.WaveCellPosition = 200.0;
         },
         -1, "Invalid cell position.\r\rValid range is 2.50 - 70.00 m.\r"},
        {"profile interval too short",
         [](CConfig& p) {
             // Averaging takes the whole 600 s interval, which leaves no time for the rest of the
             // measurement. The wave interval of 6000 is already a multiple of 600 and long enough
             // for the 2400 samples, so it isn't the cause of the error.
             p.AverageInterval = 600;
             p.WaveInterval = 6000;
         },
         -1, "Invalid configuration!\r\rThe profile interval is too short."},
        {"analog inputs both in wave mode",
         [](CConfig& p) {
             // 2 and 3 both count as wave mode, so the rule isn't a test for equal values. The row
             // further down with 2 on both inputs covers the equal pair.
             p.AnalogInput1 = 2;
             p.AnalogInput2 = 3;
         },
         -1, "The analog inputs can not\rboth be in wave mode.\r\rPlease change the setting."},
        {"modem low power", [](CConfig& p) {
             p.ImmEnabled = 1;
             p.ImmPowerLow = 1;
         },
         1, kImmLowPower},
        {"following registers skips the range checks",
         [](CConfig& p) {
             // Both values are far outside their ranges, with 200 cells against 96 and 500 m
             // against 70 m, and still the plan passes without a message. The row after it shows
             // that the analog input rule isn't among the skipped checks.
             p.FollowRegisters = 1;
             p.NumberOfCells = 200;
             p.EstimatedDepth = 500.0;
         },
         0, ""},
        {"following registers: analog inputs still refused",
         [](CConfig& p) {
             p.FollowRegisters = 1;
             p.NumberOfCells = 200;
             p.AnalogInput1 = 2;
             p.AnalogInput2 = 2;
         },
         -1, "The analog inputs can not\rboth be in wave mode.\r\rPlease change the setting."},
        {"short-cell variant skips the range checks",
         [](CConfig& p) {
             p.Flag76 = 1;
             p.NumberOfCells = 200;
         },
         0, ""},
    };
    Run(QumoPlan(), cases);
}

TEST_F(Validation, ProfilerWaveCellSize)
{
    // Family 2: the wave cell is at least the profile cell unless the option widens it.
    CConfig base = QumoPlan();
    base.InstrumentType = CConfig::kCorvaneProfiler;
    base.Frequency = 800000;
    // At 1.0 m this equals the lower limit expected for the wave cell in this test. Changing the
    // cell size moves the limit in the expected message as well.
    base.CellSize = 1.10338;  // 1.0 m vertical
    // 44.14 * 0.9063 = 40 cm. At 800 kHz this gives no notice, while at 600 kHz anything under
    // 0.50 m does, so the frequency and the blanking have to be changed together.
    base.BlankingDistance = 44.14;
    base.NumberOfCells = 20;
    base.WaveSamples = 1024;
    const std::vector<Case> cases = {
        {"in range", [](CConfig& p) { p.WaveCellSize = 2.0; }, 0, ""},
        {"below the profile cell", [](CConfig& p) { p.WaveCellSize = 0.8; }, -1,
         "Invalid wave cell size.\r\rValid range is 1.0 - 4.0 m.\r"},
        {"option widens the range",
         [](CConfig& p) {
             p.WaveCellSize = 0.8;
             // The same 0.8 m wave cell as in the row before, refused there and accepted here, so
             // the option alone decides the result.
             p.AppOption28 = 1;
         },
         0, ""},
    };
    Run(base, cases);
}

TEST_F(Validation, ProfilerIntervalsAndBoxes)
{
    // Checks the values Validate leaves in the plan and how many boxes it showed. The expected
    // numbers are those after correction, so a row with an empty edit still expects a wave
    // interval of 3600 in place of 3100.
    struct IntervalCase {
        const char* name;
        Edit edit;
        std::uint16_t profile;
        std::uint16_t average;
        std::uint32_t wave;
        std::size_t boxes;
    };
    // In the rows on one line, a measurement interval of 30 first pulls averaging down from 60 to
    // 30 and is then raised to 60, so averaging stays at 30; the wave interval becomes 3120, the
    // next multiple of 60 after 3100. With continuous waves the interval becomes the averaging
    // time plus 10 s, 60 + 10 = 70, and the wave interval takes the same value.
    const IntervalCase cases[] = {
        {"burst fits: wave interval to a multiple", [](CConfig&) {}, 600, 60, 3600, 0},
        {"measurement interval raised to 60 s", [](CConfig& p) { p.ProfileInterval = 30; }, 60, 30, 3120, 1},
        {"onboard processing needs 110 s more",
         [](CConfig& p) {
             p.WpEnabled = 1;
             // At one sample a second the burst lasts 2900 s. Adding 110 s gives 3010, and the
             // next multiple of 600 is 3600. The following row adds only 10 s, gets 2910 and stops
             // at 3000, so the pair would show a lost or misplaced allowance.
             p.WaveSamples = 2900;
             p.WaveInterval = 1000;
         },
         600, 60, 3600, 0},
        {"without onboard processing 10 s more",
         [](CConfig& p) {
             p.WaveSamples = 2900;
             p.WaveInterval = 1000;
         },
         600, 60, 3000, 0},
        {"class A samples at 0.75 Hz",
         [](CConfig& p) {
             p.Frequency = 400000;
             // 1024 samples at 0.75 Hz last about 1365 s. With the extra 10 s that is over 1200,
             // so the wave interval becomes 1800, the third multiple of 600. At 1 Hz the burst
             // would fit into 1200.
             p.WaveSamples = 1024;
             p.WaveInterval = 0;
             p.EstimatedDepth = 40.0;
             // At the lower frequency the cell and blanking grow too: 2.75845 * 0.9063 = 2.5 m and
             // 110.34 * 0.9063 = 100 cm.
             p.CellSize = 2.75845;
             p.BlankingDistance = 110.34;
         },
         600, 60, 1800, 0},
        {"continuous waves follow the averaging", [](CConfig& p) { p.WaveSamples = 0; }, 70, 60, 70, 1},
        {"option: averaging 60 s below the interval",
         [](CConfig& p) {
             p.AppOption40 = 1;
             // Averaging ends at 100 - 60 = 40 s although 90 s would fit within the interval. The
             // wave interval of 3100 is already a multiple of 100 and stays as it is.
             p.ProfileInterval = 100;
             p.AverageInterval = 90;
         },
         100, 40, 3100, 0},
        {"modem transfer lengthens the interval",
         [](CConfig& p) {
             // With waves off the wave interval is left at 3100, although that isn't a multiple of
             // the corrected 120 s. Rounding it belongs to plans with waves.
             p.WavesEnabled = 0;
             p.ImmEnabled = 1;
             p.ProfileInterval = 100;
         },
         120, 60, 3100, 1},
        {"waves off turns onboard processing off",
         [](CConfig& p) {
             p.WavesEnabled = 0;
             p.WpEnabled = 1;
         },
         600, 60, 3100, 0},
    };
    for (const auto& c : cases) {
        CConfig plan = QumoPlan();
        c.edit(plan);
        testsupport::ScriptedPrompt prompt;
        testsupport::PromptScope scope(prompt);
        // The result is ignored on purpose of the table: some of these rows return 1, for example
        // the one with an interval of 30 s, and their messages are checked in other tests.
        plan.Validate();
        EXPECT_EQ(plan.ProfileInterval, c.profile) << c.name;
        EXPECT_EQ(plan.AverageInterval, c.average) << c.name;
        EXPECT_EQ(plan.WaveInterval, c.wave) << c.name;
        EXPECT_EQ(prompt.Count(), c.boxes) << c.name;
        if (!plan.WavesEnabled) {
            // The field is set to 1 in the last row, so that is where this check can see the
            // correction. In the modem row it confirms that the field stays 0.
            EXPECT_EQ(plan.WpEnabled, 0) << c.name;
        }
    }
}

TEST_F(Validation, BoxTextsAndWhatStaysBehind)
{
    // The measurement interval box; the averaging notice is what the caller sees.
    CConfig plan = QumoPlan();
    // One edit leads to two messages. Averaging is cut from 60 to 30 s, which is under the 55 s
    // minimum and leaves the notice, while raising the interval to 60 s shows the box.
    plan.ProfileInterval = 30;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    EXPECT_EQ(plan.Validate(), 1);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, kIntervalChanged);
    EXPECT_EQ(GetErrorMessage(),
              "Please be aware that minimum average interval is 55 sec\rto allow adaptive ZLR configuration.");

    // A plan following registers keeps the box text in the error text, and
    // the result tells the caller there is nothing to show.
    CConfig loaded = QumoPlan();
    loaded.WavesEnabled = 0;
    loaded.ImmEnabled = 1;
    loaded.ProfileInterval = 100;
    loaded.FollowRegisters = 1;
    // Empties the history, so that the count of 1 and index 0 below refer to the second plan. The
    // error text isn't reset here; the box text replaces the averaging notice left by the first
    // plan.
    prompt.Clear();
    // A caller has to go by this result and not by whether the error text is empty, since the text
    // below is filled while the result is 0.
    EXPECT_EQ(loaded.Validate(), 0);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, kIntervalForImm);
    EXPECT_EQ(GetErrorMessage(), kIntervalForImm);
    EXPECT_EQ(loaded.ContinuousProfile, 0);
}

TEST_F(Validation, SuvModeCorrections)
{
    CConfig plan = QumoPlan();
    // This mode corrects settings without telling the user: the result stays 0 although two fields
    // change.
    plan.WaveSuvMode = 1;
    plan.CoordinateSystem = 2;
    plan.AnalogInput1 = 3;
    plan.AnalogInput2 = 1;
    EXPECT_EQ(plan.Validate(), 0);
    EXPECT_EQ(plan.CoordinateSystem, 0);
    // The wave mode value 3 is cleared to 0, while the value 1 on the other input is left alone.
    // The correction goes by the value of the input and doesn't switch off both.
    EXPECT_EQ(plan.AnalogInput1, 0);
    EXPECT_EQ(plan.AnalogInput2, 1);
}

TEST_F(Validation, CommaDecimalLocaleKeepsPoints)
{
    // Copied into a string because setlocale returns a pointer to storage that a later call may
    // overwrite. Keeping the bare pointer could restore the wrong locale at the end.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // German formatting writes 40,00 with a comma, so number formatting that follows the C locale
    // would show up in the message. If the locale is missing, setlocale changes nothing, and
    // leaving the test here needs no restore.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 locale missing: run the set-up script";
    CConfig plan = QumoPlan();
    plan.BlankingDistance = 45.0;
    plan.NumberOfCells = 30;
    const std::int32_t result = plan.Validate();
    const std::string message = GetErrorMessage();
    // The locale belongs to the whole process, so it is put back before the checks. The result and
    // the message are taken first, while the comma locale is still in force.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(message, "The profiling range is greater than 40.00 m.\r\r" + kVelocityNote);
}

// ---------------------------------------------------------------------------
// Families 2 and 3, high resolution
// ---------------------------------------------------------------------------

// A valid high-resolution profiler plan at 600 kHz: 45 mm vertical cells,
// 0.5 m vertical blanking, 40 cells.
CConfig HighResPlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kCorvaneProfiler;
    plan.Frequency = 600000;
    plan.HighResolution = 1;
    plan.NumberOfBeams = 3;
    // Still metres along the beam: 0.05 * 0.9063 = 0.045 m, the 45 mm that is compared with a
    // range given in millimetres.
    plan.CellSize = 0.05;
    plan.NumberOfCells = 40;
    plan.BlankingDistance = 55.17;
    plan.ProfileInterval = 100;
    // In high resolution 1 s of averaging passes without a notice. The 55 s minimum of the
    // standard plans with waves plays no part here.
    plan.AverageInterval = 1;
    plan.CompassUpdateRate = 1;
    plan.MeasurementLoad = 100;
    plan.BatteryCapacity = 50.0;
    plan.T3 = 4;
    plan.NumberOfPings = 10;
    plan.RequestedVelocityRange = 0.25;
    plan.HorizontalVelocityRange = 1.0;
    plan.VelocityRangeMode = 1;
    plan.PulseDistance = 10.0;
    return plan;
}

TEST_F(Validation, ProfilerHighResolution)
{
    // Blanking is again in centimetres along the beam: 44.14 gives 0.40 m, below the 0.50 m notice
    // but above the 0.20 m limit, and 400.0 gives 3.63 m, above the 3.0 m maximum. A receive count
    // of 0 is reported as an invalid cell size, although the cell size itself is unchanged and
    // valid.
    const std::vector<Case> cases = {
        {"valid", [](CConfig&) {}, 0, ""},
        {"short blanking", [](CConfig& p) { p.BlankingDistance = 44.14; }, 1,
         "The blanking distance is less than 0.50 m.\r\r" + kVelocityNote},
        {"velocity range lower than requested", [](CConfig& p) { p.RequestedVelocityRange = 2.0; }, 1,
         "Please be aware that the actual velocity range\ris lower than requested."},
        {"too many cells", [](CConfig& p) { p.NumberOfCells = 129; }, -1,
         "The maximum number of cells is 128.\r\rPlease reduce the pulse distance or increase the cell size."},
        {"blanking above range", [](CConfig& p) { p.BlankingDistance = 400.0; }, -1,
         "Invalid blanking distance.\r\rValid range is 0.20 - 3.0 m.\r"},
        {"no receive samples", [](CConfig& p) { p.T3 = 0; }, -1, "Invalid cell size.\r\rValid range is 20 - 300 mm.\r"},
        {"cell below range from 1010000 Hz",
         [](CConfig& p) {
             // The allowed cell sizes depend on frequency, 20 - 300 mm at 600 kHz and 7 - 150 mm
             // here. The cell of 0.005 m is 4.5 mm vertically, so it fails the lower limit of this
             // range too.
             p.Frequency = 1200000;
             p.CellSize = 0.005;
         },
         -1, "Invalid cell size.\r\rValid range is 7 - 150 mm.\r"},
        {"profile range beyond the sampling",
         [](CConfig& p) {
             // 128 is the largest count allowed, so the cell count rule stays quiet. The cells
             // alone span 128 * 0.06 * 0.9063 = 6.96 m, which is over the 6.0 m limit.
             p.NumberOfCells = 128;
             p.CellSize = 0.06;
         },
         -1, "The profile range is greater than 6.0 m.\rPlease reduce the cell size or number of cells."},
        {"burst longer than the interval",
         [](CConfig& p) {
             p.BurstMode = 1;
             // 512 samples within 10 s would take more than 51 samples a second.
             p.BurstSamples = 512;
             p.SamplingRateCode = 3;
             p.ProfileInterval = 10;
         },
         -1,
         "The burst interval is too short.\r\rPlease increase the interval or\rreduce the number of samples\rand/or "
         "increase the sampling rate."},
        {"too few samples", [](CConfig& p) { p.NumberOfPings = 1; }, -1,
         "Invalid configuration.\r\rPlease reduce the profile range,\rincrease the cell size,\rincrease the average "
         "interval or\rincrease the measurement load."},
        {"too few samples in burst mode",
         [](CConfig& p) {
             p.NumberOfPings = 1;
             p.BurstMode = 1;
             // Only the advice in the message differs from the row before: in burst mode it speaks
             // of the sampling rate where the other one speaks of the average interval.
             p.BurstSamples = 16;
         },
         -1,
         "Invalid configuration.\r\rPlease reduce the profile range,\rincrease the cell size,\rreduce the sampling "
         "rate or\rincrease the measurement load."},
        {"sample sum overflows",
         [](CConfig& p) {
             p.NumberOfPings = 64;
             p.AverageInterval = 200;
             // Raised together with averaging, so that the 200 s still lie within the interval and
             // the row gets as far as the overflow check.
             p.ProfileInterval = 300;
         },
         -1, "Invalid configuration.\r\rPlease reduce the average interval\ror the cell size."},
        {"second lag overflows",
         [](CConfig& p) {
             p.RegisterB = 49;
             p.ReceiveLag2 = 100;
             p.AverageInterval = 100;
         },
         -1, "Invalid configuration.\r\rPlease reduce the average interval\ror disable extended velocity range."},
        {"extended range with a short pulse distance",
         [](CConfig& p) {
             // Mode 2 uses the extended range when the requested velocity is above 0.5 m/s at this
             // frequency, so 0.6 asks for it. The pulse distance of 3.0, down from 10.0, then
             // makes it impossible.
             p.VelocityRangeMode = 2;
             p.RequestedVelocityRange = 0.6;
             p.PulseDistance = 3.0;
         },
         -1, "Extended range not possible,\rpulse distance is too short."},
    };
    Run(HighResPlan(), cases);
}

TEST_F(Validation, ProfilerHighResolutionExtendedRangeCorrections)
{
    struct RangeCase {
        double frequency;
        double requested;
        std::int32_t extended;
        std::int32_t rateCode;
    };
    // The two rows at 600 kHz lie on either side of the threshold, and 0.5 itself doesn't count as
    // above it. The last row requests less than both and still gets the extended range, because
    // the threshold is lower at 1200 kHz. Only the extended range lowers the sampling rate code
    // from 6 to 4.
    const RangeCase cases[] = {
        {600000, 0.6, 1, 4},   // above 0.5 m/s below class D
        {600000, 0.5, 0, 6},
        {1200000, 0.3, 1, 4},  // above 0.25 m/s in class D
    };
    for (const auto& c : cases) {
        CConfig plan = HighResPlan();
        plan.Frequency = c.frequency;
        plan.VelocityRangeMode = 2;
        plan.RequestedVelocityRange = c.requested;
        plan.SamplingRateCode = 6;
        plan.ReceiveLag2 = 60000;
        plan.Validate();
        EXPECT_EQ(plan.ExtendedVelocityRange, c.extended) << c.frequency << " " << c.requested;
        EXPECT_EQ(plan.SamplingRateCode, c.rateCode) << c.frequency << " " << c.requested;
        // The limit is three times the register value of the cell size, taken as 16 bits. The
        // starting lag of 60000 is above it, so in each row, extended or not, the lag must come
        // down to exactly this value.
        const std::int64_t limit = 3 * static_cast<std::uint16_t>(plan.DistanceToRegister(plan.CellSize));
        EXPECT_EQ(plan.ReceiveLag2, limit);
    }
}

// ---------------------------------------------------------------------------
// Family 1
// ---------------------------------------------------------------------------

// 64 Hz sampling, 7 receive counts: 120 samples need a load of 21 % at
// velocity range code 4.
CConfig StilonPlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kStilon;
    plan.Frequency = 6000000;
    plan.SamplingRateCode = 6;
    plan.SamplingRate = 64.0;
    plan.T3 = 7;
    plan.T4 = 52;
    plan.VelocityRangeCode = 4;
    // Above the 21 % this plan needs, with some room. The rows that set 20 are one step short,
    // which tests the edge of the rule.
    plan.MeasurementLoad = 30;
    plan.ProfileInterval = 600;
    plan.BatteryCapacity = 50.0;
    return plan;
}

TEST_F(Validation, Stilon)
{
    const std::string loadIncreased =
        "Please note that the Measurement load\rwas increased to match the sampling rate\rand velocity range.";
    const std::string burstShort =
        "The burst interval is too short.\r\rPlease increase the interval or\rreduce the number of samples\rand/or "
        "increase the sampling rate.";
    // The same shortfall in load has two outcomes. A plan the user edits is refused with advice,
    // while one that keeps or follows its registers gets the load raised and a notice. In the row
    // with the second lag, half the samples make the load of 30 % worth only 15 %, below the 21 %
    // needed.
    const std::vector<Case> cases = {
        {"valid", [](CConfig&) {}, 0, ""},
        {"load too low for a plan the user edits", [](CConfig& p) { p.MeasurementLoad = 20; }, -1,
         "Invalid configuration!\r\rPlease increase the velocity range\r or reduce the sampling rate."},
        {"load too low for kept registers",
         [](CConfig& p) {
             p.MeasurementLoad = 20;
             p.KeepExtraRegisters = 1;
         },
         1, loadIncreased},
        {"load too low for a followed image",
         [](CConfig& p) {
             p.MeasurementLoad = 20;
             p.FollowRegisters = 1;
         },
         1, loadIncreased},
        {"second lag halves the samples", [](CConfig& p) { p.RegisterB = 24; }, -1,
         "Invalid configuration!\r\rPlease increase the velocity range\r or reduce the sampling rate."},
        {"burst longer than the interval",
         [](CConfig& p) {
             p.BurstMode = 1;
             p.BurstSamples = 6400;
             // 6400 samples at 64 Hz last 100 s. An interval of 104 s is refused and 105 s is
             // accepted in the next row, so the burst needs 5 s to spare.
             p.ProfileInterval = 104;
         },
         -1, burstShort},
        {"burst fits",
         [](CConfig& p) {
             p.BurstMode = 1;
             p.BurstSamples = 6400;
             p.ProfileInterval = 105;
         },
         0, ""},
        {"burst at the slower real rate",
         [](CConfig& p) {
             p.BurstMode = 1;
             p.BurstSamples = 6400;
             p.ProfileInterval = 105;
             // With this flag the same burst no longer fits in 105 s, so the check must use the
             // slower real rate and not the 64 Hz held in the plan.
             p.StilonFlag1254 = 1;
         },
         -1, burstShort},
        {"analog inputs both slow",
         [](CConfig& p) {
             // The value 1 on both inputs is what this family refuses, with a text of its own. The
             // wave mode rule of the other families concerns the values 2 and 3.
             p.AnalogInput1 = 1;
             p.AnalogInput2 = 1;
         },
         -1, "The analog inputs can not\rboth be slow.\r\rPlease change the settings."},
        {"no sampling rate stays finite", [](CConfig& p) { p.SamplingRate = 0.0; }, 0, ""},
    };
    Run(StilonPlan(), cases);

    CConfig plan = StilonPlan();
    plan.MeasurementLoad = 20;
    // Needed for the load to be raised to 21. Without it the load of 20 would be refused, as the
    // table above shows.
    plan.KeepExtraRegisters = 1;
    // Above the largest interval this family keeps, 32400 s, and is cut down to it. The T4 of 300
    // below is cut to 200 in the same way.
    plan.ProfileInterval = 40000;
    plan.T4 = 300;
    plan.Validate();
    EXPECT_EQ(plan.MeasurementLoad, 21);
    EXPECT_EQ(plan.ProfileInterval, 32400);
    EXPECT_EQ(plan.T4, 200);
}

// ---------------------------------------------------------------------------
// Family 4
// ---------------------------------------------------------------------------

CConfig RavikPlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kRavik;
    plan.Frequency = 600000;
    plan.NumberOfCells = 3;
    plan.CellSize = 2.20676;
    // 220.68 * 0.9063 = 200 cm, so 2.0 m of vertical blanking.
    plan.BlankingDistance = 220.68;
    plan.ProfileInterval = 300;
    plan.AverageInterval = 120;
    plan.WavesEnabled = 1;
    // Length of the wave burst in seconds. Together with 120 s of averaging it takes 180 of the
    // 300 s interval, which leaves room for the rows that lengthen it.
    plan.RavikWord220 = 60;
    plan.BatteryCapacity = 50.0;
    return plan;
}

TEST_F(Validation, Ravik)
{
    const std::string tooShort =
        "Invalid configuration!\r\rMeasurement interval too short or\raveraging interval(s) too long.";
    const std::vector<Case> cases = {
        {"valid", [](CConfig&) {}, 0, ""},
        {"wave burst limited to 120 s", [](CConfig& p) { p.RavikWord220 = 200; }, 0, ""},
        {"wave burst beyond the interval",
         [](CConfig& p) {
             p.RavikWord220 = 200;
             // The burst of 200 s counts as 120 s, and with 120 s of averaging that makes exactly
             // 240 s. The plan is still refused, so the sum has to stay below the interval. In the
             // row before, the same sum fits into 300 s.
             p.ProfileInterval = 240;
         },
         -1, tooShort},
        {"diagnostics beyond the interval",
         [](CConfig& p) {
             p.DiagnosticsEnabled = 1;
             p.DiagnosticsSamples = 114;
         },
         -1, tooShort},
        {"small cell", [](CConfig& p) { p.CellSize = 0.9; }, 1,
         "The cell size is less than 1.00 m.\r\r" + kVelocityNote},
        {"cell below range", [](CConfig& p) { p.CellSize = 0.4; }, -1,
         "Invalid cell size.\r\rValid range is 0.50 - 8.00 m.\r"},
        {"following registers: timing still checked",
         [](CConfig& p) {
             p.FollowRegisters = 1;
             // 0.4 * 0.9063 = 0.36 m is under the 0.50 m limit, yet the expected message is about
             // timing. The range check is skipped for a followed plan and the timing check isn't.
             p.CellSize = 0.4;
             p.ProfileInterval = 100;
         },
         -1, tooShort},
    };
    Run(RavikPlan(), cases);
}

// ---------------------------------------------------------------------------
// Family 5
// ---------------------------------------------------------------------------

CConfig MeridanePlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kMeridane;
    plan.Frequency = 300000;
    plan.NumberOfCells = 30;
    plan.CellSize = 2.20676;
    plan.BlankingDistance = 220.68;
    plan.ProfileInterval = 600;
    plan.AverageInterval = 60;
    plan.CompassUpdateRate = 600;
    plan.DiagnosticsInterval = 1000;
    plan.DiagnosticsSamples = 20;
    plan.BatteryCapacity = 540.0;
    return plan;
}

TEST_F(Validation, Meridane)
{
    // With 2 m cells, 60 of them span 120 m, over the 100 m notice but within the limit, and 110
    // span 220 m, over the 200 m limit. The blanking of 3500.0 is centimetres along the beam, 31.7
    // m vertically, against a maximum of 30.0 m.
    const std::vector<Case> cases = {
        {"valid", [](CConfig&) {}, 0, ""},
        {"blanking above range", [](CConfig& p) { p.BlankingDistance = 3500.0; }, -1,
         "Invalid blanking distance.\r\rValid range is 1.00 - 30.0 m.\r"},
        {"long range", [](CConfig& p) { p.NumberOfCells = 60; }, 1,
         "The profiling range is greater than 100.00 m.\r\r" + kVelocityNote},
        {"range too long", [](CConfig& p) { p.NumberOfCells = 110; }, -1,
         "The profile range is greater than 200.0 m.\rPlease reduce the cell size or number of cells."},
        {"diagnostic samples beyond the spare time of kept registers",
         [](CConfig& p) {
             p.DiagnosticsEnabled = 1;
             p.DiagnosticsSamples = 600;
             // Makes the excess an error. The spare time is 600 - 60 - 5 = 535 samples, and 600
             // were asked for. The next row leaves this field alone and the same numbers pass with
             // result 0.
             p.KeepExtraRegisters = 1;
         },
         -1,
         "The maximum number of diagnostic samples\rwith a measurement interval of 600 s\rand an averaging interval "
         "of 60 s is 535.\r\rPlease reduce the number of samples\ror disable diagnostics."},
        {"the same for a plan the user edits",
         [](CConfig& p) {
             p.DiagnosticsEnabled = 1;
             p.DiagnosticsSamples = 600;
         },
         0, ""},
        {"analog inputs both in wave mode",
         [](CConfig& p) {
             p.AnalogInput1 = 3;
             p.AnalogInput2 = 2;
         },
         -1, "The analog inputs can not\rboth be in wave mode.\r\rPlease change the setting."},
    };
    Run(MeridanePlan(), cases);
}

TEST_F(Validation, MeridaneIntervalCorrections)
{
    CConfig plan = MeridanePlan();
    plan.DiagnosticsEnabled = 1;
    // The interval is corrected without any message: 1000 isn't a multiple of 600, so it goes up
    // to 1200.
    EXPECT_EQ(plan.Validate(), 0);
    EXPECT_EQ(plan.DiagnosticsInterval, 1200u);  // raised to a multiple of 600

    // Seasons: intervals of at least 3 s, averaging 2 s shorter than the
    // shortest, season starts no earlier than today.
    testsupport::ManualClock clock;  // 2023-11-14
    // Fixes the current date for the comparison with the season starts. With the real clock the
    // expected start would change from day to day.
    testsupport::ClockScope clockScope(clock);
    CConfig seasons = MeridanePlan();
    seasons.SeasonalSchedule = 1;
    seasons.ProfileInterval = 20;
    // Below the 3 s minimum, so it is raised to 3 and is then the shortest of the three intervals.
    // Averaging follows from the corrected value, 3 - 2 = 1 s; the uncorrected 2 s would leave 0.
    seasons.Season2Interval = 2;
    seasons.Season3Interval = 10;
    // Dates counted in days from the end of 1899: 100 falls in 1900 and is moved up to today,
    // while 50000 falls in 2036 and is kept.
    seasons.Season2Start = 100.0;
    seasons.Season3Start = 50000.0;
    seasons.Validate();
    EXPECT_EQ(seasons.ProfileInterval, 20);
    EXPECT_EQ(seasons.Season2Interval, 3);
    EXPECT_EQ(seasons.AverageInterval, 1);
    // The third member of SYSTEMTIME is the day of the week, left at 0 here, and the fourth is the
    // day of the month, 14. The time of day is zero, so a corrected season starts at midnight and
    // not at the current time.
    SYSTEMTIME today{2023, 11, 0, 14, 0, 0, 0, 0};
    double todayOle = 0.0;
    ASSERT_TRUE(plat::SystemTimeToOleDate(today, todayOle));
    EXPECT_DOUBLE_EQ(seasons.Season2Start, todayOle);
    EXPECT_DOUBLE_EQ(seasons.Season3Start, 50000.0);

    // A measurement interval of 0 with diagnostics stays finite.
    CConfig zero = MeridanePlan();
    // Rounding the diagnostics interval to a multiple of the measurement interval has 0 as its
    // divisor here. The test accepts all three results and pins only that averaging is cut to 0
    // along with the interval.
    zero.ProfileInterval = 0;
    zero.DiagnosticsEnabled = 1;
    const std::int32_t result = zero.Validate();
    EXPECT_GE(result, -1);
    EXPECT_LE(result, 1);
    EXPECT_EQ(zero.AverageInterval, 0);
}

// ---------------------------------------------------------------------------
// Family 6
// ---------------------------------------------------------------------------

TEST_F(Validation, PointeloAlwaysValid)
{
    struct RateCase {
        std::int32_t code;
        std::int32_t flag1234;
        std::int32_t clamped;
        std::uint16_t average;
        std::int32_t flag1162;
    };
    // The code is clamped to 1 - 25 and is also the sampling rate in Hz. Averaging is 50000
    // divided by the clamped code: 50000 / 25 = 2000 and 50000 / 1 = 50000, which still fits the
    // 16-bit field. The last column is the opposite of the flag in the second.
    const RateCase cases[] = {
        {25, 1, 25, 2000, 0},
        {40, 1, 25, 2000, 0},
        {0, 1, 1, 50000, 0},
        {-3, 0, 1, 50000, 1},
    };
    for (const auto& c : cases) {
        CConfig plan;
        plan.InstrumentType = CConfig::kPointelo;
        plan.SamplingRateCode = c.code;
        plan.PointeloFlag1234 = c.flag1234;
        // Both inputs at 1 would be refused in family 1, and 5000 cells would fail the limits of
        // the profilers. Here neither matters, and the result stays 0.
        plan.AnalogInput1 = 1;
        plan.AnalogInput2 = 1;
        plan.NumberOfCells = 5000;
        // Shows that Validate clears the old text itself. Run can't show this, because it resets
        // the text before each call.
        SetErrorMessage("stale");
        EXPECT_EQ(plan.Validate(), 0) << c.code;
        EXPECT_EQ(GetErrorMessage(), "") << c.code;
        EXPECT_EQ(plan.SamplingRateCode, c.clamped) << c.code;
        EXPECT_DOUBLE_EQ(plan.SamplingRate, c.clamped) << c.code;
        EXPECT_EQ(plan.AverageInterval, c.average) << c.code;
        EXPECT_EQ(plan.StilonFlag1162, c.flag1162) << c.flag1234;
    }
}

TEST_F(Validation, CommonCorrections)
{
    struct CommonCase {
        std::int16_t load;
        double battery;
        double salinity;
        std::int16_t expectedLoad;
        double expectedBattery;
        double expectedSalinity;
    };
    // The first two rows cover capacities of 0 and close to 0, which both become 1.0, while 0.5 is
    // kept. A load above 100 is cut to 100 and a negative salinity becomes 0; values within range
    // pass unchanged.
    const CommonCase cases[] = {
        {150, 0.0, -3.0, 100, 1.0, 0.0},
        {80, 0.0001, 0.0, 80, 1.0, 0.0},
        {100, 0.5, 35.0, 100, 0.5, 35.0},
    };
    for (const auto& c : cases) {
        CConfig plan;
        // This family accepts the plan without further settings, so the corrections common to the
        // families can be seen alone.
        plan.InstrumentType = CConfig::kPointelo;
        plan.MeasurementLoad = c.load;
        plan.BatteryCapacity = c.battery;
        plan.SalinitySetting = c.salinity;
        plan.Validate();
        EXPECT_EQ(plan.MeasurementLoad, c.expectedLoad);
        EXPECT_DOUBLE_EQ(plan.BatteryCapacity, c.expectedBattery);
        EXPECT_DOUBLE_EQ(plan.SalinitySetting, c.expectedSalinity);
    }
}

// ---------------------------------------------------------------------------
// Family 0 and other values
// ---------------------------------------------------------------------------

CConfig MeterPlan()
{
    CConfig plan;
    plan.InstrumentType = CConfig::kCorvaneMeter;
    plan.Frequency = 2000000;
    plan.NumberOfBeams = 3;
    // Centimetres, compared here without the slant factor: 35.0 is exactly the 0.35 m minimum, and
    // the limit itself is allowed. With the factor it would be 0.32 m and the valid row would
    // fail.
    plan.BlankingDistance = 35.0;
    plan.ProfileInterval = 600;
    plan.AverageInterval = 60;
    plan.CompassUpdateRate = 600;
    plan.T1Cm = 75.0;
    plan.T4Cm = 1000.0;
    plan.NumberOfPings = 1;
    plan.DiagnosticsInterval = 43200;
    plan.DiagnosticsSamples = 20;
    plan.BatteryCapacity = 50.0;
    return plan;
}

TEST_F(Validation, CurrentMeter)
{
    const std::string spareSamples =
        "The maximum number of diagnostic samples\rwith a measurement interval of 600 s\rand an averaging interval "
        "of 60 s is 535.\r\rPlease reduce the number of samples\ror disable diagnostics.";
    // The row without beams guards a division by the beam count, which would otherwise reach the
    // result as infinity or NaN. The row with the short transmit pulse length of 300.0 replaces
    // 1000.0 and is refused.
    const std::vector<Case> cases = {
        {"valid", [](CConfig&) {}, 0, ""},
        {"blanking below range", [](CConfig& p) { p.BlankingDistance = 20.0; }, -1,
         "Invalid blanking distance.\r\rValid range is 0.35 - 5.0 m.\r"},
        {"alternative head needs longer blanking",
         [](CConfig& p) {
             p.AltHeadType = 1;
             // Valid for the standard head, whose minimum is 0.35 m, but below the 0.50 m of the
             // alternative head.
             p.BlankingDistance = 40.0;
         },
         -1, "Invalid blanking distance.\r\rValid range is 0.50 - 5.0 m.\r"},
        {"unknown family is checked like family 0",
         [](CConfig& p) {
             // Not one of the known families. The expected text is the same as in the family 0 row
             // above, so the fallback uses the same limits.
             p.InstrumentType = 9;
             p.BlankingDistance = 20.0;
         },
         -1, "Invalid blanking distance.\r\rValid range is 0.35 - 5.0 m.\r"},
        {"too many pings", [](CConfig& p) { p.NumberOfPings = 24; }, -1,
         "Invalid configuration!\r\rToo many pings per beam."},
        {"transmit pulse too long", [](CConfig& p) { p.T4Cm = 300.0; }, -1,
         "Invalid configuration!\r\rThe Transmit pulse is too long."},
        {"no beams stays finite", [](CConfig& p) { p.NumberOfBeams = 0; }, 0, ""},
        {"diagnostic samples beyond the spare time",
         [](CConfig& p) {
             p.AltHeadType = 1;
             // Needed because of the head type: the base blanking of 35.0 would fail the 0.50 m
             // minimum first and hide the error about the samples. The limit in the message is 600
             // - 60 - 5 = 535.
             p.BlankingDistance = 55.0;
             p.DiagnosticsEnabled = 1;
             p.DiagnosticsSamples = 600;
         },
         -1, spareSamples},
        {"modem low power",
         [](CConfig& p) {
             p.ImmEnabled = 1;
             p.ImmPowerLow = 1;
         },
         1, kImmLowPower},
        {"modem transfer lengthens the interval",
         [](CConfig& p) {
             p.ImmEnabled = 1;
             p.ProfileInterval = 100;
         },
         0, "", {kIntervalForImm}},
        {"serial CT sensor needs 15 s of averaging",
         [](CConfig& p) {
             p.SerialCtSensor = 1;
             // Averaging goes from 10 to 15 s, which no longer fits in the 12 s interval, so that
             // is raised as well. The same box text is expected twice.
             p.AverageInterval = 10;
             p.ProfileInterval = 12;
         },
         0, "", {kAverageForCt, kAverageForCt}},
        {"following registers skips the checks",
         [](CConfig& p) {
             p.FollowRegisters = 1;
             p.BlankingDistance = 20.0;
         },
         0, ""},
    };
    Run(MeterPlan(), cases);
}

TEST_F(Validation, CurrentMeterIntervalCorrections)
{
    struct IntervalCase {
        const char* name;
        Edit edit;
        std::uint16_t profile;
        std::uint16_t average;
        std::uint16_t compass;
        std::uint32_t diagnostics;
        std::int32_t continuous;
    };
    // In the first row averaging of 900 is cut to the interval of 600. In the last row the
    // continuous flag is cleared because 60 s of averaging is shorter than 600 s; the same timing
    // in a plan that doesn't follow registers leaves the flag at 1.
    const IntervalCase cases[] = {
        {"averaging within the interval", [](CConfig& p) { p.AverageInterval = 900; }, 600, 600, 600, 43200, 1},
        {"diagnostics interval to a multiple",
         [](CConfig& p) {
             p.DiagnosticsEnabled = 1;
             p.DiagnosticsInterval = 1000;
         },
         600, 60, 600, 1200, 1},
        {"serial CT sensor", [](CConfig& p) {
             p.SerialCtSensor = 1;
             p.AverageInterval = 10;
             // The interval ends at the corrected averaging plus 2 s, 15 + 2 = 17. The compass
             // update rate comes down from 600 to 17, since it is held within the interval.
             p.ProfileInterval = 12;
         },
         17, 15, 17, 43200, 1},
        {"flag 72: 58 s of averaging, compass every second",
         [](CConfig& p) {
             p.Flag72 = 1;
             // Averaging is raised from 10 to 58 s and the compass rate drops to 1, while the
             // interval stays at 600.
             p.AverageInterval = 10;
         },
         600, 58, 1, 43200, 1},
        {"modem: averaging limited, interval for the transfer",
         [](CConfig& p) {
             p.ImmEnabled = 1;
             p.ProfileInterval = 100;
             p.AverageInterval = 90;
         },
         150, 60, 150, 43200, 1},
        {"following registers: averaging shorter than the interval",
         [](CConfig& p) { p.FollowRegisters = 1; }, 600, 60, 600, 43200, 0},
    };
    for (const auto& c : cases) {
        CConfig plan = MeterPlan();
        // Starts at 1 so that the row in which Validate clears the flag can be told from those
        // that leave it alone.
        plan.ContinuousProfile = 1;
        c.edit(plan);
        testsupport::ScriptedPrompt prompt;
        testsupport::PromptScope scope(prompt);
        plan.Validate();
        EXPECT_EQ(plan.ProfileInterval, c.profile) << c.name;
        EXPECT_EQ(plan.AverageInterval, c.average) << c.name;
        EXPECT_EQ(plan.CompassUpdateRate, c.compass) << c.name;
        EXPECT_EQ(plan.DiagnosticsInterval, c.diagnostics) << c.name;
        EXPECT_EQ(plan.ContinuousProfile, c.continuous) << c.name;
    }
}

TEST_F(Validation, RaisedIntervalsHoldAtTheirMaximum)
{
    // A modem plan at the longest interval: the transfer time cannot wrap the
    // 16-bit interval round to a short one.
    CConfig plan = MeterPlan();
    plan.ImmEnabled = 1;
    plan.KeepExtraRegisters = 1;
    // The largest 16-bit value. Adding for example 60 in 16 bits would give 65595 - 65536 = 59, an
    // interval far shorter than the averaging, so the sum has to be limited before it is stored.
    plan.ProfileInterval = 65535;
    plan.AverageInterval = 65535;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    plan.Validate();
    EXPECT_EQ(plan.ProfileInterval, 65535);
}

// ---------------------------------------------------------------------------
// Damaged plans
// ---------------------------------------------------------------------------

// Every field of a plan set from one byte pattern, as a damaged ".dep" file
// could give it.
CConfig FilledPlan(std::int32_t family, std::uint8_t byte)
{
    std::vector<std::uint8_t> block(CConfig::kBlockSize, byte);
    CConfig plan;
    // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and can't be used
    // in a function that returns a plan.
    EXPECT_TRUE(plan.Decode(block));
    // Set after decoding, which would otherwise overwrite the family with the byte pattern and
    // send the checks down the path for unknown values.
    plan.InstrumentType = family;
    return plan;
}

TEST_F(Validation, DamagedPlansGiveAResult)
{
    // Zeros, all ones (NaN doubles, -1 integers) and large values, for both
    // resolutions of every family: the image and the check run to the end.
    const std::uint8_t patterns[] = {0x00, 0xFF, 0x7F, 0x41};
    // Runs one past family 6, so that 7 stands for a value with no family of its own.
    for (std::int32_t family = 0; family <= 7; ++family) {
        for (const std::uint8_t byte : patterns) {
            for (int highRes = 0; highRes <= 1; ++highRes) {
                CConfig plan = FilledPlan(family, byte);
                plan.HighResolution = highRes;
                testsupport::ScriptedPrompt prompt;
                testsupport::PromptScope scope(prompt);
                // The two calculations run before the check, so Validate also gets the values
                // derived from damaged input, such as infinities and NaN, and not only the raw
                // pattern.
                plan.CalcExtraRegisters();
                plan.CalcUserConfiguration();
                const std::int32_t result = plan.Validate();
                // With such input no particular result can be expected, only one of the three that
                // callers know how to handle. A crash or an endless loop would show as a run that
                // doesn't finish.
                EXPECT_TRUE(result == -1 || result == 0 || result == 1)
                    << "family " << family << " byte " << int{byte} << " hr " << highRes;
            }
        }
    }
}

TEST_F(Validation, ZeroPlansGiveFiniteFigures)
{
    for (std::int32_t family = 0; family <= 7; ++family) {
        // All zeros make every divisor taken straight from a field zero, so an unguarded division
        // leaves infinity or NaN in the plan.
        CConfig plan = FilledPlan(family, 0);
        testsupport::ScriptedPrompt prompt;
        testsupport::PromptScope scope(prompt);
        plan.CalcExtraRegisters();
        plan.CalcUserConfiguration();
        plan.Validate();
        // Visits the fields through a generic lambda, so a double added to the visited fields is
        // checked without a change here.
        plan.VisitFields([family](const char* name, std::size_t, const auto& field) {
            using T = std::decay_t<decltype(field)>;
            // The branch is chosen at compile time, so isfinite is compiled only for doubles and
            // the lambda also accepts fields of other types.
            if constexpr (std::is_same_v<T, double>) {
                EXPECT_TRUE(std::isfinite(field)) << "family " << family << " " << name;
            }
        });
    }
}

}  // namespace
