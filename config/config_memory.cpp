// Recorder memory that a deployment plan fills, the size of the serial output
// of onboard wave processing, and the mean power of the inductive-modem
// transfers.
//
// Divisions are real except where an integer division is named; zero
// divisors from a damaged plan count as 1 (plan_math.h).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "config/cconfig.h"
#include "config/plan_figures.h"
#include "config/plan_math.h"
#include "config/record_helpers.h"
#include "config/structures.h"

using planfig::EvenUp;
using planmath::Div;
using planmath::IDiv;
using planmath::ToStep;

namespace {

// Inertial-sensor packet format of a Stilon output code 0 to 3; 0 for others.
int StilonImuFormat(std::int32_t code)
{
    // CalcMemory adds no inertial-sensor record when this returns 0, so an unlisted code leaves
    // the sample size at its base value.
    switch (code) {
    case 0:
        return 0xCC;
    case 1:
        return 0xD2;
    case 2:
        return 0xD3;
    case 3:
        return 0xC3;
    default:
        return 0;
    }
}

// Seconds a modem transfer of n bytes takes: 10 bits a byte at 115200 bit/s.
double TransferSeconds(double bytes) { return bytes * 10.0 / 115200.0; }

// Diagnostics records over the duration: one header and the samples of each beam.
double DiagnosticsBytes(const CConfig& plan, double seconds, double di)
{
    if (plan.DiagnosticsEnabled == 0)
        return 0.0;
    // di divides directly here, so the caller must pass a nonzero interval. With 3 beams and 20
    // samples a record takes (9 + 32) * 20 + 36 = 856 bytes.
    return ((plan.NumberOfBeams * 3.0 + 32.0) * plan.DiagnosticsSamples + 36.0) * (seconds / di);
}

}  // namespace

// Each case totals the bytes for one instrument type, and the total then becomes MemoryRequired.
// PointeloDataRate and VerticalRange are written only for some types and keep their earlier values
// for the rest.
void CConfig::CalcMemory()
{
    const double s = planfig::DurationSeconds(*this);
    const double mi = planfig::AtLeastOne(ProfileInterval);
    const double c = planfig::AtLeastOne(CompassUpdateRate);
    const double di = planfig::AtLeastOne(DiagnosticsInterval);
    const double w = planfig::WaveSamplingRate(*this);
    const double p3 = static_cast<double>(planfig::ProfileRecordBytes(*this));
    const double z = planfig::ZlrSampleBytes(*this);
    // Kept real, so a part interval at the end of the duration counts as a fraction of a profile.
    const double m = s / mi;  // profiles over the duration
    const bool waves = WavesEnabled != 0;
    const std::int64_t beams = NumberOfBeams;
    const std::int64_t cells = NumberOfCells;

    double bytes = 0.0;
    switch (InstrumentType) {
    case kStilon: {
        double r = beams * 4.0 + 12.0;
        if (StilonFlag1254 != 0) {
            const int format = StilonImuFormat(StilonOutputCode);
            if (format != 0)
                r += GetImuRecordSize(format);
        }
        if (BurstMode == 0) {
            bytes = SamplingRate * s * r + (s / c) * 28.0;
        } else {
            // The rate is cut to a whole number before the two integer divisions. BurstSamples
            // 1000 at rate 8 gives k = 125 seconds, and c = 10 then gives perBurst = 12.
            const std::int64_t rate = planmath::ToInt32(std::trunc(SamplingRate));
            const std::int64_t k = IDiv(BurstSamples, rate);
            const std::int64_t perBurst = IDiv(k, static_cast<std::int64_t>(c));
            // One compass record is added to perBurst, so even a burst shorter than c holds one.
            // The last term is a fixed 1820 bytes for each burst.
            bytes = (perBurst + 1.0) * m * 28.0 + m * BurstSamples * r + 4.0 * m * 455.0;
        }
        break;
    }
    case kCorvaneProfiler: {
        const std::int64_t x = beams * cells;
        if (HighResolution != 0) {
            bytes = (4.0 * x + 56.0) * m;
            // In burst mode every sample is stored as a full record, hence the multiplication.
            // Wave data is not counted in the high-resolution branch.
            if (BurstMode == 1)
                bytes *= BurstSamples;
        } else if (Flag76 != 0) {
            bytes = static_cast<double>(EvenUp(x + 120)) * m;
        } else {
            bytes = static_cast<double>(EvenUp(3 * x + 32)) * m;
            if (waves)
                bytes += Div(s, WaveInterval) * (WaveSamples * 24.0 + 60.0);
        }
        break;
    }
    case kQumo: {
        // Whole seconds taken by a wave burst: 1024 samples at a rate of 2 give 512, or 622 once
        // the 110 for processing is added.
        std::int64_t ws = waves ? static_cast<std::int64_t>(std::trunc(WaveSamples / w)) : 0;
        if (WpEnabled != 0)
            ws += 110;
        // The profiles that a wave burst displaces are not recorded.
        const double profileBytes = (s / mi - static_cast<double>(IDiv(ws, ProfileInterval))) * p3;
        if (!waves) {
            bytes = profileBytes;
            break;
        }
        const double burst = WaveSamples * 24.0 + z + 60.0;
        // With no burst length the waves are sampled throughout, so the count is w * s and the z +
        // 60 overhead occurs once. Profile bytes are left out of this branch.
        if (QumoWord12 == 0 && WaveSamples == 0) {
            bytes = w * s * 24.0 + z + 60.0;
        } else if (QumoWord12 == 0) {
            bytes = profileBytes + burst * Div(s, WaveInterval);
        } else {
            // Doubling the interval halves the burst count, because each pair of intervals holds
            // one wave burst and one burst of 512 ZLR samples. A day at WaveInterval 3600 gives u
            // = 12.
            const double u = Div(s, 2.0 * WaveInterval);
            bytes = profileBytes + burst * u + (512.0 * z + 60.0) * u;
        }
        // Reached only with waves on, since the case has already ended otherwise. Each wave
        // interval adds one processed record of rw bytes, and profileBytes is added on top of the
        // branch totals above.
        if (WpEnabled != 0) {
            const double i = planfig::WpBinsI(*this);
            const double j = planfig::WpBinsJ(*this);
            double rw = WpBandParameters != 0 ? 176.0 : 80.0;
            if (WpEnergySpectra != 0)
                rw += 2.0 * j + 46.0;
            if (WpFourierCoefficients != 0)
                rw += 8.0 * i + 40.0;
            bytes += Div(s, WaveInterval) * rw + profileBytes;
        }
        break;
    }
    case kRavik:
        bytes = static_cast<double>(EvenUp((beams * cells + 10) * 3)) * m;
        // The wave addition is per profile here, not per WaveInterval as for the other types.
        if (waves)
            bytes += (cells + 34.0) * m;
        break;
    case kMeridane: {
        double records = m;
        // A seasonal plan replaces m altogether: each season's hours become seconds and are
        // divided by that season's interval. The first season uses ProfileInterval, so 1000 hours
        // at 600 seconds give 6000 records.
        if (SeasonalSchedule != 0) {
            int h1 = 0;
            int h2 = 0;
            int h3 = 0;
            SeasonHours(h1, h2, h3);
            records = h2 * 3600.0 / planfig::AtLeastOne(Season2Interval) + h1 * 3600.0 / mi +
                      h3 * 3600.0 / planfig::AtLeastOne(Season3Interval);
        }
        bytes = records * p3 + DiagnosticsBytes(*this, s, di);
        break;
    }
    case kPointelo:
        // Streams only: the figure is the data rate.
        PointeloDataRate = planmath::ToInt32(std::trunc((beams * 4.0 + 6.0) * SamplingRate));
        bytes = 0.0;
        break;
    default: {
        double record;
        // Flag72 takes precedence when both flags are 1. Only the Flag1270 record is scaled by
        // AverageInterval.
        if (Flag72 == 1)
            record = static_cast<double>(EvenUp(3 * beams + 68));
        else if (Flag1270 == 1)
            record = static_cast<double>(EvenUp((beams + 14) * 3)) * AverageInterval;
        else
            record = static_cast<double>(EvenUp(3 * beams + 32));
        bytes = m * record;
        // Must come before the diagnostics are added, so that the factor of 4 applies to the
        // measurement records alone.
        if (Flag1154 != 0)
            bytes *= 4.0;
        bytes += DiagnosticsBytes(*this, s, di);
        break;
    }
    }

    MemoryRequired = ToStep(bytes * (1.0 / 1048576.0), 1);

    switch (InstrumentType) {
    case kCorvaneProfiler:
    case kQumo:
    case kMeridane:
        VerticalRange = VerticalDistance(static_cast<std::int16_t>(NumberOfCells), CellSize);
        break;
    case kRavik:
        VerticalRange = VerticalDistance(static_cast<std::int16_t>(NumberOfCells), CellSize) +
                        BeamToVertical(BlankingDistance) * 0.01;
        break;
    default:
        break;
    }
}

// The size has three layouts: raw records when processing is off, NMEA text, and binary. The
// optional parts are added according to the same Wp switches in both processed layouts.
void CConfig::CalcWpOutputSize()
{
    if (WpSerialOutput == 0) {
        WpOutputBytes = 0;
        return;
    }
    const std::int64_t p3 = planfig::ProfileRecordBytes(*this);
    if (WpEnabled == 0) {
        // Raw records: the profile, and with waves the burst with its ZLR sample.
        double r = static_cast<double>(p3);
        if (WavesEnabled != 0)
            r = planfig::ZlrSampleBytes(*this) + 60.0 + static_cast<double>(p3) + WaveSamples * 24.0;
        // The 18-byte part is counted once per whole group of UserWord190 samples: 1024 samples in
        // groups of 128 add 8 * 18 = 144 bytes.
        WpOutputBytes =
            planmath::ToInt32(r + static_cast<double>(IDiv(WaveSamples, static_cast<std::int64_t>(UserWord190)) * 18));
        return;
    }

    const double i = planfig::WpBinsI(*this);
    const double j = planfig::WpBinsJ(*this);
    double bytes;
    if (WpOutputNmea == 1) {
        bytes = 72.0 * NumberOfCells + (WpWaveParameters != 0 ? 196.0 : 76.0);
        if (WpBandParameters != 0)
            bytes += 156.0;
        if (WpEnergySpectra != 0)
            bytes += static_cast<double>(EvenUp(static_cast<std::int64_t>(5.0 * j + 47.0)));
        // This equals 16 * i + 200, so i = 10 adds 360 bytes.
        if (WpFourierCoefficients != 0)
            bytes += ((8.0 * i + 8.0) / 2.0 + 46.0) * 4.0;
    } else {
        // The band, spectrum and Fourier sizes match those in rw of CalcMemory, so change them
        // together. The 80 bytes of wave parameters are optional here but always counted there.
        bytes = static_cast<double>(p3);
        if (WpWaveParameters != 0)
            bytes += 80.0;
        if (WpBandParameters != 0)
            bytes += 96.0;
        if (WpEnergySpectra != 0)
            bytes += 2.0 * j + 46.0;
        if (WpFourierCoefficients != 0)
            bytes += (i + 5.0) * 8.0;
        bytes += 18.0;
    }
    WpOutputBytes = planmath::ToInt32(bytes);
}

// Besides returning the mean power, this can set ImmContinuous and raise ImmWakeDelay in the plan.
// It never clears ImmContinuous, so a later call starts from what an earlier one left.
double CConfig::CalcImmTransferPower()
{
    if (ImmPowerModel == 0)
        return 0.0;

    const double s = planfig::DurationSeconds(*this);
    const double w = planfig::WaveSamplingRate(*this);
    const bool waves = WavesEnabled != 0;
    const bool profiler = InstrumentType == kCorvaneProfiler;
    const bool qumo = InstrumentType == kQumo;
    const bool hrBurst = profiler && HighResolution != 0 && BurstMode == 1;

    // Bytes of a profile, a wave burst and a ZLR burst, and the burst's duration.
    double bp = 0.0;
    double bw = 0.0;
    double ba = 0.0;
    double tw = 0.0;
    if (qumo) {
        bp = static_cast<double>(planfig::ProfileRecordBytes(*this));
        if (waves) {
            bw = WaveSamples * 24.0 + 60.0;
            tw = WaveSamples / w;
        }
        // The window is cut to whole steps of 0.0239: a window of 1 gives 41 steps and 94 + 512 *
        // 41 = 21086 bytes.
        if (ZlrCapable != 0 && QumoWord12 != 0)
            ba = 94.0 + 512.0 * std::trunc(WaveZlrWindowSize / 0.0239);
    } else if (profiler) {
        const double x = static_cast<double>(NumberOfBeams) * NumberOfCells;
        if (HighResolution != 0) {
            bp = 4.0 * x + 56.0;
            if (BurstMode == 1) {
                bw = BurstSamples * bp;
                tw = static_cast<double>(BurstSamples) / DecodePowerOfTwo(SamplingRateCode);
            }
        } else {
            bp = static_cast<double>(EvenUp(3 * static_cast<std::int64_t>(x) + 32));
        }
    }

    const double tp = TransferSeconds(bp);
    // The longer of the two bursts is used, not their sum, so the time covers whichever kind is
    // sent.
    const double tBurst = std::max(TransferSeconds(bw), TransferSeconds(ba));

    // Does a transfer fit between the measurements? If not, the modem stays on.
    double avail = 0.0;
    if (qumo) {
        const double need = ImmWakeDelay + tBurst + tp + 10.0;
        // The tighter gap decides. WaveInterval 3600, ProfileInterval 600, AverageInterval 60 and
        // tw 512 leave 3028 and 540, so avail is 540.
        avail = std::min(static_cast<double>(WaveInterval) - AverageInterval - tw,
                         static_cast<double>(ProfileInterval) - AverageInterval);
        if (need > avail)
            ImmContinuous = 1;
    } else if (profiler) {
        const double need = std::max(tp, TransferSeconds(bw)) + 10.0 + ImmWakeDelay;
        avail = hrBurst ? std::max(ProfileInterval - tw, 0.0)
                        : std::max(static_cast<double>(ProfileInterval) - AverageInterval, 0.0);
        if (need > avail)
            ImmContinuous = 1;
    }

    // A short idle time is bridged by a longer wake delay.
    const std::int64_t idle = static_cast<std::int64_t>(std::trunc(avail)) - ImmWakeDelay;
    // For example, avail 30.4 with a delay of 25 leaves 5 idle seconds, and the delay becomes 35.
    // For the two modem types handled above, an idle time this short has already set
    // ImmContinuous, because need includes the delay plus 10.
    if (idle >= 1 && idle <= 9)
        ImmWakeDelay = planmath::ToInt32(std::trunc(avail) + 5.0);

    // Transfers over the duration.
    double nw = 0.0;
    double np = 0.0;
    if (qumo) {
        if (waves)
            nw = std::trunc(std::max(Div(s, WaveInterval), 0.0));
        // Each wave burst takes the place of a profile. A day with intervals of 600 and 3600 and
        // tw = 512 gives 144 - 0 - 24 = 120 profiles.
        np = std::trunc(std::max(Div(s, ProfileInterval) - std::trunc(Div(tw, ProfileInterval)) - nw, 0.0));
    } else if (profiler) {
        if (hrBurst)
            nw = std::trunc(std::max(Div(s, ProfileInterval), 0.0));
        else
            np = std::trunc(std::max(Div(s, ProfileInterval), 0.0));
    }

    double onP;
    double onW;
    // A modem that stays on needs 1 second of overhead instead of 10, but its burst time then
    // includes the measurement time tw.
    if (ImmContinuous != 0) {
        onP = tp + 1.0;
        onW = tp + 1.0 + tw;
    } else {
        onP = tp + 10.0;
        onW = tBurst + tp + 10.0;
    }
    // Read after the adjustment above, so a lengthened delay is charged to every transfer.
    const double wake = ImmWakeDelay;
    // Dividing by the duration turns the total into a mean, and 10 is added even without
    // transfers. With np = 144, wake = 5, onP = 11 and one day, 144 * 2300 / 86400 + 10 is about
    // 13.8.
    return Div(nw * ((wake + onW) * 110.0 + 540.0) + np * ((wake + onP) * 110.0 + 540.0), s) + 10.0;
}
