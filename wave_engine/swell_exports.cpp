// The exported C interface: thin wrappers around the processing state.
// A null record pointer is ignored.
#include <cstring>

#include "swell_state.h"

using swell::GlobalState;

namespace {
// Gives C callers access to one processing state, reached through GlobalState, which keeps
// settings, samples and results between calls. A caller stores the configuration, parameters,
// header and samples, then preprocesses, processes and reads the results. The functions ending in
// LV take plain arguments, pack them into a zeroed or reused record, call the record version and
// copy the results out through pointers that may be null. Status values are not uniform, so zero
// cannot be read as success throughout.
constexpr char kVersion[] = "3.38";
}

extern "C" {

int32_t XQSetInstrumentConfig(const XqInstrumentConfig* config)
{
    if (config) GlobalState().SetInstrumentConfig(*config);
    // Also 0 when the pointer was null, so the status does not show whether a configuration was
    // stored.
    return 0;
}

int32_t XQSetProcPar(XqProcPar* par)
{
    if (par) GlobalState().SetProcPar(*par);
    return 0;
}

int32_t XQSetWaveHeader(XqWaveHeader* header)
{
    if (header) GlobalState().SetWaveHeader(*header);
    // Returns 1 where the other record setters return 0, for a null header as well.
    return 1;
}

int32_t XQSetWaveSample(XqWaveSample* sample)
{
    if (sample) GlobalState().SetWaveSample(*sample);
    return 0;
}

int32_t XQSetWaveSampleSUV(XqWaveSampleSuv* sample)
{
    if (sample) GlobalState().SetWaveSampleSuv(*sample);
    return 0;
}

int32_t XQPreProcess(int32_t, XqPreProcessResult* result)
{
    // The flag tells PreProcess which kind of samples to expect: true here, false in the SUV
    // variant. The unnamed integer is accepted and ignored in both.
    if (result) GlobalState().PreProcess(*result, true);
    return 0;
}

int32_t XQPreProcessSUV(int32_t, XqPreProcessResult* result)
{
    if (result) GlobalState().PreProcess(*result, false);
    return 0;
}

int32_t XQProcess(void)
{
    // Here 1 means that Process returned true and 0 that it returned false.
    return GlobalState().Process() ? 1 : 0;
}

int32_t XQProcessReturnInt(void)
{
    // The status word is always 0.
    return GlobalState().Process() ? 1 : 0;
}

// A null pointer and a completed call both return 0, so callers should check their own pointer
// before they use the values.
int32_t XQGetWavePar(XqWavePar* par)
{
    if (par) GlobalState().GetWavePar(*par);
    return 0;
}

int32_t XQGetWaveSpectrum(XqWaveSpectrum* spectrum)
{
    if (spectrum) GlobalState().GetWaveSpectrum(*spectrum);
    return 0;
}

int32_t XQGetFullWaveDirSpectrum(XqFullDirSpectrum* spectrum)
{
    if (spectrum) GlobalState().GetFullWaveDirSpectrum(*spectrum);
    return 0;
}

// Takes a bare float buffer without a length. The caller has to provide room for the whole table,
// since nothing here can limit what is written.
int32_t XQGetFullDirSpectraWithEnergy(float* rows)
{
    if (rows) GlobalState().GetFullDirSpectraWithEnergy(rows);
    return 0;
}

int32_t XQGetDirectionalSpectrum(XqWaveSpectrum* spectrum)
{
    if (spectrum) GlobalState().GetDirectionalSpectrum(*spectrum);
    return 0;
}

int32_t XQSetFourierCoefficientSpectra(XqWaveSpectrum* spectrum)
{
    if (spectrum) GlobalState().SetFourierCoefficientSpectra(*spectrum);
    return 0;
}

int32_t XQSetSpectraUsed(const XqSpectraUsed* record)
{
    if (record) GlobalState().SetSpectraUsed(*record);
    return 0;
}

int32_t XQGetBandEst(XqBandEst* band)
{
    // Unlike the other getters this one reports a null record, with status 1. Otherwise the status
    // comes from the band estimate itself.
    if (!band) return 1;
    return GlobalState().GetBandEst(*band);
}

int32_t XQGetMeanBurstCurrent(XqMeanCurrent* current)
{
    if (current) GlobalState().GetMeanBurstCurrent(*current);
    return 0;
}

int32_t XQGetScaledEnergySpec(XqScaledEnergySpec* record)
{
    if (record) GlobalState().GetScaledEnergySpec(*record);
    return 0;
}

int32_t XQGetScaledEnergySpecAllType(XqScaledEnergySpecAll* record)
{
    if (record) GlobalState().GetScaledEnergySpecAllType(*record);
    return 0;
}

int32_t XQGetSwellcoreVer(char* buffer, int32_t size)
{
    // At most size characters; no terminator when the text fills the buffer.
    if (buffer && size > 0) std::strncpy(buffer, kVersion, static_cast<size_t>(size));
    return 0;
}

// ---------------------------------------------------------------- flat-argument variants

int32_t XQSetInstrumentConfigLV(uint32_t noiseCount, uint32_t samplingRate, uint32_t nominalSamples,
                                float acousticFrequency, float beamAngle, uint32_t instrumentType,
                                uint32_t coordinateSystem, const int16_t* beamMatrix,
                                int16_t blankingCount)
{
    // Zeroed first, so a field without an argument, or a null matrix, is passed on as zeros.
    XqInstrumentConfig c{};
    c.noiseCount = noiseCount;
    c.samplingRate = samplingRate;
    c.nominalSamples = nominalSamples;
    c.acousticFrequency = acousticFrequency;
    c.beamAngle = beamAngle;
    c.instrumentType = instrumentType;
    c.coordinateSystem = coordinateSystem;
    // Copies the whole matrix field, so the caller's array must be at least as large. The geometry
    // code reads the first nine entries row by row in units of 1/4096, so 4096 stands for 1.0.
    if (beamMatrix) std::memcpy(c.beamMatrix, beamMatrix, sizeof c.beamMatrix);
    c.blankingCount = blankingCount;
    c.configFlags = 0;
    return XQSetInstrumentConfig(&c);
}

int32_t XQSetProcParLV(uint32_t method, float lowFreqMin, float lowFreqMax, float highFreqMin,
                       float highFreqMax, float freqStep, float mountingHeight, float directionOffset,
                       int32_t crossSmoothing, int32_t autoSmoothing, uint32_t spectrumType,
                       int32_t channelMask, int32_t directionBins, float pressureOffset,
                       int32_t directionTowards)
{
    XqProcPar p{};
    p.method = method;
    p.lowFreqMin = lowFreqMin;
    p.lowFreqMax = lowFreqMax;
    p.highFreqMin = highFreqMin;
    p.highFreqMax = highFreqMax;
    p.freqStep = freqStep;
    p.mountingHeight = mountingHeight;
    p.directionOffset = directionOffset;
    p.crossSmoothing = crossSmoothing;
    p.autoSmoothing = autoSmoothing;
    p.spectrumType = spectrumType;
    p.channelMask = channelMask;
    p.directionBins = directionBins;
    p.pressureOffset = pressureOffset;
    // Any non-zero argument becomes 1, so the record holds a plain 0 or 1.
    p.directionTowards = directionTowards != 0 ? 1 : 0;
    return XQSetProcPar(&p);
}

int32_t XQSetWaveHeaderLV(uint16_t sampleCount, int16_t cellDistanceCount, float battery,
                          float soundSpeed, float heading, float pitch, float roll, float temperature,
                          int16_t cellSizeCount, const uint8_t* noiseAndReserved, int32_t suvFlag)
{
    XqWaveHeader h{};
    h.sampleCount = sampleCount;
    h.cellDistanceCount = cellDistanceCount;
    h.battery = battery;
    h.soundSpeed = soundSpeed;
    h.heading = heading;
    h.pitch = pitch;
    h.roll = roll;
    h.temperature = temperature;
    h.cellSizeCount = cellSizeCount;
    // The eight bytes run from noise into the field behind it, which is why the target is a byte
    // offset in the record and not the noise member. The caller must supply all eight; null leaves
    // them zero.
    if (noiseAndReserved)
        std::memcpy(reinterpret_cast<unsigned char*>(&h) + offsetof(XqWaveHeader, noise), noiseAndReserved, 8);
    h.suvFlag = suvFlag != 0 ? 1 : 0;
    // Has no argument in this variant and is fixed at zero.
    h.surfaceTrackOffset = 0.0f;
    return XQSetWaveHeader(&h);
}

int32_t XQSetWaveSampleLV(int32_t valid, float pressure, float surfaceDistance1, const float* velocities,
                          const int16_t* amplitudes)
{
    XqWaveSample s{};
    s.valid = valid != 0 ? 1 : 0;
    s.pressure = pressure;
    s.surfaceDistance1 = surfaceDistance1;
    // The array needs four entries. The fourth is not a velocity here but the second surface
    // distance; a null array leaves all four at zero.
    if (velocities) {
        s.velocity1 = velocities[0];
        s.velocity2 = velocities[1];
        s.velocity3 = velocities[2];
        s.surfaceDistance2 = velocities[3];
    }
    if (amplitudes)
        for (int b = 0; b < 4; ++b) s.amplitude[b] = static_cast<uint16_t>(amplitudes[b]);
    return XQSetWaveSample(&s);
}

int32_t XQPreProcessLV(int32_t unused, float* surfaceSeries, float limitBelow, float limitAbove,
                       int32_t useLimits, int32_t surfaceValid, int32_t skipSurfaceDespike,
                       int32_t burstValid)
{
    // The record is large; it lives in static storage rather than on the stack.
    static XqPreProcessResult r;
    // A static record keeps its contents, so it is cleared to stop results of the previous call
    // from passing as input. For the same reason two calls must not overlap.
    std::memset(&r, 0, sizeof r);
    r.limitBelow = limitBelow;
    r.limitAbove = limitAbove;
    r.useLimits = useLimits != 0 ? 1 : 0;
    r.surfaceValid = surfaceValid != 0 ? 1 : 0;
    r.skipSurfaceDespike = skipSurfaceDespike != 0 ? 1 : 0;
    r.burstValid = burstValid != 0 ? 1 : 0;
    const int32_t status = XQPreProcess(unused, &r);
    // Copies the full capacity of the record's series, whatever the number of samples in the
    // burst, so the caller's buffer has to be that large. The other results in the record are not
    // handed back.
    if (surfaceSeries) std::memcpy(surfaceSeries, r.surfaceSeries, sizeof r.surfaceSeries);
    return status;
}

int32_t XQProcessReturnIntLV(void)
{
    // Runs the processing itself; it does not fetch the outcome of an earlier call.
    return XQProcessReturnInt();
}

int32_t XQGetWaveParLV(float* tm02, float* tp, float* dirTp, float* sprTp, float* meanDir,
                       float* unidirectivity, float* hm0, float* h3, float* t3, float* h10, float* t10,
                       float* hmax, float* tmax, float* tz, float* meanPressure, int32_t* surfaceBadCount,
                       int32_t* surfaceSpikeCount, uint32_t* errorCode, uint32_t* spectrumTypeUsed,
                       float* meanSurfaceDistance)
{
    XqWavePar p{};
    const int32_t status = XQGetWavePar(&p);
    // Generic because the outputs mix float, signed and unsigned types. A null destination skips
    // just that value.
    auto put = [](auto* dst, auto value) {
        if (dst) *dst = value;
    };
    put(tm02, p.tm02);
    put(tp, p.tp);
    put(dirTp, p.dirTp);
    put(sprTp, p.sprTp);
    put(meanDir, p.meanDir);
    put(unidirectivity, p.unidirectivity);
    put(hm0, p.hm0);
    put(h3, p.h3);
    put(t3, p.t3);
    put(h10, p.h10);
    put(t10, p.t10);
    put(hmax, p.hmax);
    put(tmax, p.tmax);
    put(tz, p.tz);
    put(meanPressure, p.meanPressure);
    put(surfaceBadCount, p.surfaceBadCount);
    put(surfaceSpikeCount, p.surfaceSpikeCount);
    put(errorCode, p.errorCode);
    put(spectrumTypeUsed, p.spectrumTypeUsed);
    put(meanSurfaceDistance, p.meanSurfaceDistance);
    return status;
}

int32_t XQGetWaveSpectrumLV(float* pressureSurfaceSpectrum, float* velocitySurfaceSpectrum,
                            float* highSpectrum, float* direction, float* spread, float* coefE,
                            float* coefF, float* coefG, float* coefH, uint8_t* spectrumMask,
                            int32_t* lowCount, int32_t* highCount)
{
    // Shared between calls, so calls must not overlap.
    static XqWaveSpectrum s;
    const int32_t status = XQGetWaveSpectrum(&s);
    // Limits the copies to the sizes 200 and 400: a count of 250 copies 200 values, a negative one
    // copies none. Buffers of 200 and 400 floats are therefore always large enough, and elements
    // past the count are left untouched.
    const int low = s.lowCount < 0 ? 0 : (s.lowCount > 200 ? 200 : s.lowCount);
    const int high = s.highCount < 0 ? 0 : (s.highCount > 400 ? 400 : s.highCount);
    auto copy = [](float* dst, const float* src, int count) {
        if (dst) std::memcpy(dst, src, static_cast<size_t>(count) * sizeof(float));
    };
    copy(pressureSurfaceSpectrum, s.pressureSurfaceSpectrum, low);
    copy(velocitySurfaceSpectrum, s.velocitySurfaceSpectrum, low);
    copy(highSpectrum, s.highSpectrum, high);
    copy(direction, s.direction, low);
    copy(spread, s.spread, low);
    copy(coefE, s.coefE, low);
    copy(coefF, s.coefF, low);
    copy(coefG, s.coefG, low);
    copy(coefH, s.coefH, low);
    if (spectrumMask) *spectrumMask = s.spectrumMask;
    // The counts go out as the record holds them, without the limits used for copying.
    if (lowCount) *lowCount = s.lowCount;
    if (highCount) *highCount = s.highCount;
    return status;
}

int32_t XQGetBandEstLV(float* hm0, float* tm02, float* tp, float* dirTp, float* meanDir, float* sprTp,
                       float* meanSpr, int16_t* error)
{
    // No band limits are passed: the band is the whole frequency range.
    XqBandEst b{};
    b.bandFreqMin = 0.0f;
    // An upper limit far above any wave frequency, so no bin falls outside the band.
    b.bandFreqMax = 1.0e30f;
    const int32_t status = XQGetBandEst(&b);
    if (hm0) *hm0 = b.hm0;
    if (tm02) *tm02 = b.tm02;
    if (tp) *tp = b.tp;
    if (dirTp) *dirTp = b.dirTp;
    if (meanDir) *meanDir = b.meanDir;
    if (sprTp) *sprTp = b.sprTp;
    if (meanSpr) *meanSpr = b.meanSpr;
    if (error) *error = b.error;
    return status;
}

int32_t XQGetMeanBurstCurrentLV(uint32_t kind, float* value1, float* value2, float* value3)
{
    XqMeanCurrent c{};
    c.kind = kind;
    // The three values are input as well as output: they are read before the call and overwritten
    // after it. Callers have to set them first; a null pointer counts as 0 on input.
    if (value1) c.value1 = *value1;
    if (value2) c.value2 = *value2;
    if (value3) c.value3 = *value3;
    const int32_t status = XQGetMeanBurstCurrent(&c);
    if (value1) *value1 = c.value1;
    if (value2) *value2 = c.value2;
    if (value3) *value3 = c.value3;
    return status;
}

}  // extern "C"
