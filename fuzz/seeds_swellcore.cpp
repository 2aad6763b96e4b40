// Seeds of fuzz_swellcore: synthesised bursts of a known sea state in the
// input layout of the target, over the methods, spectrum types, sample kinds
// and call variants, and the inputs of faults found before.
#include <cstring>

#include "seed_writer.h"
#include "support/wave_synth.h"

namespace {

using fuzzseeds::Append;
using fuzzseeds::Bytes;

struct Variant {
    const char* label;
    std::uint8_t mode;          // the target's mode bits
    std::uint32_t method;
    std::uint32_t spectrumType;
    std::uint32_t coordinateSystem;
    float mountingHeight = 0.5f;
    float directionOffset = 0.0f;
    float pressureSpike = 0.0f;   // written into the first sample's pressure when not 0
};

Bytes BurstSeed(const Variant& v)
{
    swelltest::SeaState sea;
    sea.seed = v.method;
    // A burst of 512 samples of which the seed keeps the first 128: the
    // target repeats them up to the header's count.
    swelltest::SynthBurst burst = swelltest::SynthesiseBurst(sea, 512, v.coordinateSystem);
    burst.samples.resize(128);
    if (v.pressureSpike != 0.0f)
        burst.samples[0].pressure = v.pressureSpike;

    XqProcPar par{};
    par.method = v.method;
    par.lowFreqMin = 0.02f;
    par.lowFreqMax = 0.5f;
    par.highFreqMin = 0.02f;
    par.highFreqMax = 1.0f;
    par.freqStep = 0.01f;
    par.mountingHeight = v.mountingHeight;
    par.directionOffset = v.directionOffset;
    par.crossSmoothing = 8;
    par.autoSmoothing = 8;
    par.spectrumType = v.spectrumType;
    par.channelMask = v.spectrumType == 3 ? 0x1F : 7;
    par.directionBins = 90;

    Bytes bytes;
    Append(bytes, v.mode);
    Append(bytes, burst.config);
    Append(bytes, par);
    Append(bytes, burst.header);
    Append(bytes, 5.0f);                  // limit below
    Append(bytes, 5.0f);                  // limit above
    Append(bytes, std::uint8_t{1});       // use the limits
    Append(bytes, 0.05f);                 // band
    Append(bytes, 0.3f);
    Append(bytes, std::uint32_t{0});      // spectra used: selector, counts
    Append(bytes, std::int32_t{49});
    Append(bytes, std::int32_t{99});
    if (v.mode & 2) {
        for (const XqWaveSample& s : burst.samples) {
            XqWaveSampleSuv suv{};
            suv.valid = s.valid;
            suv.suv[0] = s.velocity1;
            suv.suv[1] = s.velocity2;
            suv.suv[2] = s.velocity3;
            suv.pressure = s.pressure;
            suv.surfaceDistance1 = s.surfaceDistance1;
            suv.velocity1 = s.velocity1;
            suv.velocity2 = s.velocity2;
            suv.velocity3 = s.velocity3;
            suv.surfaceDistance2 = s.surfaceDistance2;
            std::memcpy(suv.amplitude, s.amplitude, sizeof suv.amplitude);
            Append(bytes, suv);
        }
    } else {
        for (const XqWaveSample& s : burst.samples)
            Append(bytes, s);
    }
    return bytes;
}

}  // namespace

QUMO_FUZZ_SEEDS(swellcore)
{
    const Variant variants[] = {
        {"pressure_method1_beams", 0, 1, 0, 2},
        {"velocity_method2_earth", 0, 2, 1, 0},
        {"automatic_method3_flat", 1, 3, 2, 2},
        {"surface_method4_replaced_spectra", 4 | 8, 4, 3, 2},
        {"suv_samples", 2, 1, 0, 2},
        {"process_without_preprocess", 16 | 32, 2, 0, 2},
        // Values at the edge of the float range.
        {"extreme_mounting_and_offset", 0, 1, 0, 2, 3.0e37f, 3.0e38f},
        {"huge_pressure_sample", 0, 1, 0, 2, 0.5f, 0.0f, 5.6e20f},
    };
    std::vector<fuzzseeds::Seed> seeds;
    for (const Variant& v : variants)
        seeds.emplace_back(v.label, BurstSeed(v));
    return seeds;
}
