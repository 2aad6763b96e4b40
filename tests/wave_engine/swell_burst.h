// Small helpers that set the library up and feed it bursts of samples.
#pragma once

#include <cstdint>
#include <vector>

#include "support/wave_synth.h"
#include "swell_library.h"

namespace swelltest {

// Instrument of type 3 at 1 MHz sampling at 2 Hz, beam matrix of a
// three-beam head at 25 degrees.
XqInstrumentConfig DefaultConfig();

XqWaveHeader DefaultHeader(uint16_t samples);

// One sample; amplitudes well above the low-amplitude limit.
XqWaveSample MakeSample(float pressure, float distance1, float distance2, bool valid = true);

// Feeds header and samples; returns the header as written back.
XqWaveHeader FeedBurst(SwellLibrary& lib, uint16_t headerCount, const std::vector<XqWaveSample>& samples);

}  // namespace swelltest
