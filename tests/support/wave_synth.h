// Bursts synthesised from a known sea state with linear wave theory: a
// JONSWAP spectrum with cos-2s directional spreading, pressure at the
// sensor, orbital velocities along three beams (or in earth coordinates at
// the cell) and the surface-tracking distances.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "swellcore.h"

namespace swelltest {

struct SeaState {
    double hs = 1.5;          // significant wave height, m
    double tp = 8.0;          // peak period, s
    double gamma = 3.3;       // peak enhancement
    double fromDeg = 240.0;   // mean direction the waves come from, clockwise from north
    double spreadS = 10.0;    // cos-2s exponent
    double depth = 12.0;      // water depth, m
    double mounting = 0.5;    // sensor height above the bed, m
    double headingDeg = 0.0;  // instrument heading
    double rate = 2.0;        // samples per second: 2, 1 or 0.75 (what the instrument offers)
    unsigned seed = 1;
};

struct SynthBurst {
    XqInstrumentConfig config;
    XqWaveHeader header;
    std::vector<XqWaveSample> samples;
    double cellRange = 0.0;  // distance along the beam to the wave cell, m
};

// The beam matrix of the synthesised head (beams at 0, 120 and 240 degrees
// from the instrument's x axis, 25 degrees off vertical): beam velocities
// into x, y, z, scaled by 4096, as a head configuration holds it.
std::array<int16_t, 9> SynthHeadMatrix();

// coordinateSystem 2 gives along-beam velocities, 0 east/north/up at the cell.
SynthBurst SynthesiseBurst(const SeaState& sea, int samples, uint32_t coordinateSystem);

// Processing parameters of the given method over 0.02 .. 0.5 Hz (high range
// to 1 Hz) with the usual smoothing, 90 direction bins, beams 1-3.
XqProcPar DefaultProcPar(uint32_t method = 1);

// First-order circular spread (degrees) of a cos-2s distribution.
double SpreadOfCos2s(double s);

}  // namespace swelltest
