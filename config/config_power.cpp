// Power consumption and battery use of a deployment plan: mean power,
// energy over the assumed duration, share of the battery capacity, the load
// figure, and the walk through the seasons of a seasonal schedule.
//
// Every integer field enters the formulas as a double. Zero divisors from a
// damaged plan count as 1 (plan_math.h), so such a plan gives finite figures.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "config/cconfig.h"
#include "config/plan_figures.h"
#include "config/plan_math.h"
#include "platform/calendar.h"

using planmath::Div;
using planmath::ToInt32;
using planmath::ToInt16;

namespace {

// Per-ping energies by power level 0 to 3; a level outside 0 to 3 counts as
// the lowest (3), as the power-level texts show it.
double PingEnergy(const CConfig& plan, std::int32_t level)
{
    const int i = (level >= 0 && level <= 3) ? level : 3;
    static constexpr double kProfiler[4] = {20000.0, 10000.0, 2500.0, 1000.0};
    static constexpr double kQumo[4] = {30000.0, 24000.0, 8700.0, 5400.0};
    static constexpr double kMeridane[4] = {60000.0, 30000.0, 10000.0, 3000.0};
    static constexpr double kMeter[4] = {1.2, 0.68, 0.23, 0.11};
    switch (plan.InstrumentType) {
    case CConfig::kCorvaneProfiler:
    case CConfig::kRavik:
        return kProfiler[i];
    case CConfig::kQumo:
        return kQumo[i];
    case CConfig::kMeridane:
        return kMeridane[i];
    default:
        if (i == 0 && plan.AltHeadType != 0)
            return 0.95;
        return kMeter[i];
    }
}

// Receive-duration term of a range r in 1/32768 of 750 m; it drops to a
// fixed value once r passes 106.
double ReceiveTerm(double r)
{
    if (r > 106.0)
        return 0.003204345703125;
    return (r + 122.0) * 3.0517578125e-05;
}

// Whole-number share of the battery capacity.
double BatteryShare(double energy, double capacity)
{
    return static_cast<double>(ToInt32(std::trunc(Div(energy * 100.0, capacity))));
}

// Fixed per-ping electronics constant used by the profiling families.
constexpr double kPingOverhead = 0.00372314453125;

// ---------------------------------------------------------------------------
// Seasons: day arithmetic on a continuous day count (days since 1899-12-30
// plus the fraction of the day), valid for any year.
// ---------------------------------------------------------------------------

const std::int64_t kOleEpochDays = plat::DaysFromCivil(1899, 12, 30);

// A yearly boundary: month, day and time of day of a date, placed in a year.
struct YearlyDate {
    unsigned month = 1;
    unsigned day = 1;
    double timeOfDay = 0.0;  // fraction of a day
    int year = 1900;

    // The boundary in the continuous day count. A day beyond the end of its
    // month in that year (29 February in a common year) is the day after the
    // month's last day.
    double Value() const
    {
        return static_cast<double>(plat::DaysFromCivil(year, month, 1) - kOleEpochDays) + (day - 1) + timeOfDay;
    }
};

bool BreakDownDate(double oleDate, YearlyDate& out)
{
    SYSTEMTIME st{};
    if (!plat::OleDateToSystemTime(oleDate, st))
        return false;
    out.year = st.wYear;
    out.month = st.wMonth;
    out.day = st.wDay;
    out.timeOfDay = (st.wHour * 3600000.0 + st.wMinute * 60000.0 + st.wSecond * 1000.0 + st.wMilliseconds) /
                    86400000.0;
    return true;
}

// Moves a boundary that lies before the current point on by whole years.
void AdvancePast(YearlyDate& boundary, double current)
{
    while (boundary.Value() < current)
        ++boundary.year;
}

}  // namespace

void CConfig::SeasonHours(int& hours1, int& hours2, int& hours3)
{
    hours1 = 0;
    hours2 = 0;
    hours3 = 0;
    // Whole hours of the deployment, held to the range of the counts.
    const double whole = std::trunc(AssumedDuration) * 24.0;
    std::int64_t remaining = std::isfinite(whole) ? static_cast<std::int64_t>(std::clamp(whole, 0.0, 2147483647.0))
                                                  : 0;
    if (remaining <= 0)
        return;

    YearlyDate start;
    YearlyDate season2;
    YearlyDate season3;
    if (!BreakDownDate(DeploymentStart, start) || !BreakDownDate(Season2Start, season2) ||
        !BreakDownDate(Season3Start, season3)) {
        // Dates that are no calendar dates: the whole deployment runs at the
        // plan's own interval.
        hours1 = static_cast<int>(remaining);
        return;
    }
    start.timeOfDay = 0.0;
    double current = start.Value();
    bool nextIsSeason2 = true;
    bool firstDone = false;
    constexpr double kHalfSecond = 0.5 / 86400.0;

    while (remaining > 0) {
        AdvancePast(season2, current);
        AdvancePast(season3, current);
        const bool toSeason2 = nextIsSeason2 && season2.Value() > current;
        YearlyDate& boundary = toSeason2 ? season2 : season3;
        const double span = boundary.Value() - current;
        const double days = span > 0.0 ? span + kHalfSecond : span - kHalfSecond;
        std::int64_t hours = static_cast<std::int64_t>(std::trunc(days * 24.0));
        hours = std::clamp<std::int64_t>(hours, 0, remaining);

        if (hours != 0) {
            if (!firstDone) {
                hours1 += static_cast<int>(hours);
                firstDone = true;
            } else if (toSeason2) {
                // The time up to the start of season 2 belongs to season 3.
                hours3 += static_cast<int>(hours);
            } else {
                hours2 += static_cast<int>(hours);
            }
        }
        current = boundary.Value();
        ++boundary.year;
        remaining -= hours;
        nextIsSeason2 = !toSeason2;
    }
}

void CConfig::CalcPerformance()
{
    const double mi = planfig::AtLeastOne(ProfileInterval);
    double a = planfig::AtLeastOne(AverageInterval);
    const double c = planfig::AtLeastOne(CompassUpdateRate);
    const double di = planfig::AtLeastOne(DiagnosticsInterval);
    const double h = AssumedDuration * 24.0;
    const double ha = a / mi * h;
    const double b = (InstrumentType == kCorvaneProfiler && ProfilerFourBeams != 0) ? 4.0 : NumberOfBeams;
    // The beam count as the 16-bit register keeps it (a count above 32767
    // from a damaged record or file wraps instead of leaving the range).
    const std::int16_t beams16 = ToInt16(b);
    const double lf = LoadFromPings(static_cast<std::int16_t>(NumberOfPings), beams16, Flag1154) * 0.01;
    const double d1 = std::max(TransmitCm(static_cast<std::int16_t>(T1)), 1.0);
    const double w = planfig::WaveSamplingRate(*this);
    const bool highRes = HighResolution != 0;
    // Inductive-modem standby energy per profile.
    const double immStandby = (ImmPowerLow == 1 ? 0.015 : 0.05) * 10.0 + 0.4995;

    switch (InstrumentType) {
    case kStilon: {
        const double t = RegisterB != 0 ? (T1 + T1Lag2) * 0.5 : static_cast<double>(T1);
        const double x = (t * 16.0 / 6000000.0) * Div(32768.0, T4) * 2.0;
        double c0 = StilonFlag1254 != 0 ? 0.9 : 0.5;
        if (Mode580 == 1)
            c0 += 0.05;
        const double g = PowerLevel > 1 ? 4.0 : 20.0;
        double p = x * g + Div((RegisterA / 480000.0 + 0.0003) * 0.465 * 32768.0, T4) + c0 + SamplingRate * 0.00409;
        double e;
        if (BurstMode == 0) {
            e = p * h;
        } else {
            const double s = Div(BurstSamples, SamplingRate);
            p = p * s + (mi - s - 2.0) * 0.00135 + 0.8;
            e = h / mi * p;
        }
        MeanPower = p;
        EnergyRequired = e;
        BatteryUtilization = BatteryShare(e, BatteryCapacity);
        break;
    }
    case kCorvaneProfiler:
    case kQumo:
    case kRavik:
    case kMeridane: {
        BatteryUtilization = 0.0;
        if (InstrumentType == kRavik && RavikMode626 == 1)
            break;
        const int family = InstrumentType;
        const double cs = family == kRavik ? T3Cm * 0.01 : CellSize;
        const double bl = BlankingDistance * 0.01;
        const double r = NumberOfCells * cs;
        const double n = NumberOfPings;
        const double bigF = Div(512.0, T5);
        const double tw = Div(750.0, Frequency * 4.0 / 255.0) * 8.0;
        const double a1 = cs / 750.0;
        const double a2 = tw / 750.0;
        const double mainRange = (bl + cs) * 32768.0 / 750.0;
        const double a3 = ReceiveTerm(mainRange);
        const double cc = family == kRavik ? 0.0 : 55.6;
        const double cm = (a / c) * cc / a;
        const double burstTail = 50.0 + Div(8596.48, T5);
        const double ePing = PingEnergy(*this, PowerLevel);

        // Energy per second of averaging.
        double e1;
        if (family == kMeridane) {
            e1 = cm + a1 * ePing * bigF * n * b + ((r + 3.0 + cs + bl) / 750.0) * 1000.0 + burstTail;
        } else if (!highRes) {
            e1 = (ePing * a1 + ((bl + cs + r) / 750.0 + kPingOverhead + a2) * 80.0 + (a3 + r / 750.0) * 140.0 +
                  (tw + r) / 750.0 * 197.0) *
                     bigF * n * b +
                 burstTail + cm;
            if (ProfilerSubType != 0) {
                const double zc = ZCellSize;
                const double zb = ZCellBlanking * 0.01;
                const double az =
                    mainRange > 106.0 ? 0.003204345703125 : ((zb + zc) * 32768.0 / 750.0 + 122.0) * 3.0517578125e-05;
                e1 += (a1 * PingEnergy(*this, ZCellPowerLevel) +
                       ((2.0 * zc + zb) / 750.0 + kPingOverhead + 0.000255) * 80.0 + (az + zc / 750.0) * 140.0 +
                       ((zc + 0.19125) / 750.0) * 197.0) *
                      n * b * zc;
            }
        } else {
            const double nh = RegisterB != 0 ? 2.0 * n : n;
            const double a1h = Flag32 != 0 ? 2.0 * a1 : a1;
            const double lh = nh * b * 0.01 * T4Cm / 750.0;
            e1 = (ePing * a1h + (r * 2.2 / 750.0) * 197.0) * bigF * nh * b + bigF * lh * 470.0 +
                 (bigF * 0.18 * NumberOfCells * b / 750.0) * 197.0 + burstTail + cm;
            if (BurstMode == 1)
                a = T5 * 0.001953125 * BurstSamples;
        }

        // Mean power of a wave burst.
        double pw = 0.0;
        if (family != kMeridane && !highRes && WavesEnabled != 0) {
            const double kw = family == kQumo ? 4.0 : 3.0;
            const double wd = family == kQumo ? 25.0 : WaveCellPosition * 0.01;
            const double ws = WaveCellSize;
            const double aw = ws / 750.0;
            const double rw = (ws + wd) * 32768.0 / 750.0;
            const double bw = (2.0 * ws + wd) / 750.0 + kPingOverhead + a2;
            const double lw = (ws + tw) / 750.0;
            const double base = aw * PingEnergy(*this, WavePowerLevel) + bw * 80.0 + (ReceiveTerm(rw) + aw) * 140.0 +
                                lw * 197.0;
            const double np = UserWord33;
            if (ZlrCapable == 0) {
                pw = base * np * w * kw + 50.0 + w * 16.79;
            } else {
                const double ta = ZlrCells * ws;
                pw = base * np * w * (kw - 1.0) +
                     ((ReceiveTerm(rw) + ta / 750.0) * 140.0 + ((bl + ta) / 750.0 + kPingOverhead + a2) * 80.0 +
                      ((tw + ta) / 750.0) * 197.0) *
                         np * w +
                     50.0 + w * 16.79;
            }
        }

        // Mean over the measurement cycle, sleep included.
        double em = e1 * a / mi;
        if (family != kMeridane) {
            if (mi - a == 1.0)
                em += 50.0 / mi;
            else if (a < mi)
                em += ((mi - a - 1.0) * 1.3 + 400.0) / mi;
        }

        double pm = em;
        if (family == kRavik) {
            if (WavesEnabled != 0) {
                pm = ((PingEnergy(*this, RavikValue1150) * 0.11 / 750.0) * RavikReg1778 + 350.0) * RavikWord220 / mi +
                     em;
                if (DiagnosticsEnabled != 0)
                    pm += ((ePing * 0.2 / 750.0) * UserWord33 * UserWord32 + 350.0) * DiagnosticsSamples / di;
            }
        } else if (highRes) {
            pm = em * 1.3;
        } else if (WavesEnabled != 0) {
            if (WaveSamples > 0) {
                const double wsamples = WaveSamples / w + 3.0;
                const double k = std::ceil((wsamples + a) / mi);
                const double wi = WaveInterval;
                const double m = Div(wi - k * mi, mi) + 1.0;
                const double a2nd = m * a;
                pm = Div(a2nd * e1 + m * 400.0, wi) + Div(wsamples * pw, wi) + Div((wi - a2nd - wsamples) * 1.3, wi);
            } else {
                // Continuous waves.
                pm = pw;
            }
        }

        // Inductive-modem transfers: in standard mode the cheaper of the
        // continuous and the sleeping modem is taken.
        ImmWakeDelay = 5;
        ImmContinuous = 1;
        if (!highRes) {
            const double p1 = CalcImmTransferPower();
            ImmContinuous = 0;
            const double p0 = CalcImmTransferPower();
            ImmContinuous = p0 > p1 ? 1 : 0;
        }
        const double pimm = CalcImmTransferPower();

        const double ptot = pimm + pm;
        double pwp = 0.0;
        if (WpEnabled != 0 && WavesEnabled != 0) {
            const double s = planfig::DurationSeconds(*this);
            const double bursts = std::trunc(std::max(Div(s, WaveInterval), 0.0));
            pwp = std::max(Div(bursts * 9000.0, s), ptot * 0.015);
        }

        MeanPower = (pwp + ptot) * 0.001;
        double e = MeanPower * h;
        if (ImmEnabled != 0)
            e += (immStandby / mi) * h;
        EnergyRequired = e;

        if (family == kMeridane && SeasonalSchedule != 0) {
            int h1 = 0;
            int h2 = 0;
            int h3 = 0;
            SeasonHours(h1, h2, h3);
            // The battery figure follows the seasons; the energy figure stays.
            e = (h1 * em + h2 * e1 * a / planfig::AtLeastOne(Season2Interval) +
                 h3 * e1 * a / planfig::AtLeastOne(Season3Interval)) *
                0.001;
        }
        BatteryUtilization = BatteryShare(e, BatteryCapacity);
        break;
    }
    case kPointelo:
        // No energy model: the figures keep their values.
        break;
    default: {
        // Family 0 and the types the model does not know.
        const double d = d1 / 75.0 * PingEnergy(*this, PowerLevel) + 0.43;
        double e = d * lf * ha + h * 0.0017 + (1.0 - lf) * 0.06 * ha + (0.5 / c) * 0.045 * ha;
        if (Flag1270 == 1)
            e += ha * 0.013;
        MeanPower = d;
        if (Flag1154 != 0) {
            e *= 4.0;
            MeanPower *= 4.0;
        }
        if (DiagnosticsEnabled != 0) {
            const double hd = DiagnosticsSamples / di * h;
            const double k =
                LoadFromPings(static_cast<std::int16_t>(UserWord33), beams16, Flag1154) * 0.01;
            e += k * d * hd + (1.0 - k) * 0.06 * hd + hd * 0.0225;
        }
        if (ImmEnabled != 0)
            e += (immStandby / mi) * h;
        EnergyRequired = e;
        BatteryUtilization = BatteryShare(e, BatteryCapacity);
        break;
    }
    }

    // The load figure: in high-resolution mode the share of the burst that the pings take.
    std::int32_t load = MeasurementLoad;
    if (highRes) {
        const double x = Div(512.0, T5Cm) * (NumberOfBeams / 3.0) * 100.0 * NumberOfPings;
        load = ToInt32(std::ceil(Frequency >= planfig::kClass1010 ? x / 41.0 : x / 20.0));
    }
    LoadFigure = static_cast<std::uint16_t>(load);

    CalcVelocityPrecision();
    CalcMemory();
    CalcWpOutputSize();
}
