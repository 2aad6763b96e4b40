/*
 * Turns a synthesised sea into the byte items of a wave burst, header first and then one item per
 * sample, and feeds such items to a CWaveData. WaveBurstItems can spoil the checksum of a chosen
 * number of samples. ConfigureWaveRecord sets up the record's configuration fields directly, and
 * DecodeBurstItems passes the items on in order.
 */
#include "support/wave_burst_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/waves/wave_data.h"
#include "support/data_builders.h"

namespace testsupport
{

namespace
{

WORD Milli(double value)
{
    // Clamped before the cast, which would wrap: 70.0 becomes 65535 and not 4464, and a negative
    // value becomes 0.
    return static_cast<WORD>(std::clamp(std::lround(value * 1000.0), 0L, 65535L));
}

std::int16_t MilliSigned(double value)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(value * 1000.0), -32768L, 32767L));
}

std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

} // namespace

std::vector<std::string> WaveBurstItems(const WaveBurstStream& burst)
{
    const swelltest::SynthBurst synth = swelltest::SynthesiseBurst(burst.sea, burst.samples, 2);
    std::vector<std::string> items;
    WaveHeaderFields header;
    header.clock = burst.clock;
    header.samples = static_cast<WORD>(burst.samples);
    header.blanking = static_cast<WORD>(synth.header.cellDistanceCount);
    header.cellSize = static_cast<WORD>(synth.header.cellSizeCount);
    header.soundSpeed = 15000;
    // Tenths of a degree: 123.4 is stored as 1234.
    header.heading = static_cast<WORD>(std::lround(burst.sea.headingDeg * 10.0));
    header.battery = 120;
    header.temperature = 1200;
    items.push_back(Text(BuildWaveHeader(header)));

    // Damaged samples spread evenly over the burst. A damaged sample that
    // holds a stray sync byte makes the reader wait for a structure that is
    // not there until its buffer overflows (losing what it holds), so only
    // samples without one are damaged: the count of bad samples stays exact.
    const int total = static_cast<int>(synth.samples.size());
    int damagedSoFar = 0;
    for (int i = 0; i < total; ++i) {
        const XqWaveSample& s = synth.samples[static_cast<std::size_t>(i)];
        WaveSampleFields f;
        f.pressure = Milli(s.pressure);
        f.distance1 = Milli(s.surfaceDistance1);
        f.fourth = Milli(s.surfaceDistance2);
        f.velocity = {MilliSigned(s.velocity1), MilliSigned(s.velocity2), MilliSigned(s.velocity3)};
        f.amplitude = {120, 120, 120, 120};
        Bytes sample = BuildWaveSample(f);
        Bytes bad = WithBadChecksum(sample);
        // The search starts at the second byte because the first is the structure's own sync. It
        // looks at the spoiled copy, since the changed checksum could itself hold a sync byte.
        const bool straySync = std::find(bad.begin() + 1, bad.end(), kStructureSync) != bad.end();
        // The quota is (i + 1) * damaged / total rounded up. With 4 of 1024 it rises at samples 0,
        // 256, 512 and 768. A sample passed over for a stray sync leaves the quota unfilled, so
        // the next suitable one is damaged instead.
        const bool damaged = !straySync && damagedSoFar < burst.damaged &&
                             damagedSoFar < (static_cast<long long>(i + 1) * burst.damaged + total - 1) / total;
        if (damaged)
            ++damagedSoFar;
        items.push_back(Text(damaged ? bad : sample));
    }
    return items;
}

void ConfigureWaveRecord(CWaveData& wave, const swelltest::SynthBurst& synth)
{
    wave.m_instrumentType = 3;
    wave.m_samplingRateCode = 2;
    wave.m_expectedSamples = 2048;
    wave.m_acousticFrequency = 1.0e6;
    wave.m_beamAngle = 25.0;
    wave.m_waveModeCode = 2;
    // The blanking and the beam matrix come from synth, so the record shares them with the burst;
    // the values above are fixed, whatever synth holds.
    wave.m_blankingCount = synth.config.blankingCount;
    // Copies exactly 32 bytes, so both matrices must be at least that large.
    std::memcpy(wave.m_headGeometry.data(), synth.config.beamMatrix, 32);
}

bool DecodeBurstItems(CWaveData& wave, const std::vector<std::string>& items, int count)
{
    // A negative count means all items and a larger one is cut to the list. The header is item 0,
    // so a count of 5 decodes it and four samples.
    const std::size_t n = count < 0 ? items.size() : std::min(items.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < n; ++i)
        if (!wave.Decode(nullptr, ByteView::OfText(items[i]), true))
            return false;
    return true;
}

} // namespace testsupport
