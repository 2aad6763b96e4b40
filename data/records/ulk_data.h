// Load records of the Ulk instrument type: the load results (tension, lift,
// drag, their ratio and normalised values, the two water speeds and two
// angles), the load-processing settings the document hands over, the list
// of results, and the comma-separated log line of the first result.
//
// Nothing in the program computes the results from the instrument's data
// yet: they stay at zero and the settings are kept for that processing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/records/data_record.h"

class CUlkRes {
public:
    enum Value : int {
        kTension = 0,
        kLift,
        kDrag,
        kLiftDrag,
        kNormLift,
        kNormDrag,
        kNormLiftDrag,
        kSpeed,            // m/s, shown in knots beside lift and drag in the load graph
        kDeflectorSpeed,   // m/s
        kSwSpeed,          // m/s
        kFleet,
        kAttack,
        kThirteenth,
        kValueCount
    };
    CUlkRes() = default;
    virtual ~CUlkRes() = default;
    CUlkRes(const CUlkRes&) = default;
    CUlkRes& operator=(const CUlkRes&) = default;

    std::array<double, kValueCount> m_values{};
};

class CUlkData : public CDataRecord {
public:
    // m/s to knots, as the log has always converted them.
    static constexpr double kKnotsPerMs = 1.9438444444;
    // "Time," and the eleven named columns; the line's last value has no name.
    static constexpr const char* kHeader =
        "Time,        Tension,   Lift,   Drag,   L/D, N.Lift, N.Drag, N.L/D, D.Spd, SWSpd, Fleet,Attack\r\n";

    CUlkData() = default;
    ~CUlkData() override;

    // Appends the first result's line (after the header before the first
    // line of a file) to the open log; the bytes of the line.
    DWORD WriteRecord() override;
    // The log line of the first result, without the header.
    std::string FormatLine() const;

    // Empties the result list (the document does it whenever it stores new
    // settings).
    void ResetResults() { m_results.clear(); }

    CUlkRes m_res;
    CUlkRes m_res2;
    std::uint32_t m_recordsToAverage = 20;
    std::uint32_t m_speedSource = 0;        // 0 deflector sensor, 1 SW sensor
    double m_normSpeed = 4.5;               // knots
    double m_warningLevel = 0.0;            // %, velocity warning level
    double m_spare = 0.0;
    double m_gain = 1.0;                    // load cell: Y = gain * X + offset
    double m_offset = 0.0;
    std::uint32_t m_cellNumber = 1;         // the cell the water speed is taken from, from 1
    std::uint32_t m_tiltCompensation = 0;
    std::uint32_t m_twoBeams = 0;
    SYSTEMTIME m_time{};
    std::vector<CUlkRes> m_results;
};
