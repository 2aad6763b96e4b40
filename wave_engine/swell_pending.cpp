// Stages that are not built yet: a valid burst still yields no results.
#include "swell_state.h"

namespace swell {

void SwellState::RunWaveAnalysis()
{
    ClearResults();
}

int32_t SwellState::BandEstimates(XqBandEst& band)
{
    band.error = 32;
    return 1;
}

void SwellState::GetFullWaveDirSpectrum(XqFullDirSpectrum&) {}
void SwellState::GetDirectionalSpectrum(XqWaveSpectrum&) const {}
void SwellState::SetFourierCoefficientSpectra(XqWaveSpectrum&) {}

}  // namespace swell
