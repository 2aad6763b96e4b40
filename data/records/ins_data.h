// One sample of the inertial measurement unit (structure id 0x71, packet kinds
// 0xC3, 0xCC, 0xD2, 0xD3) and the attitude derived from its orientation matrix.
#pragma once

#include <array>
#include <cstdint>

#include "config/structures.h"
#include "data/records/data_record.h"

class CINSData : public CDataRecord {
public:
    CINSData();
    CINSData(const CINSData& other);
    CINSData& operator=(const CINSData& other);

    void Reset();
    // False for an invalid structure, another id, a packet too short for its
    // kind or a packet checksum that does not match (record unchanged).
    bool Decode(const SYSTEMTIME* time, ByteView structure);
    // Heading, pitch and roll from the stored orientation matrix, and the
    // velocity rotated into the same frame. Always true.
    bool ComputeAttitude(const double velocityIn[3], double velocityOut[3], double* heading, double* pitch,
                         double* roll);

    SYSTEMTIME m_time{};
    SYSTEMTIME m_time2{};
    DWORD m_counter = 0;
    DWORD m_timer = 0;
    std::array<float, 3> m_acceleration{};
    std::array<float, 3> m_angularRate{};
    std::array<float, 3> m_magnetometer{};
    std::array<float, 9> m_orientation{};
    std::array<float, 3> m_deltaAngle{};
    std::array<float, 3> m_deltaVelocity{};   // m/s
    std::array<float, 3> m_magneticField{};
    std::array<double, 3> m_rotatedVelocity{};
    double m_heading = 0.0;
    double m_pitch = 0.0;
    double m_roll = 0.0;
    DWORD m_valid = 0;

private:
    struct BlankTag {};
    explicit CINSData(BlankTag) {}
    static const CINSData& Blank();
    void CopyFrom(const CINSData& other);
};
