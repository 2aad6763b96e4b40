// Builders of instrument structures and configuration records from field
// values, with correct size fields and checksums, so tests describe what a
// record holds instead of carrying opaque byte blobs.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "config/instrument_clock.h"
#include "config/structures.h"

namespace testsupport {

using Bytes = std::vector<BYTE>;

// The bytes as a string (the simulator keeps records and replies as strings).
inline std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A framed structure: sync, id, size field = (4 + payload + 2) / 2 words, the
// payload (padded with one zero byte when odd) and a valid checksum word.
Bytes MakeStructure(BYTE id, const Bytes& payload);

// A framed structure of exactly lengthBytes bytes (even, at least 6) whose
// payload bytes come from fill(i) for payload index i; valid checksum.
Bytes MakeStructureOfLength(BYTE id, std::size_t lengthBytes, BYTE fillStart = 0);

// Recomputes the checksum word of a framed structure in place (from its size field).
void FixChecksum(Bytes& structure);

// Little-endian writes into a byte vector (grown as needed).
void PutWord(Bytes& bytes, std::size_t byteOffset, WORD value);
void PutText(Bytes& bytes, std::size_t byteOffset, const std::string& text, std::size_t width);

// ---------------------------------------------------------------------------
// Configuration records
// ---------------------------------------------------------------------------

struct HardwareFields {
    BYTE id = 0x05;                       // 0x05, or the second id 0xFD
    std::string identification = "QMR 1234";   // bytes 4-11
    WORD tallorId = 0;                    // word 6
    std::string tallorFirmware;           // bytes 14-17
    WORD status = 0;                      // word 9
    WORD analog1A1 = 0;                   // word 10
    WORD internalCodeVersion = 0;         // word 11
    WORD hardwareRevision = 0;            // word 12
    WORD recorderSize = 0;                // word 13, units of 64 KiB
    WORD options = 0;                     // word 14
    WORD firmwareOption = 0;              // word 15
    std::int16_t analog1A0 = 0;           // word 16
    BYTE syncDataOutDelay = 0;            // byte 34
    BYTE syncPowerDownDelay = 0;          // byte 35
    WORD analog2A1 = 0;                   // word 18
    std::int16_t analog2A0 = 0;           // word 19
    WORD serialOutput = 0;                // word 20
    std::string firmwareVersion = "3.41"; // bytes 42-45
};
Bytes BuildHardwareConfig(const HardwareFields& f = {});

struct HeadFields {
    WORD sensorFlags = 0x0007;            // pressure, compass, tilt
    WORD frequencyKHz = 1000;             // word 3
    std::string serial = "QMR1000";       // bytes 10-21
    std::array<std::int16_t, 9> matrix{}; // bytes 30-47
    WORD beams = 3;                       // word 110
    std::map<int, WORD> words;            // any further words by number
};
Bytes BuildHeadConfig(const HeadFields& f = {});

// Extended head record: header, payload bytes from fill, checksum.
Bytes BuildExtHeadConfig(BYTE fillStart = 0x10);

struct UserFields {
    std::map<int, WORD> words;            // words by number (2-254)
    std::string deploymentName;           // bytes 40-45 when not empty
    std::string comments;                 // bytes 256-335 when not empty
    bool hasStart = false;
    BcdClock start;                       // bytes 48-53 when hasStart
};
Bytes BuildUserConfig(const UserFields& f = {});

}  // namespace testsupport
