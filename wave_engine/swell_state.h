// The one processing state of the wave engine and the steps that work on it.
// The exports are thin wrappers around the single static instance
// (GlobalState); tests may build their own instance.
#ifndef SWELL_STATE_H
#define SWELL_STATE_H

#include <cstdint>

#include "swellcore.h"

namespace swell {

constexpr int kLowMax = 200;       // low-grid frequencies
constexpr int kHighMax = 400;      // high-grid frequencies
constexpr int kMaxSamples = 2048;  // samples per burst
constexpr int kSurfaceMax = 4096;  // surface series (two values per sample)
constexpr int kChannels = 6;       // array channels
constexpr int kRowLen = 1024;      // complex coefficients per channel row
constexpr int kBinsMax = 90;       // direction bins
constexpr int kMaxRejects = 1024;  // rejected samples listed per despiking pass
constexpr int kPairs = kChannels * (kChannels + 1) / 2;  // channel pairs (j, l <= j)
constexpr float kNoData = -9.0f;

// Error code bits of a burst.
enum ErrorBits : uint32_t {
    kErrLowPressure = 0x1,
    kErrNoPressureSignal = 0x2,
    kErrLowAmplitude = 0x4,
    kErrFlatSpectrum = 0x8,
    kErrParameter = 0x10,
    kErrNoBurst = 0x20,
    kErrZeroCrossing = 0x40,
    kErrAliasing = 0x80,
    kErrRisingSpectrum = 0x100,
    kErrSurfaceRange = 0x200,
    kErrSurfaceSeries = 0x400,
    kErrTilt = 0x800,
};

// Channel kinds of the measuring array.
enum ChannelType : int { kChanSurface = 1, kChanVelocity = 3, kChanPressure = 5 };

class SwellState {
public:
    // ---- exported operations ----
    void SetInstrumentConfig(const XqInstrumentConfig& config);
    void SetProcPar(XqProcPar& par);
    void SetWaveHeader(XqWaveHeader& header);
    void SetWaveSample(XqWaveSample& sample);
    void SetWaveSampleSuv(XqWaveSampleSuv& sample);
    void PreProcess(XqPreProcessResult& result, bool copyMethodOneSeries);
    bool Process();
    void GetWavePar(XqWavePar& par);
    void GetWaveSpectrum(XqWaveSpectrum& spectrum);
    void GetFullWaveDirSpectrum(XqFullDirSpectrum& spectrum);
    void GetFullDirSpectraWithEnergy(float* rows);
    void GetDirectionalSpectrum(XqWaveSpectrum& spectrum) const;
    void SetFourierCoefficientSpectra(XqWaveSpectrum& spectrum);
    void SetSpectraUsed(const XqSpectraUsed& record);
    int32_t GetBandEst(XqBandEst& band);
    void GetMeanBurstCurrent(XqMeanCurrent& current) const;
    void GetScaledEnergySpec(XqScaledEnergySpec& record) const;
    void GetScaledEnergySpecAllType(XqScaledEnergySpecAll& record) const;

    // ---- burst set-up and preprocessing ----
    void ResetBurstCounters();
    void MissingSampleCheck();
    void DespikePressure();
    void DespikeSurface();
    bool SampleCountSupported() const;
    static float EffectiveRate(uint32_t samplingRate);

    // ---- driver ----
    void InitProcessing();
    void ClearResults();
    void RunWaveAnalysis();
    int32_t BandEstimates(XqBandEst& band);

    // ---- spectra ----
    void AlignChannelPhases();
    void PressureSensorSpectrum();
    void HighGridSurfaceSpectrum();
    void CrossSpectra(int i);
    void SensorSpectraPuv(int i);
    void SensorSpectraMlm(int i);
    void TransferRatio(int i);

    // ---- geometry, wave numbers, transfer functions ----
    bool ComputeArrayGeometry();
    bool ComputeArrayGeometryType16();
    void SolveWaveNumber();
    void DepthAttenuation(int i);
    void PrepareDirectionTables();
    void ComputeTransferFunctions(int i);

    // ---- directional estimation ----
    void FourierFromCrossSpectra(int i);
    bool MlmEstimate(const double (&a)[kChannels][kChannels], int k, double* out);
    void IterateMlm(int i);
    void ChannelPairProducts();
    void ModelCrossSpectra(const double* d, double (&out)[kChannels][kChannels]) const;
    void FourierFromDistribution(int i, const double* d);
    void RotateAndDirection(int i, double a1, double b1, double a2, double b2);

    // ---- wave parameters and checks ----
    void BulkParameters();
    void PeakParameters();
    void PeakFromHighSpectrum();
    void ZeroCrossingAnalysis(const float* x, int count, float rate);
    void SelectCutoffFrequency();
    void CheckArraySpacing(int mode);
    void CheckMeanPressure();
    void CheckPressureSignal();
    void CheckFlatSpectrum();
    void CheckRisingSpectrum();
    void CheckParameterRanges();
    void CheckSurfaceParameters();
    void CheckSurfaceRange();
    void CheckTilt();
    void ReplaceNonFinite();

    // ---- state ----
    // Configuration copy.
    XqInstrumentConfig cfg;
    float blankingDistance;
    float fs;          // sampling rate of the channels
    float noiseN1;
    float noiseLevel;  // velocity noise level

    // Processing parameters.
    uint32_t method;  // the caller's
    int m;            // working method of the run
    double lowFreqMin, lowFreqMax, highFreqMin, highFreqMax, freqStep;
    double mountingHeight, directionOffset;
    int crossSmoothing, autoSmoothing;
    uint32_t spectrumType;
    int channelMask;
    int directionBins;
    float pressureOffset;
    uint8_t directionTowards;
    int nLow, nHigh;
    double fLow[kLowMax];
    double fHigh[kHighMax];

    // Header copy and derived distances.
    XqWaveHeader header;
    float heading, pitch, roll;
    float cellSize, cellStart, cellDistance;
    float surfaceTrackOffset;

    // Burst counters.
    int n;  // the burst's sample count after rounding
    int received;
    int missing;
    uint32_t errorCode;
    uint8_t burstValid;
    uint8_t resultsValid;

    // Sample series.
    float pressure[kMaxSamples];
    float velocity[3][kMaxSamples];
    float distance2[kMaxSamples];
    float surface[kSurfaceMax];
    float suvSeries[2][kMaxSamples];
    float work[kSurfaceMax];

    // Surface series bookkeeping.
    int nS;
    float fsS;
    uint8_t surfaceValid;
    uint8_t limitsFlag;
    float limitBelow, limitAbove;
    int badCount, spikeCount, totalCount;

    // Transform buffers.
    float rowRe[kChannels][kRowLen];
    float rowIm[kChannels][kRowLen];
    float surfRe[kSurfaceMax / 2];
    float surfIm[kSurfaceMax / 2];
    float fftWork[2 * kSurfaceMax];

    // Low-grid results.
    float psurf[kLowMax];   // pressure surface spectrum
    float vsurf[kLowMax];   // velocity surface spectrum
    float dir[kLowMax];
    float spr[kLowMax];
    float a1[kLowMax], b1[kLowMax], a2[kLowMax], b2[kLowMax];
    float k[kLowMax];
    float hp[kLowMax];
    float surfPointTransfer[kLowMax];
    float psensor[kLowMax];
    float ucur[kLowMax];
    double transferRatio[kLowMax];
    float high[kHighMax];
    float used[kHighMax];
    double usedGrid[kHighMax];

    // Directional work.
    float cross[kChannels][kChannels];
    double crossD[kChannels][kChannels];
    double gRe[kChannels][kBinsMax];
    double gIm[kChannels][kBinsMax];
    double d0[kBinsMax], dModel[kBinsMax], dPrev[kBinsMax], dCur[kBinsMax];
    double modelAuto[kChannels];
    int pivotOrder[kChannels];
    float fullDir[kLowMax][kBinsMax];
    double hh[kChannels], hw[kChannels];
    bool directionalFailed;
    // Bin direction tables, rebuilt when the bin count changes.
    int tableBins;
    double binCos[kBinsMax], binSin[kBinsMax];
    float binCosF[kBinsMax], binSinF[kBinsMax], binCos2F[kBinsMax], binSin2F[kBinsMax];
    // Per burst: each channel's position projected on the bin directions
    // (x cos + y sin) and its horizontal direction cosine along them.
    double chProj[kChannels][kBinsMax];
    double chAlong[kChannels][kBinsMax];
    // Per frequency: G_j conj(G_l) of the channel pairs, bin by bin.
    int nPairs;
    double pairRe[kBinsMax][kPairs], pairIm[kBinsMax][kPairs];
    // Forward-substitution work of the estimate, bin by bin.
    double subRe[kChannels][kBinsMax], subIm[kChannels][kBinsMax], subSum[kBinsMax];

    // Geometry.
    int chType[kChannels];
    int chSeries[kChannels];  // series index of a velocity channel (0..3), -1 none
    double dirCos[kChannels][3];
    double px[kChannels], py[kChannels], pz[kChannels];
    double beamCos[4][3];     // direction cosines of beams 1..4 (rows of the inverse)
    double verticalCos[3];
    float surfaceMultiplier;
    int nChannels;
    int pressureIndex;
    int nVelocity;

    // Results.
    float tm02, tp, dirTp, sprTp, meanDir, unidirectivity, hm0;
    float h3, t3, h10, t10, hmax, tmax, tz;
    float meanWaveHeight;
    int waveCount;
    double pbar;
    double depth;
    int cutIndex;
    float cutoffFrequency;
    double curEast, curNorth, curUp;
    double curSpeed, curDir;
    float meanSurface, meanSurface2;
    uint32_t spectrumTypeUsed;
    double beta;  // reference direction, degrees
    int nEff;
    int nUsed;

    // Iteration settings.
    double tolerance;
    int iterations;
    int twoPass;

    // Zero-crossing work.
    float crest[kMaxSamples], trough[kMaxSamples];
    int crestStart[kMaxSamples], troughStart[kMaxSamples];
    float waveHeight[kMaxSamples], wavePeriod[kMaxSamples];
};

// The library's one processing state, zero at load.
SwellState& GlobalState();

// ---- algorithms on plain arrays (also used by the tests) ----

// In-place radix-2 transform of n complex points stored interleaved
// (re, im, re, im, ...); n a power of two. Kernel e^(+2 pi i jk/n).
void ComplexFft(float* data, int n);

// Transform of count real values (a power of two). On return x holds the
// real row in its first count/2 values and the imaginary row in the next
// count/2 (element 0 the mean, element 1 the Nyquist term), scaled by 2/count.
// work must hold 2 x count floats.
void RealFft(float* x, int count, float* work);

// Least-squares line through x[0..count-1] removed; returns the line's mean.
double LinearDetrend(float* x, int count);

// Two interleaved half-series (elements 0,1,4,5,... and 2,3,6,7,...) each
// detrended by its own line; the line means are returned.
void InterleavedDetrend(float* x, int count, double& meanFirst, double& meanSecond);

// Sample mean and standard deviation (divisor count-1) in single precision.
void MeanStd(const float* x, int count, float& mean, float& sigma);

// Rejected samples (ascending indices) replaced: interior runs by the line
// between their good neighbours, leading and trailing runs by the nearest
// good sample.
void ReplaceRuns(float* x, int count, const int* rejected, int rejectedCount);

// Three-point spike stage: a point standing out from both neighbours by more
// than threshold is replaced by their mean. Returns the replacements (<= 1024).
int ThreePointDespike(float* x, int count, float threshold);

// Gauss-Jordan inverse with full pivoting of a 3x3 matrix; false at a zero pivot.
bool GaussJordanSolve(double (&a)[3][3]);

// Pressure below the surface over the surface elevation, for a sensor at
// |pbar| below the surface in water `depth` deep and wave number k (linear
// theory): cosh(k (depth - |pbar|)) / cosh(k depth). No floor.
double PressureTransfer(double k, double depth, double pbar);

// c = a b for 3x3 matrices.
void MatrixProduct3(const double (&a)[3][3], const double (&b)[3][3], double (&c)[3][3]);

// Direction (degrees, where the waves come from, clockwise from north) and
// spread from the first-order coefficients.
double DirectionFromCoefficients(double a1, double b1, bool towards);
double SpreadFromCoefficients(double a1, double b1);

}  // namespace swell

#endif
