// Recordings for the playback and data-record tests: a ".qmr" file of a
// three-beam profiler with four cells whose current profiles (id 0x20) carry
// a marker in every velocity (marker n+1 for the n-th profile, 100 mm/s
// apart) and clocks one minute apart, optionally with a sensor structure
// between them and a wave burst of a synthesised sea after chosen profiles.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "support/config_builders.h"

namespace testsupport {

struct RecordingSpec {
    int profiles = 3;
    // Velocity of profile n (0-based) in mm/s: (n + 1) * markerStep.
    std::int16_t markerStep = 100;
    // 0-based profiles followed by a wave burst of burstSamples samples.
    std::set<int> burstsAfter;
    int burstSamples = 1024;
    // A sensor structure after every profile.
    bool sensors = false;
    // Clock of the first profile; each next one a minute later.
    SYSTEMTIME first{2024, 5, 0, 6, 7, 0, 0, 0};
};

// A wave burst of a synthesised sea (seeded) as the instrument records it:
// the wave header with the clock, then its samples.
std::vector<Bytes> SynthesisedBurst(const SYSTEMTIME& clock, int samples, unsigned seed = 1);

// Structures of the recording after its configuration, in file order.
std::vector<Bytes> RecordingStructures(const RecordingSpec& spec);
// Writes the recording into folder as title + ".qmr"; its path.
std::string WriteRecording(const std::string& folder, const RecordingSpec& spec, const std::string& title = "rec");
// Profile n of a recording as built.
Bytes RecordingProfile(const RecordingSpec& spec, int n);
// The velocity of profile n in m/s.
double RecordingVelocity(const RecordingSpec& spec, int n);

}  // namespace testsupport
