#include "document/wave_processing.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int kQumoType = 3;
constexpr double kLowFrequencyHeadHz = 410000.0;
constexpr int kHighRangeMethod = 4;

// The exact upper limit of the low-resolution range of a sampling-rate code
// (the high-resolution range ends at twice it): half the sampling rate.
float LowRangeLimit(int waveRate)
{
    switch (waveRate) {
    case 1: return 1.0f;     // 2 Hz
    case 2: return 0.375f;   // 0.75 Hz
    default: return 0.5f;    // 1 Hz
    }
}

// The upper frequency a plan of this kind reaches by default.
float DefaultUpperFrequency(const WaveProcessingContext& c)
{
    if (c.instrumentType == kQumoType && c.frequency < kLowFrequencyHeadHz)
        return 0.75f;
    switch (c.waveRate) {
    case 1: return 2.0f;
    case 2: return 0.75f;
    default: return 1.0f;
    }
}

}  // namespace

namespace waveproc {

int SpectrumSourceOfType(unsigned spectrumType)
{
    switch (spectrumType) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 2;
    default: return 3;
    }
}

unsigned SpectrumTypeOfSource(int source)
{
    switch (source) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 3;
    default: return 2;
    }
}

int CheckedBeams(const WaveProcessingModel& model)
{
    int n = 0;
    for (int b : model.beams)
        n += b != 0 ? 1 : 0;
    return n;
}

WaveProcessingModel PresetWaveProcessing(XqProcPar& p, const WaveProcessingContext& c)
{
    WaveProcessingModel m;
    for (std::size_t b = 0; b < m.beams.size(); ++b)
        m.beams[b] = (p.channelMask >> b) & 1;
    m.spectrumSource = SpectrumSourceOfType(p.spectrumType);

    const bool highRange = c.method == kHighRangeMethod;
    const float limit = LowRangeLimit(c.waveRate);
    m.defaultUpperFrequency = DefaultUpperFrequency(c);
    // A range that reaches the rate's default top follows the rate's exact
    // limits, so a plan whose sampling rate changed is not held at the old top.
    const float upper = highRange ? p.highFreqMax : p.lowFreqMax;
    if (std::fabs(upper - m.defaultUpperFrequency) < 0.01f) {
        p.lowFreqMax = limit;
        p.highFreqMax = 2.0f * limit;
    }
    m.maxFrequency = highRange ? 2.0f * limit : limit;
    m.lowestFrequency = highRange ? p.highFreqMin : p.lowFreqMin;
    m.endFrequency = highRange ? p.highFreqMax : p.lowFreqMax;

    m.frequencyStep = p.freqStep;
    m.compassOffset = p.directionOffset;
    m.spectrumSmoothing = p.autoSmoothing;
    m.directionSmoothing = p.crossSmoothing;
    m.pressureOffset = p.pressureOffset;
    m.mountingHeight = p.mountingHeight;
    // The box reads "Direction from": checked while the library reports the
    // direction the waves come from (its flag 0).
    m.directionFrom = p.directionTowards == 0 ? 1 : 0;
    return m;
}

void StoreWaveProcessing(const WaveProcessingModel& m, int method, XqProcPar& p)
{
    std::int32_t mask = 0;
    for (std::size_t b = 0; b < m.beams.size(); ++b)
        if (m.beams[b] != 0)
            mask |= 1 << b;
    p.channelMask = mask;
    if (m.spectrumSource >= 0)
        p.spectrumType = SpectrumTypeOfSource(m.spectrumSource);
    if (method == kHighRangeMethod) {
        p.highFreqMin = m.lowestFrequency;
        p.highFreqMax = m.endFrequency;
        p.lowFreqMin = m.lowestFrequency;
        p.lowFreqMax = 0.5f * m.endFrequency;
    } else {
        p.lowFreqMin = m.lowestFrequency;
        p.lowFreqMax = m.endFrequency;
        p.highFreqMin = m.lowestFrequency;
        p.highFreqMax = 2.0f * m.endFrequency;
    }
    p.freqStep = m.frequencyStep;
    p.mountingHeight = m.mountingHeight;
    p.directionOffset = m.compassOffset;
    // The cross-spectra give the directions, the auto-spectra the energy.
    p.crossSmoothing = m.directionSmoothing;
    p.autoSmoothing = m.spectrumSmoothing;
    p.pressureOffset = m.pressureOffset;
    p.directionTowards = m.directionFrom != 0 ? 0 : 1;
}

}  // namespace waveproc
