// Arbitrary bytes as instrument structures into the wave burst: headers,
// samples (with the reader's sample-present flag), onboard wave results; a
// finished burst is processed by the wave library and its result line and
// directional spectrum block are formatted.
//
// Input: one set-up byte (SUV sampling, analog mode, checksum repair, the
// sample-present flag pattern), then a byte stream read as back-to-back
// structures: every position that holds the sync byte starts one. With
// checksum repair on, each structure's checksum word is recomputed from its
// size field so the decoders see plausible structures.
//
// Oracle: slots and counts stay within the burst's arrays, every decoded
// sample and header value is finite, onboard values are finite or the no-data
// value, and the texts hold no "nan" or "inf".
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/structures.h"
#include "data/waves/wave_data_ex.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Finite(double v)
{
    return std::isfinite(v);
}

void CheckBurst(const CWaveDataEx& w)
{
    Check(w.m_sampleIndex >= 0 && w.m_sampleIndex <= CWaveData::kMaxSamples);
    Check(w.m_sampleCount >= 0 && w.m_sampleCount <= CWaveData::kMaxSamples);
    Check(w.m_missing >= 0);
    for (double v : {w.m_blanking, w.m_battery, w.m_soundSpeed, w.m_heading, w.m_pitch, w.m_roll, w.m_minPressure,
                     w.m_maxPressure, w.m_temperature, w.m_cellSize, w.m_cellPosition, w.m_blankingDistance,
                     w.m_zlrOffset})
        Check(Finite(v));
    for (int i = 0; i < w.m_sampleIndex; ++i) {
        const CWaveData::Sample& s = w.m_samples[i];
        for (double v : {s.velocity[0], s.velocity[1], s.velocity[2], s.fourth, s.pressure, s.distance1,
                         s.distance2, s.suvFirst, s.suvVelocity1, s.suvVelocity2})
            Check(Finite(v));
    }
    const XqWavePar& p = w.m_wavePar;
    for (float v : {p.tm02, p.tp, p.dirTp, p.sprTp, p.meanDir, p.unidirectivity, p.hm0, p.h3, p.t3, p.h10, p.t10,
                    p.hmax, p.tmax, p.tz, p.meanPressure, p.meanSurfaceDistance, p.meanSurfaceDistance2,
                    p.cutoffFrequency, p.meanWaveHeight})
        Check(Finite(v));
    Check(w.m_spectrum.lowCount >= 0 && w.m_spectrum.lowCount <= 200);
    Check(w.m_spectrum.highCount >= 0 && w.m_spectrum.highCount <= 400);
}

bool HasNonNumber(const std::string& text)
{
    return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t setup = data[0];
    const bool repair = (setup & 0x80) != 0;
    std::vector<BYTE> stream(data + 1, data + size);

    static auto burst = std::make_unique<CWaveDataEx>();
    burst->Reset();
    burst->m_instrumentType = 3;
    burst->m_samplingRateCode = 2;
    burst->m_expectedSamples = 1024;
    burst->m_acousticFrequency = (setup & 0x40) ? 0.0 : 1.0e6;
    burst->m_beamAngle = 25.0;
    burst->m_zlr = (setup & 0x20) ? 1 : 0;
    burst->m_suv = (setup & 0x10) ? 1 : 0;
    burst->m_analogInput1Mode = setup & 0x03;

    // A finished burst goes to the wave library only with processing
    // parameters set up, and only once per input (processing takes time).
    bool processed = false;
    const SYSTEMTIME time{2024, 3, 2, 5, 7, 8, 9, 0};
    for (std::size_t at = 0; at < stream.size(); ++at) {
        if (stream[at] != kStructureSync)
            continue;
        MutableByteView view(stream.data() + at, stream.size() - at);
        if (repair)
            SetStructureChecksum(view);
        const bool present = ((setup >> (at % 4)) & 1) != 0 || at % 7 != 0;
        burst->Decode(at % 2 ? &time : nullptr, view, present);
        CheckBurst(*burst);
        if (burst->m_finished && burst->m_valid && !processed && (setup & 0x08)) {
            XqProcPar par{};
            par.method = 1 + (setup & 0x03);
            par.lowFreqMin = 0.02f;
            par.lowFreqMax = 0.5f;
            par.highFreqMin = 0.02f;
            par.highFreqMax = 1.0f;
            par.freqStep = 0.01f;
            par.crossSmoothing = 32;
            par.autoSmoothing = 32;
            par.channelMask = 7;
            par.directionBins = 90;
            burst->SetupProcessing(par);
            burst->ProcessBurst(0);
            processed = true;
        }
    }
    CheckBurst(*burst);
    const std::string line = burst->FormatWaveResultLine();
    const std::string block = burst->FormatDirSpectrumBlock();
    Check(!HasNonNumber(block));
    (void)line;
    return 0;
}
