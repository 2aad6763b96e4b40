// One wave burst: the wave header structure that opens it and up to 2048
// wave samples, decoded into scaled values, with the counts of received and
// missing samples and the burst's completeness.
#pragma once

#include <array>
#include <cstdint>

#include "config/structures.h"
#include "data/records/data_record.h"

class CWaveData : public CDataRecord {
public:
    static constexpr int kMaxSamples = 2048;

    struct Sample {
        double velocity[3] = {};     // m/s, beams 1-3
        double fourth = 0.0;         // m/s, fourth-beam velocity (signed word)
        WORD amplitude[4] = {};      // counts
        double pressure = 0.0;       // dbar, ZLR offset added
        double distance1 = 0.0;      // m, ZLR offset added
        double distance2 = 0.0;      // m, unsigned word, ZLR offset added
        WORD zlrQuality = 0;
        WORD analogInput = 0;
        double suvFirst = 0.0;
        double suvVelocity1 = 0.0;   // m/s
        double suvVelocity2 = 0.0;   // m/s
        BYTE present = 0;
    };

    CWaveData();

    // Header (0x31) and samples (0x30, 0x36); true for every other valid
    // structure. False for an invalid structure or one too short for its
    // fields; a wave sample whose frame is whole but whose checksum fails is
    // refused too, yet keeps its slot as a missing sample.
    bool Decode(const SYSTEMTIME* receiveTime, ByteView structure, bool samplePresent);
    // Ends the burst: valid, the shortfall counted as missing, finished.
    void FinishBurst();
    // Copies configuration, times, header values, samples, flags and counts.
    void Copy(const CWaveData& other);
    // Clears the samples and the counts of the burst (the header stays).
    void ClearBurst();
    // Clears the header values and the finished and valid flags.
    void ClearHeader();
    // The blanking correction of the wave set-up: the distance of the wave
    // blanking count (user word 220) at the acoustic frequency; 0 without a
    // frequency.
    static double BlankingCorrection(double frequencyHz, WORD blankingCount);

    // Wave configuration (set by the owner).
    std::int32_t m_instrumentType = -1;
    std::int32_t m_samplingRateCode = 0;
    std::int32_t m_expectedSamples = 0;
    double m_acousticFrequency = 0.0;   // Hz
    double m_beamAngle = 0.0;           // degrees
    double m_blankingCorrection = 0.0;
    std::int32_t m_analogInput1Mode = 0;
    std::int32_t m_analogInput2Mode = 0;
    std::int32_t m_noiseCount = 0;
    std::int32_t m_waveModeCode = 0;
    WORD m_blankingCount = 0;
    BYTE m_zlr = 0;
    BYTE m_suv = 0;
    std::array<BYTE, 32> m_headGeometry{};
    WORD m_modeWord = 0;

    // Burst header values.
    SYSTEMTIME m_receiveTime{};
    SYSTEMTIME m_instrumentTime{};
    std::int32_t m_sampleCount = 0;
    WORD m_blankingRaw = 0;
    double m_blanking = 0.0;
    double m_battery = 0.0;
    double m_soundSpeed = 0.0;
    double m_heading = 0.0;
    double m_pitch = 0.0;
    double m_roll = 0.0;
    double m_minPressure = 0.0;
    double m_maxPressure = 0.0;
    double m_temperature = 0.0;
    WORD m_cellSizeRaw = 0;
    double m_cellSize = 0.0;
    double m_cellPosition = 0.0;
    double m_blankingDistance = 0.0;
    double m_zlrWindowSize = 0.0;
    double m_zlrWindowClipped = 0.0;
    double m_zlrOffset = 0.0;
    std::array<WORD, 4> m_noise{};

    std::array<Sample, kMaxSamples> m_samples{};

    // Burst state.
    double m_suvVelocityScale = 0.1;
    bool m_finished = false;
    bool m_valid = false;
    std::int32_t m_sampleIndex = 0;
    std::int32_t m_missing = 0;

protected:
    void ClearWaveData();

private:
    void DecodeHeader(const SYSTEMTIME* receiveTime, ByteView s);
    void DecodeSample(ByteView s, bool present);
};
