// A simulated instrument that a person believes: it follows the
// configuration the program wrote to it (beams, cells, cell size, blanking,
// interval, coordinates, waves) and streams what a moored profiler on the bed
// would measure: the clock the program set, a battery near 13 V that falls
// slowly, clean status, a tide in the pressure, an attitude that rocks with
// the waves, a slowly turning tidal current with shear over depth and noise,
// amplitudes that fall with range, and wave bursts of a known synthetic sea
// when the plan has waves.
#pragma once

#include <cstdint>
#include <string>

#include "platform/calendar.h"
#include "support/config_builders.h"
#include "support/instrument_simulator.h"
#include "support/wave_synth.h"

namespace testsupport {

// What the instrument measures with, taken from its user configuration.
struct LivePlan {
    int beams = 3;
    int cells = 20;
    double cellSize = 1.0;      // m
    double blanking = 0.5;      // m, along the beam
    double interval = 1.0;      // s between profiles
    int coordinates = 0;        // 0 east/north/up, 1 XYZ, 2 along the beams
    bool waves = false;
    int waveSamples = 0;        // per burst
    double waveRate = 2.0;      // samples per second
    double waveInterval = 0.0;  // s between bursts
};

// The plan the instrument runs with, from its hardware, head and user records.
LivePlan LivePlanFromRecords(const std::string& hardware, const std::string& head, const std::string& user);

struct LiveOptions {
    // Instrument seconds per real second (a test or a demonstration may let
    // time run faster; the records' clocks follow the instrument's time).
    double speed = 1.0;
    swelltest::SeaState sea;
    std::uint32_t seed = 7;
};

// One current profile (id 0x20) at instrument time t seconds after the
// start, the instrument clock at the start being start.
std::string LiveProfile(const LivePlan& plan, const SYSTEMTIME& start, double t, std::uint32_t& noiseState);

// The stream source: at every start the instrument reads its configuration
// and clock and streams profiles (and wave bursts) until a break.
InstrumentSimulator::StreamSource LiveStreamSource(const LiveOptions& options);

// The recorder qumo-sim starts with when no files are asked for: empty, and
// large enough for the program's default plan.
constexpr std::uint32_t kLiveRecorderBytes = 32u << 20;

// The hardware record qumo-sim starts with: firmware with the surface
// tracking the program requires, the recorder above and, with logger, the
// data logger fitted with an SD card of a known type.
HardwareFields LiveHardware(bool logger);

// The simulator as qumo-sim plays it: its clock runs at the options' speed,
// every start streams the live records of the plan written to it, the checks
// stream their own records, and the sensor calibrations get a head with
// pressure and temperature coefficients, a magnetometer turn and readings.
void SetUpLiveInstrument(InstrumentSimulator& sim, const LiveOptions& live);

}  // namespace testsupport
