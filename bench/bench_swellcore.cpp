// Time per burst of the wave engine: header, samples, preprocessing and
// processing of one synthesised burst, per method, burst length and beams.
#include <benchmark/benchmark.h>

#include <cstring>

#include "swellcore.h"
#include "support/wave_synth.h"

namespace {

// args: method, samples, beams (3, or 4 with the fourth beam or surface channel)
void BM_ProcessBurst(benchmark::State& state)
{
    const uint32_t method = static_cast<uint32_t>(state.range(0));
    const int samples = static_cast<int>(state.range(1));
    const int beams = static_cast<int>(state.range(2));
    swelltest::SeaState sea;
    const swelltest::SynthBurst burst =
        swelltest::SynthesiseBurst(sea, samples, method == 1 || method == 2 ? 0 : 2);
    XqInstrumentConfig cfg = burst.config;
    XqProcPar par{};
    par.method = method;
    par.lowFreqMin = 0.02f;
    par.lowFreqMax = 0.5f;
    par.highFreqMin = 0.02f;
    par.highFreqMax = 1.0f;
    par.freqStep = 0.01f;
    par.mountingHeight = 0.5f;
    par.crossSmoothing = 32;
    par.autoSmoothing = 32;
    par.spectrumType = method == 2 || method == 4 ? 3 : 0;
    par.channelMask = beams == 4 ? 15 : 7;
    par.directionBins = 90;
    XQSetInstrumentConfig(&cfg);
    XQSetProcPar(&par);
    static XqPreProcessResult pre;
    for (auto _ : state) {
        XqWaveHeader h = burst.header;
        XQSetWaveHeader(&h);
        for (XqWaveSample s : burst.samples) XQSetWaveSample(&s);
        std::memset(&pre, 0, sizeof pre);
        XQPreProcess(0, &pre);
        benchmark::DoNotOptimize(XQProcess());
    }
}
BENCHMARK(BM_ProcessBurst)
    ->ArgNames({"method", "samples", "beams"})
    ->ArgsProduct({{1, 2, 3, 4}, {1024, 2048}, {3, 4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
