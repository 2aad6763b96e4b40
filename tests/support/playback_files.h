// Builders of the foreign files the playback replays: ".adp" files (a 464-byte
// set-up block, then profile records of their own layout) and ".dvl" lines of
// four-beam velocities.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/config_builders.h"

namespace testsupport {

// The set-up block at the start of an ".adp" file: the fields its loader
// reads, for a profiler of the given beams and cells (1000 kHz, XYZ).
Bytes BuildAdpSetup(int beams, int cells, WORD setupVersion = 0x0203);

// One ".adp" profile record of 82 + 4 * beams * cells bytes.
struct AdpRecordFields {
    BYTE id = 0x20;                  // byte 1
    std::string name = "DEFAULT";    // up to 10 characters at byte 4
    WORD year = 2024;                // 18
    std::int8_t day = 5, month = 6, minute = 30, hour = 12, hundredths = 0, second = 45;   // 20-25
    int beams = 3;                   // byte 26
    int cells = 2;                   // u16 at 31
    WORD heading = 0, pitch = 0, roll = 0;   // 41, 43, 45
    WORD temperature = 0;            // 47
    std::int32_t pressure = 0;       // 49
    WORD soundSpeed = 0;             // 58
    BYTE battery = 0;                // 75
    // [beam][cell]; missing values are 0.
    std::vector<std::vector<std::int16_t>> velocity;
    std::vector<std::vector<BYTE>> amplitude;
};
Bytes BuildAdpRecord(const AdpRecordFields& f);

}  // namespace testsupport
