/*
 * Builds a recording as a list of byte structures and has a DataFileBuilder write it to a file.
 * RecordingStructures sets the order and gets the contents from RecordingProfile and
 * SynthesisedBurst, while WriteRecording supplies the configuration. Profile values follow from
 * the spec and the profile's index alone, so RecordingVelocity can give the expected velocity
 * without reading the file.
 */
#include "support/recording_files.h"

#include <cmath>

#include "platform/calendar.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/wave_synth.h"

namespace testsupport {

namespace {

SYSTEMTIME Minutes(SYSTEMTIME t, int minutes, int seconds = 0)
{
    double ole = 0.0;
    plat::SystemTimeToOleDate(t, ole);
    // An OLE date counts days, so the offset is divided by the 86400 seconds of a day: 1 minute 30
    // seconds adds 90 / 86400. Carrying into the next hour or day then needs no code here.
    ole += (minutes * 60 + seconds) / 86400.0;
    SYSTEMTIME out{};
    plat::OleDateToSystemTimeSeconds(ole, out);
    return out;
}

}  // namespace

std::vector<Bytes> SynthesisedBurst(const SYSTEMTIME& t, int samples, unsigned seed)
{
    swelltest::SeaState sea;
    sea.seed = seed;
    const swelltest::SynthBurst synth = swelltest::SynthesiseBurst(sea, samples, 2);
    std::vector<Bytes> out;
    WaveHeaderFields h;
    h.clock = t;
    h.samples = static_cast<WORD>(samples);
    h.soundSpeed = 15000;
    out.push_back(BuildWaveHeader(h));
    for (const XqWaveSample& x : synth.samples) {
        WaveSampleFields s;
        // Rounded, since a plain cast would turn 1233.9999 into 1233.
        s.pressure = static_cast<WORD>(std::lround(x.pressure * 1000));
        s.distance1 = static_cast<WORD>(std::lround(x.surfaceDistance1 * 1000));
        s.velocity = {static_cast<std::int16_t>(std::lround(x.velocity1 * 1000)),
                      static_cast<std::int16_t>(std::lround(x.velocity2 * 1000)),
                      static_cast<std::int16_t>(std::lround(x.velocity3 * 1000))};
        s.amplitude = {100, 100, 100, 100};
        out.push_back(BuildWaveSample(s));
    }
    return out;
}

Bytes RecordingProfile(const RecordingSpec& spec, int n)
{
    ProfileFields p;
    p.id = 0x20;
    p.beams = 3;
    p.cells = 4;
    p.sensor.clock = Minutes(spec.first, n);
    p.sensor.pressure = 10000;
    // The product must fit a signed 16-bit value: at a step of 100, n = 326 gives 32700 and is the
    // last that does.
    const auto marker = static_cast<std::int16_t>((n + 1) * spec.markerStep);
    p.velocity.assign(3, std::vector<std::int16_t>(4, marker));
    p.amplitude.assign(3, std::vector<BYTE>(4, 60));
    return BuildProfile(p);
}

double RecordingVelocity(const RecordingSpec& spec, int n)
{
    return (n + 1) * spec.markerStep * 0.001;
}

std::vector<Bytes> RecordingStructures(const RecordingSpec& spec)
{
    std::vector<Bytes> out;
    for (int n = 0; n < spec.profiles; ++n) {
        out.push_back(RecordingProfile(spec, n));
        if (spec.sensors) {
            SensorStructureFields sensor;
            out.push_back(BuildSensorStructure(sensor));
        }
        // The burst's clock lies 30 seconds after its profile, ahead of the next profile at 60,
        // and n + 1 gives each burst a seed of its own.
        if (spec.burstsAfter.count(n) != 0)
            for (Bytes& b : SynthesisedBurst(Minutes(spec.first, n, 30), spec.burstSamples, static_cast<unsigned>(n + 1)))
                out.push_back(std::move(b));
    }
    return out;
}

std::string WriteRecording(const std::string& folder, const RecordingSpec& spec, const std::string& title)
{
    // Three beams and four cells, as RecordingProfile builds them.
    DataFileBuilder builder(HolderSpec(3), 4);
    builder.Plan().WaveSamples = spec.burstSamples;
    builder.Add(RecordingStructures(spec));
    return builder.Write(folder, title);
}

}  // namespace testsupport
