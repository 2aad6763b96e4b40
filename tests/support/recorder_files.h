// Recorder fixtures for the simulated instrument: a recorder filled with
// files of current profiles (each with its own configuration records, so a
// retrieved file converts like a recorded one), and the SD-card directory
// of the recorder module ("OVIL").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/instrument_simulator.h"

namespace testsupport {

struct RecorderFileSpec {
    std::string name = "DEMO";   // up to six bytes
    int profiles = 10;           // current profiles of 3 beams and `cells` cells
    int cells = 20;
    int startSecond = 0;         // clock of the first profile: 2024-05-06 07:00 + seconds
    bool readOnly = false;
};

struct FilledRecorder {
    std::uint32_t recorderBytes = 0;
    // Per file (by directory index): its configuration records (hardware,
    // head, user) and its data bytes on the recorder.
    std::vector<std::string> configuration;
    std::vector<std::string> data;
    std::vector<std::uint32_t> start;
};

// Puts the files one after the other from dataStart into a recorder of
// recorderBytes (a multiple of 65536) and gives the instrument a hardware
// record with that recorder size (and the surface-tracking firmware option
// the program needs). The rest of the recorder holds a byte pattern.
FilledRecorder FillRecorder(InstrumentSimulator& sim, const std::vector<RecorderFileSpec>& files,
                            std::uint32_t recorderBytes = 16 * 65536, std::uint32_t dataStart = 0x7000);

// One file entry of the SD-card directory.
struct CardFileSpec {
    std::string name;                 // the first six bytes are sent
    std::uint64_t size = 0;
    std::array<std::uint8_t, 6> clock{};   // BCD: minute, second, day, hour, year, month
    std::uint16_t flags = 0;
};

// The directory structure (sync, id, size in words, a reserved word, the
// count, the entries, the checksum). count < 0: the number of entries.
std::string BuildCardDirectory(const std::vector<CardFileSpec>& files, int count = -1);

// The module answers "OVIL" with reply, then 06 06.
void InstallCardDirectory(InstrumentSimulator& sim, const std::string& reply);

}  // namespace testsupport
