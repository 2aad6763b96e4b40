// One current-profile ensemble: the configuration it was measured with, its
// times and counters, pressure, beam noise and, for up to 128 cells, the
// velocity, amplitude, signal and correlation of each beam, with the state of
// the optional averaging of pings; and its text lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/structures.h"
#include "data/records/data_record.h"

class CSensorData;

class CCurrentData : public CDataRecord {
public:
    static constexpr int kMaxCells = 128;
    static constexpr int kMaxBeams = 4;

    struct Cell {
        std::array<double, kMaxBeams> velocity{};     // m/s
        std::array<WORD, kMaxBeams> amplitude{};      // counts
        std::int32_t meanAmplitude = 0;
        std::array<double, kMaxBeams> signal{};       // dB (id 0x6A: its second value)
        double meanSignal = 0.0;
        std::array<WORD, kMaxBeams> correlation{};    // percent
        WORD meanCorrelation = 0;
        std::array<double, kMaxBeams> amplitudeSum{};
        std::array<double, kMaxBeams> correlationSum{};
    };

    CCurrentData();
    CCurrentData(const CCurrentData& other);
    // Copies configuration, measurement, cells, per-cell flags and flagged
    // counts and the decoded flag; not the log part or the averaging state.
    CCurrentData& operator=(const CCurrentData& other);

    void Reset();
    void ClearCells();
    void CalcAmplitudeMeans();
    void CalcCorrelationMeans();

    // Stores what one instrument structure carries. False for an invalid
    // structure, one too short for what it declares, or a cell count other
    // than the configured one (the cell count then becomes the configured one).
    bool Decode(const SYSTEMTIME* receiveTime, ByteView structure);

    // Text lines (the burst and sample numbers are the caller's).
    std::string FormatBeamVelocityLine(int beam, int burst, int sample) const;
    std::string FormatBeamAmplitudeLine(int beam, int burst, int sample) const;
    std::string FormatBeamCorrelationLine(int beam, int burst, int sample) const;
    std::string FormatProfileBlock(int burst, int sample) const;
    std::string FormatCsvHeader(const std::string& separator) const;
    std::string FormatCsvLine(const std::string& separator) const;
    // One "$PVLMC" sentence per cell (none for a beam count outside 1-4).
    std::string WriteNmea() const;

    // Beam count clamped to 1..4 (out-of-range values count as the type's
    // default) and cell count clamped to 0..128, as every reader uses them.
    int Beams() const;
    int Cells() const;
    // Distance of cell c as the text lines print it.
    double CellDistance(int c) const;
    // Speed and direction of cell c (-9.0 for a missing cell, 0 in beam coordinates).
    void SpeedAndDirection(int c, double& speed, double& direction) const;
    bool IsCellMissing(int c) const;

    // Configuration part.
    std::int32_t m_instrumentType = 0;
    std::int32_t m_beams = 3;
    std::int32_t m_configuredCells = 1;
    // The last profile had another number of cells than configured (it was
    // read by its own).
    bool m_layoutDiffers = false;
    BYTE m_cellZero = 0;
    BYTE m_hr = 0;
    BYTE m_vl4rx = 0;
    std::int32_t m_coordinateSystem = 0;
    std::int32_t m_averagingInterval = 1;
    double m_blankingDistance = 1.0;   // m
    double m_cellSize = 1.0;           // m
    double m_velocityScale = 0.001;    // m/s per count
    std::int32_t m_analogInput1Mode = 0;
    std::int32_t m_analogInput2Mode = 0;

    // Measurement part.
    SYSTEMTIME m_receiveTime{};
    SYSTEMTIME m_measurementTime{};
    std::int32_t m_cells = 1;
    std::int32_t m_counterByte = 0;
    std::int32_t m_sampleNumber = 0;
    std::int32_t m_counterWraps = 0;
    WORD m_status = 0;
    WORD m_analogInput1Raw = 0;
    WORD m_analogInput2Raw = 0;
    double m_pressure = 0.0;           // dbar
    std::array<double, kMaxBeams> m_beamLevels{};
    double m_headerValueA = 0.0;
    double m_headerValueB = 0.0;
    double m_stage = 0.0;              // m
    WORD m_stageQuality = 0;
    double m_pressureStage = 0.0;      // m
    WORD m_pressureStageQuality = 0;
    float m_echoEdge = 0.0f;
    std::array<WORD, kMaxBeams> m_noise{};
    std::array<Cell, kMaxCells> m_cell{};
    std::array<BYTE, kMaxCells> m_cellStatus{};
    std::array<BYTE, kMaxCells> m_cellInvalid{};
    std::array<std::int32_t, kMaxCells> m_flaggedCount{};
    BYTE m_averaging = 0;
    std::int32_t m_pendingCount = 0;
    std::array<std::int32_t, kMaxCells> m_validCount{};
    std::int32_t m_largestPendingCount = 1;
    BOOL m_decoded = 0;

    // Largest high-resolution profile whose sample can be carried over.
    static constexpr std::size_t kMaxCarry = 54 + 4 * kMaxBeams * kMaxCells + 2;

private:
    void CopyMeasuredFrom(const CCurrentData& other);
    bool DecodeSingleCell(ByteView s, int id, const SYSTEMTIME* time);
    bool DecodeProfile(ByteView s, int id, const SYSTEMTIME* time);
    bool DecodeHighResolution(ByteView s, const SYSTEMTIME* time);
    bool DecodeHighResolutionOther(ByteView s, const SYSTEMTIME* time);
    bool DecodeCellFlags(ByteView s);
    void SetClock(ByteView s, const SYSTEMTIME* time, WORD milliseconds);
    void StepCounter(ByteView s);
    void AccumulateHighResolution(ByteView s, int cells, int beams);
    std::string FormatBeamLine(int beam, int burst, int sample, int what) const;

    // The sample that completed an average: it opens the next one.
    std::array<BYTE, kMaxCarry> m_carry{};
    std::size_t m_carryLength = 0;
};
