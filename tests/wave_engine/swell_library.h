// Loads the built wave-processing library with dlopen and binds its exports
// by name, the way the program does. Every instance loads its own copy of
// the file, so each starts from the library's load-time (zero) state.
#pragma once

#include <string>

#include "swellcore.h"
#include "support/temp_dir.h"

#define SWELL_EXPORT_LIST(X)                                                              \
    X(XQSetInstrumentConfig) X(XQSetProcPar) X(XQSetWaveHeader) X(XQSetWaveSample)        \
    X(XQSetWaveSampleSUV) X(XQPreProcess) X(XQPreProcessSUV) X(XQProcess)                 \
    X(XQProcessReturnInt) X(XQGetWavePar) X(XQGetWaveSpectrum) X(XQGetFullWaveDirSpectrum) \
    X(XQGetFullDirSpectraWithEnergy) X(XQGetDirectionalSpectrum)                          \
    X(XQSetFourierCoefficientSpectra) X(XQSetSpectraUsed) X(XQGetBandEst)                 \
    X(XQGetMeanBurstCurrent) X(XQGetScaledEnergySpec) X(XQGetScaledEnergySpecAllType)     \
    X(XQGetSwellcoreVer) X(XQSetInstrumentConfigLV) X(XQSetProcParLV) X(XQSetWaveHeaderLV) \
    X(XQSetWaveSampleLV) X(XQPreProcessLV) X(XQProcessReturnIntLV) X(XQGetWaveParLV)      \
    X(XQGetWaveSpectrumLV) X(XQGetBandEstLV) X(XQGetMeanBurstCurrentLV)

namespace swelltest {

// Path of the built library (compile definition of the test programs).
std::string LibraryPath();

class SwellLibrary {
public:
    SwellLibrary();
    ~SwellLibrary();
    SwellLibrary(const SwellLibrary&) = delete;
    SwellLibrary& operator=(const SwellLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

#define SWELL_DECLARE_POINTER(name) decltype(&::name) name = nullptr;
    SWELL_EXPORT_LIST(SWELL_DECLARE_POINTER)
#undef SWELL_DECLARE_POINTER

private:
    testsupport::TempDir dir_;
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace swelltest
