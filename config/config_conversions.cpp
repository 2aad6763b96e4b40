// Unit and count conversions of the planning model, and the small rule
// functions that the register image and the family defaults share.
//
// Rounding and division follow plan_math.h: integer operands divide as
// integers (truncating), an operand with a real value makes the division
// real, a zero divisor counts as 1, a non-finite result converts to 0.
#include <algorithm>
#include <cmath>

#include "config/cconfig.h"
#include "config/plan_math.h"
#include "config/record_helpers.h"

using planmath::Div;
using planmath::Down;
using planmath::HalfAway;
using planmath::IDiv;
using planmath::ToInt16;
using planmath::ToInt32;
using planmath::ToStep;
using planmath::Up;

namespace {

// 750 / 32768 m per count: blanking and ping-interval scale of most families.
constexpr double kScale32768 = 0.02288818359375;
// Family 1 transmit scale, 16 × 750 / 6000000 m per count.
constexpr double kStilonTransmit = 0.002;
// Family 6 transmit scale, 4 × 750 / 10000000 m per count.
constexpr double kPointeloTransmit = 0.0003;
// Family 6 blanking and ping-interval scale.
constexpr double kPointeloScale = 0.00075;
// Family 1 receive scale, 750 / 480000 m per count.
constexpr double kStilonReceive = 750.0 / 480000.0;
// Family 6 receive scale, 750 / 1000000 m per count.
constexpr double kPointeloReceive = 750.0 / 1000000.0;
// High-resolution blanking and receive scales below and from 1010000 Hz.
constexpr double kHighResScaleLow = 0.0135;
// Half the low value, so from 1010000 Hz the same distance takes twice as many counts.
constexpr double kHighResScaleHigh = 0.00675;
// Family 5 receive scales below and from 210000 Hz.
constexpr double kMeridaneReceiveLow = 0.2220625;
constexpr double kMeridaneReceiveHigh = 0.09075;

// The class limits are in Hz and are tested with < or >=, so a head at exactly 410000 Hz belongs
// to the higher class.
constexpr double kClass410 = 410000.0;
constexpr double kClass610 = 610000.0;
constexpr double kClass1010 = 1010000.0;
constexpr double kClass210 = 210000.0;

bool IsSet(std::int32_t flag) { return flag != 0; }

// The whole counts that cover a distance of q counts at a fixed scale. A
// distance read back from a whole count gives that count again: the real
// arithmetic can leave the quotient a few units in the last place above the
// whole number, which would otherwise add a count on every recalculation.
double CoveringCounts(double q) { return Up(q - std::fabs(q) * 1e-12); }

// The frequency an operation works with: the plan's own for a negative argument.
double ResolveFrequency(const CConfig& plan, double frequency)
{
    // Zero is not replaced. It goes on as a frequency, and the division helpers then meet a zero
    // divisor.
    return frequency < 0.0 ? plan.Frequency : frequency;
}

// The families whose counts follow the high-resolution scales when the option is set.
bool HasHighResolutionScales(const CConfig& plan)
{
    // An InstrumentType outside these four keeps its ordinary scales even with the option set.
    // Callers that test HighResolution directly can still change the rounding for it.
    const std::int32_t family = plan.InstrumentType;
    return IsSet(plan.HighResolution) &&
           (family == CConfig::kCorvaneMeter || family == CConfig::kCorvaneProfiler || family == CConfig::kQumo ||
            family == CConfig::kRavik);
}

double HighResScale(double f) { return f < kClass1010 ? kHighResScaleLow : kHighResScaleHigh; }

// 750 / (f / 16): the transmit scale that follows the head frequency.
double FrequencyTransmitScale(double f) { return Div(750.0, f / 16.0); }

// 750 / (4 f / 255): the receive scale that follows the head frequency.
double FrequencyReceiveScale(double f) { return Div(750.0, 4.0 * f / 255.0); }

// Metres per T1 count.
double TransmitScale(const CConfig& plan, double f)
{
    // TransmitCm repeats this choice of scale in its own switch. Change both together, or a
    // distance converted to counts and back will drift.
    switch (plan.InstrumentType) {
    case CConfig::kStilon:
        return kStilonTransmit;
    case CConfig::kMeridane:
        return kScale32768;
    case CConfig::kPointelo:
        return kPointeloTransmit;
    default:
        // Works out as 12000 / f: 0.012 m per count at 1000000 Hz and 0.03 m at 400000 Hz.
        return FrequencyTransmitScale(f);
    }
}

// Metres per T2 count.
double BlankingScale(const CConfig& plan, double f)
{
    switch (plan.InstrumentType) {
    case CConfig::kStilon:
    case CConfig::kMeridane:
        return kScale32768;
    case CConfig::kPointelo:
        return kPointeloScale;
    default:
        return HasHighResolutionScales(plan) ? HighResScale(f) : kScale32768;
    }
}

// Metres per T3 count. Family 4 keeps the frequency scale with the option set.
double ReceiveScale(const CConfig& plan, double f)
{
    switch (plan.InstrumentType) {
    case CConfig::kStilon:
        return kStilonReceive;
    case CConfig::kMeridane:
        return f < kClass210 ? kMeridaneReceiveLow : kMeridaneReceiveHigh;
    case CConfig::kPointelo:
        return kPointeloReceive;
    case CConfig::kRavik:
        // Needs its own case because HasHighResolutionScales accepts this family, so the default
        // branch would switch it to the high-resolution scale.
        return FrequencyReceiveScale(f);
    default:
        // The frequency scale works out as 47812.5 / f, for example 0.0478125 m per count at
        // 1000000 Hz.
        return HasHighResolutionScales(plan) ? HighResScale(f) : FrequencyReceiveScale(f);
    }
}

// A count result of a real value, kept as 32 bits.
std::int32_t Count(double x) { return ToInt32(x); }

}  // namespace

// ---------------------------------------------------------------------------
// Distances to counts
// ---------------------------------------------------------------------------

std::int32_t CConfig::TransmitCounts(double distanceCm, double frequency) const
{
    const double f = ResolveFrequency(*this, frequency);
    const double x = distanceCm * 0.01;
    const double q = Div(x, TransmitScale(*this, f));
    // The fixed-scale families take enough counts to cover the distance, whatever the option or
    // frequency. For family 6, 1 cm is 33.3 counts and becomes 34.
    if (InstrumentType == kStilon || InstrumentType == kMeridane || InstrumentType == kPointelo)
        return Count(CoveringCounts(q));
    // From 410000 Hz the count covers the distance; below that it is the nearest count and may
    // fall slightly short. 100 cm is 83.3 counts at 1000000 Hz and gives 84, but 33.3 at 400000 Hz
    // and gives 33.
    if (!IsSet(HighResolution) && f >= kClass410)
        return Count(Up(q));
    return Count(HalfAway(q));
}

std::int32_t CConfig::BlankingCounts(double distanceCmA, double distanceCmB, double frequency) const
{
    const double f = ResolveFrequency(*this, frequency);
    // The two distances are added before the conversion so that rounding happens once. Rounding
    // each part up separately could add a count.
    const double x = (distanceCmA + distanceCmB) * 0.01;
    if (InstrumentType == kPointelo)
        return Count(Up(x / kPointeloScale));
    // Families 1 and 5 also come here when the option is set. BlankingScale still gives them the
    // fixed scale, so for them the option changes only the rounding.
    if (IsSet(HighResolution))
        return Count(HalfAway(Div(x, BlankingScale(*this, f))));
    // For 110 cm the quotient is 48.06: this branch gives 49, the nearest-count branch below gives
    // 48.
    if (f >= kClass410)
        return Count(Up(x / kScale32768));
    return Count(HalfAway(x / kScale32768));
}

std::int32_t CConfig::ReceiveCounts(double distanceCm, double frequency) const
{
    const double f = ResolveFrequency(*this, frequency);
    const double mR = ReceiveScale(*this, f);
    const double x = distanceCm * 0.01;
    // Family 1 shows why CoveringCounts is used: 100 cm at 0.0015625 m per count is exactly 640,
    // and a tiny excess in the quotient must not make it 641.
    if (InstrumentType == kStilon || InstrumentType == kMeridane || InstrumentType == kPointelo)
        return Count(CoveringCounts(Div(x, mR)));
    // Family 4 takes only counts that fit inside the distance. At 1000000 Hz, 100 cm is 20.9
    // counts and gives 20, where the last branch would give 21. The test must precede the
    // HighResolution one, since this family ignores the option here.
    if (InstrumentType == kRavik)
        return Count(Down(Div(x, mR)));
    // The factor 0.01 is applied after the division here. Moving it can change the last place of
    // the quotient, which decides the result when the quotient lies on a half.
    if (IsSet(HighResolution))
        return Count(HalfAway(Div(distanceCm, mR) * 0.01));
    return Count(Up(Div(x, mR)));
}

std::int32_t CConfig::PingIntervalCounts(double distanceCm) const
{
    const double x = distanceCm * 0.01;
    if (InstrumentType == kPointelo)
        return Count(Up(x / kPointeloScale));
    const double q = x / kScale32768;
    // PingIntervalCm rounds to match: nearest count goes with nearest centimetre, and rounding up
    // goes with rounding down. Keep the two methods in step.
    return Count(IsSet(HighResolution) ? HalfAway(q) : Up(q));
}

std::int32_t CConfig::DistanceToRegister(double distanceM) const
{
    const double f = Frequency;
    // The register counts in 1/256 of a receive count, hence the factor 256, which
    // DistanceFromRegister divides out again. The frequency is the plan's own; there is no
    // argument to override it.
    const double q = 256.0 * distanceM;
    if (InstrumentType == kMeridane)
        return Count(HalfAway(q / ReceiveScale(*this, f)));
    if (IsSet(HighResolution)) {
        // 24000000 / 324000 is 1 / 0.0135 and 24000000 / 162000 is 1 / 0.00675, the reciprocals of
        // the high-resolution scales, so a change to those constants must be repeated here. 1 m
        // below 1010000 Hz gives 256 × 74.074 = 18962.96, stored as 18963.
        if (f < kClass1010)
            return Count(HalfAway(q * 24000000.0 / 324000.0));
        return Count(HalfAway(q * 24000000.0 / 162000.0));
    }
    return Count(HalfAway(Div(q, FrequencyReceiveScale(f))));
}

// ---------------------------------------------------------------------------
// Counts to distances
// ---------------------------------------------------------------------------

double CConfig::TransmitCm(std::int16_t counts, double frequency) const
{
    const double f = ResolveFrequency(*this, frequency);
    // The scales are metres per count, so the factor 100 makes each result below centimetres.
    const double c = counts * 100.0;
    switch (InstrumentType) {
    case kStilon:
        // One count is only 0.2 cm here and 0.03 cm for family 6, so these two families keep
        // hundredths of a centimetre. Rounding to whole centimetres would merge neighbouring
        // counts.
        return Down(c * kStilonTransmit * 100.0) * 0.01;
    case kMeridane:
        // Rounding down pairs with the covering count of TransmitCounts: 10 counts are 22.89 cm
        // and give 22, and 22 cm is 9.61 counts, which becomes 10 again.
        return Down(c * kScale32768);
    case kPointelo:
        return Down(c * kPointeloTransmit * 100.0) * 0.01;
    default:
        break;
    }
    const double y = c * FrequencyTransmitScale(f);
    return IsSet(HighResolution) ? ToStep(y, 2) : Down(y);
}

double CConfig::BlankingFromCounts(std::int16_t transmitCounts, std::int16_t blankingCounts,
                                   double frequency) const
{
    const double f = ResolveFrequency(*this, frequency);
    // The blanking count covers transmit and blanking together, as BlankingCounts builds it, so
    // the transmit part is taken off. It is subtracted in its rounded form, the same figure a
    // caller gets from TransmitCm.
    const double t = TransmitCm(transmitCounts, f);
    const double c = blankingCounts * 100.0;
    if (InstrumentType == kStilon)
        return Down((c * kScale32768 - t) * 100.0) * 0.01;
    if (InstrumentType == kPointelo)
        return Down((c * kPointeloScale - t) * 100.0) * 0.01;
    if (IsSet(HighResolution))
        return ToStep(c * BlankingScale(*this, f) - t, 2);
    // For family 5, 50 blanking counts are 114.44 cm; less the 22 cm of 10 transmit counts, that
    // gives 92. BlankingCounts(22, 92) then finds 49.8 and returns 50. The result is negative when
    // the blanking count spans less than the transmit distance.
    return Down(c * kScale32768 - t);
}

double CConfig::RangeFromSamples(std::int16_t counts, double frequency) const
{
    const double f = ResolveFrequency(*this, frequency);
    const double c = counts * 100.0;
    switch (InstrumentType) {
    case kStilon:
        // The product c * 750 is a whole number and exact, which leaves the division as the first
        // step that can round. 640 counts give 100 cm, matching ReceiveCounts.
        return Down(c * 750.0 / 480000.0 * 100.0) * 0.01;
    case kMeridane:
        return Down(c * ReceiveScale(*this, f));
    case kPointelo:
        return Down(c * 750.0 / 1000000.0 * 100.0) * 0.01;
    case kRavik:
        // No high-resolution branch for family 4.
        return Down(Div(c * 750.0, 4.0 * f / 255.0));
    default:
        break;
    }
    if (IsSet(HighResolution))
        return ToStep(c * ReceiveScale(*this, f), 2);
    // At 1000000 Hz, 21 counts are 100.4 cm and give 100, which ReceiveCounts turns back into 21
    // for the families that round up.
    return Down(Div(c * 750.0, 4.0 * f / 255.0));
}

double CConfig::PingIntervalCm(std::int16_t counts) const
{
    const double c = counts * 100.0;
    if (InstrumentType == kStilon)
        return Down(c * kScale32768 * 100.0) * 0.01;
    if (InstrumentType == kPointelo)
        return Down(c * kPointeloScale * 100.0) * 0.01;
    const double y = c * kScale32768;
    // 44 counts are 100.71 cm: 101 with the option set, 100 without. PingIntervalCounts leads from
    // either value back to 44.
    return IsSet(HighResolution) ? HalfAway(y) : Down(y);
}

double CConfig::BurstIntervalCm(std::int16_t counts) const
{
    // Burst-interval counts are centimetres for every family.
    return counts;
}

double CConfig::DistanceFromRegister(std::uint16_t reg) const
{
    const double f = Frequency;
    // The register is unsigned, so values from 32768 up are large distances and not negative ones.
    // Dividing by 256.0 keeps the fraction of a count.
    const double q = reg / 256.0;
    // Tested before HighResolution because this family uses the frequency scale with the option
    // set as well.
    if (InstrumentType == kRavik)
        return Down(Div(q * 750.0, 4.0 * f / 255.0) * 100.0) * 0.01;
    if (InstrumentType == kMeridane) {
        const double y = q * ReceiveScale(*this, f);
        return IsSet(HighResolution) ? ToStep(y, 4) : ToStep(y, 2);
    }
    if (IsSet(HighResolution))
        return ToStep(q * HighResScale(f), 4);
    return ToStep(Div(q * 750.0, 4.0 * f / 255.0), 2);
}

double CConfig::VerticalDistance(std::int16_t count, double distanceM) const
{
    // One distance is converted first and then multiplied, so the steps stay equal, and any
    // rounding in the converted value grows with the count.
    const double v = BeamToVerticalDigits(IsSet(HighResolution) ? 3 : 2, distanceM);
    return count * v;
}

// ---------------------------------------------------------------------------
// Rule functions
// ---------------------------------------------------------------------------

std::int16_t CConfig::CellsForRange(double rangeM, double cellSizeM, double blanking1Cm, double blanking2Cm) const
{
    double n;
    if (IsSet(HighResolution)) {
        // The space before the first cell is the total blanking but at least 14 cm, or 7 cm from
        // 1010000 Hz. With a range of 2 m, 10 cm of blanking and cells of 0.25 m, (2 - 0.14) /
        // 0.25 = 7.44 gives 7 cells.
        const double floorCm = Frequency < kClass1010 ? 14.0 : 7.0;
        const double e = std::max(blanking1Cm + blanking2Cm, floorCm) * 0.01;
        n = Down(Div(rangeM - e, cellSizeM));
    } else {
        // This branch takes the plan's own CellSize, converted by BeamToVertical; the cell size
        // and blanking arguments play no part in it.
        const double s = BeamToVertical(CellSize);
        n = HalfAway(Div(rangeM, s));
    }
    const std::int16_t cells = ToInt16(n);
    // A zero or negative result still yields one cell, for example when the blanking exceeds the
    // range.
    return cells <= 1 ? std::int16_t{1} : cells;
}

std::uint16_t CConfig::ValidAverageInterval(std::uint16_t interval) const
{
    std::uint16_t limit;
    if (InstrumentType == kQumo)
        limit = Frequency < kClass410 ? 90 : 60;
    else if (InstrumentType == kMeridane)
        limit = Frequency < kClass210 ? 100 : 60;
    else
        limit = IsSet(Flag76) ? 10 : 60;
    // Only an upper limit is applied: 120 becomes 90 for kQumo below 410000 Hz, and an interval of
    // 0 passes through unchanged.
    return std::min(interval, limit);
}

std::int16_t CConfig::PingsFromInterval(std::uint16_t averageInterval, std::int16_t beams, std::int32_t flag,
                                        double cellSizeCm, double pingIntervalCm) const
{
    const double f = Frequency;
    // The 64-bit copies select the integer division helper and leave room for the products below.
    const std::int64_t I = averageInterval;
    const std::int64_t B = beams;
    // n: pings the interval asks for; k: the cap of the head; y: pings the
    // time budget allows.
    double n;
    double y;
    if (InstrumentType == kCorvaneProfiler || InstrumentType == kQumo) {
        double K;
        std::int64_t k;
        if (f < kClass410) {
            K = 375.0;
            k = IDiv(InstrumentType == kQumo ? 6 : 9, B);
        } else if (f < kClass610) {
            K = 250.0;
            k = IDiv(12, B);
        } else if (f < kClass1010) {
            K = 150.0;
            k = IDiv(24, B);
        } else {
            K = 75.0;
            k = IDiv(69, B);
        }
        const double r = Div(K, cellSizeCm);
        n = std::trunc(r * r * static_cast<double>(IDiv(90, I))) + 1.0;
        n = std::min(n, static_cast<double>(k));
        const double budget = (InstrumentType == kQumo && f < kClass410) ? 74951.0 : 74000.0;
        // Continuing that example with 3 beams and a ping interval of 4000 cm: the head cap is 24
        // / 3 = 8, the budget allows 74000 / 12000 = 6 pings, and the result is 6.
        y = Down(Div(budget, B * pingIntervalCm));
    } else if (InstrumentType == kRavik) {
        std::int64_t k;
        if (f < kClass610)
            k = IDiv(8, B);
        else if (f < kClass1010)
            k = IDiv(16, B);
        else
            k = IDiv(48, B);
        // The cell size has no influence for this family. An interval above 50 gives 0 + 1, a
        // single ping.
        n = static_cast<double>(std::min(IDiv(50, I) + 1, k));
        y = Down(Div(74000.0, B * pingIntervalCm));
    } else if (InstrumentType == kMeridane) {
        if (f < kClass210) {
            const double r = Div(750.0, cellSizeCm);
            // Unlike the branch above, the interval divides as a real number, and the number of
            // beams enters neither the cap nor the time budget.
            n = std::min(std::trunc(Div(r * r * 90.0, static_cast<double>(I))) + 1.0, 2.0);
        } else {
            const double r = Div(300.0, cellSizeCm);
            n = std::min(std::trunc(Div(r * r * 90.0, static_cast<double>(I))) + 1.0, 6.0);
        }
        y = Down(Div(74000.0, pingIntervalCm));
        // The minimum of 2 is applied last, so it wins even when the time budget allows fewer
        // pings.
        return ToInt16(HalfAway(std::max(std::min(n, y), 2.0)));
    } else {
        // The flag argument is read only in this branch. For 3 beams the caps are 6 and 23, the
        // same full counts that LoadPings uses.
        const std::int64_t k = IDiv(IsSet(flag) ? 18 : 69, B);
        n = static_cast<double>(std::min(IDiv(50, I) + 1, k));
        y = Down(Div(74000.0, B * pingIntervalCm));
    }
    return ToInt16(HalfAway(std::max(std::min(n, y), 1.0)));
}

namespace {

// The pings a load gives by its share of the head's pings per average,
// before any cap: loads per 100 % of k pings, spread over the beams.
std::int64_t LoadPings(const CConfig& p, std::int64_t L, std::int64_t B, std::int32_t flag)
{
    const double f = p.Frequency;
    if (p.InstrumentType == CConfig::kCorvaneProfiler || p.InstrumentType == CConfig::kQumo) {
        std::int64_t k;
        if (f < kClass410)
            k = p.InstrumentType == CConfig::kQumo ? 2 : 3;
        else if (f < kClass610)
            k = 4;
        else if (f < kClass1010)
            k = 8;
        else
            k = 23;
        // The percentage is truncated before the beams are applied, and joining the divisions
        // changes results. A load of 50 with k = 23 and 2 beams gives 11, then 33, then 16; a
        // single division would give 17.
        return IDiv(IDiv(L * k, 100) * 3, B);
    }
    if (p.InstrumentType == CConfig::kRavik) {
        std::int64_t k;
        if (f < kClass610)
            k = 4;
        else if (f < kClass1010)
            k = 8;
        else
            k = 24;
        return IDiv(IDiv(L * k, 100) * 2, B);
    }
    // The table value is already the full count of the average here, so the beams are left out.
    if (p.InstrumentType == CConfig::kMeridane)
        return IDiv(L * (f < kClass210 ? 2 : 6), 100);
    return IDiv(IDiv(L * (flag != 0 ? 6 : 23), 100) * 3, B);
}

// The fewest pings of an average: 2 for family 5, 1 for the others.
double FewestPings(const CConfig& p) { return p.InstrumentType == CConfig::kMeridane ? 2.0 : 1.0; }

}  // namespace

std::int16_t CConfig::PingsFromLoad(std::int16_t load, std::int16_t beams, std::int32_t flag, double cellSizeCm,
                                    double pingIntervalCm) const
{
    const std::int64_t B = beams;
    double x = static_cast<double>(LoadPings(*this, load, B, flag));
    // The time budget of the ping interval.
    if (InstrumentType == kCorvaneProfiler || InstrumentType == kQumo)
        x = std::min(Div(25000.0, cellSizeCm + pingIntervalCm), x);
    else if (InstrumentType == kMeridane)
        x = std::min(Div(75000.0, cellSizeCm + pingIntervalCm), x);
    const double y = InstrumentType == kMeridane ? Down(Div(74000.0, pingIntervalCm))
                                                 : Down(Div(74000.0, B * pingIntervalCm));
    // Minimum after caps, so a tight budget cannot push the result to 0. For kCorvaneProfiler at
    // 1000000 Hz, load 100, 3 beams, 100 cm cells and a 4000 cm interval, the load gives 8, the
    // caps 6.1 and 6, and the result is 6.
    return ToInt16(HalfAway(std::max(std::min(x, y), FewestPings(*this))));
}

std::int64_t CConfig::PingsOfLoad(std::int16_t load, std::int16_t beams, std::int32_t flag) const
{
    // The same share as in PingsFromLoad but without the time budget, so this can exceed what
    // PingsFromLoad returns.
    return std::max(LoadPings(*this, load, beams, flag), static_cast<std::int64_t>(FewestPings(*this)));
}

std::int16_t CConfig::LoadFromPings(std::int16_t pings, std::int16_t beams, std::int32_t flag) const
{
    const double f = Frequency;
    const std::int64_t P = pings;
    const std::int64_t B = beams;
    double x;
    if (InstrumentType == kCorvaneProfiler || InstrumentType == kQumo) {
        // Reverses the share in LoadPings, and the divisors below must match its k values 2, 3, 4,
        // 8 and 23. With 3 beams, 8 pings at 1000000 Hz are 800 × 0.125 = 100. The first division
        // truncates: 2 beams give 66.
        x = static_cast<double>(IDiv(100 * B, 3) * P);
        if (f < kClass410)
            x = InstrumentType == kQumo ? x * 0.5 : x / 3.0;
        else if (f < kClass610)
            x = x * 0.25;
        else if (f < kClass1010)
            x = x * 0.125;
        else
            x = x / 23.0;
    } else if (InstrumentType == kRavik) {
        // This family is worked in real numbers throughout, with 2 in place of 3 as the beam
        // figure, as in LoadPings.
        x = 100.0 * static_cast<double>(B) * 0.5 * static_cast<double>(P);
        if (f < kClass610)
            x = x * 0.25;
        else if (f < kClass1010)
            x = x * 0.125;
        else
            x = x / 24.0;
    } else if (InstrumentType == kMeridane) {
        if (f < kClass210)
            x = 100.0 * static_cast<double>(P) * 0.5;
        else
            x = static_cast<double>(IDiv(100 * P, 6));
    } else {
        x = static_cast<double>(IDiv(100 * B, 3) * P);
        x = IsSet(flag) ? x / 6.0 : x / 23.0;
    }
    // The result is not limited to 100, so more pings than the full count give a load above 100.
    return ToInt16(HalfAway(x));
}

std::int32_t CConfig::PingsFromLoadLag2(std::int16_t load, std::int16_t beams, std::int16_t cells,
                                        std::int32_t lagCount, double distance1Cm, double distance2Cm) const
{
    const std::int64_t L = load;
    const std::int64_t B = beams;
    const double x3 = Div(static_cast<double>(IDiv(75000, B)), distance1Cm);
    // Follows the two-step truncation of LoadPings, with 20 or 41 pings as the full count. A load
    // of 50 below 1010000 Hz gives 10, which 3 beams leave at 10.
    const std::int64_t x1 = IDiv(IDiv(L * (Frequency < kClass1010 ? 20 : 41), 100) * 3, B);
    // cells is widened first so that the whole product is formed in 64 bits; in 32 bits, large
    // cell and lag counts would overflow.
    const double lagTerm = static_cast<double>(static_cast<std::int64_t>(cells) * 18 * lagCount * 512);
    // With that 10, distance1Cm = 1000, distance2Cm = 1024, 10 cells and one lag, x3 is 25 and the
    // smaller 10 counts: 10 × 1024 / 512 = 20, less 92160 / 1024 / 1000 = 0.09, gives 19 after
    // rounding down.
    const double x = std::min(x3, static_cast<double>(x1)) * distance2Cm / 512.0 -
                     Div(Div(lagTerm, distance2Cm), distance1Cm);
    return ToInt32(Down(std::max(x, 1.0)));
}

std::int16_t CConfig::WavePings(std::int32_t waveRateCode, std::int16_t beams, double pingIntervalCm) const
{
    const double f = Frequency;
    // Codes 0 and 2 take the full ping count; any other code takes half of it, except in the
    // families with a fixed 4.
    const bool wide = waveRateCode == 0 || waveRateCode == 2;
    double v;
    if (InstrumentType == kCorvaneProfiler) {
        if (f < kClass610)
            v = wide ? 4 : 2;
        else if (f < kClass1010)
            v = wide ? 8 : 4;
        else
            v = wide ? 24 : 12;
    } else if (InstrumentType == kQumo) {
        if (IsSet(ZlrCapable))
            v = wide ? 4 : 2;
        else
            v = wide ? 6 : 3;
    } else {
        v = 4;
    }
    // The time budget applies only without ZlrCapable, and code 1 gets half of it. For
    // kCorvaneProfiler at 700000 Hz with code 1, 3 beams and a 3100 cm interval, 37000 / 9300
    // allows 3 of the 4 pings.
    if (!IsSet(ZlrCapable)) {
        const double budget = waveRateCode == 1 ? 37000.0 : 74000.0;
        v = std::min(v, Down(Div(budget, beams * pingIntervalCm)));
    }
    return ToInt16(HalfAway(std::max(v, 1.0)));
}

std::int16_t CConfig::CompassRate(std::int16_t mode, std::int16_t, std::uint16_t interval) const
{
    if (mode == 0) {
        // The smaller of 1 and the interval keeps an interval of 0 at 0 and turns any other into
        // 1. Mode 1 below does the same with a limit of 2, and the remaining modes pass the
        // interval on.
        if (InstrumentType == kCorvaneMeter || InstrumentType == kCorvaneProfiler || InstrumentType == kMeridane)
            return static_cast<std::int16_t>(std::min<std::uint16_t>(1, interval));
        return static_cast<std::int16_t>(interval);
    }
    if (mode == 1)
        return static_cast<std::int16_t>(std::min<std::uint16_t>(2, interval));
    return static_cast<std::int16_t>(interval);
}

namespace {

// Power level from x against three thresholds: 3 below the first, 2 below the
// second, 1 below the third, else 0.
std::int32_t LevelBelow(double x, double t3, double t2, double t1)
{
    // The thresholds must rise from t3 to t1, since the first match wins. With 10, 13 and 15, a
    // figure of 13.5 gives 1. Higher levels mean less power, as GetPowerLevelText shows, so short
    // ranges get them.
    if (x < t3)
        return 3;
    if (x < t2)
        return 2;
    if (x < t1)
        return 1;
    return 0;
}

}  // namespace

std::int32_t CConfig::PowerLevelForRange(std::int16_t mode, std::int16_t subMode, std::int32_t u,
                                         std::int32_t w) const
{
    const double f = Frequency;
    // The end of the profile in metres: CellSize is in metres and BlankingDistance in centimetres,
    // hence the factor on the second only.
    const double R = NumberOfCells * CellSize + BlankingDistance * 0.01;
    const double F = f * 1e-6;
    // x for the range R' = R + extra / F.
    auto rangeFigure = [&](bool withModeExtra) {
        double r = R;
        if (withModeExtra && (mode == 0 || mode == 3))
            r = R + Div(mode == 0 ? 2.0 : 4.0, F);
        // Cells over 1 m shorten the figure and smaller ones lengthen it. At 1000000 Hz, 20 cells
        // of 0.5 m with 50 cm blanking make R = 10.5 and the figure 13.51, level 1. Mode 0 adds 2,
        // giving 15.51 and level 0.
        return r - Div(10.0 * std::log10(CellSize), F);
    };

    switch (InstrumentType) {
    case kStilon:
        if (u == 5 || u == 6)
            return 2;
        return (subMode == 2 || subMode == 3) ? 2 : 0;
    case kCorvaneProfiler:
        if (IsSet(Flag76)) {
            if (f >= kClass1010)
                return 2;
            // Here the blanking alone decides, compared directly in centimetres: 800 gives level
            // 2.
            return LevelBelow(BlankingDistance, 500.0, 1000.0, 1700.0);
        }
        if (mode == 2)
            return 0;
        {
            const double x = rangeFigure(true);
            if (f < kClass410)
                return LevelBelow(x, 25.0, 30.0, 40.0);
            if (f < kClass610)
                return LevelBelow(x, 20.0, 25.0, 30.0);
            if (f < kClass1010)
                return LevelBelow(x, 10.0, 13.0, 15.0);
            return LevelBelow(x, 4.0, 5.5, 7.0);
        }
    case kQumo:
        // Only levels 0 and 1 occur for this family, and neither mode nor frequency class selects
        // other thresholds.
        return rangeFigure(false) < 15.0 ? 1 : 0;
    case kRavik: {
        if (w == 1)
            return 0;
        const double x = rangeFigure(false);
        if (f < kClass610)
            return LevelBelow(x, 20.0, 25.0, 30.0);
        if (f < kClass1010)
            return LevelBelow(x, 10.0, 13.0, 15.0);
        return LevelBelow(x, 4.0, 5.5, 7.0);
    }
    case kMeridane: {
        if (mode == 2)
            return 0;
        const double x = rangeFigure(true);
        if (f >= kClass210)
            return LevelBelow(x, 30.0, 40.0, 50.0);
        return LevelBelow(x, 50.0, 80.0, 100.0);
    }
    case kPointelo:
        return u == 5 ? 3 : 0;
    default:
        if (mode == 0)
            return 0;
        if (subMode == 0)
            return 3;
        if (subMode == 1 || subMode == 2)
            return 2;
        return 0;
    }
}

double CConfig::DefaultSalinity(std::int16_t mode, std::int16_t subMode) const
{
    // For kCorvaneProfiler the mode that gives 0 depends on the options: mode 0 if HighResolution
    // or Flag76 is set, mode 1 if both are clear. Combinations not listed get 35.
    const bool fresh =
        ((InstrumentType == kCorvaneMeter || InstrumentType == kMeridane) && subMode == 0) ||
        ((InstrumentType == kStilon || InstrumentType == kPointelo) && (subMode == 1 || subMode == 3)) ||
        (InstrumentType == kCorvaneProfiler && IsSet(HighResolution) && mode == 0) ||
        (InstrumentType == kCorvaneProfiler && !IsSet(HighResolution) && IsSet(Flag76) && mode == 0) ||
        (InstrumentType == kCorvaneProfiler && !IsSet(HighResolution) && !IsSet(Flag76) && mode == 1);
    return fresh ? 0.0 : 35.0;
}

double CConfig::MinMeasurementLoad(std::int16_t base, std::int32_t velocityRangeCode) const
{
    std::int64_t K;
    switch (velocityRangeCode) {
    case 0:
    case 1:
    case 2:
        K = 16;
        break;
    case 5:
        K = 36;
        break;
    case 6:
        K = 140;
        break;
    default:
        K = 26;
        break;
    }
    // The integer division has already dropped the fraction, so HalfAway leaves the value as it
    // is: K = 16 with a base of 24 gives 66. A base of 0 divides as 1.
    return HalfAway(static_cast<double>(IDiv(100 * K, base)));
}

std::int32_t CConfig::VelocityRangeValue(std::int32_t code) const
{
    static constexpr std::int32_t kPointeloValues[] = {25, 40, 70, 140, 300, 500, 140};
    static constexpr std::int32_t kOtherValues[] = {12, 20, 30, 50, 130, 300, 2000};
    const bool pointelo = InstrumentType == kPointelo;
    // The check guards the seven-entry tables. The fallbacks 140 and 130 are the values of codes 3
    // and 4, the codes VelocityRangeCodeOf falls back to.
    if (code < 0 || code > 6)
        return pointelo ? 140 : 130;
    return pointelo ? kPointeloValues[code] : kOtherValues[code];
}

std::int32_t CConfig::VelocityRangeLag2Value(std::int32_t code) const
{
    static constexpr std::int32_t kPointeloValues[] = {70, 140, 160, 300, 600, 1000, 140};
    // Codes 4 to 6 have no value in these families and give 0, the same as a code out of range.
    static constexpr std::int32_t kOtherValues[] = {24, 40, 60, 130, 0, 0, 0};
    const bool pointelo = InstrumentType == kPointelo;
    if (code < 0 || code > 6)
        return pointelo ? 140 : 0;
    return pointelo ? kPointeloValues[code] : kOtherValues[code];
}

std::int32_t CConfig::VelocityRangeCodeOf(std::int16_t value) const
{
    if (InstrumentType == kPointelo) {
        // The table stops at 500 because code 6 repeats the 140 of code 3 and could never be the
        // first match.
        static constexpr std::int16_t kLimits[] = {25, 40, 70, 140, 300, 500};
        for (std::int32_t code = 0; code < 6; ++code)
            if (value <= kLimits[code])
                return code;
        return 3;
    }
    static constexpr std::int16_t kLimits[] = {12, 20, 30, 50, 130, 300, 2000};
    // Finds the smallest range that covers the value: 35 is above 30 and within 50, so it gives
    // code 3. Zero and negative values give code 0.
    for (std::int32_t code = 0; code < 7; ++code)
        if (value <= kLimits[code])
            return code;
    return 4;
}

namespace {

// The numerator of the transmit-code register: the scale of the family and
// velocity range.
double TransmitCodeScale(const CConfig& plan, std::int32_t velocityRangeCode)
{
    // The smaller scale is a tenth of the larger one. The codes that select it differ: 3 to 5 for
    // family 6, 4 to 6 for the others, so both register conversions need the same velocity range
    // code.
    const std::int32_t c = velocityRangeCode;
    if (plan.InstrumentType == CConfig::kPointelo)
        return (c == 3 || c == 4 || c == 5) ? 838860.8 : 8388608.0;
    return (c == 4 || c == 5 || c == 6) ? 3355443.2 : 33554432.0;
}

}  // namespace

std::int32_t CConfig::TransmitCodeToRegister(std::int32_t code, std::int32_t velocityRangeCode) const
{
    // Codes 0 to 3 stand for 7000, 2500, 1000 and 300; any other code is
    // taken as code 0.
    static constexpr double kValues[] = {7000.0, 2500.0, 1000.0, 300.0};
    const double value = (code >= 0 && code <= 3) ? kValues[code] : kValues[0];
    // Code 2 at the larger scale gives 33554432 / 1000 = 33554.4, stored as 33554.
    return ToInt32(HalfAway(TransmitCodeScale(*this, velocityRangeCode) / value));
}

std::int32_t CConfig::RegisterToTransmitCode(std::uint16_t reg, std::int32_t velocityRangeCode) const
{
    // Rounding must come before the comparisons. 33554 leads back to 1000.01, which would miss the
    // limit of 1000 and give code 1; rounded to 1000 it gives code 2. A register of 0 yields a
    // huge quotient and so code 0.
    const double x = HalfAway(Div(TransmitCodeScale(*this, velocityRangeCode), reg));
    if (x <= 300.0)
        return 3;
    if (x <= 1000.0)
        return 2;
    if (x <= 2500.0)
        return 1;
    return 0;
}

double CConfig::DefaultBlanking() const
{
    const double f = Frequency;
    double B;
    switch (InstrumentType) {
    case kCorvaneProfiler:
    case kQumo:
        if (f < kClass410)
            B = 1.0;
        else if (f < kClass610)
            B = 0.5;
        else if (f < kClass1010)
            B = 0.4;
        else
            B = IsSet(AltHeadType) ? 0.5 : 0.2;
        break;
    case kRavik:
        B = f < kClass610 ? 2.0 : (f < kClass1010 ? 1.0 : 0.5);
        break;
    case kMeridane:
        B = f < kClass210 ? 2.0 : 1.0;
        break;
    default:
        // This value is already in centimetres and skips the conversion at the end, which turns
        // the vertical metres of the other families into centimetres along the beam.
        return IsSet(AltHeadType) ? 50.0 : 35.0;
    }
    return VerticalToBeam(B) * 100.0;
}

double CConfig::MinPingInterval(std::int32_t cells, std::int32_t beams, double blankingCm, double cellSizeM,
                                double cellSizeCm) const
{
    const double f = Frequency;
    // cellSizeM gives metres and is scaled to centimetres, while cellSizeCm and blankingCm are
    // added as they are. Passing either cell size in the other unit shifts the result by a factor
    // of 100 in its term.
    const double R = cells * cellSizeM * 100.0 + cellSizeCm + blankingCm;
    const double p = FrequencyReceiveScale(f) * 1500.0 + R + 350.0;
    switch (InstrumentType) {
    case kCorvaneProfiler:
    case kQumo:
    case kRavik: {
        // A limit set by cell size and shared among the beams: with 50 cm cells and 3 beams, 55 ×
        // 15 / 3 = 275.
        const double q = Div((cellSizeCm + 5.0) * 15.0, beams);
        if (f < kClass410)
            return std::max({8000.0, p + 160.0, q});
        if (f < kClass610)
            return std::max({6000.0, p + 80.0, q});
        // The fixed minimum holds until the profile outgrows it. At 1000000 Hz with 0.5 m cells,
        // 50 cm blanking and 3 beams, 20 cells stay at 3100, but 100 cells make R = 5100 and the
        // result about 5562.
        if (f < kClass1010)
            return std::max({3100.0, p + 40.0, q});
        return std::max({1000.0, p + 20.0, q});
    }
    case kMeridane:
        return f < kClass210 ? 37000.0 : std::max(12000.0, R + 1000.0);
    default:
        return 1000.0;
    }
}

double CConfig::DefaultCellSize() const
{
    const double f = Frequency;
    switch (InstrumentType) {
    case kCorvaneProfiler:
    case kQumo: {
        double B;
        if (f < kClass410)
            B = 2.5;
        else if (f < kClass610)
            B = 2.0;
        else if (f < kClass1010)
            B = 1.0;
        else
            B = 0.5;
        // The sizes are vertical and are converted to lengths along the beam. These two families
        // use the fine conversion, the next two the ordinary one, and the default returns 1.0
        // unconverted.
        return VerticalToBeamFine(B);
    }
    case kRavik:
        return VerticalToBeam(f < kClass610 ? 2.0 : 1.0);
    case kMeridane:
        return VerticalToBeam(f < kClass210 ? 5.0 : 2.0);
    default:
        return 1.0;
    }
}

void CConfig::SetWaveParamDefaults()
{
    WpPressureOffset = 0.0;
    WpCompassOffset = 0.0;
    WpStartFrequency = 0.02;
    WpFrequencyStep = 0.01;
    // With a start of 0.02 and a step of 0.01 this makes 36 frequencies below 410000 Hz and 48
    // from there, both ends included. Frequency and WaveSuvMode must be set before the call.
    WpEndFrequency = Frequency < kClass410 ? 0.37 : 0.49;
    WpMethod = IsSet(WaveSuvMode) ? 2 : 4;
    WpSpectrumSource = 2;
    WpSmoothingBins = 64;
    WpSensorMask = 15;
}

std::string CConfig::GetPowerLevelText(int index)
{
    switch (index) {
    case 0:
        return "HIGH";
    case 1:
        return "HIGH -";
    case 2:
        return "LOW +";
    // Level 3 and any index outside 0 to 2 share this text.
    default:
        return "LOW";
    }
}

std::int32_t CConfig::CodeToWaveSamples(std::int32_t code) const
{
    switch (code) {
    case 1:
        return 1024;
    case 2:
        return 1200;
    case 3:
        return 2048;
    case 4:
        return 2400;
    case 5:
        // Code 5 does not carry the count itself, which comes from CustomWaveSamples. Without a
        // positive value there the result is 512, as for code 0.
        return CustomWaveSamples > 0 ? CustomWaveSamples : 512;
    default:
        return 512;
    }
}

std::int32_t WaveSamplesToCode(std::int16_t samples)
{
    switch (samples) {
    case 512:
        return 0;
    case 1024:
        return 1;
    case 1200:
        return 2;
    case 2048:
        return 3;
    case 2400:
        return 4;
    default:
        // A positive count outside the list becomes code 5, so the caller must keep the number in
        // CustomWaveSamples for CodeToWaveSamples to return it. Zero and negative counts fall back
        // to code 0.
        return samples > 0 ? 5 : 0;
    }
}

std::int32_t DecodePowerOfTwo(std::int32_t code)
{
    // Codes 1 to 6 give 2 to 64, for example 3 gives 8. The range check also keeps negative or
    // oversized codes away from the shift.
    return (code >= 1 && code <= 6) ? (1 << code) : 1;
}
