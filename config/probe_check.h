// Probe check (structure 0x07): the echo edge in the amplitude samples of each
// beam and the distance to the boundary it stands for.
//
// A probe-check structure: 8 bytes of head (bytes 4-5 the samples per beam),
// then the samples of each beam in turn, then the checksum word.
#pragma once

#include "config/structures.h"

// "Not found" of the edge searches.
constexpr float kNoEchoEdge = -1.0f;
// "No distance" of BoundaryDistance.
constexpr double kNoBoundaryDistance = -99999.0;

// Position of the first strong echo edge in one beam's amplitude samples, in
// sample units, or -1. Reads only the samples in the view.
float FindEchoEdge(ByteView samples);

// Edge of a probe check from the samples of all beams (the first sample is
// structure byte 8): the edges of beams 1-3 go to edges (0 for absent beams),
// the result is their agreed edge or -1. At most four beams are searched; a
// beam whose samples are not all in the view has edge -1.
float FindEchoEdges(ByteView samples, int beams, int samplesPerBeam, float edges[3]);

// Distance to the boundary for the probe geometry from the edge's sample index
// and the sound speed, or -99999.0 when the path is too short.
double BoundaryDistance(double sampleIndex, double soundSpeed);
