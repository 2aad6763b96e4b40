/*
 * Builds the configuration, header and samples that the wave tests start from, and feeds a burst
 * to a loaded library. The structures start zeroed, so fields not set here are 0.
 */
#include "swell_burst.h"

namespace swelltest {

XqInstrumentConfig DefaultConfig()
{
    XqInstrumentConfig c{};
    c.noiseCount = 16;
    c.samplingRate = 2;
    c.nominalSamples = 1024;
    c.acousticFrequency = 1000000.0f;
    c.beamAngle = 25.0f;
    c.instrumentType = 3;
    c.coordinateSystem = 2;
    // x, y, z rows of a three-beam head (beams at 0, 120, 240 degrees, 25 degrees off vertical).
    const int16_t matrix[9] = {6461, -3231, -3231, 0, -5596, 5596, 1506, 1506, 1506};
    for (int i = 0; i < 9; ++i) c.beamMatrix[i] = matrix[i];
    c.blankingCount = 10;
    return c;
}

XqWaveHeader DefaultHeader(uint16_t samples)
{
    XqWaveHeader h{};
    h.sampleCount = samples;
    h.cellDistanceCount = 400;
    h.soundSpeed = 1500.0f;
    h.cellSizeCount = 100;
    return h;
}

XqWaveSample MakeSample(float pressure, float distance1, float distance2, bool valid)
{
    XqWaveSample s{};
    s.valid = valid ? 1 : 0;
    s.pressure = pressure;
    s.surfaceDistance1 = distance1;
    s.surfaceDistance2 = distance2;
    for (int b = 0; b < 4; ++b) s.amplitude[b] = 100;
    return s;
}

XqWaveHeader FeedBurst(SwellLibrary& lib, uint16_t headerCount, const std::vector<XqWaveSample>& samples)
{
    XqWaveHeader h = DefaultHeader(headerCount);
    // The header goes first, since it opens the burst that the samples belong to. headerCount is
    // independent of the number of samples, so a test can make them differ.
    lib.XQSetWaveHeader(&h);
    // Copied because the library takes a non-const pointer.
    for (XqWaveSample s : samples) lib.XQSetWaveSample(&s);
    return h;
}

}  // namespace swelltest
