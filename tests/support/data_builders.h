// Builders of the instrument's data structures from field values: current
// profiles, sensor blocks, inertial packets, wave bursts and onboard wave
// results, each framed with sync 0xA5, id, size word and a valid checksum, so
// data tests name the values a structure carries instead of hex.
#pragma once

#include <array>
#include <initializer_list>
#include <utility>
#include <cstdint>
#include <vector>

#include "config/instrument_clock.h"
#include "config/structures.h"
#include "platform/calendar.h"
#include "support/config_builders.h"
#include "swellcore.h"

namespace testsupport {

// A structure of a given id and length, filled field by field. The size word
// is length / 2 (ids 0x10 and 0x36 keep bytes 2-3 as data); Build() stores the
// checksum in the last word (for id 0x35 in the word after the length).
class StructureBuilder {
public:
    StructureBuilder(BYTE id, std::size_t length);

    StructureBuilder& U8(std::size_t offset, BYTE value);
    StructureBuilder& I8(std::size_t offset, std::int8_t value) { return U8(offset, static_cast<BYTE>(value)); }
    StructureBuilder& U16(std::size_t offset, WORD value);
    StructureBuilder& I16(std::size_t offset, std::int16_t value) { return U16(offset, static_cast<WORD>(value)); }
    StructureBuilder& U32(std::size_t offset, DWORD value);
    StructureBuilder& I32(std::size_t offset, std::int32_t value) { return U32(offset, static_cast<DWORD>(value)); }
    StructureBuilder& F32(std::size_t offset, float value);
    // The six BCD clock bytes at offset (bytes 4-9 in most structures).
    StructureBuilder& Clock(const SYSTEMTIME& time, std::size_t offset = 4);
    // 24-bit pressure count in 0.001 dbar: high byte at 24, low word at 26.
    StructureBuilder& Pressure(DWORD milliDbar);

    std::size_t Length() const { return bytes_.size(); }
    Bytes Build() const;

private:
    Bytes bytes_;
};

// A structure with a bad checksum (the last word changed).
Bytes WithBadChecksum(Bytes structure);
// A built structure with words changed (offset, value) and its checksum made again.
Bytes WithWords(Bytes structure, std::initializer_list<std::pair<std::size_t, WORD>> words);

// The sensor block that velocity and profile structures share (raw counts).
struct SensorBlock {
    SYSTEMTIME clock{};            // bytes 4-9 (BCD)
    WORD error = 0;                // u16 at 10 (0x2A/0x2B: milliseconds there, error at 12)
    WORD analog1 = 0;              // u16 at 12
    WORD battery = 0;              // 0.1 V, u16 at 14
    WORD soundSpeedOrAnalog2 = 15000;   // u16 at 16: 0.1 m/s, or analog input 2
    WORD heading = 0;              // 0.1 degree, at 18
    std::int16_t pitch = 0;        // 0.1 degree, at 20
    std::int16_t roll = 0;         // 0.1 degree, at 22
    DWORD pressure = 0;            // 0.001 dbar, 24-bit: byte 24 and u16 at 26
    std::int8_t status = 0;        // byte 25
    std::int16_t temperature = 0;  // 0.01 °C, at 28
};

// Single-cell velocity data: ids 0x01, 0x70, 0x80 (velocities at 30, 32, 34,
// amplitudes after them) and 0x81 (sample number at 32, sound speed at 30,
// velocities from 40).
struct VelocityFields {
    BYTE id = 0x01;
    int beams = 3;
    SensorBlock sensor;
    std::array<std::int16_t, 3> velocity{};   // counts of the velocity scale
    std::array<BYTE, 3> amplitude{};
    WORD sampleNumber = 0;                    // 0x81
    WORD soundSpeed81 = 15000;                // 0x81: u16 at 30
};
Bytes BuildVelocityData(const VelocityFields& f);

// Stilon velocity data (id 0x10, 4 x beams + 12 bytes: 24 with 3 beams).
struct StilonVelocityFields {
    int beams = 3;
    BYTE counter = 0;            // byte 3
    DWORD pressure = 0;          // 0.001 dbar: byte 4 high, u16 at 6
    BYTE analog2High = 0;        // byte 5 (also the pressure's next byte)
    BYTE analog2Low = 0;         // byte 2
    WORD analog1 = 0;            // u16 at 8
    std::array<std::int16_t, 3> velocity{};
    std::array<BYTE, 3> amplitude{};
    std::array<BYTE, 3> correlation{};
};
Bytes BuildStilonVelocity(const StilonVelocityFields& f);

// Noise headers: 0x12 (Stilon) and 0x50 (Pointelo) with noise at 12-15, 0x41
// with noise at 14-17. The Pointelo header also carries the boundary distance
// (u16 at 4, 0.1 mm), quality (u16 at 6), temperature (at 20) and sound speed (at 22).
struct NoiseHeaderFields {
    BYTE id = 0x12;
    std::array<BYTE, 4> noise{};
    WORD distance = 0;
    WORD quality = 0;
    std::int16_t temperature = 0;
    WORD soundSpeed = 15000;
};
Bytes BuildNoiseHeader(const NoiseHeaderFields& f);

// Pointelo velocity data (id 0x51): beams and cells packed into byte 2.
struct PointeloVelocityFields {
    int beams = 3;
    int cells = 1;
    BYTE counter = 0;
    // [beam][cell]
    std::vector<std::vector<std::int16_t>> velocity;
    std::vector<std::vector<BYTE>> amplitude;
    std::vector<std::vector<BYTE>> correlation;
};
Bytes BuildPointeloVelocity(const PointeloVelocityFields& f);

// Profiles: ids 0x20, 0x21, 0x24, 0x28, 0x29, 0x2A, 0x2B, 0x40, each with its
// own data offset and blocks; missing per-cell values are 0.
struct ProfileFields {
    BYTE id = 0x21;
    int beams = 3;
    int cells = 1;
    SensorBlock sensor;
    // [beam][cell]
    std::vector<std::vector<std::int16_t>> velocity;
    std::vector<std::vector<BYTE>> amplitude;
    std::vector<std::vector<BYTE>> correlation;
    // 0x2A/0x2B: milliseconds (u16 at 10); 0x2B: sample number (u32 at 30);
    // 0x2A: analog inputs at 30 and 32, status byte 25 bit 1 = fine velocity,
    // cell size and blanking in mm at 48 and 50.
    WORD milliseconds = 0;
    DWORD sampleNumber = 0;
    WORD analog1HighRes = 0;
    WORD analog2HighRes = 0;
    std::int16_t cellSizeMm = 0;
    std::int16_t blankingMm = 0;
    // 0x29: beam levels (0.1) at 30 + 2b, header values B (38) and A (40).
    std::array<WORD, 4> beamLevel{};
    WORD headerValueB = 0;
    WORD headerValueA = 0;
    // 0x20: pressure sensor raw values at 110-116.
    WORD bridgeOut = 0;
    WORD bridgeReference = 0;
    WORD pressureRaw = 0;
    std::int16_t pressureTemperature = 0;
    // 0x28: stage (u16 at 26) and stage quality (byte 24) replace the pressure.
    WORD stage = 0;
    BYTE stageQuality = 0;
    // 0x40: temperature at 12, status byte 19, analog at 20 and 22.
    BYTE ravikStatus = 0;
    WORD ravikAnalog1 = 0;
    WORD ravikAnalog2 = 0;
};
Bytes BuildProfile(const ProfileFields& f);
// A small 0x20 profile (three beams, two cells, amplitude 50) whose every
// velocity is `marker`: streams of them tell records apart.
Bytes MarkerProfile(std::int16_t marker = 100);
// The data offset of a profile id (where the velocity block starts).
std::size_t ProfileDataOffset(BYTE id);

// Stage structure (id 0x42).
struct StageFields {
    WORD headerValueB = 0;        // u16 at 4
    std::int16_t pitch = 0;       // at 6
    std::int16_t roll = 0;        // at 8
    WORD pressure = 0;            // 0.001 dbar at 10
    std::int16_t stage = 0;       // mm at 12
    WORD stageQuality = 0;        // at 14
    WORD soundSpeed = 15000;      // at 16
    std::int16_t pressureStage = 0;   // at 18
    WORD pressureStageQuality = 0;    // at 20
};
Bytes BuildStage(const StageFields& f);

// Cell velocity and flags (id 0x6A).
struct CellFlagsFields {
    int beams = 3;
    int cells = 1;
    std::vector<std::vector<std::int16_t>> velocity;   // [beam][cell]
    std::vector<std::vector<WORD>> second;             // [beam][cell], 0.01
    std::vector<BYTE> status;                          // [cell]
    std::vector<BYTE> invalid;                         // [cell]
};
Bytes BuildCellFlags(const CellFlagsFields& f);

// Probe check (id 0x07): samples per beam at 4, the samples from byte 8.
Bytes BuildProbeCheck(int beams, int samplesPerBeam, const std::vector<BYTE>& samples);

// Stilon system structure (id 0x11).
struct StilonSystemFields {
    SYSTEMTIME clock{};
    WORD battery = 0;          // at 10
    WORD soundSpeed = 15000;   // at 12
    WORD heading = 0;          // at 14
    std::int16_t pitch = 0;    // at 16
    std::int16_t roll = 0;     // at 18
    std::int16_t temperature = 0;   // at 20
    std::int8_t error = 0;     // byte 22
    std::int8_t status = 0;    // byte 23
    WORD analog = 0;           // at 24
};
Bytes BuildStilonSystem(const StilonSystemFields& f);

// Sensor structure (id 0x02, 32 bytes): for Pointelo the system structure
// (temperature at 4, sound speed at 6, distance at 8, quality at 10).
struct SensorStructureFields {
    WORD battery = 0;          // at 4
    WORD heading = 0;          // at 6
    std::int16_t pitch = 0;    // at 8
    std::int16_t roll = 0;     // at 10
    BYTE statusAndPressureHigh = 0;   // byte 12
    WORD pressureLow = 0;      // at 14
    std::int16_t temperature = 0;   // at 16
    WORD soundSpeed = 15000;   // at 18
};
Bytes BuildSensorStructure(const SensorStructureFields& f);
struct PointeloSystemFields {
    std::int16_t temperature = 0;   // at 4
    WORD soundSpeed = 15000;        // at 6
    WORD distance = 0;              // 0.1 mm at 8
    WORD quality = 0;               // at 10
};
Bytes BuildPointeloSystem(const PointeloSystemFields& f);

// Inertial packet (id 0x71) of a descriptor; the packet checksum is computed
// unless badPacketChecksum.
struct ImuFields {
    BYTE descriptor = 0xCC;
    BYTE counter = 0;
    std::array<float, 3> first{};    // acceleration or delta angle
    std::array<float, 3> second{};   // angular rate or delta velocity (g)
    std::array<float, 3> third{};    // magnetometer or magnetic field
    std::array<float, 9> orientation{};
    DWORD timer = 0;
    bool badPacketChecksum = false;
};
Bytes BuildImu(const ImuFields& f);

// Wave header (id 0x31, 58 bytes).
struct WaveHeaderFields {
    SYSTEMTIME clock{};
    WORD samples = 1024;
    WORD blanking = 0;
    WORD battery = 0;
    WORD soundSpeed = 15000;
    WORD heading = 0;
    std::int16_t pitch = 0;
    std::int16_t roll = 0;
    WORD minPressure = 0;
    WORD maxPressure = 0;
    std::int16_t temperature = 0;
    WORD cellSize = 0;
    std::array<BYTE, 4> noise{};
    WORD zlrWindowClipped = 0;
    WORD zlrWindowSize = 0;
    WORD zlrOffset = 0;   // 0.01 m
    BYTE flags = 0;
};
Bytes BuildWaveHeader(const WaveHeaderFields& f);

// Wave sample (id 0x30, 24 bytes) and SUV wave sample (id 0x36, 24 bytes).
struct WaveSampleFields {
    WORD pressure = 0;         // 0.001 dbar
    WORD distance1 = 0;        // mm
    WORD analog = 0;           // 0x30
    std::int8_t suv1 = 0;      // 0x36: byte 8
    std::int8_t suv2 = 0;      // 0x36: byte 9
    std::int16_t suvFirst = 0; // 0x36: bytes 2-3
    std::array<std::int16_t, 3> velocity{};   // mm/s
    WORD fourth = 0;           // mm (unsigned) or mm/s (signed)
    std::array<BYTE, 4> amplitude{};
};
Bytes BuildWaveSample(const WaveSampleFields& f);
Bytes BuildSuvWaveSample(const WaveSampleFields& f);

// Onboard wave results. All carry the clock at 4-9.
// Processed burst (id 0x35): wave parameters at 10, wave spectrum at 106, cut
// to the structure's length (the size table gives 206 bytes); the checksum
// stands in the word after the length.
Bytes BuildProcessedBurst(const SYSTEMTIME& clock, const XqWavePar& par, const XqWaveSpectrum& spectrum,
                          std::size_t length = 206);

// Wave parameters (id 0x60), raw words as the instrument sends them.
struct OnboardWaveParFields {
    SYSTEMTIME clock{};
    BYTE spectrumType = 0;
    BYTE method = 0;
    WORD hm0 = 0, h3 = 0, h10 = 0, hmax = 0;        // mm
    WORD tm02 = 0, tp = 0, tz = 0;                  // 0.01 s
    WORD dirTp = 0, sprTp = 0, meanDir = 0;         // 0.01 degree
    WORD unidirectivity = 0;                        // 1/65535
    std::int32_t meanPressure = 0;                  // 0.001 dbar
    WORD noDetect = 0, badDetect = 0;
    WORD currentSpeed = 0;                          // mm/s
    WORD currentDirection = 0;                      // 0.01 degree
    DWORD errorCode = 0;
    DWORD meanZlr = 0, meanZlrIce = 0;              // mm
    WORD cutoff = 0;                                // mHz
    WORD t3 = 0, t10 = 0, tmax = 0;                 // 0.01 s
    WORD hmean = 0;                                 // mm
    WORD zeroCrossings = 0;
};
Bytes BuildOnboardWavePar(const OnboardWaveParFields& f);

// Band estimate (id 0x61).
struct BandEstimateFields {
    SYSTEMTIME clock{};
    BYTE spectrumType = 0;
    WORD lower = 0, upper = 0, hm0 = 0;             // 0.001
    std::array<WORD, 5> values{};                   // 0.01
    std::int16_t error = 0;
};
Bytes BuildBandEstimate(const BandEstimateFields& f);

// Energy spectrum (id 0x62): count n at 12 (declaredCount, or the values'
// count when negative), scale word at 38, values from 42.
Bytes BuildEnergySpectrum(const SYSTEMTIME& clock, BYTE kind, DWORD scale, const std::vector<WORD>& values,
                          int declaredCount = -1);

// Fourier coefficients (id 0x63): count at 12, four arrays of count values
// from 30 (each array given with `count` values).
Bytes BuildFourier(const SYSTEMTIME& clock, const std::array<std::vector<std::int16_t>, 4>& arrays,
                   int declaredCount = -1);

// Preprocessed series (ids 0x65, 0x66, 0x67): count at 10, offset (0.01 m) at
// 22, the values from dataOffset (24, or 12312 for 0x66).
Bytes BuildSeries(BYTE id, const SYSTEMTIME& clock, WORD count, WORD offset, const std::vector<WORD>& values);

}  // namespace testsupport
