// The wave-processing dialog's values and the rules between them and the
// processing parameters: which frequency range the dialog edits for a
// processing method, the upper frequency limit of the sampling rate, the
// spectrum source behind the spectrum type and the three-beam rule of the
// direction estimate.
#pragma once

#include <array>

#include "swellcore.h"

// What the wave-processing dialog shows and edits. Frequencies in Hz,
// offsets in metres and degrees, widths in FFT bins.
struct WaveProcessingModel {
    float mountingHeight = 0.5f;        // m; edited through the Mounting dialog
    float maxFrequency = 0.5f;          // upper limit of the three frequency entries
    float defaultUpperFrequency = 1.0f; // the sampling rate's default upper frequency
    int spectrumSmoothing = 64;         // 16, 32, 64 or 128
    int directionSmoothing = 64;        // 16, 32, 64 or 128
    std::array<int, 4> beams{1, 1, 1, 1};
    float frequencyStep = 0.01f;
    float lowestFrequency = 0.02f;
    float endFrequency = 0.5f;
    int spectrumSource = -1;            // 0 pressure, 1 velocity, 2 ZLR, 3 optimized
    float compassOffset = 0.0f;         // degrees
    float pressureOffset = 0.0f;        // m
    int directionFrom = 1;              // "Direction from": directions the waves come from
};

// What decides the frequency limits: the plan's instrument type, head
// frequency (Hz) and wave sampling-rate code (0 1 Hz, 1 2 Hz, 2 0.75 Hz), and
// the processing method in use (4 edits the high-resolution range).
struct WaveProcessingContext {
    int instrumentType = 3;
    double frequency = 1000000.0;
    int waveRate = 0;
    int method = 3;
};

namespace waveproc {

constexpr float kMinFrequency = 0.02f;
constexpr float kMinFrequencyStep = 0.01f;
constexpr int kMinDirectionBeams = 3;

// Spectrum source of the dialog from the parameters' spectrum type and back.
int SpectrumSourceOfType(unsigned spectrumType);
unsigned SpectrumTypeOfSource(int source);

// Beam boxes checked.
int CheckedBeams(const WaveProcessingModel& model);

// The dialog's values from the parameters. When the upper limit of the range
// the dialog edits lies at the sampling rate's default upper frequency, both
// upper limits of the parameters are set to the rate's exact limits first.
WaveProcessingModel PresetWaveProcessing(XqProcPar& parameters, const WaveProcessingContext& context);

// The dialog's values into the parameters (method kept): beam flags, spectrum
// type, the two frequency ranges from the lowest and end frequency (the
// other range derived by the factor 2 between them), step, offsets, widths,
// mounting height and the direction convention.
void StoreWaveProcessing(const WaveProcessingModel& model, int method, XqProcPar& parameters);

}  // namespace waveproc
