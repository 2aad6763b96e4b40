/*
 * Runs a finished wave burst through the wave-processing library and keeps what comes back in the
 * record's own members. SetupProcessing gives the library the instrument configuration and the
 * parameters and builds the frequency axes; ProcessBurst then hands over the header and the
 * samples, has them preprocessed and processed, and fetches the results. The library calls go
 * through a table of function pointers and take no handle, so their order is what ties them to a
 * burst. SetNearSurfaceCurrent comes last, because it needs the Hm0 of the results to choose a
 * profile cell.
 */
#include "data/waves/wave_data_ex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/instrument_clock.h"
#include "data/records/current_data.h"
#include "data/records/structure_fields.h"

// The table is filled by position, so its order must match the members of WaveEngineCalls.
// PreProcess and PreProcessSuv, for example, share a signature, and swapping them would still
// compile.
const WaveEngineCalls& SwellcoreCalls()
{
    static const WaveEngineCalls calls = {
        XQSetInstrumentConfig, XQSetProcPar,    XQSetWaveHeader, XQSetWaveSample,
        XQSetWaveSampleSUV,    XQPreProcess,    XQPreProcessSUV, XQProcess,
        XQGetWavePar,          XQGetMeanBurstCurrent, XQGetWaveSpectrum, XQGetFullWaveDirSpectrum,
        XQGetBandEst,          XQGetScaledEnergySpecAllType,
    };
    return calls;
}

namespace {

// Rounds a non-negative quotient half away from zero, in single precision.
int RoundCount(float quotient)
{
    if (!std::isfinite(quotient))
        return 0;
    const float whole = std::trunc(quotient);
    return static_cast<int>(whole) + (quotient - whole >= 0.5f ? 1 : 0);
}

// Number of axis points from start to end, both included, at most kAxisSize. For 0.02 to 0.99 in
// steps of 0.01 the quotient is about 97 and the result 98. A step that is zero, negative or not a
// number gives 0.
int AxisCount(float start, float end, float step)
{
    if (!(step > 0.0f) || !std::isfinite(start) || !std::isfinite(end))
        return 0;
    const float quotient = (end - start) / step;
    // An end less than half a step below the start still rounds to one point; anything lower, or a
    // quotient that is not a number, gives none.
    if (!(quotient >= 0.0f))
        return quotient > -0.5f ? 1 : 0;
    // Tested before rounding, so that a huge quotient does not reach the conversion to int, which
    // is undefined for values out of range.
    if (quotient >= static_cast<float>(CWaveDataEx::kAxisSize))
        return CWaveDataEx::kAxisSize;
    return std::min(RoundCount(quotient) + 1, CWaveDataEx::kAxisSize);
}

}  // namespace

CWaveDataEx::CWaveDataEx() : m_engine(&SwellcoreCalls())
{
    Reset();
}

CWaveDataEx::~CWaveDataEx() = default;

// The table is kept by pointer and must outlive its use here. A new table gets the configuration
// only from SetupProcessing, which therefore has to run again before the next burst.
void CWaveDataEx::SetEngine(const WaveEngineCalls* calls)
{
    m_engine = calls ? calls : &SwellcoreCalls();
}

void CWaveDataEx::Reset()
{
    ClearWaveData();
    m_procPar = {};
    m_wavePar = {};
    m_spectrum = {};
    m_preProcess = {};
    m_preProcessSuv = {};
    m_lowCount = 0;
    m_highCount = 0;
    m_samplesHandedOver = 0;
    m_lowAxis.fill(0.0f);
    m_highAxis.fill(0.0f);
    m_processedBursts = 0;
    m_resultsValid = false;
    m_burstPressure = 0.0;
    m_currentSpeed = 0.0;
    m_currentDirection = 0.0;
}

void CWaveDataEx::SetupProcessing(const XqProcPar& parameters)
{
    m_procPar = parameters;
    alignas(8) XqInstrumentConfig config{};
    config.noiseCount = static_cast<uint32_t>(m_noiseCount);
    config.samplingRate = static_cast<uint32_t>(m_samplingRateCode);
    config.nominalSamples = static_cast<uint32_t>(m_expectedSamples);
    config.acousticFrequency = static_cast<float>(m_acousticFrequency);
    config.beamAngle = static_cast<float>(m_beamAngle);
    config.instrumentType = static_cast<uint32_t>(m_instrumentType);
    config.coordinateSystem = static_cast<uint32_t>(m_waveModeCode);
    static_assert(sizeof(config.beamMatrix) == sizeof(m_headGeometry));
    std::memcpy(config.beamMatrix, m_headGeometry.data(), sizeof(config.beamMatrix));
    config.blankingCount = static_cast<int16_t>(m_blankingCount);
    config.configFlags = m_modeWord;
    m_engine->SetInstrumentConfig(&config);
    // SetProcPar takes the parameters through a non-const pointer and may correct them, so the
    // axes below are built from m_procPar after the call and not from the argument.
    m_engine->SetProcPar(&m_procPar);

    m_lowCount = AxisCount(m_procPar.lowFreqMin, m_procPar.lowFreqMax, m_procPar.freqStep);
    m_highCount = AxisCount(m_procPar.highFreqMin, m_procPar.highFreqMax, m_procPar.freqStep);
    m_lowAxis.fill(0.0f);
    m_highAxis.fill(0.0f);
    for (int i = 0; i < m_lowCount; ++i)
        m_lowAxis[i] = static_cast<float>(i) * m_procPar.freqStep + m_procPar.lowFreqMin;
    for (int i = 0; i < m_highCount; ++i)
        m_highAxis[i] = static_cast<float>(i) * m_procPar.freqStep + m_procPar.highFreqMin;
}

void CWaveDataEx::ProcessBurst(int /*unused*/)
{
    if (!m_finished || !m_valid)
        return;
    alignas(8) XqWaveHeader header{};
    header.sampleCount = static_cast<uint16_t>(m_sampleCount);
    header.cellDistanceCount = static_cast<int16_t>(m_blankingRaw);
    header.battery = static_cast<float>(m_battery);
    header.soundSpeed = static_cast<float>(m_soundSpeed);
    header.heading = static_cast<float>(m_heading);
    header.pitch = static_cast<float>(m_pitch);
    header.roll = static_cast<float>(m_roll);
    header.temperature = static_cast<float>(m_temperature);
    header.cellSizeCount = static_cast<int16_t>(m_cellSizeRaw);
    // Four noise words: beams 1-3, then beam 4 in the two bytes after them.
    for (int b = 0; b < 3; ++b)
        header.noise[b] = static_cast<int16_t>(m_noise[b]);
    header.reserved[0] = static_cast<uint8_t>(m_noise[3] & 0xFF);
    header.reserved[1] = static_cast<uint8_t>(m_noise[3] >> 8);
    header.suvFlag = 0;
    header.surfaceTrackOffset = 0.0f;
    m_samplesHandedOver = 0;
    m_engine->SetWaveHeader(&header);

    const bool secondDistance = m_procPar.method == 2 || m_procPar.method == 4;
    const int count = std::clamp(m_sampleCount, 0, kMaxSamples);
    // Missing samples are handed over too, with their present flag as valid, so that sample i
    // keeps its place in the burst.
    for (int i = 0; i < count; ++i) {
        const Sample& slot = m_samples[i];
        const float fourth = static_cast<float>(secondDistance ? slot.distance2 : slot.fourth);
        // The fields both sample forms share.
        auto fill = [&](auto& sample) {
            sample.valid = slot.present;
            sample.pressure = static_cast<float>(slot.pressure);
            sample.surfaceDistance1 = static_cast<float>(slot.distance1);
            sample.velocity1 = static_cast<float>(slot.velocity[0]);
            sample.velocity2 = static_cast<float>(slot.velocity[1]);
            sample.velocity3 = static_cast<float>(slot.velocity[2]);
            sample.surfaceDistance2 = fourth;
            for (int b = 0; b < 4; ++b)
                sample.amplitude[b] = slot.amplitude[b];
        };
        if (m_suv) {
            XqWaveSampleSuv sample{};
            fill(sample);
            sample.suv[0] = static_cast<float>(slot.suvFirst);
            sample.suv[1] = static_cast<float>(slot.suvVelocity2);
            sample.suv[2] = static_cast<float>(slot.suvVelocity1);
            m_engine->SetWaveSampleSuv(&sample);
        } else {
            XqWaveSample sample{};
            fill(sample);
            m_engine->SetWaveSample(&sample);
        }
        ++m_samplesHandedOver;
    }

    XqPreProcessResult& pre = PreProcessInUse();
    // The result record lives on from burst to burst, so its settings and flags are set anew
    // before each preprocessing call.
    pre.limitBelow = 1.25f;
    pre.limitAbove = 2.0f;
    pre.useLimits = 0;
    pre.surfaceValid = 0;
    pre.skipSurfaceDespike = 0;
    pre.burstValid = 0;
    if (m_suv)
        m_engine->PreProcessSuv(m_samplesHandedOver, &pre);
    else
        m_engine->PreProcess(m_samplesHandedOver, &pre);

    // Cleared before processing: when Process returns 0, the members may still hold the results of
    // an earlier burst, and this flag is what tells readers so.
    m_resultsValid = false;
    if (!m_engine->Process())
        return;
    m_engine->GetWavePar(&m_wavePar);
    m_meanCurrent.kind = 1;
    m_engine->GetMeanBurstCurrent(&m_meanCurrent);
    m_engine->GetWaveSpectrum(&m_spectrum);
    static_assert(sizeof(m_fullDirSpectrum) >= sizeof(XqFullDirSpectrum));
    m_engine->GetFullWaveDirSpectrum(reinterpret_cast<XqFullDirSpectrum*>(m_fullDirSpectrum));
    m_engine->GetBandEst(&m_bandEst1);
    m_engine->GetBandEst(&m_bandEst2);
    m_engine->GetScaledEnergySpecAllType(&m_scaledSpectra);
    ++m_processedBursts;
    m_resultsValid = true;
}

void CWaveDataEx::SetNearSurfaceCurrent(const CCurrentData& profile)
{
    const double pressure = profile.m_pressure;
    m_burstPressure = pressure;
    const int cells = profile.Cells();
    const double cellSize = profile.m_cellSize;
    // With a pressure of 10, Hm0 1, blanking distance 0.5 and cell size 1, the position is 10 -
    // 0.5 - 1.5 - 0.5 = 7.5, which truncates to cell 7 if the profile has at least 8 cells.
    const double position =
        (pressure - m_wavePar.hm0 * 0.5 - pressure * 0.15 - profile.m_blankingDistance) / cellSize;
    int cell = 1;
    // A cell size of 0 or a value that is not a number points at cell 1.
    if (cellSize != 0.0 && std::isfinite(position))
        cell = static_cast<int>(std::clamp(std::trunc(position), 1.0, static_cast<double>(std::max(cells - 1, 1))));
    cell = std::clamp(cell, 0, CCurrentData::kMaxCells - 1);
    const double east = profile.m_cell[cell].velocity[0];
    const double north = profile.m_cell[cell].velocity[1];
    m_currentSpeed = std::sqrt(east * east + north * north);
    // East comes first in atan2, so the angle runs clockwise from north: east 1, north 0 gives 90,
    // and east -1, north 0 gives -90, which becomes 270.
    m_currentDirection = std::atan2(east, north) * kDegreesPerRadian;
    if (m_currentDirection < 0.0)
        m_currentDirection += 360.0;
}
