// The wave-processing library's functions as the processed burst calls them:
// a table of function pointers that points at the library by default, so a
// test can stand in for the library and see what a burst hands over.
#pragma once

#include "swellcore.h"

struct WaveEngineCalls {
    int32_t (*SetInstrumentConfig)(const XqInstrumentConfig*);
    int32_t (*SetProcPar)(XqProcPar*);
    int32_t (*SetWaveHeader)(XqWaveHeader*);
    int32_t (*SetWaveSample)(XqWaveSample*);
    int32_t (*SetWaveSampleSuv)(XqWaveSampleSuv*);
    int32_t (*PreProcess)(int32_t, XqPreProcessResult*);
    int32_t (*PreProcessSuv)(int32_t, XqPreProcessResult*);
    int32_t (*Process)();
    int32_t (*GetWavePar)(XqWavePar*);
    int32_t (*GetMeanBurstCurrent)(XqMeanCurrent*);
    int32_t (*GetWaveSpectrum)(XqWaveSpectrum*);
    int32_t (*GetFullWaveDirSpectrum)(XqFullDirSpectrum*);
    int32_t (*GetBandEst)(XqBandEst*);
    int32_t (*GetScaledEnergySpecAllType)(XqScaledEnergySpecAll*);
};

// The library's own functions.
const WaveEngineCalls& SwellcoreCalls();
