// Configuration, processing parameters, burst header, samples, the start and
// clearing of a run, and the result getters.
#include "swell_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swell {

// Holds the one shared SwellState and carries a burst from setup to report. The header fixes the
// sample count n and resets the counters, after which each sample is stored at index received.
// Process then checks the burst, resets the outputs, calls RunWaveAnalysis and sets resultsValid.
// The getters convert the members into the caller's records: GetWavePar and GetBandEst test
// resultsValid, while the spectrum getters copy what the arrays hold at that moment.
SwellState& GlobalState()
{
    // Static storage: zero at load, no heap.
    static SwellState state;
    return state;
}

float SwellState::EffectiveRate(uint32_t samplingRate)
{
    // Rate code 0 is the 0.75 Hz sampling of the slow instruments.
    return samplingRate == 0 ? 0.75f : static_cast<float>(samplingRate);
}

namespace {

// Blanking distance used for the velocity noise level.
float BlankingDistance(const XqInstrumentConfig& c)
{
    const double b = c.blankingCount;
    if (c.instrumentType == 1)
        return static_cast<float>(b * 100.0 * 16.0 * 750.0 / 6000000.0);
    // At 400000 with a blankingCount of 1 this gives 750 / 25000 * 100 = 3. A frequency of zero
    // gives an infinity or NaN, which InitProcessing catches when it tests the noise denominator.
    return static_cast<float>(750.0 / (static_cast<double>(c.acousticFrequency) * 0.0625) * (b * 100.0));
}

bool IsPowerOfTwo(int v)
{
    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 768 & 767
    // leaves 512.
    return v > 0 && (v & (v - 1)) == 0;
}

}  // namespace

// Has to run before SetProcPar and SetWaveHeader, which take their limits and distances from cfg.
// SetWaveHeader writes nominalSamples into cfg, so a later call here replaces that count.
void SwellState::SetInstrumentConfig(const XqInstrumentConfig& config)
{
    cfg = config;
    blankingDistance = BlankingDistance(cfg);
}

void SwellState::SetProcPar(XqProcPar& par)
{
    // Defaults and limits, each written back into the caller's record.
    if (par.method < 1 || par.method > 4)
        par.method = 1;
    // NaN fails each comparison, so the isfinite test is what sends it to the default.
    if (par.freqStep <= 0.0f || par.freqStep > 0.1f || !std::isfinite(par.freqStep))
        par.freqStep = 0.01f;
    if (par.lowFreqMin <= 0.0f || par.lowFreqMin >= 1.0f || !std::isfinite(par.lowFreqMin))
        par.lowFreqMin = 0.02f;
    if (par.lowFreqMax <= 0.0f || !std::isfinite(par.lowFreqMax))
        par.lowFreqMax = 1.0f;
    else if (par.lowFreqMax < par.lowFreqMin)
        par.lowFreqMax = static_cast<float>(static_cast<double>(par.lowFreqMin) + par.freqStep);
    if (par.highFreqMin <= 0.0f || par.highFreqMin >= 2.0f || !std::isfinite(par.highFreqMin))
        par.highFreqMin = 0.02f;
    if (par.highFreqMax <= 0.0f || !std::isfinite(par.highFreqMax))
        par.highFreqMax = 2.0f;

    // The usable range ends below the Nyquist frequency of each series.
    if (cfg.samplingRate == 1) {
        // The surface series holds two values per sample, so its limit is about twice that of the
        // other channels: at 1 Hz the Nyquist frequencies are 0.5 and 1, and the caps sit 0.01
        // below them.
        if (par.lowFreqMax >= 0.5f) par.lowFreqMax = 0.49f;
        if (par.highFreqMax >= 1.0f) par.highFreqMax = 0.99f;
    } else if (cfg.samplingRate > 1) {
        if (par.lowFreqMax >= 1.0f) par.lowFreqMax = 0.99f;
        if (par.highFreqMax >= 2.0f) par.highFreqMax = 1.99f;
    } else {
        if (par.lowFreqMax > 0.375f) par.lowFreqMax = 0.375f;
        if (par.highFreqMax > 0.75f) par.highFreqMax = 0.75f;
    }
    if (cfg.instrumentType == 16)
        par.highFreqMax = par.lowFreqMax;

    if (par.crossSmoothing <= 0 || par.crossSmoothing > 512) par.crossSmoothing = 32;
    if (par.autoSmoothing <= 0 || par.autoSmoothing > 512) par.autoSmoothing = 32;
    if (par.directionBins > kBinsMax || par.directionBins < 2) par.directionBins = kBinsMax;

    const int maskLimit = cfg.instrumentType == 16 ? 7 : 8;
    // Method 4 needs a mask of at least maskLimit; with a limit of 8, a mask of 5 falls back to
    // method 3 and becomes 7.
    if (par.method == 4 && par.channelMask < maskLimit) {
        par.method = 3;
        par.channelMask = 7;
    }
    if (par.directionTowards != 0) par.directionTowards = 1;

    // A range whose end fell below its start (a cap below the start) is one frequency.
    if (par.lowFreqMax < par.lowFreqMin) par.lowFreqMax = par.lowFreqMin;
    if (par.highFreqMax < par.highFreqMin) par.highFreqMax = par.highFreqMin;

    const double step = par.freqStep;
    // Both ends count, hence the added 1: 0.02 to 0.49 in steps of 0.01 is 47 steps and 48
    // frequencies. The count stays a double until it has been capped, so a tiny step cannot
    // overflow the int.
    double lowCount = std::trunc((static_cast<double>(par.lowFreqMax) - par.lowFreqMin) / step) + 1.0;
    if (lowCount > kLowMax) {
        lowCount = kLowMax;
        par.lowFreqMax = static_cast<float>(par.lowFreqMin + (kLowMax - 1) * step);
    }
    double highCount = std::trunc((static_cast<double>(par.highFreqMax) - par.highFreqMin) / step) + 1.0;
    if (highCount > kHighMax) {
        highCount = kHighMax;
        par.highFreqMax = static_cast<float>(par.highFreqMin + (kHighMax - 1) * step);
    }
    nLow = std::max(1, static_cast<int>(lowCount));
    nHigh = std::max(1, static_cast<int>(highCount));

    method = par.method;
    lowFreqMin = par.lowFreqMin;
    lowFreqMax = par.lowFreqMax;
    highFreqMin = par.highFreqMin;
    highFreqMax = par.highFreqMax;
    freqStep = par.freqStep;
    mountingHeight = par.mountingHeight;
    directionOffset = par.directionOffset;
    crossSmoothing = par.crossSmoothing;
    autoSmoothing = par.autoSmoothing;
    spectrumType = par.spectrumType;
    channelMask = par.channelMask;
    directionBins = par.directionBins;
    pressureOffset = par.pressureOffset;
    directionTowards = par.directionTowards;

    // Each frequency is computed from its index, so rounding errors do not add up. Entries from
    // nLow on keep earlier values, so readers have to stop at nLow.
    for (int i = 0; i < nLow; ++i) fLow[i] = lowFreqMin + i * freqStep;
    for (int i = 0; i < nHigh; ++i) fHigh[i] = highFreqMin + i * freqStep;
}

void SwellState::SetWaveHeader(XqWaveHeader& hdr)
{
    // Counts the FFT cannot take are rounded down to a supported length.
    int count = hdr.sampleCount;
    // A count of 3000 becomes 2048, 1500 becomes 1024 and 700 becomes 512. Counts below 512 pass
    // unchanged and are refused later by SampleCountSupported.
    if (count > 2048)
        count = 2048;
    else if (count >= 1025 && count <= 2047)
        count = 1024;
    else if (count >= 513 && count <= 1023)
        count = 512;
    hdr.sampleCount = static_cast<uint16_t>(count);
    header = hdr;
    n = count;
    cfg.nominalSamples = static_cast<uint32_t>(count);

    heading = hdr.heading;
    pitch = hdr.pitch;
    roll = hdr.roll;
    surfaceTrackOffset = hdr.surfaceTrackOffset;

    // For a type other than 1 and 3, take f 400000, cellSizeCount 500, cellDistanceCount 200 and
    // blankingCount 1: d is floor(5976.56), size is 59.76 / 256, about 0.233, and start is
    // floor(457.76 - 3) * 0.01 = 4.54, so cellDistance is about 4.77. The floors cut at several
    // stages, so reordering the arithmetic can change the result.
    const double f = cfg.acousticFrequency;
    const double c2 = hdr.cellDistanceCount;
    const double c28 = hdr.cellSizeCount;
    const double b = cfg.blankingCount;
    double d;
    if (cfg.instrumentType == 1)
        d = std::floor(c28 * 100.0 * 750.0 / 480000.0 * 100.0) * 0.01;
    else
        d = std::floor(750.0 / (f * 4.0 / 255.0) * (c28 * 100.0));
    const double size = static_cast<float>(d * 0.01 * 0.00390625);
    const double g0 = c2 * 100.0 * 0.02288818359375;
    double start;
    // Type 1 cuts to hundredths before the final scaling, the others to whole units; type 3
    // subtracts the cell size in place of the blanking.
    if (cfg.instrumentType == 1)
        start = std::floor((g0 - std::floor(b * 100.0 * 16.0 * 750.0 / 6000000.0 * 100.0) * 0.01) * 100.0) * 0.0001;
    else if (cfg.instrumentType == 3)
        start = std::floor(g0 - size * 100.0) * 0.01;
    else
        start = std::floor(g0 - std::floor(750.0 / (f * 0.0625) * (b * 100.0))) * 0.01;
    cellSize = static_cast<float>(size);
    cellStart = static_cast<float>(start);
    cellDistance = static_cast<float>(static_cast<double>(cellStart) + cellSize);

    ResetBurstCounters();
}

// Clears burstValid as well, so after a new header Process refuses the burst until that flag is
// set again.
void SwellState::ResetBurstCounters()
{
    burstValid = 0;
    received = 0;
    missing = 0;
    errorCode = 0;
}

bool SwellState::SampleCountSupported() const
{
    return IsPowerOfTwo(n) && n >= 512 && n <= kMaxSamples;
}

namespace {

// Common form of the two sample layouts. The setters fill it by position, so the order of these
// fields has to match their initialiser lists.
struct SampleValues {
    bool valid;
    float pressure, distance1, v1, v2, v3, distance2;
};

}  // namespace

// Shared by both sample layouts: store one sample or repeat the previous one.
static void StoreSample(SwellState& s, const SampleValues& v)
{
    // Writes at received but does not advance it; the calling setter does that. A sample beyond n
    // is dropped and does not count as missing.
    const int i = s.received;
    if (i < 0 || i >= s.n || i >= kMaxSamples)
        return;
    if (v.valid) {
        // The offset goes into the pressure and both surface elements, while distance2 keeps the
        // value as delivered.
        const float offset = (s.cfg.instrumentType == 3 && s.cfg.acousticFrequency == 400000.0f)
                                 ? s.surfaceTrackOffset
                                 : 0.0f;
        s.pressure[i] = v.pressure + s.pressureOffset + offset;
        s.velocity[0][i] = v.v1;
        s.velocity[1][i] = v.v2;
        s.velocity[2][i] = v.v3;
        s.distance2[i] = v.distance2;
        // Two distances per sample form one series at twice the sample rate: sample 5 fills
        // elements 10 and 11.
        s.surface[2 * i] = v.distance1 + offset;
        s.surface[2 * i + 1] = v.distance2 + offset;
    } else {
        // A missing sample repeats the one before it (zeros at the start).
        const int p = i - 1;
        s.pressure[i] = p >= 0 ? s.pressure[p] : 0.0f;
        for (int c = 0; c < 3; ++c) s.velocity[c][i] = p >= 0 ? s.velocity[c][p] : 0.0f;
        s.distance2[i] = p >= 0 ? s.distance2[p] : 0.0f;
        s.surface[2 * i] = p >= 0 ? s.surface[2 * p] : 0.0f;
        s.surface[2 * i + 1] = p >= 0 ? s.surface[2 * p + 1] : 0.0f;
        ++s.missing;
    }
}

// A beam amplitude at or below 17 counts marks an unreliable burst.
static void CheckAmplitudes(SwellState& s, uint16_t amp1, uint16_t amp2, uint16_t amp3)
{
    // One weak beam in one sample is enough: 17 sets the bit, 18 does not. Good samples that
    // follow leave it set.
    if (!(static_cast<float>(amp1) > 17.0f) || !(static_cast<float>(amp2) > 17.0f) ||
        !(static_cast<float>(amp3) > 17.0f))
        s.errorCode |= kErrLowAmplitude;
}

void SwellState::SetWaveSample(XqWaveSample& sample)
{
    SampleValues v{sample.valid != 0, sample.pressure, sample.surfaceDistance1, sample.velocity1,
                   sample.velocity2, sample.velocity3, sample.surfaceDistance2};
    StoreSample(*this, v);
    // Set in the caller's record after use, so a caller that reuses the record for a missing
    // sample has to clear the flag again.
    sample.valid = 1;
    ++received;
    CheckAmplitudes(*this, sample.amplitude[0], sample.amplitude[1], sample.amplitude[2]);
}

void SwellState::SetWaveSampleSuv(XqWaveSampleSuv& sample)
{
    SampleValues v{sample.valid != 0, sample.pressure, sample.surfaceDistance1, sample.velocity1,
                   sample.velocity2, sample.velocity3, sample.surfaceDistance2};
    const int i = received;
    if (i < 0 || i >= n || i >= kMaxSamples)
        return;
    StoreSample(*this, v);
    // Taken from the record even when the sample is missing, unlike the values that StoreSample
    // repeats.
    suvSeries[0][i] = sample.suv[1];
    suvSeries[1][i] = sample.suv[2];
    sample.valid = 1;
    ++received;
    CheckAmplitudes(*this, sample.amplitude[0], sample.amplitude[1], sample.amplitude[2]);
}

void SwellState::InitProcessing()
{
    tm02 = tp = dirTp = sprTp = meanDir = unidirectivity = hm0 = 0.0f;
    h3 = t3 = h10 = t10 = hmax = tmax = tz = 0.0f;
    for (int i = 0; i < kLowMax; ++i)
        psurf[i] = vsurf[i] = dir[i] = spr[i] = a1[i] = b1[i] = a2[i] = b2[i] = 0.0f;
    for (int i = 0; i < kHighMax; ++i) used[i] = high[i] = 0.0f;

    fs = EffectiveRate(cfg.samplingRate);

    // Velocity noise level; a denominator that is not positive gives none.
    const double den = std::sqrt(static_cast<double>(cfg.noiseCount)) * blankingDistance;
    // The negated comparison also catches NaN. With noiseCount 100 and blankingDistance 3, den is
    // 30, noiseN1 is 18.75 and noiseLevel is 0.1875, whose square the sensor spectra subtract from
    // the velocity terms.
    if (cfg.instrumentType == 16 || !(den > 0.0) || !std::isfinite(den)) {
        noiseN1 = 0.0f;
        noiseLevel = 0.0f;
    } else {
        noiseN1 = static_cast<float>(562.5 / den);
        noiseLevel = noiseN1 / 100.0f;
    }

    resultsValid = 0;
    m = static_cast<int>(method);
    tolerance = 1e-5;
    iterations = 3;
    twoPass = 1;
}

void SwellState::ClearResults()
{
    resultsValid = 0;
    tm02 = tp = dirTp = sprTp = meanDir = unidirectivity = hm0 = kNoData;
    h3 = t3 = h10 = t10 = hmax = tmax = tz = kNoData;
    pbar = kNoData;
    meanSurface = meanSurface2 = kNoData;
    for (int i = 0; i < kLowMax; ++i) {
        a1[i] = b1[i] = a2[i] = b2[i] = dir[i] = spr[i] = psurf[i] = vsurf[i] = 0.0f;
        transferRatio[i] = 0.0;
    }
    for (int i = 0; i < kHighMax; ++i) used[i] = high[i] = 0.0f;
    const int bins = std::clamp(directionBins, 0, kBinsMax);
    for (int i = 0; i < kLowMax; ++i)
        for (int j = 0; j < bins; ++j) fullDir[i][j] = 0.0f;
    // This clears input, not only results: the surface distances have to be loaded again before
    // another run.
    for (float& v : surface) v = 0.0f;
    errorCode = kErrNoBurst;
    spectrumTypeUsed = 0;
}

bool SwellState::Process()
{
    if (!burstValid || !SampleCountSupported()) {
        ClearResults();
        return false;
    }
    InitProcessing();
    RunWaveAnalysis();
    // Only the no-burst bit voids the results; a burst flagged for low amplitude can still be
    // reported, with its bit in errorCode.
    resultsValid = (errorCode & kErrNoBurst) ? 0 : 1;
    return resultsValid != 0;
}

// ---------------------------------------------------------------- getters

void SwellState::GetWavePar(XqWavePar& p)
{
    auto setNoData = [&p](bool withSecondDistance) {
        p.tm02 = p.tp = p.dirTp = p.sprTp = p.meanDir = p.unidirectivity = p.hm0 = kNoData;
        p.h3 = p.t3 = p.h10 = p.t10 = p.hmax = p.tmax = p.tz = p.meanPressure = kNoData;
        p.meanSurfaceDistance = kNoData;
        if (withSecondDistance) p.meanSurfaceDistance2 = kNoData;
        p.cutoffFrequency = kNoData;
        p.meanWaveHeight = kNoData;
    };
    setNoData(true);
    p.surfaceBadCount = 0;
    p.surfaceSpikeCount = 0;
    p.errorCode = kErrNoBurst;
    p.waveCount = -9;

    if (resultsValid) {
        p.tm02 = tm02;
        p.tp = tp;
        p.dirTp = dirTp;
        p.sprTp = sprTp;
        p.meanDir = meanDir;
        p.unidirectivity = unidirectivity;
        p.hm0 = hm0;
        p.h3 = h3;
        p.t3 = t3;
        p.h10 = h10;
        p.t10 = t10;
        p.hmax = hmax;
        p.tmax = tmax;
        p.tz = tz;
        p.meanPressure = static_cast<float>(pbar);
        p.surfaceBadCount = badCount;
        p.surfaceSpikeCount = spikeCount;
        p.errorCode = errorCode;
        p.meanSurfaceDistance = meanSurface;
        p.meanSurfaceDistance2 = meanSurface2;
        p.cutoffFrequency = cutoffFrequency;
        p.waveCount = waveCount;
        p.meanWaveHeight = meanWaveHeight;
    } else {
        p.surfaceSpikeCount = missing;
    }
    // A surface spectrum was asked for without valid surface data, so the values written above are
    // withdrawn; meanSurfaceDistance2 and errorCode stay as they were.
    if (spectrumType == 3 && !surfaceValid) {
        setNoData(false);
        p.surfaceBadCount = 0;
        p.surfaceSpikeCount = missing;
        p.waveCount = waveCount;
    }
    p.spectrumTypeUsed = spectrumTypeUsed;
}

namespace {

// The record carries some coefficients negated; a frequency without data
// keeps its no-data value.
float Negated(float coefficient)
{
    return coefficient == kNoData ? kNoData : -coefficient;
}

}  // namespace

void SwellState::GetWaveSpectrum(XqWaveSpectrum& s)
{
    const bool surfaceFailed = spectrumType == 3 && !surfaceValid;
    // Clears from pressureSurfaceSpectrum to the end of the record, so its entries from nLow on
    // read 0. The place of a field in the record decides whether it is cleared here.
    std::memset(reinterpret_cast<unsigned char*>(&s) + offsetof(XqWaveSpectrum, pressureSurfaceSpectrum), 0,
                sizeof(XqWaveSpectrum) - offsetof(XqWaveSpectrum, pressureSurfaceSpectrum));
    s.spectrumMask = surfaceValid ? 15 : 11;
    s.lowCount = nLow;
    s.highCount = nHigh;
    for (int i = 0; i < nHigh && i < kHighMax; ++i) s.highSpectrum[i] = surfaceFailed ? kNoData : high[i];
    for (int i = 0; i < nLow && i < kLowMax; ++i) {
        s.pressureSurfaceSpectrum[i] = psurf[i];
        s.velocitySurfaceSpectrum[i] = vsurf[i];
        s.direction[i] = dir[i];
        s.spread[i] = spr[i];
        if (i < cutIndex || m == 1) {
            s.coefE[i] = Negated(b1[i]);
            s.coefF[i] = Negated(a1[i]);
            s.coefG[i] = Negated(a2[i]);
            s.coefH[i] = b2[i];
            // A ratio beyond the float range is reported as no data.
            const float ratio = static_cast<float>(transferRatio[i]);
            s.transferRatio[i] = std::isfinite(ratio) ? ratio : kNoData;
        } else {
            s.coefE[i] = s.coefF[i] = s.coefG[i] = s.coefH[i] = s.transferRatio[i] = kNoData;
            dir[i] = spr[i] = kNoData;
        }
        if (surfaceFailed) {
            s.direction[i] = s.spread[i] = kNoData;
            s.coefE[i] = s.coefF[i] = s.coefG[i] = s.coefH[i] = s.transferRatio[i] = kNoData;
        }
    }
    // Runs after the surfaceFailed step, so for this method direction, spread and the coefficients
    // are filled in again, while the transfer ratio and highSpectrum stay no data.
    if (m == 1) {
        // The point method has no directional cut: every frequency is reported.
        for (int i = 0; i < nLow && i < kLowMax; ++i) {
            s.pressureSurfaceSpectrum[i] = psurf[i];
            s.velocitySurfaceSpectrum[i] = vsurf[i];
            s.direction[i] = dir[i];
            s.spread[i] = spr[i];
            s.coefE[i] = Negated(b1[i]);
            s.coefF[i] = Negated(a1[i]);
            s.coefG[i] = Negated(a2[i]);
            s.coefH[i] = b2[i];
        }
    }
}

void SwellState::GetMeanBurstCurrent(XqMeanCurrent& c) const
{
    // The caller chooses through kind: 0 asks for the components, 1 for speed and a direction
    // converted from radians to degrees. Another kind leaves the three values untouched.
    if (c.kind == 0) {
        c.value1 = static_cast<float>(curEast);
        c.value2 = static_cast<float>(curNorth);
        c.value3 = static_cast<float>(curUp);
    } else if (c.kind == 1) {
        c.value1 = static_cast<float>(curSpeed);
        c.value2 = static_cast<float>(curDir * 180.0 / M_PI);
        c.value3 = 0.0f;
    }
}

namespace {

// Largest of value x 10000 over the spectrum (0 when none is positive).
double ScaleOf(const float* e, int count)
{
    double scale = 0.0;
    for (int i = 0; i < count; ++i) {
        const double v = static_cast<double>(e[i]) * 10000.0;
        if (std::isfinite(v) && v > scale) scale = v;
    }
    return scale;
}

uint16_t Scaled(float e, double scale, double limit)
{
    if (!(scale > 0.0)) return 0;  // an all-zero spectrum stays 0 with scale 0
    // With a peak of 0.5 the scale is 5000, so the peak maps to 65535 and 0.25 to 32767 after
    // truncation. A reader gets a value back as stored * scale / 655350000.
    const double v = std::trunc(static_cast<double>(e) * 65535.0 * 10000.0 / scale);
    if (!(v > 0.0)) return 0;
    return static_cast<uint16_t>(std::min(v, limit));
}

uint32_t ScaleField(double scale)
{
    // Capped because a cast beyond 32 bits is undefined. The fraction is dropped, so a scale below
    // 1 is stored as 0.
    return static_cast<uint32_t>(std::min(scale, 4294967295.0));
}

}  // namespace

void SwellState::GetScaledEnergySpec(XqScaledEnergySpec& r) const
{
    const int count = std::clamp(spectrumTypeUsed == 3 ? nHigh : nLow, 0, kHighMax);
    for (int i = 0; i < std::clamp(nHigh, 0, kHighMax); ++i) r.values[i] = 0;
    const double scale = ScaleOf(used, count);
    for (int i = 0; i < count; ++i) r.values[i] = Scaled(used[i], scale, 65535.0);
    r.scale = ScaleField(scale);
}

void SwellState::GetScaledEnergySpecAllType(XqScaledEnergySpecAll& r) const
{
    std::memset(r.pressureSpectrum, 0, sizeof r.pressureSpectrum);
    std::memset(r.velocitySpectrum, 0, sizeof r.velocitySpectrum);
    std::memset(r.highSpectrum, 0, sizeof r.highSpectrum);
    const int low = std::clamp(nLow, 0, kLowMax);
    const int hi = std::clamp(nHigh, 0, kHighMax);
    double scale = ScaleOf(psurf, low);
    // Each spectrum has its own scale, so scale has to be recomputed before each loop. The limit
    // puts the peak at 65534 here, one below that of GetScaledEnergySpec.
    for (int i = 0; i < low; ++i) r.pressureSpectrum[i] = Scaled(psurf[i], scale, 65534.0);
    r.pressureScale = ScaleField(scale);
    scale = ScaleOf(vsurf, low);
    for (int i = 0; i < low; ++i) r.velocitySpectrum[i] = Scaled(vsurf[i], scale, 65534.0);
    r.velocityScale = ScaleField(scale);
    scale = ScaleOf(high, hi);
    for (int i = 0; i < hi; ++i) r.highSpectrum[i] = Scaled(high[i], scale, 65534.0);
    r.highScale = ScaleField(scale);
}

void SwellState::GetFullDirSpectraWithEnergy(float* rows)
{
    const int bins = std::clamp(directionBins, 0, kBinsMax);
    for (int i = 0; i < nLow && i < kLowMax; ++i)
        for (int j = 0; j < bins; ++j) {
            // A product beyond the float range is reported as no data.
            const float v = i <= cutIndex ? used[i] * fullDir[i][j] : kNoData;
            // Rows lie kBinsMax apart even with fewer bins, so the caller needs room for nLow *
            // kBinsMax floats; columns from bins on are left untouched.
            rows[i * kBinsMax + j] = std::isfinite(v) ? v : kNoData;
        }
}

void SwellState::SetSpectraUsed(const XqSpectraUsed& r)
{
    // By value: the packed record's fields may lie unaligned.
    const int32_t wanted = r.selector <= 1 ? int32_t{r.countA} : int32_t{r.countB};
    const int count = std::clamp(wanted, 0, kHighMax);
    // Replaces the spectrum that GetScaledEnergySpec and GetFullDirSpectraWithEnergy read; entries
    // from count on keep their old values.
    for (int i = 0; i < count; ++i) used[i] = r.values[i];
}

int32_t SwellState::GetBandEst(XqBandEst& band)
{
    // Filled first, so a request without valid results returns 1 with error 32 and no stale
    // estimates in the record.
    band.hm0 = band.tm02 = band.tp = band.dirTp = band.meanDir = band.sprTp = band.meanSpr = kNoData;
    band.error = 0;
    band.spectrumTypeUsed = 0;
    if (!resultsValid) {
        band.error = 32;
        return 1;
    }
    return BandEstimates(band);
}

}  // namespace swell
