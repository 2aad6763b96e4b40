// A wave burst with everything the wave-processing library needs and returns
// for it: processing parameters, preprocessing results, wave parameters, band
// estimates, spectra, the full directional spectrum, mean current and the
// frequency axes. Also decodes the results of onboard wave processing, and
// writes the wave result line (".wap") and the directional-spectrum block
// (".wds").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/waves/wave_data.h"
#include "data/waves/wave_engine_calls.h"
#include "swellcore.h"

class CCurrentData;

// Carries the log file of the directional-spectrum text.
class CWaveSpectrumData : public CDataRecord {
};

class CWaveDataEx : public CWaveData {
public:
    static constexpr int kAxisSize = 400;
    static constexpr int kDirectionBins = 90;

    CWaveDataEx();
    ~CWaveDataEx() override;

    void Reset();
    // Hands the wave configuration and the parameters to the library and
    // builds the frequency axes from the corrected parameters.
    void SetupProcessing(const XqProcPar& parameters);
    // Processes a finished, valid burst through the library.
    void ProcessBurst(int unused = 0);
    // Onboard results (0x35, 0x60-0x63, 0x65-0x68, 0x6A); any other id goes to
    // CWaveData::Decode.
    bool Decode(const SYSTEMTIME* receiveTime, ByteView structure, bool samplePresent);

    // The ".wap" line into the record's log file; its length, 0 when no burst
    // time is known yet.
    DWORD WriteRecord() override;
    // The ".wap" line as text (empty when no burst time is known yet).
    std::string FormatWaveResultLine() const;
    // The ".wds" block into the spectrum log; characters written, 0 when that
    // log is not open, no burst time is known or the write failed (the log is
    // then closed).
    DWORD WriteDirSpectrum();
    // The ".wds" block as text (empty when no burst time is known yet).
    std::string FormatDirSpectrumBlock() const;

    // Sets the burst pressure and the surface current from the latest
    // profile: its pressure, and the horizontal velocity of the cell just
    // below the surface (its index from the pressure, Hm0, blanking distance
    // and cell size, kept between 1 and the cell count - 1).
    void SetNearSurfaceCurrent(const CCurrentData& profile);

    // The library functions the burst calls (the library itself unless a test
    // installs others; nullptr restores the library).
    void SetEngine(const WaveEngineCalls* calls);

    alignas(8) XqProcPar m_procPar{};
    alignas(8) XqPreProcessResult m_preProcess{};
    alignas(8) XqPreProcessResult m_preProcessSuv{};
    alignas(8) XqWavePar m_wavePar{};
    alignas(8) XqBandEst m_bandEst1{};
    alignas(8) XqBandEst m_bandEst2{};
    alignas(8) XqWaveSpectrum m_spectrum{};
    float m_fullDirSpectrum[kAxisSize][kDirectionBins] = {};
    alignas(8) XqMeanCurrent m_meanCurrent{};
    alignas(8) XqScaledEnergySpecAll m_scaledSpectra{};
    std::int32_t m_lowCount = 0;
    std::int32_t m_highCount = 0;
    std::int32_t m_samplesHandedOver = 0;
    std::array<float, kAxisSize> m_lowAxis{};
    std::array<float, kAxisSize> m_highAxis{};
    double m_burstPressure = 0.0;
    double m_currentSpeed = 0.0;
    double m_currentDirection = 0.0;
    CWaveSpectrumData m_spectrumLog;
    DWORD m_processedBursts = 0;
    bool m_resultsValid = false;

private:
    XqPreProcessResult& PreProcessInUse() { return m_suv ? m_preProcessSuv : m_preProcess; }
    void DecodeWavePar(ByteView s);
    void DecodeBandEstimate(ByteView s);
    void DecodeEnergySpectrum(ByteView s);
    void DecodeFourier(ByteView s);
    void DecodeSeries(ByteView s, int id);

    const WaveEngineCalls* m_engine;
};
