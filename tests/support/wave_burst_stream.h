// A wave burst as the instrument streams it: the wave header (0x31) and its
// wave samples (0x30) made from a synthesised sea state, with a chosen
// number of samples damaged (their checksums broken, spread evenly), so the
// simulator can stream good and bad bursts.
#pragma once

#include <string>
#include <vector>

#include "platform/calendar.h"
#include "support/wave_synth.h"

class CWaveData;

namespace testsupport
{

struct WaveBurstStream {
    swelltest::SeaState sea;
    int samples = 2048;
    int damaged = 0; // samples sent with a bad checksum
    SYSTEMTIME clock{2026, 6, 0, 1, 12, 0, 0, 0};
};

// The header and the samples, one structure per item.
std::vector<std::string> WaveBurstItems(const WaveBurstStream& burst);

// A burst record set up as the instrument that streams these bursts
// configures it: 2 Hz, beam velocities, the synthesised head.
void ConfigureWaveRecord(CWaveData& wave, const swelltest::SynthBurst& synth);

// Decodes the first count items of a streamed burst into the record (all
// when count is -1); false when an item does not decode.
bool DecodeBurstItems(CWaveData& wave, const std::vector<std::string>& items, int count = -1);

} // namespace testsupport
