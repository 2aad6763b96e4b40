// Swellcore: the wave-processing library. One wave burst at a time becomes
// spectra, directional spectra and wave parameters.
//
// Every record crossing the boundary is byte-packed, little-endian and owned
// by the caller; the library copies what it needs into its one processing
// state and writes results into the records it is given. Calls must be
// serialised by the caller (one burst at a time).
#ifndef SWELLCORE_H
#define SWELLCORE_H

#include <stddef.h>
#include <stdint.h>

#if defined(SWELLCORE_BUILD)
#define SWELLCORE_API __attribute__((visibility("default")))
#else
#define SWELLCORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Marks every wave quantity that cannot be computed.
#define SWELLCORE_NO_DATA (-9.0f)

#pragma pack(push, 1)

typedef struct XqInstrumentConfig {
    uint32_t noiseCount;        // its square root scales the velocity noise level
    uint32_t samplingRate;      // samples per second; 0 means 0.75 Hz
    uint32_t nominalSamples;    // replaced by the header's rounded sample count
    float acousticFrequency;    // Hz
    float beamAngle;            // degrees, geometry of instrument type 16
    uint32_t instrumentType;    // 1, 3 or 16 select formulas and geometry
    uint32_t coordinateSystem;  // velocity samples: 0 earth, 1 instrument, 2 beam
    int16_t beamMatrix[16];     // head transformation matrix x 4096, first nine used
    int16_t blankingCount;      // blanking distance in counts
    uint16_t configFlags;       // bit 5: two interleaved half-rate surface series
} XqInstrumentConfig;

typedef struct XqProcPar {
    uint32_t method;          // 1, 2, 3 or 4
    float lowFreqMin;         // Hz
    float lowFreqMax;
    float highFreqMin;
    float highFreqMax;
    float freqStep;
    float mountingHeight;     // m, added to the mean pressure to give the depth
    float directionOffset;    // degrees, added to the heading
    int32_t crossSmoothing;   // band width of the cross-spectra in FFT bins
    int32_t autoSmoothing;    // band width of the auto-spectra in FFT bins
    uint32_t spectrumType;    // 0 pressure, 1 velocity, 2 automatic, 3 surface tracking
    int32_t channelMask;      // bits 0..3 beams 1..4 (bit 3 also surface tracking), bit 4 vertical beam
    int32_t directionBins;    // at most 90
    float pressureOffset;     // dbar, added to every pressure sample
    uint8_t directionTowards; // 1: directions the waves travel to; 0: come from
} XqProcPar;

typedef struct XqWaveHeader {
    uint16_t sampleCount;     // rounded down and written back
    int16_t cellDistanceCount;
    float battery;
    float soundSpeed;
    float heading;            // degrees
    float pitch;              // degrees
    float roll;               // degrees
    float temperature;
    int16_t cellSizeCount;
    int16_t noise[3];
    uint8_t reserved[2];
    uint8_t suvFlag;
    float surfaceTrackOffset; // m; instrument type 3 at 400 kHz only
} XqWaveHeader;

typedef struct XqWaveSample {
    uint8_t valid;            // set to 1 by the library
    float pressure;           // dbar
    float surfaceDistance1;   // m
    float velocity1;          // m/s
    float velocity2;
    float velocity3;
    float surfaceDistance2;   // m, or the fourth beam's velocity
    uint16_t amplitude[4];    // counts; the fourth is not read
} XqWaveSample;

typedef struct XqWaveSampleSuv {
    uint8_t valid;
    float suv[3];
    float pressure;
    float surfaceDistance1;
    float velocity1;
    float velocity2;
    float velocity3;
    float surfaceDistance2;
    uint16_t amplitude[4];
} XqWaveSampleSuv;

typedef struct XqPreProcessResult {
    float surfaceSeries[4096];  // out
    float pressureSeries[2048]; // out
    float limitBelow;           // in, m below the mean pressure
    float limitAbove;           // in, m above the mean pressure
    uint8_t useLimits;          // in
    uint8_t surfaceValid;       // out
    uint8_t skipSurfaceDespike; // in
    uint8_t burstValid;         // out
} XqPreProcessResult;

typedef struct XqWavePar {
    float tm02;
    float tp;
    float dirTp;
    float sprTp;
    float meanDir;
    float unidirectivity;
    float hm0;
    float h3;
    float t3;
    float h10;
    float t10;
    float hmax;
    float tmax;
    float tz;
    float meanPressure;
    int32_t surfaceBadCount;
    int32_t surfaceSpikeCount;
    uint32_t errorCode;
    uint32_t spectrumTypeUsed;
    float meanSurfaceDistance;
    float meanSurfaceDistance2;
    float cutoffFrequency;
    int32_t waveCount;
    float meanWaveHeight;
} XqWavePar;

typedef struct XqWaveSpectrum {
    uint8_t spectrumMask;  // 15 with a valid surface series, else 11
    int32_t lowCount;
    int32_t highCount;
    float pressureSurfaceSpectrum[200];
    float velocitySurfaceSpectrum[200];
    float highSpectrum[400];
    float direction[200];
    float spread[200];
    float coefE[200];      // -b1
    float coefF[200];      // -a1
    float coefG[200];      // -a2
    float coefH[200];      // b2
    float transferRatio[200];
} XqWaveSpectrum;

typedef struct XqBandEst {
    float bandFreqMin;  // in
    float bandFreqMax;  // in
    float hm0;
    float tm02;
    float tp;
    float dirTp;
    float meanDir;
    float sprTp;
    float meanSpr;
    int16_t error;
    int32_t spectrumTypeUsed;
} XqBandEst;

typedef struct XqMeanCurrent {
    uint32_t kind;  // in: 0 components, 1 speed and direction
    float value1;
    float value2;
    float value3;
} XqMeanCurrent;

typedef struct XqScaledEnergySpecAll {
    uint32_t pressureScale;
    uint32_t velocityScale;
    uint32_t highScale;
    uint16_t pressureSpectrum[200];
    uint16_t velocitySpectrum[200];
    uint16_t highSpectrum[400];
} XqScaledEnergySpecAll;

// Scale followed by the 16-bit values of the energy spectrum used.
typedef struct XqScaledEnergySpec {
    uint32_t scale;
    uint16_t values[400];
} XqScaledEnergySpec;

// Replacement of the energy spectrum used: the count is countA for selector
// 0 or 1, else countB.
typedef struct XqSpectraUsed {
    uint32_t selector;
    int32_t countA;
    int32_t countB;
    float values[400];
} XqSpectraUsed;

// One row of 90 direction bins per low-grid frequency.
typedef struct XqFullDirSpectrum {
    float row[200][90];
} XqFullDirSpectrum;

#pragma pack(pop)

SWELLCORE_API int32_t XQSetInstrumentConfig(const XqInstrumentConfig* config);
SWELLCORE_API int32_t XQSetProcPar(XqProcPar* par);
SWELLCORE_API int32_t XQSetWaveHeader(XqWaveHeader* header);
SWELLCORE_API int32_t XQSetWaveSample(XqWaveSample* sample);
SWELLCORE_API int32_t XQSetWaveSampleSUV(XqWaveSampleSuv* sample);
SWELLCORE_API int32_t XQPreProcess(int32_t unused, XqPreProcessResult* result);
SWELLCORE_API int32_t XQPreProcessSUV(int32_t unused, XqPreProcessResult* result);
SWELLCORE_API int32_t XQProcess(void);
SWELLCORE_API int32_t XQProcessReturnInt(void);
SWELLCORE_API int32_t XQGetWavePar(XqWavePar* par);
SWELLCORE_API int32_t XQGetWaveSpectrum(XqWaveSpectrum* spectrum);
SWELLCORE_API int32_t XQGetFullWaveDirSpectrum(XqFullDirSpectrum* spectrum);
SWELLCORE_API int32_t XQGetFullDirSpectraWithEnergy(float* rows);
SWELLCORE_API int32_t XQGetDirectionalSpectrum(XqWaveSpectrum* spectrum);
SWELLCORE_API int32_t XQSetFourierCoefficientSpectra(XqWaveSpectrum* spectrum);
SWELLCORE_API int32_t XQSetSpectraUsed(const XqSpectraUsed* record);
SWELLCORE_API int32_t XQGetBandEst(XqBandEst* band);
SWELLCORE_API int32_t XQGetMeanBurstCurrent(XqMeanCurrent* current);
SWELLCORE_API int32_t XQGetScaledEnergySpec(XqScaledEnergySpec* record);
SWELLCORE_API int32_t XQGetScaledEnergySpecAllType(XqScaledEnergySpecAll* record);
SWELLCORE_API int32_t XQGetSwellcoreVer(char* buffer, int32_t size);

// Flat-argument variants.
SWELLCORE_API int32_t XQSetInstrumentConfigLV(uint32_t noiseCount, uint32_t samplingRate,
                                              uint32_t nominalSamples, float acousticFrequency,
                                              float beamAngle, uint32_t instrumentType,
                                              uint32_t coordinateSystem, const int16_t* beamMatrix,
                                              int16_t blankingCount);
SWELLCORE_API int32_t XQSetProcParLV(uint32_t method, float lowFreqMin, float lowFreqMax,
                                     float highFreqMin, float highFreqMax, float freqStep,
                                     float mountingHeight, float directionOffset,
                                     int32_t crossSmoothing, int32_t autoSmoothing,
                                     uint32_t spectrumType, int32_t channelMask,
                                     int32_t directionBins, float pressureOffset,
                                     int32_t directionTowards);
SWELLCORE_API int32_t XQSetWaveHeaderLV(uint16_t sampleCount, int16_t cellDistanceCount,
                                        float battery, float soundSpeed, float heading,
                                        float pitch, float roll, float temperature,
                                        int16_t cellSizeCount, const uint8_t* noiseAndReserved,
                                        int32_t suvFlag);
SWELLCORE_API int32_t XQSetWaveSampleLV(int32_t valid, float pressure, float surfaceDistance1,
                                        const float* velocities, const int16_t* amplitudes);
SWELLCORE_API int32_t XQPreProcessLV(int32_t unused, float* surfaceSeries, float limitBelow,
                                     float limitAbove, int32_t useLimits, int32_t surfaceValid,
                                     int32_t skipSurfaceDespike, int32_t burstValid);
SWELLCORE_API int32_t XQProcessReturnIntLV(void);
SWELLCORE_API int32_t XQGetWaveParLV(float* tm02, float* tp, float* dirTp, float* sprTp,
                                     float* meanDir, float* unidirectivity, float* hm0,
                                     float* h3, float* t3, float* h10, float* t10, float* hmax,
                                     float* tmax, float* tz, float* meanPressure,
                                     int32_t* surfaceBadCount, int32_t* surfaceSpikeCount,
                                     uint32_t* errorCode, uint32_t* spectrumTypeUsed,
                                     float* meanSurfaceDistance);
SWELLCORE_API int32_t XQGetWaveSpectrumLV(float* pressureSurfaceSpectrum,
                                          float* velocitySurfaceSpectrum, float* highSpectrum,
                                          float* direction, float* spread, float* coefE,
                                          float* coefF, float* coefG, float* coefH,
                                          uint8_t* spectrumMask, int32_t* lowCount,
                                          int32_t* highCount);
SWELLCORE_API int32_t XQGetBandEstLV(float* hm0, float* tm02, float* tp, float* dirTp,
                                     float* meanDir, float* sprTp, float* meanSpr, int16_t* error);
SWELLCORE_API int32_t XQGetMeanBurstCurrentLV(uint32_t kind, float* value1, float* value2,
                                              float* value3);

#ifdef __cplusplus
}  // extern "C"

// The records are the wire layout: sizes and field offsets are fixed.
static_assert(sizeof(XqInstrumentConfig) == 64);
static_assert(offsetof(XqInstrumentConfig, acousticFrequency) == 12);
static_assert(offsetof(XqInstrumentConfig, instrumentType) == 20);
static_assert(offsetof(XqInstrumentConfig, coordinateSystem) == 24);
static_assert(offsetof(XqInstrumentConfig, beamMatrix) == 28);
static_assert(offsetof(XqInstrumentConfig, blankingCount) == 60);
static_assert(offsetof(XqInstrumentConfig, configFlags) == 62);

static_assert(sizeof(XqProcPar) == 57);
static_assert(offsetof(XqProcPar, lowFreqMin) == 4);
static_assert(offsetof(XqProcPar, freqStep) == 20);
static_assert(offsetof(XqProcPar, mountingHeight) == 24);
static_assert(offsetof(XqProcPar, directionOffset) == 28);
static_assert(offsetof(XqProcPar, crossSmoothing) == 32);
static_assert(offsetof(XqProcPar, autoSmoothing) == 36);
static_assert(offsetof(XqProcPar, spectrumType) == 40);
static_assert(offsetof(XqProcPar, channelMask) == 44);
static_assert(offsetof(XqProcPar, directionBins) == 48);
static_assert(offsetof(XqProcPar, pressureOffset) == 52);
static_assert(offsetof(XqProcPar, directionTowards) == 56);

static_assert(sizeof(XqWaveHeader) == 43);
static_assert(offsetof(XqWaveHeader, cellDistanceCount) == 2);
static_assert(offsetof(XqWaveHeader, heading) == 12);
static_assert(offsetof(XqWaveHeader, pitch) == 16);
static_assert(offsetof(XqWaveHeader, roll) == 20);
static_assert(offsetof(XqWaveHeader, cellSizeCount) == 28);
static_assert(offsetof(XqWaveHeader, noise) == 30);
static_assert(offsetof(XqWaveHeader, reserved) == 36);
static_assert(offsetof(XqWaveHeader, suvFlag) == 38);
static_assert(offsetof(XqWaveHeader, surfaceTrackOffset) == 39);

static_assert(sizeof(XqWaveSample) == 33);
static_assert(offsetof(XqWaveSample, pressure) == 1);
static_assert(offsetof(XqWaveSample, surfaceDistance1) == 5);
static_assert(offsetof(XqWaveSample, velocity1) == 9);
static_assert(offsetof(XqWaveSample, surfaceDistance2) == 21);
static_assert(offsetof(XqWaveSample, amplitude) == 25);

static_assert(sizeof(XqWaveSampleSuv) == 45);
static_assert(offsetof(XqWaveSampleSuv, suv) == 1);
static_assert(offsetof(XqWaveSampleSuv, pressure) == 13);
static_assert(offsetof(XqWaveSampleSuv, surfaceDistance1) == 17);
static_assert(offsetof(XqWaveSampleSuv, velocity1) == 21);
static_assert(offsetof(XqWaveSampleSuv, velocity3) == 29);
static_assert(offsetof(XqWaveSampleSuv, surfaceDistance2) == 33);
static_assert(offsetof(XqWaveSampleSuv, amplitude) == 37);

static_assert(sizeof(XqPreProcessResult) == 24588);
static_assert(offsetof(XqPreProcessResult, pressureSeries) == 16384);
static_assert(offsetof(XqPreProcessResult, limitBelow) == 24576);
static_assert(offsetof(XqPreProcessResult, limitAbove) == 24580);
static_assert(offsetof(XqPreProcessResult, useLimits) == 24584);
static_assert(offsetof(XqPreProcessResult, surfaceValid) == 24585);
static_assert(offsetof(XqPreProcessResult, skipSurfaceDespike) == 24586);
static_assert(offsetof(XqPreProcessResult, burstValid) == 24587);

static_assert(sizeof(XqWavePar) == 96);
static_assert(offsetof(XqWavePar, hm0) == 24);
static_assert(offsetof(XqWavePar, meanPressure) == 56);
static_assert(offsetof(XqWavePar, surfaceBadCount) == 60);
static_assert(offsetof(XqWavePar, surfaceSpikeCount) == 64);
static_assert(offsetof(XqWavePar, errorCode) == 68);
static_assert(offsetof(XqWavePar, spectrumTypeUsed) == 72);
static_assert(offsetof(XqWavePar, meanSurfaceDistance) == 76);
static_assert(offsetof(XqWavePar, meanSurfaceDistance2) == 80);
static_assert(offsetof(XqWavePar, cutoffFrequency) == 84);
static_assert(offsetof(XqWavePar, waveCount) == 88);
static_assert(offsetof(XqWavePar, meanWaveHeight) == 92);

static_assert(sizeof(XqWaveSpectrum) == 8809);
static_assert(offsetof(XqWaveSpectrum, lowCount) == 1);
static_assert(offsetof(XqWaveSpectrum, highCount) == 5);
static_assert(offsetof(XqWaveSpectrum, pressureSurfaceSpectrum) == 9);
static_assert(offsetof(XqWaveSpectrum, velocitySurfaceSpectrum) == 809);
static_assert(offsetof(XqWaveSpectrum, highSpectrum) == 1609);
static_assert(offsetof(XqWaveSpectrum, direction) == 3209);
static_assert(offsetof(XqWaveSpectrum, spread) == 4009);
static_assert(offsetof(XqWaveSpectrum, coefE) == 4809);
static_assert(offsetof(XqWaveSpectrum, coefF) == 5609);
static_assert(offsetof(XqWaveSpectrum, coefG) == 6409);
static_assert(offsetof(XqWaveSpectrum, coefH) == 7209);
static_assert(offsetof(XqWaveSpectrum, transferRatio) == 8009);

static_assert(sizeof(XqBandEst) == 42);
static_assert(offsetof(XqBandEst, hm0) == 8);
static_assert(offsetof(XqBandEst, meanSpr) == 32);
static_assert(offsetof(XqBandEst, error) == 36);
static_assert(offsetof(XqBandEst, spectrumTypeUsed) == 38);

static_assert(sizeof(XqMeanCurrent) == 16);
static_assert(offsetof(XqMeanCurrent, value3) == 12);

static_assert(sizeof(XqScaledEnergySpecAll) == 1612);
static_assert(offsetof(XqScaledEnergySpecAll, pressureSpectrum) == 12);
static_assert(offsetof(XqScaledEnergySpecAll, velocitySpectrum) == 412);
static_assert(offsetof(XqScaledEnergySpecAll, highSpectrum) == 812);

static_assert(sizeof(XqScaledEnergySpec) == 804);
static_assert(offsetof(XqSpectraUsed, values) == 12);
static_assert(sizeof(XqFullDirSpectrum) == 200 * 360);
#endif

#endif  // SWELLCORE_H
