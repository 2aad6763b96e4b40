// Plan validation: checks a deployment plan against the limits of its family
// and frequency class. Some settings are corrected in place, some texts are
// shown at once in a message box, one message is left for the caller in the
// process-wide error text, and the result says whether the plan is valid:
// -1 invalid, 1 valid with a notice, 0 valid.
//
// A notice replaces the previous one (the caller sees only the last); an
// error ends the check at once unless its rule says checking goes on. Every
// number in a message is formatted in the "C" locale. Intervals that the
// rules raise are held at 65535 s instead of wrapping to a short interval,
// and an interval of 0 never divides.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "config/cconfig.h"
#include "config/error_message.h"
#include "config/plan_math.h"
#include "config/plan_notices.h"
#include "config/record_helpers.h"
#include "platform/calendar.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

using planmath::Div;
using planmath::HalfAway;

namespace {

// Class borders are exclusive upper limits: a frequency of exactly 410000 already belongs to the
// next class. FrequencyClass uses the last three, while ValidateMeridane splits its family at the
// first one.
constexpr double kClass210 = 210000.0;
constexpr double kClass410 = 410000.0;
constexpr double kClass610 = 610000.0;
constexpr double kClass1010 = 1010000.0;

// Flags are stored as integers, and a value other than 0 counts as set. Where a rule needs one
// exact code, the code compares with == instead, as for BurstMode == 1 in CheckHighResolution.
bool IsSet(std::int32_t flag) { return flag != 0; }

// Frequency class of families 2, 3 and 4: 0 (A) to 3 (D).
int FrequencyClass(double f)
{
    if (f < kClass410)
        return 0;
    if (f < kClass610)
        return 1;
    if (f < kClass1010)
        return 2;
    return 3;
}

// A value by frequency class A, B, C, D.
double ByClass(int cls, double a, double b, double c, double d)
{
    // There is no bounds check here. The index must be a result of FrequencyClass, which stays
    // within 0 to 3.
    const double values[] = {a, b, c, d};
    return values[cls];
}

// Both ends belong to the allowed range, so a value equal to a limit passes.
bool Outside(double value, double lo, double hi) { return value < lo || value > hi; }

// An interval kept in a 16-bit field, held at the ends of its range.
std::uint16_t Interval16(std::int64_t value)
{
    // The sum must arrive in 64 bits and be clamped before the cast. An average of 65535 plus 60
    // gives 65595, which a bare cast would turn into 59.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 65535));
}

// An interval kept in a 32-bit unsigned field, held at the ends of its range.
std::uint32_t Interval32(std::int64_t value)
{
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

// value raised to the next multiple of step; unchanged for a step of 0.
std::uint32_t RoundUpToMultiple(std::uint32_t value, std::uint32_t step)
{
    // The test for 0 comes first because it keeps the remainder from dividing by zero. A value
    // that is already a multiple, 0 included, is returned as it is.
    if (step == 0 || value % step == 0)
        return value;
    // For value 605 and step 600 the remainder is 5, so the result is 605 + 600 - 5 = 1200. The
    // sum is taken in 64 bits because it can exceed the 32-bit range.
    std::int64_t raised = std::int64_t{value} + step - value % step;
    // When the next multiple does not fit in 32 bits, the multiple below is used, so the result
    // still divides evenly by step.
    if (raised > std::numeric_limits<std::uint32_t>::max())
        raised -= step;
    return static_cast<std::uint32_t>(raised);
}

// x rounded half away from zero to a multiple of step.
double ToMultiple(double x, double step) { return HalfAway(x / step) * step; }

// A string-table text used as a printf pattern, in the "C" locale.
template <class... Args>
std::string FormatId(unsigned id, Args... args)
{
    // The loaded string is a temporary that lives until the call ends, so its pointer stays valid
    // while formatting. Argument types must match the conversions in the pattern, which is why
    // callers cast integer fields to int.
    return plat::Format(plat::LoadString(id).c_str(), args...);
}

// A notice that carries a value ends with the warning about velocity errors.
std::string WithVelocityNote(const std::string& text)
{
    // The middle argument takes finished text and the outer ones take string-table ids. Callers
    // pass 0 or nullptr for a part they do not use.
    return ComposeMessage(0, text.c_str(), IDS_PLAN_VELOCITY_ERRORS);
}

// The outcome of one validation: its result and the message it leaves.
class Checker {
public:
    // Replaces the message; the plan stays valid with a notice.
    void Notice(const std::string& text)
    {
        // This sets the result to 1 whatever it was before, so a notice must not come after
        // ErrorGoOn, or a refused plan would count as valid again. The checks keep to this by
        // raising their notices first.
        SetErrorMessage(text);
        result_ = 1;
    }
    // Puts the message in place and gives the result of an invalid plan.
    std::int32_t Error(const std::string& text)
    {
        // Returning -1 lets a check store the message and leave in one statement.
        SetErrorMessage(text);
        result_ = -1;
        return -1;
    }
    // An error after which checking goes on.
    void ErrorGoOn(const std::string& text)
    {
        // The caller gets no return value here, so the refusal is known only through Result(). A
        // later error may still replace the text, but the result stays -1.
        SetErrorMessage(text);
        result_ = -1;
    }
    std::int32_t Result() const { return result_; }

private:
    std::int32_t result_ = 0;
};

// Shown in a message box at once (once per recalculation); the text also
// stays in the error text until it is next emptied.
void ShowAtOnce(const std::string& text)
{
    // The text is stored even when the box is suppressed as a repeat. No Checker is involved, so a
    // correction announced this way does not by itself turn the result into 1.
    SetErrorMessage(text);
    if (plannotice::FirstShowing(text))
        plat::GetPrompt().MessageBox(text, MB_OK, {});
}

// Diagnostics interval of families 0 and 5: long enough for the averaging,
// the samples and 5 s, at least the measurement interval, and a multiple of it.
void FitDiagnosticsInterval(CConfig& p)
{
    // With interval 700, average 60, 20 samples and a measurement interval of 600, the minimum is
    // 85, so 700 stands and is then rounded up to 1200. Callers cap AverageInterval first, because
    // the sum depends on it.
    std::int64_t interval = p.DiagnosticsInterval;
    interval = std::max<std::int64_t>(interval, std::int64_t{p.AverageInterval} + p.DiagnosticsSamples + 5);
    interval = std::max<std::int64_t>(interval, p.ProfileInterval);
    p.DiagnosticsInterval = RoundUpToMultiple(Interval32(interval), p.ProfileInterval);
}

// The diagnostics sample checks of families 0 and 5, applied when allowed.
// Returns -1 when one refused the plan, else 0.
std::int32_t CheckDiagnosticSamples(CConfig& p, Checker& check, bool applies)
{
    // The caller decides through applies whether the rule counts for its plan; the families use
    // different flags for that.
    if (p.DiagnosticsEnabled == 0 || !applies)
        return 0;
    // The time left in one measurement interval after the averaging and 5 s: 600 with an average
    // of 60 leaves 535. It is held at 0, so with no room left even one sample is refused.
    const std::int64_t spare =
        std::max<std::int64_t>(0, std::int64_t{p.ProfileInterval} - p.AverageInterval - 5);
    if (p.DiagnosticsSamples > spare)
        return check.Error(FormatId(IDS_PLAN_DIAGNOSTIC_SAMPLES_SPARE, static_cast<int>(p.ProfileInterval),
                                    static_cast<int>(p.AverageInterval), static_cast<int>(spare)));
    if (p.DiagnosticsSamples > p.DiagnosticsInterval)
        return check.Error(FormatId(IDS_PLAN_DIAGNOSTIC_SAMPLES_INTERVAL, static_cast<int>(p.DiagnosticsInterval),
                                    static_cast<int>(p.DiagnosticsInterval)));
    return 0;
}

// Codes from 2 upward count as wave mode. One input may use it; the plan is refused when both do.
bool BothAnalogInWaveMode(const CConfig& p) { return p.AnalogInput1 >= 2 && p.AnalogInput2 >= 2; }

// A plan that follows a loaded register image with averaging shorter than
// the interval does not profile continuously.
std::int32_t CommonEnd(CConfig& p, const Checker& check)
{
    // This changes the plan without a message and leaves the result alone. With equal intervals
    // the flag keeps its value.
    if (IsSet(p.FollowRegisters) && p.ProfileInterval != p.AverageInterval)
        p.ContinuousProfile = 0;
    return check.Result();
}

// ---------------------------------------------------------------------------
// Family 1
// ---------------------------------------------------------------------------

std::int32_t ValidateStilon(CConfig& p)
{
    Checker check;
    // Samples of the receive window that the sampling rate needs.
    std::int64_t n = planmath::ToInt32(std::ceil(Div(p.T3 * 32768.0, p.SamplingRate * 10.0 * 3.0)));
    // The count was rounded up before this integer halving. T3 = 10 at a rate of 25 gives 327680 /
    // 750 = 436.9, so 437, and then 218.
    if (p.RegisterB != 0)
        n /= 2;
    // The cap comes before the burst test below, which compares the burst length with this
    // interval.
    p.ProfileInterval = std::min<std::uint16_t>(p.ProfileInterval, 32400);
    // Emptied before the first check, so a message from an earlier validation cannot be taken for
    // one of this plan.
    ClearErrorMessage();

    const double required = p.MinMeasurementLoad(planmath::Low16(n), p.VelocityRangeCode);
    // A shortfall has two outcomes. A plan with KeepExtraRegisters or FollowRegisters set is
    // corrected and stays valid with a notice; any other plan is refused and its load stays as it
    // was.
    if (required > p.MeasurementLoad) {
        if (!IsSet(p.KeepExtraRegisters) && !IsSet(p.FollowRegisters))
            return check.Error(ComposeMessage(IDS_PLAN_INVALID_CONFIGURATION, nullptr, IDS_PLAN_INCREASE_VELOCITY_RANGE));
        // A loaded plan gets the load it needs.
        check.Notice(plat::LoadString(IDS_PLAN_LOAD_INCREASED));
        p.MeasurementLoad = planmath::ToInt16(required);
    }
    p.T4 = std::min<std::uint16_t>(p.T4, 200);

    if (IsSet(p.BurstMode)) {
        // Under StilonFlag1254, codes 4 and 6 use the fixed rates below for the burst length;
        // other codes keep the plan's own rate.
        double rate = p.SamplingRate;
        if (IsSet(p.StilonFlag1254)) {
            if (p.SamplingRateCode == 4)
                rate = 15.55;
            else if (p.SamplingRateCode == 6)
                rate = 61.7;
        }
        // The burst time is rounded up to whole seconds and 5 s are added. 1024 samples at 15.55
        // take 65.9 s, so 66 + 5 = 71, and an interval of 71 or more passes.
        if (std::ceil(Div(p.BurstSamples, rate)) + 5.0 > p.ProfileInterval)
            return check.Error(plat::LoadString(IDS_PLAN_BURST_INTERVAL_SHORT));
    }
    // This family refuses code 1 on both inputs, unlike BothAnalogInWaveMode, which looks for
    // codes from 2 upward.
    if (p.AnalogInput1 == 1 && p.AnalogInput2 == 1)
        return check.Error(plat::LoadString(IDS_PLAN_ANALOG_BOTH_SLOW));
    return check.Result();
}

// ---------------------------------------------------------------------------
// Families 2 and 3
// ---------------------------------------------------------------------------

// Interval coupling, compass rate, wave burst timing and the SUV mode: the
// corrections made before the range checks.
void FitProfilerTiming(CConfig& p)
{
    // Done before ValidateProfiler multiplies the cell count by the cell size, so the profile
    // range includes the raised count.
    if (p.ProfilerSubType != 0)
        p.NumberOfCells = std::max<std::uint16_t>(p.NumberOfCells, 2);

    // The interval as the plan gave it. Both branches measure against this copy, since
    // ProfileInterval itself may change on the way.
    const std::uint16_t entry = p.ProfileInterval;
    if (IsSet(p.AppOption40)) {
        // The average must leave 60 s of the interval free: 600 allows 540. For 61 or less the
        // limit is 1, and the next step raises the interval instead, so 30 with an average of 20
        // becomes an average of 1 and an interval of 61.
        const std::int64_t limit = entry > 61 ? entry - 60 : 1;
        p.AverageInterval = static_cast<std::uint16_t>(std::min<std::int64_t>(p.AverageInterval, limit));
        p.ProfileInterval = Interval16(std::max<std::int64_t>(entry, std::int64_t{p.AverageInterval} + 60));
    } else {
        p.AverageInterval = std::min(p.AverageInterval, entry);
        if (IsSet(p.ImmEnabled)) {
            // The modem transfer needs 60 s after the averaging.
            std::int64_t t = std::max<std::int64_t>(entry, std::int64_t{p.AverageInterval} + 60);
            // A plan that keeps its registers also keeps its average. Otherwise
            // ValidAverageInterval chooses one for the candidate interval, and the 60 s rule is
            // applied again because the new average may differ. Taking the maximum means t cannot
            // shrink.
            if (!IsSet(p.KeepExtraRegisters)) {
                p.AverageInterval = p.ValidAverageInterval(Interval16(t));
                t = std::max<std::int64_t>(t, std::int64_t{p.AverageInterval} + 60);
            }
            // The message appears only when the interval really grows. For example, 300 with an
            // average of 270 needs 330 if the average is kept.
            if (t > entry) {
                p.ProfileInterval = Interval16(t);
                ShowAtOnce(plat::LoadString(IDS_PLAN_INTERVAL_FOR_IMM));
            }
        }
    }
    p.CompassUpdateRate = std::min(p.CompassUpdateRate, p.ProfileInterval);

    // WpEnabled has no meaning without waves, so it is cleared here and cannot affect later steps.
    if (!IsSet(p.WavesEnabled)) {
        p.WpEnabled = 0;
    } else {
        // Taken after the modem rule, so the message at the end of this branch reports only
        // changes made by the wave rules.
        const std::uint16_t before = p.ProfileInterval;
        if (p.WaveSamples == 0) {
            // Continuous waves: one burst right after each average, 10 s
            // after it, or 60 s after it when the modem transfer (or the
            // application option that asks the same) keeps 60 s after the
            // averaging; the rules above then find the interval unchanged.
            const std::int64_t gap = IsSet(p.AppOption40) || IsSet(p.ImmEnabled) ? 60 : 10;
            p.WaveInterval = Interval32(std::int64_t{p.AverageInterval} + gap);
            p.ProfileInterval = Interval16(std::int64_t{p.AverageInterval} + gap);
        } else {
            // At least 60 s here also means that the later rounding has a step other than 0.
            p.ProfileInterval = std::max<std::uint16_t>(p.ProfileInterval, 60);
            p.WaveSamples = std::min(p.WaveSamples, 65535);
            // Time kept free after samples and averaging: 10 s, or 60 s with AppOption40.
            // WpEnabled sets 110 s and wins over both.
            std::int64_t extra = IsSet(p.AppOption40) ? 60 : 10;
            if (IsSet(p.WpEnabled))
                extra = 110;
            double rate;
            // Below the first class border this instrument uses 0.75 whatever the rate code says.
            // In other cases the code decides, and an unlisted code means 1.0.
            if (p.InstrumentType == CConfig::kQumo && p.Frequency < kClass410) {
                rate = 0.75;
            } else {
                switch (p.WaveSamplingRateCode) {
                case 1: rate = 2.0; break;
                case 2: rate = 0.75; break;
                default: rate = 1.0; break;
                }
            }
            // The shortest burst interval: the samples, the averaging and the rest.
            const std::int64_t shortest =
                static_cast<std::int64_t>(std::trunc(p.WaveSamples / rate)) + p.AverageInterval + extra;
            if (std::int64_t{p.WaveInterval} <= shortest)
                p.WaveInterval = Interval32(shortest);
            // The burst interval must be a whole number of measurement intervals. 1024 samples at
            // rate 1.0, an average of 60 and 10 s extra need 1094 s; with a measurement interval
            // of 600 the result is 1200.
            p.WaveInterval = std::max<std::uint32_t>(p.WaveInterval, p.ProfileInterval);
            p.WaveInterval = RoundUpToMultiple(p.WaveInterval, p.ProfileInterval);
        }
        if (p.ProfileInterval != before)
            ShowAtOnce(ComposeMessage(IDS_PLAN_INTERVAL_WILL_CHANGE, nullptr, IDS_PLAN_INTERVAL_MINIMUM));
    }

    // This mode fixes the coordinate system at 0 and switches off analog inputs with codes 2 or 3.
    // It runs before the BothAnalogInWaveMode test, so those codes no longer cause a refusal
    // there.
    if (IsSet(p.WaveSuvMode)) {
        p.CoordinateSystem = 0;
        if (p.AnalogInput1 == 2 || p.AnalogInput1 == 3)
            p.AnalogInput1 = 0;
        if (p.AnalogInput2 == 2 || p.AnalogInput2 == 3)
            p.AnalogInput2 = 0;
    }
}

// Filled once by ValidateProfiler and then read by both resolution checks. The values are
// vertical, not along the slanted beams, so they compare directly with the limits in metres.
struct Extent {
    double blanking;  // vertical blanking Bv, m
    double cell;      // vertical cell size Cv, m
    double range;     // profile range R, m
};

// Notices come first, then the limits that refuse the plan. A return of 0 does not prove the plan
// valid: after ErrorGoOn the refusal is held in check, and the caller reads it through CommonEnd.
std::int32_t CheckHighResolution(CConfig& p, const Extent& e, Checker& check)
{
    const double f = p.Frequency;
    const bool low = f < kClass1010;
    const int cls = FrequencyClass(f);

    // This is the recommended minimum, stricter than the hard limit below. In class A a blanking
    // of 0.3 m gives a notice but still passes the range 0.2 to 3.0.
    const double minBlanking = ByClass(cls, 1.0, 0.5, 0.4, 0.1);
    if (e.blanking < minBlanking)
        check.Notice(WithVelocityNote(FormatId(IDS_PLAN_BLANKING_LESS_THAN, minBlanking)));
    if (p.RequestedVelocityRange > p.HorizontalVelocityRange)
        check.Notice(plat::LoadString(IDS_PLAN_VELOCITY_RANGE_LOWER));
    if (p.NumberOfCells > 128)
        return check.Error(FormatId(IDS_PLAN_HR_MAX_CELLS, 128));

    const double blankLo = low ? 0.2 : 0.03;
    const double blankHi = low ? 3.0 : 1.5;
    if (Outside(e.blanking, blankLo, blankHi))
        return check.Error(FormatId(IDS_PLAN_INVALID_BLANKING, blankLo, blankHi));

    // The limits are held in metres and shown in millimetres, so 0.02 is shown as 20. Rounding
    // before the cast keeps a product just under a whole number from losing one. A T3 of 0 is
    // refused with the same message.
    const double cellLo = low ? 0.02 : 0.007;
    const double cellHi = low ? 0.3 : 0.15;
    if (Outside(e.cell, cellLo, cellHi) || p.T3 == 0)
        return check.Error(FormatId(IDS_PLAN_HR_INVALID_CELL_SIZE, static_cast<int>(HalfAway(cellLo * 1000.0)),
                                    static_cast<int>(HalfAway(cellHi * 1000.0))));

    // The farthest range the sampling reaches, with the fixed 25 degree beams.
    const double F = low ? 55555.555555555555 : 111111.11111111111;
    // cos 25° is 0.9063, so the limit is about 5.97 m for the lower classes and half of that,
    // about 2.99 m, for class D.
    const double maxRange = std::cos(25.0 * std::numbers::pi / 180.0) * 750.0 / F * 488.0;
    if (e.range > maxRange)
        return check.Error(ComposeMessage(0, FormatId(IDS_PLAN_PROFILE_RANGE_GREATER, maxRange).c_str(),
                                          IDS_PLAN_REDUCE_CELLS));

    const bool burst = p.BurstMode == 1;
    if (burst) {
        // The rounded quotient must leave 2 s of the interval free. If the code decodes to 4, 1024
        // samples give 256, and the interval must be at least 258.
        const double k = HalfAway(static_cast<double>(p.BurstSamples) / DecodePowerOfTwo(p.SamplingRateCode));
        if (k > std::int64_t{p.ProfileInterval} - 2)
            return check.Error(plat::LoadString(IDS_PLAN_BURST_INTERVAL_SHORT));
    }

    // The first factor is widened to 64 bits, so the whole product is computed without wrapping. A
    // factor of 0 gives 0 and is refused. A product from 12 to 14 passes only in class D.
    const std::int64_t samples = std::int64_t{p.T3} * p.NumberOfPings * p.AverageInterval;
    if (samples < (low ? 15 : 12))
        return check.Error(plat::LoadString(burst ? IDS_PLAN_HR_INVALID_BURST : IDS_PLAN_HR_INVALID_AVERAGE));

    // The sum of the samples of one average must fit the instrument's 16-bit counter.
    const double reg = static_cast<std::uint16_t>(p.DistanceToRegister(p.CellSize) & 0xFFFF);
    if (std::trunc(std::trunc(reg + 128.0) / 256.0 * p.NumberOfPings * p.AverageInterval) >= 32767.0)
        check.ErrorGoOn(plat::LoadString(IDS_PLAN_HR_REDUCE_AVERAGE));
    // ReceiveLag2 was already limited by ValidateProfiler, so this product uses the corrected
    // value. If the test above also failed, this message replaces that one.
    if (p.RegisterB != 0 && std::int64_t{p.ReceiveLag2} * p.AverageInterval * p.NumberOfPings > 32767)
        check.ErrorGoOn(plat::LoadString(IDS_PLAN_HR_REDUCE_EXTENDED));

    // ValidateProfiler may have set this flag itself from the requested velocity range, so a plan
    // can fail here without having asked for the extended range.
    if (IsSet(p.ExtendedVelocityRange) && p.PulseDistance < 5.0)
        return check.Error(plat::LoadString(IDS_PLAN_EXTENDED_RANGE_PULSE));
    return 0;
}

// The wave checks of standard resolution. Returns -1 when one refused the plan.
std::int32_t CheckWaves(CConfig& p, const Extent& e, Checker& check)
{
    const bool qumo = p.InstrumentType == CConfig::kQumo;
    const bool zlr = IsSet(p.ZlrCapable);
    const int cls = FrequencyClass(p.Frequency);
    const bool fixedCell = p.WaveCellPositionMode == 0;

    if (qumo && p.AverageInterval < 55)
        check.Notice(FormatId(zlr ? IDS_PLAN_MIN_AVERAGE_ZLR : IDS_PLAN_MIN_AVERAGE_WAVE_CELL, 55));
    // Recommended depth, below the hard limit further down: in class A 110 m gives a notice, while
    // more than 120 m is refused.
    if (qumo) {
        const double deepest = ByClass(cls, 100.0, 55.0, 35.0, 35.0);
        if (p.EstimatedDepth > deepest)
            check.Notice(FormatId(IDS_PLAN_WAVE_QUALITY_DEPTH, deepest));
    }
    if (zlr) {
        if (fixedCell && IsSet(p.WaveZlrFindFirstPeak) &&
            (p.WaveZlrQualityThreshold < 70 || p.WaveZlrQualityThreshold > 110))
            check.Notice(ComposeMessage(IDS_PLAN_THRESHOLD_VARIES,
                                        FormatId(IDS_PLAN_RECOMMENDED_VALUES, 70, 110).c_str(), 0));
    } else if (qumo && fixedCell) {
        // The position is stored in hundredths of a metre, hence the factor 0.01 before comparing
        // with limits in metres.
        const double farthest = p.Frequency < kClass610 ? 45.0 : 25.0;
        if (p.WaveCellPosition * 0.01 > farthest)
            check.Notice(ComposeMessage(0, FormatId(IDS_PLAN_WAVE_CELL_POSITION_GREATER, farthest).c_str(),
                                        IDS_PLAN_MAX_RANGE_VARIES));
    }
    // The last notice in this function, so with continuous waves it replaces the earlier ones. An
    // error below can still replace it.
    if (p.WaveSamples == 0)
        check.Notice(plat::LoadString(IDS_PLAN_CONTINUOUS_WAVES));

    if (qumo) {
        const double depthLo = ByClass(cls, 20.0, 5.0, 2.0, 2.0);
        const double depthHi = ByClass(cls, 120.0, 70.0, 40.0, 40.0);
        if (Outside(p.EstimatedDepth, depthLo, depthHi))
            return check.Error(FormatId(IDS_PLAN_INVALID_DEPTH, depthLo, depthHi));
        if (fixedCell) {
            const double s = p.WaveCellSize;
            const double sizeLo = ByClass(cls, 1.0, 1.0, 0.5, 0.5);
            const double sizeHi = ByClass(cls, 4.4, 8.0, 4.0, 4.0);
            if (Outside(s, sizeLo, sizeHi))
                return check.Error(FormatId(IDS_PLAN_INVALID_WAVE_CELL_SIZE, sizeLo, sizeHi));
            if (zlr) {
                const double a = p.WaveZlrWindowStart;
                // The window must start beyond one cell plus 0.1 m and end its reach one cell
                // early. In class A a cell of 2.0 m allows a start from 2.1 to 98.5 m.
                const double reach = ByClass(cls, 100.5, 60.0, 40.0, 40.0);
                if (Outside(a, s + 0.1, reach - s))
                    return check.Error(FormatId(IDS_PLAN_INVALID_ZLR_WINDOW_START, s + 0.1, reach - s));
                const double windowLo = ByClass(cls, 4.0, 2.0, 1.0, 1.0);
                // The largest window depends on its start, so the start is checked first. In class
                // B a start of 45 m allows 2 * (60 - 45) = 30 m; a start of 30 m would allow 60,
                // but 47 is the ceiling.
                const double windowHi =
                    std::min(47.0, ByClass(cls, 120.0 - a, 2.0 * (60.0 - a), 2.0 * (42.0 - a), 2.0 * (42.0 - a)));
                if (Outside(p.WaveZlrWindowSize, windowLo, windowHi))
                    return check.Error(FormatId(IDS_PLAN_INVALID_ZLR_WINDOW_SIZE, windowLo, windowHi));
                // Below 50 the plan is refused. From 50 to 69 it passes with the notice about
                // recommended values given above.
                if (IsSet(p.WaveZlrFindFirstPeak) && p.WaveZlrQualityThreshold < 50)
                    return check.Error(FormatId(IDS_PLAN_INVALID_ZLR_THRESHOLD, 50));
            } else {
                const bool lowBand = p.Frequency < kClass610;
                // The cell must lie at least its own size plus a margin away: a 2.0 m cell needs
                // 2.5 m in the two lower classes and 2.3 m in the others.
                const double positionLo = s + (lowBand ? 0.5 : 0.3);
                const double positionHi = lowBand ? 70.0 : 40.0;
                if (Outside(p.WaveCellPosition * 0.01, positionLo, positionHi))
                    return check.Error(FormatId(IDS_PLAN_INVALID_CELL_POSITION, positionLo, positionHi));
            }
        }
    } else {
        // Without AppOption28 a wave cell may not be smaller than the profile cell. In class B a
        // profile cell of 3.0 m raises the minimum from 2.0 to 3.0 m.
        const double sizeLo = IsSet(p.AppOption28) ? ByClass(cls, 1.0, 0.5, 0.25, 0.1)
                                                   : std::max(ByClass(cls, 2.0, 2.0, 1.0, 0.5), e.cell);
        const double sizeHi = ByClass(cls, 4.4, 8.0, 4.0, 2.0);
        if (Outside(p.WaveCellSize, sizeLo, sizeHi))
            return check.Error(FormatId(IDS_PLAN_INVALID_WAVE_CELL_SIZE, sizeLo, sizeHi));
    }

    // The averaging must end at least 2 s before the next measurement, so an interval of 600
    // allows an average of up to 598.
    if (std::int64_t{p.ProfileInterval} < std::int64_t{p.AverageInterval} + 2)
        return check.Error(ComposeMessage(IDS_PLAN_INVALID_CONFIGURATION, nullptr, IDS_PLAN_PROFILE_INTERVAL_SHORT));
    return 0;
}

std::int32_t CheckStandardResolution(CConfig& p, const Extent& e, Checker& check)
{
    // With this flag every check in this function is skipped, including the wave checks called at
    // its end. Corrections made by FitProfilerTiming remain in place.
    if (IsSet(p.Flag76))
        return 0;
    const bool qumo = p.InstrumentType == CConfig::kQumo;
    const int cls = FrequencyClass(p.Frequency);

    // An alternative head needs more blanking in class D only; the other classes use the same
    // minimum for both heads.
    const double minBlanking = ByClass(cls, 1.0, 0.5, 0.4, IsSet(p.AltHeadType) ? 0.5 : 0.1);
    if (e.blanking < minBlanking)
        check.Notice(WithVelocityNote(FormatId(IDS_PLAN_BLANKING_LESS_THAN, minBlanking)));
    const double minCell = ByClass(cls, 1.0, 1.0, 0.5, 0.1);
    if (e.cell < minCell)
        check.Notice(WithVelocityNote(FormatId(IDS_PLAN_CELL_SIZE_LESS_THAN, minCell)));
    // The instrument type matters only in class A here, and the same holds for the hard limit on
    // the range below.
    const double longRange = ByClass(cls, qumo ? 100.0 : 70.0, 40.0, 25.0, 10.0);
    if (e.range > longRange)
        check.Notice(WithVelocityNote(FormatId(IDS_PLAN_PROFILING_RANGE_GREATER, longRange)));

    if (p.NumberOfCells > 96)
        return check.Error(FormatId(IDS_PLAN_MAX_CELLS, 96));
    const double blankLo = ByClass(cls, 1.0, 0.3, 0.2, 0.05);
    const double blankHi = ByClass(cls, 40.0, 40.0, 15.0, 8.0);
    if (Outside(e.blanking, blankLo, blankHi))
        return check.Error(FormatId(IDS_PLAN_INVALID_BLANKING, blankLo, blankHi));
    const double cellLo = ByClass(cls, 1.0, 0.5, 0.25, 0.1);
    const double cellHi = ByClass(cls, 8.0, 8.0, 4.0, 2.0);
    if (Outside(e.cell, cellLo, cellHi))
        return check.Error(FormatId(IDS_PLAN_INVALID_CELL_SIZE, cellLo, cellHi));
    const double maxRange = ByClass(cls, qumo ? 120.0 : 100.0, 70.0, 40.0, 20.0);
    if (e.range > maxRange)
        return check.Error(ComposeMessage(0, FormatId(IDS_PLAN_PROFILE_RANGE_GREATER, maxRange).c_str(),
                                          IDS_PLAN_REDUCE_CELLS));

    // The separate Z cell is checked only when the subtype has one set. Its blanking is stored in
    // hundredths of a metre, while its size is already in metres.
    if (p.ProfilerSubType != 0) {
        if (Outside(p.ZCellSize, 0.4, 1.5))
            return check.Error(FormatId(IDS_PLAN_INVALID_ZCELL_SIZE, 0.4, 1.5));
        if (Outside(p.ZCellBlanking * 0.01, 0.1, 2.5))
            return check.Error(FormatId(IDS_PLAN_INVALID_ZCELL_BLANKING, 0.1, 2.5));
    }
    // The wave checks come last because they compare the wave cell with a profile cell that has
    // already passed its own limits.
    if (IsSet(p.WavesEnabled))
        return CheckWaves(p, e, check);
    return 0;
}

std::int32_t ValidateProfiler(CConfig& p)
{
    Checker check;
    // Must run before the extent is computed and before the error text is emptied. A text it
    // showed in a box is then cleared from the error text, unless FollowRegisters skips that step.
    FitProfilerTiming(p);

    const bool highRes = IsSet(p.HighResolution);
    Extent e;
    if (highRes) {
        // Blanking is rounded to 5 mm here and to 5 cm in standard resolution, before any limit is
        // tested. 0.52 m becomes 0.50 m in standard resolution.
        e.blanking = ToMultiple(BeamToVerticalDigits(3, p.BlankingDistance * 0.01), 0.005);
        e.cell = BeamToVerticalDigits(3, p.CellSize);
        const double widest = FrequencyClass(p.Frequency) == 3 ? 0.25 : 0.5;
        // In mode 2 a request wider than the normal limit switches the extended range on. It is
        // not switched off here when the request is small.
        if (p.VelocityRangeMode == 2 && p.RequestedVelocityRange > widest)
            p.ExtendedVelocityRange = 1;
        // Follows the step above, so a range extended just now already limits the sampling code in
        // the same pass.
        if (IsSet(p.ExtendedVelocityRange))
            p.SamplingRateCode = std::min(p.SamplingRateCode, 4);
        // The limit is computed in 64 bits because three times a 16-bit value can reach 196605.
        // The smaller of the two always fits the 16-bit field, so the cast loses nothing.
        const std::int64_t lagLimit = 3 * std::int64_t{static_cast<std::uint16_t>(p.DistanceToRegister(p.CellSize) & 0xFFFF)};
        p.ReceiveLag2 = static_cast<std::uint16_t>(std::min<std::int64_t>(p.ReceiveLag2, lagLimit));
    } else {
        e.blanking = ToMultiple(BeamToVertical(p.BlankingDistance * 0.01), 0.05);
        e.cell = BeamToVertical(p.CellSize);
    }
    // The range covers the cells only; blanking is not added.
    e.range = p.NumberOfCells * e.cell;

    // A plan that follows loaded registers skips the limit checks and keeps the present error
    // text. The corrections above and the analog test below still apply.
    if (!IsSet(p.FollowRegisters)) {
        ClearErrorMessage();
        if (IsSet(p.ImmEnabled) && p.ImmPowerLow == 1)
            check.Notice(plat::LoadString(IDS_PLAN_IMM_LOW_POWER));
        const std::int32_t refused = highRes ? CheckHighResolution(p, e, check) : CheckStandardResolution(p, e, check);
        // The check has already stored its message, so only the result is passed on.
        if (refused < 0)
            return -1;
    }

    if (BothAnalogInWaveMode(p))
        return check.Error(ComposeMessage(IDS_PLAN_ANALOG_BOTH_WAVE, nullptr, IDS_PLAN_CHANGE_SETTING));
    return CommonEnd(p, check);
}

// ---------------------------------------------------------------------------
// Family 4
// ---------------------------------------------------------------------------

std::int32_t ValidateRavik(CConfig& p)
{
    Checker check;
    p.AverageInterval = std::min(p.AverageInterval, p.ProfileInterval);
    p.RavikWord220 = std::min<std::uint16_t>(p.RavikWord220, 120);
    const double bv = BeamToVertical(p.BlankingDistance * 0.01);
    const double cv = BeamToVertical(p.CellSize);
    const double range = p.NumberOfCells * cv;

    if (!IsSet(p.FollowRegisters)) {
        ClearErrorMessage();
        const double f = p.Frequency;
        // Three bands instead of four: classes A and B of the other profilers share one set of
        // limits here.
        const int band = f < kClass610 ? 0 : (f < kClass1010 ? 1 : 2);
        auto pick = [band](double a, double b, double c) { return band == 0 ? a : (band == 1 ? b : c); };

        const double minBlanking = pick(0.5, 0.4, 0.1);
        if (bv < minBlanking)
            check.Notice(WithVelocityNote(FormatId(IDS_PLAN_BLANKING_LESS_THAN, minBlanking)));
        const double minCell = pick(1.0, 0.2, 0.1);
        if (cv < minCell)
            check.Notice(WithVelocityNote(FormatId(IDS_PLAN_CELL_SIZE_LESS_THAN, minCell)));
        const double longRange = pick(40.0, 25.0, 10.0);
        if (range > longRange)
            check.Notice(WithVelocityNote(FormatId(IDS_PLAN_PROFILING_RANGE_GREATER, longRange)));
        const double blankLo = pick(0.3, 0.2, 0.05);
        const double blankHi = pick(40.0, 15.0, 8.0);
        if (Outside(bv, blankLo, blankHi))
            return check.Error(FormatId(IDS_PLAN_INVALID_BLANKING, blankLo, blankHi));
        const double cellLo = pick(0.5, 0.2, 0.1);
        const double cellHi = pick(8.0, 8.0, 4.0);
        if (Outside(cv, cellLo, cellHi))
            return check.Error(FormatId(IDS_PLAN_INVALID_CELL_SIZE, cellLo, cellHi));
        const double maxRange = pick(70.0, 40.0, 20.0);
        if (range > maxRange)
            return check.Error(ComposeMessage(0, FormatId(IDS_PLAN_PROFILE_RANGE_GREATER, maxRange).c_str(),
                                              IDS_PLAN_REDUCE_CELLS));
    }

    // Averaging, wave burst and diagnostics must fit the measurement interval.
    std::int64_t t = p.AverageInterval;
    // The parts are added up and compared once. An average of 60, waves with RavikWord220 at 120
    // and 20 diagnostics samples need 60 + 125 + 22 = 207 s. The test also applies to plans that
    // follow registers.
    if (IsSet(p.WavesEnabled))
        t += 5 + p.RavikWord220;
    if (p.DiagnosticsEnabled != 0)
        t += p.DiagnosticsSamples + 2;
    if (t > p.ProfileInterval)
        return check.Error(
            ComposeMessage(IDS_PLAN_INVALID_CONFIGURATION, nullptr, IDS_PLAN_MEASUREMENT_INTERVAL_SHORT));
    return check.Result();
}

// ---------------------------------------------------------------------------
// Family 5
// ---------------------------------------------------------------------------

// Today at midnight, local time, as an OLE date; false when the clock gives
// no usable date.
bool TodayOleDate(double& date)
{
    // Clearing the time of day gives midnight, so a season that starts today is not pushed later
    // by the comparison in ValidateMeridane.
    SYSTEMTIME now = plat::GetClock().LocalNow();
    now.wHour = 0;
    now.wMinute = 0;
    now.wSecond = 0;
    now.wMilliseconds = 0;
    return plat::SystemTimeToOleDate(now, date);
}

std::int32_t ValidateMeridane(CConfig& p)
{
    Checker check;
    p.AverageInterval = std::min(p.AverageInterval, p.ProfileInterval);
    p.CompassUpdateRate = std::min(p.CompassUpdateRate, p.ProfileInterval);
    if (p.DiagnosticsEnabled != 0)
        FitDiagnosticsInterval(p);

    if (IsSet(p.SeasonalSchedule)) {
        // The lambda takes the field by reference and changes it. A minimum of 3 ensures that
        // subtracting 2 below leaves at least 1 instead of wrapping.
        auto atLeast3 = [](std::uint16_t& interval) {
            if (interval < 4)
                interval = 3;
        };
        atLeast3(p.ProfileInterval);
        atLeast3(p.Season2Interval);
        atLeast3(p.Season3Interval);
        // One average serves all three seasons, so the shortest interval decides: 600, 300 and 900
        // allow at most 298.
        p.AverageInterval = std::min({p.AverageInterval, static_cast<std::uint16_t>(p.ProfileInterval - 2),
                                      static_cast<std::uint16_t>(p.Season2Interval - 2),
                                      static_cast<std::uint16_t>(p.Season3Interval - 2)});
        double today;
        // Without a usable clock date the season starts stay as they are. Otherwise season 2 is
        // moved first, because season 3 must start neither before today nor before the corrected
        // season 2.
        if (TodayOleDate(today)) {
            p.Season2Start = std::max(p.Season2Start, today);
            p.Season3Start = std::max({p.Season3Start, today, p.Season2Start});
        }
    }

    const double bv = BeamToVertical(p.BlankingDistance * 0.01);
    const double cv = BeamToVertical(p.CellSize);
    const double range = p.NumberOfCells * cv;
    if (!IsSet(p.FollowRegisters)) {
        ClearErrorMessage();
        const bool low = p.Frequency < kClass210;
        // A recommendation above the hard minimum of 1.0 m for the lower band: 1.5 m there gives a
        // notice but is accepted.
        const double minBlanking = low ? 2.0 : 1.0;
        if (bv < minBlanking)
            check.Notice(WithVelocityNote(FormatId(IDS_PLAN_BLANKING_LESS_THAN, minBlanking)));
        const double minCell = low ? 2.0 : 1.0;
        if (cv < minCell)
            check.Notice(WithVelocityNote(FormatId(IDS_PLAN_CELL_SIZE_LESS_THAN, minCell)));
        const double longRange = low ? 200.0 : 100.0;
        if (range > longRange)
            check.Notice(WithVelocityNote(FormatId(IDS_PLAN_PROFILING_RANGE_GREATER, longRange)));
        const double blankHi = low ? 80.0 : 30.0;
        if (Outside(bv, 1.0, blankHi))
            return check.Error(FormatId(IDS_PLAN_INVALID_BLANKING, 1.0, blankHi));
        const double cellLo = low ? 2.0 : 1.0;
        const double cellHi = low ? 20.0 : 10.0;
        if (Outside(cv, cellLo, cellHi))
            return check.Error(FormatId(IDS_PLAN_INVALID_CELL_SIZE, cellLo, cellHi));
        const double maxRange = low ? 350.0 : 200.0;
        if (range > maxRange)
            return check.Error(ComposeMessage(0, FormatId(IDS_PLAN_PROFILE_RANGE_GREATER, maxRange).c_str(),
                                              IDS_PLAN_REDUCE_CELLS));
    }
    if (BothAnalogInWaveMode(p))
        return check.Error(ComposeMessage(IDS_PLAN_ANALOG_BOTH_WAVE, nullptr, IDS_PLAN_CHANGE_SETTING));
    if (CheckDiagnosticSamples(p, check, IsSet(p.KeepExtraRegisters)) < 0)
        return -1;
    return CommonEnd(p, check);
}

// ---------------------------------------------------------------------------
// Family 6
// ---------------------------------------------------------------------------

std::int32_t ValidatePointelo(CConfig& p)
{
    // Clamped before the division, so the divisor cannot be 0. Codes 1 to 25 give 50000 down to
    // 2000, which fits the 16-bit field; code 7 gives 7142 because the fraction is dropped.
    p.SamplingRateCode = std::clamp(p.SamplingRateCode, 1, 25);
    p.SamplingRate = p.SamplingRateCode;
    p.AverageInterval = static_cast<std::uint16_t>(50000 / p.SamplingRateCode);
    if (!IsSet(p.PointeloFlag1234))
        p.StilonFlag1162 = 1;
    // This family refuses nothing: values are corrected without a message and the plan is valid
    // with an empty error text.
    ClearErrorMessage();
    return 0;
}

// ---------------------------------------------------------------------------
// Family 0 and any other value
// ---------------------------------------------------------------------------

std::int32_t ValidateCurrentMeter(CConfig& p)
{
    Checker check;
    p.AverageInterval = std::min(p.AverageInterval, p.ProfileInterval);
    const bool diagnostics = p.DiagnosticsEnabled != 0;
    if (diagnostics)
        FitDiagnosticsInterval(p);

    if (IsSet(p.ImmEnabled)) {
        // The modem transfer needs 60 s after the averaging (and the diagnostics).
        auto needed = [&p, diagnostics]() {
            // The fields are read at each call, so the second call sees the replaced average. An
            // average of 60 with 20 diagnostics samples needs 140 s.
            const std::int64_t busy = std::int64_t{p.AverageInterval} + 60 + (diagnostics ? p.DiagnosticsSamples : 0);
            return std::max<std::int64_t>(p.ProfileInterval, busy);
        };
        std::int64_t t = needed();
        // With either flag set the average is kept and only the interval may grow.
        if (!IsSet(p.AltHeadType) && !IsSet(p.KeepExtraRegisters)) {
            p.AverageInterval = p.ValidAverageInterval(Interval16(t));
            t = std::max(t, needed());
        }
        if (t > p.ProfileInterval) {
            p.ProfileInterval = Interval16(t);
            ShowAtOnce(plat::LoadString(IDS_PLAN_INTERVAL_FOR_IMM));
        }
    }

    // The sensor needs an average of at least 15 s and an interval 2 s longer. An average and
    // interval of 10 become 15 and 15, then 15 and 17. Both steps use one text, so FirstShowing
    // suppresses the second box during a guarded recalculation.
    if (p.SerialCtSensor == 1) {
        if (p.AverageInterval < 15) {
            p.AverageInterval = 15;
            p.ProfileInterval = std::max<std::uint16_t>(p.ProfileInterval, 15);
            ShowAtOnce(plat::LoadString(IDS_PLAN_AVERAGE_FOR_CT));
        }
        if (std::int64_t{p.ProfileInterval} < std::int64_t{p.AverageInterval} + 2) {
            p.ProfileInterval = Interval16(std::int64_t{p.AverageInterval} + 2);
            ShowAtOnce(plat::LoadString(IDS_PLAN_AVERAGE_FOR_CT));
        }
    }
    p.CompassUpdateRate = std::min(p.CompassUpdateRate, p.ProfileInterval);
    // Runs after the sensor rule and only raises the two intervals, so that rule stays satisfied.
    // The smallest result is an average of 58 with an interval of 60. The compass rate set just
    // before is overridden with 1.
    if (p.Flag72 == 1) {
        p.AverageInterval = std::max<std::uint16_t>(p.AverageInterval, 58);
        p.ProfileInterval =
            Interval16(std::max<std::int64_t>(p.ProfileInterval, std::int64_t{p.AverageInterval} + 2));
        p.CompassUpdateRate = 1;
    }
    // Leaves before the error text is emptied, so a text shown by the corrections above stays
    // available to the caller.
    if (IsSet(p.FollowRegisters))
        return CommonEnd(p, check);

    ClearErrorMessage();
    if (IsSet(p.ImmEnabled) && p.ImmPowerLow == 1)
        check.Notice(plat::LoadString(IDS_PLAN_IMM_LOW_POWER));
    const double blankLo = IsSet(p.AltHeadType) ? 0.5 : 0.35;
    // The blanking is compared as entered, without the beam-to-vertical conversion that the
    // profiler families use.
    if (Outside(p.BlankingDistance * 0.01, blankLo, 5.0))
        return check.Error(FormatId(IDS_PLAN_INVALID_BLANKING, blankLo, 5.0));
    if (p.NumberOfPings * p.T4Cm * p.NumberOfBeams > 69000.0)
        return check.Error(ComposeMessage(IDS_PLAN_INVALID_CONFIGURATION, nullptr, IDS_PLAN_TOO_MANY_PINGS));
    // A T1Cm of 0.5 with 3 beams gives 0.5 / 0.198, about 2.53, and T4Cm must be at least that.
    if (Div(p.T1Cm, p.NumberOfBeams * 0.066) > p.T4Cm)
        return check.Error(ComposeMessage(IDS_PLAN_INVALID_CONFIGURATION, nullptr, IDS_PLAN_TRANSMIT_TOO_LONG));
    if (CheckDiagnosticSamples(p, check, IsSet(p.KeepExtraRegisters) || IsSet(p.AltHeadType)) < 0)
        return -1;
    return CommonEnd(p, check);
}

}  // namespace

namespace plannotice {

namespace {

// The texts shown so far in the recalculation under way on this thread.
thread_local std::vector<std::string>* t_shown = nullptr;

}  // namespace

// The current list is remembered before this object may install its own. A nested object finds a
// list in place and leaves it, so inner recalculations share the outermost list and a text is not
// repeated.
OncePerRecalculation::OncePerRecalculation() : previous_(t_shown)
{
    if (t_shown == nullptr)
        t_shown = &shown_;
}

OncePerRecalculation::~OncePerRecalculation()
{
    // Only the object that installed its list removes it, so the end of a nested one does not
    // forget the texts shown. Objects must end on their own thread and in reverse order, or the
    // pointer could outlive its list.
    if (t_shown == &shown_)
        t_shown = previous_;
}

bool FirstShowing(const std::string& text)
{
    // Outside a recalculation nothing is remembered and each text counts as new.
    if (t_shown == nullptr)
        return true;
    // Whole texts are compared, so one message with different numbers counts as two. A new text is
    // recorded here, which means that asking already marks it as shown.
    if (std::find(t_shown->begin(), t_shown->end(), text) != t_shown->end())
        return false;
    t_shown->push_back(text);
    return true;
}

}  // namespace plannotice

std::int32_t CConfig::Validate()
{
    // These corrections apply to every family and run before the dispatch, because ValidateStilon
    // compares the load with what it requires. Only the upper end of the load is limited.
    MeasurementLoad = std::min<std::int16_t>(MeasurementLoad, 100);
    if (BatteryCapacity <= 0.0001)
        BatteryCapacity = 1.0;
    if (SalinitySetting < 0.0)
        SalinitySetting = 0.0;

    switch (InstrumentType) {
    case kStilon:
        return ValidateStilon(*this);
    case kCorvaneProfiler:
    case kQumo:
        return ValidateProfiler(*this);
    case kRavik:
        return ValidateRavik(*this);
    case kMeridane:
        return ValidateMeridane(*this);
    case kPointelo:
        return ValidatePointelo(*this);
    // Family 0 and unknown types are checked as current meters, so an unexpected value still gets
    // a full validation.
    default:
        return ValidateCurrentMeter(*this);
    }
}
