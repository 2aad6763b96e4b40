// The wave library's whole call sequence for one burst: instrument
// configuration, processing parameters, header, samples (records of the input
// repeated up to the header's count), preprocessing, processing, every
// getter, the setters of replacement spectra, and the flat-argument variants.
//
// Input: mode byte, XqInstrumentConfig, XqProcPar, XqWaveHeader, limits below
// and above (floats), limit flags, band limits (floats), the head of an
// XqSpectraUsed (selector and counts), then sample records (XqWaveSample, or
// XqWaveSampleSuv with mode bit 1). The same sample bytes, read as floats,
// fill the replacement spectra.
//
// Oracle: every number a getter returns is finite (the no-data mark -9 is).
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "swellcore.h"

namespace {

// Bits of the first input byte, each tested on its own, so that one input can combine them. Where
// flat and SUV are both set, the place decides: FeedSamples tests the SUV bit first, the
// preprocessing step the flat bit first.
enum Mode : std::uint8_t {
    kFlatArguments = 1 << 0,
    kSuvSamples = 1 << 1,
    kSetSpectraUsed = 1 << 2,
    kSetFourierCoefficients = 1 << 3,
    kSkipPreProcess = 1 << 4,
    kSpeedAndDirection = 1 << 5,
};

// Float k of the bytes, cycling through them (0 when there are fewer than four).
float CycledFloat(std::span<const std::uint8_t> bytes, std::size_t k)
{
    // Also protects the modulus below: with three bytes the divisor would be 0, and with fewer the
    // unsigned subtraction would wrap.
    if (bytes.size() < 4)
        return 0.0f;
    float value;
    // The offset stays between 0 and size - 4, so the four bytes read end inside the span. With 10
    // bytes the modulus is 7, and k = 2 reads from offset 8 % 7 = 1. Such offsets need not be
    // aligned for a float, hence memcpy. Any bit pattern can come out, NaN and infinity included.
    std::memcpy(&value, bytes.data() + (4 * k) % (bytes.size() - 3), sizeof value);
    return value;
}

// Record i of the input, starting over after the last whole one: with 3 records, i = 7 gives
// record 1. Bytes left over at the end are ignored, and input too short for one record gives an
// all-zero record. The bytes are copied straight in, so Record must be trivially copyable.
template <class Record>
Record RecordAt(std::span<const std::uint8_t> records, std::size_t i)
{
    Record r{};
    const std::size_t count = records.size() / sizeof(Record);
    if (count > 0)
        std::memcpy(&r, records.data() + (i % count) * sizeof(Record), sizeof(Record));
    return r;
}

// Hands over count samples through one of three entry points, chosen anew from the mode for each
// sample. A count of zero or less feeds nothing.
void FeedSamples(std::uint8_t mode, std::span<const std::uint8_t> records, int count)
{
    for (int i = 0; i < count; ++i) {
        if (mode & kSuvSamples) {
            XqWaveSampleSuv s = RecordAt<XqWaveSampleSuv>(records, static_cast<std::size_t>(i));
            XQSetWaveSampleSUV(&s);
        } else if (mode & kFlatArguments) {
            const XqWaveSample s = RecordAt<XqWaveSample>(records, static_cast<std::size_t>(i));
            // The flat call has no argument of its own for the second surface distance; it travels
            // as the fourth velocity.
            const float velocities[4] = {s.velocity1, s.velocity2, s.velocity3, s.surfaceDistance2};
            std::int16_t amplitudes[4];
            for (int b = 0; b < 4; ++b)
                amplitudes[b] = static_cast<std::int16_t>(s.amplitude[b]);
            XQSetWaveSampleLV(s.valid, s.pressure, s.surfaceDistance1, velocities, amplitudes);
        } else {
            XqWaveSample s = RecordAt<XqWaveSample>(records, static_cast<std::size_t>(i));
            XQSetWaveSample(&s);
        }
    }
}

// The fields are gathered into one array so that a single call covers them. A float added to
// XqWavePar is checked only once it is listed here too.
void CheckWavePar(const XqWavePar& p)
{
    const float values[] = {p.tm02, p.tp,  p.dirTp, p.sprTp, p.meanDir, p.unidirectivity, p.hm0, p.h3,
                            p.t3,   p.h10, p.t10,   p.hmax,  p.tmax,    p.tz,             p.meanPressure,
                            p.meanSurfaceDistance,  p.meanSurfaceDistance2, p.cutoffFrequency,
                            p.meanWaveHeight};
    fuzzinput::RequireFinite(values, static_cast<int>(std::size(values)), "wave parameter");
}

// Limits a count that comes from the library to 0..high before it serves as an array length or
// loop bound.
int Clamp(std::int32_t value, int high) { return value < 0 ? 0 : (value > high ? high : value); }

void CheckSpectrum(const XqWaveSpectrum& s)
{
    // Without the clamps a wrong count would make the check itself read beyond the arrays: a
    // lowCount of 250 is checked as 200, a negative one as 0.
    const int low = Clamp(s.lowCount, 200);
    const int high = Clamp(s.highCount, 400);
    fuzzinput::RequireFinite(s.pressureSurfaceSpectrum, low, "pressureSurfaceSpectrum");
    fuzzinput::RequireFinite(s.velocitySurfaceSpectrum, low, "velocitySurfaceSpectrum");
    fuzzinput::RequireFinite(s.highSpectrum, high, "highSpectrum");
    fuzzinput::RequireFinite(s.direction, low, "direction");
    fuzzinput::RequireFinite(s.spread, low, "spread");
    fuzzinput::RequireFinite(s.coefE, low, "coefE");
    fuzzinput::RequireFinite(s.coefF, low, "coefF");
    fuzzinput::RequireFinite(s.coefG, low, "coefG");
    fuzzinput::RequireFinite(s.coefH, low, "coefH");
    fuzzinput::RequireFinite(s.transferRatio, low, "transferRatio");
}

void CheckBand(const XqBandEst& b)
{
    const float values[] = {b.hm0, b.tm02, b.tp, b.dirTp, b.meanDir, b.sprTp, b.meanSpr};
    fuzzinput::RequireFinite(values, static_cast<int>(std::size(values)), "band estimate");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzinput::Reader in(data, size);
    // The order of these takes is the input layout. Adding, removing or reordering one, or
    // changing the size of a structure, shifts everything behind it and gives saved inputs another
    // meaning.
    const std::uint8_t mode = in.Take<std::uint8_t>();
    XqInstrumentConfig config = in.Take<XqInstrumentConfig>();
    XqProcPar par = in.Take<XqProcPar>();
    XqWaveHeader header = in.Take<XqWaveHeader>();
    const float limitBelow = in.Take<float>();
    const float limitAbove = in.Take<float>();
    const std::uint8_t limitFlags = in.Take<std::uint8_t>();
    const float bandMin = in.Take<float>();
    const float bandMax = in.Take<float>();
    const std::uint32_t usedSelector = in.Take<std::uint32_t>();
    const std::int32_t usedCountA = in.Take<std::int32_t>();
    const std::int32_t usedCountB = in.Take<std::int32_t>();
    const std::span<const std::uint8_t> records = in.Rest();

    const bool flat = (mode & kFlatArguments) != 0;
    if (flat) {
        XQSetInstrumentConfigLV(config.noiseCount, config.samplingRate, config.nominalSamples,
                                config.acousticFrequency, config.beamAngle, config.instrumentType,
                                config.coordinateSystem, config.beamMatrix, config.blankingCount);
        XQSetProcParLV(par.method, par.lowFreqMin, par.lowFreqMax, par.highFreqMin, par.highFreqMax, par.freqStep,
                       par.mountingHeight, par.directionOffset, par.crossSmoothing, par.autoSmoothing,
                       par.spectrumType, par.channelMask, par.directionBins, par.pressureOffset,
                       par.directionTowards);
        // The flat call takes the noise bytes and those behind them as one block of eight, so they
        // are copied by offset from the header. This relies on the reserved bytes following noise
        // directly in XqWaveHeader.
        std::uint8_t noiseAndReserved[8];
        std::memcpy(noiseAndReserved, reinterpret_cast<const std::uint8_t*>(&header) + offsetof(XqWaveHeader, noise),
                    sizeof noiseAndReserved);
        XQSetWaveHeaderLV(header.sampleCount, header.cellDistanceCount, header.battery, header.soundSpeed,
                          header.heading, header.pitch, header.roll, header.temperature, header.cellSizeCount,
                          noiseAndReserved, header.suvFlag);
    } else {
        XQSetInstrumentConfig(&config);
        XQSetProcPar(&par);
        XQSetWaveHeader(&header);
    }
    // The header as the library rounds it gives the samples it takes.
    XqWaveHeader rounded = header;
    // The count is read back from this copy after the call, so FeedSamples follows the library's
    // figure and not the raw input. It runs after the flat variant as well, which makes the
    // structure call the last header call in both modes.
    XQSetWaveHeader(&rounded);
    FeedSamples(mode, records, rounded.sampleCount);

    static XqPreProcessResult pre;
    // With the skip bit set, processing runs on samples that were never preprocessed.
    if (!(mode & kSkipPreProcess)) {
        // Being static, the structure keeps its content from the input before; clearing it makes a
        // run depend on its own bytes only.
        std::memset(&pre, 0, sizeof pre);
        pre.limitBelow = limitBelow;
        pre.limitAbove = limitAbove;
        // Bit 0 switches the limits on and bit 1 skips the surface despiking: flags of 2 leave the
        // limits off and skip the despiking.
        pre.useLimits = limitFlags & 1;
        pre.skipSurfaceDespike = (limitFlags >> 1) & 1;
        if (flat) {
            static float surface[4096];
            XQPreProcessLV(0, surface, limitBelow, limitAbove, limitFlags & 1, 0, (limitFlags >> 1) & 1, 0);
        } else if (mode & kSuvSamples) {
            XQPreProcessSUV(0, &pre);
        } else {
            XQPreProcess(0, &pre);
        }
    }
    // No result is looked at here: the getters below are called whatever processing made of the
    // burst, and their numbers must be finite even then.
    if (flat)
        XQProcessReturnIntLV();
    else
        XQProcess();

    XqWavePar wavePar{};
    XQGetWavePar(&wavePar);
    CheckWavePar(wavePar);

    static XqWaveSpectrum spectrum;
    // If the getter writes nothing, the counts stay 0 and CheckSpectrum has nothing to look at,
    // rather than values of an earlier input.
    std::memset(&spectrum, 0, sizeof spectrum);
    XQGetWaveSpectrum(&spectrum);
    CheckSpectrum(spectrum);

    static XqFullDirSpectrum full;
    XQGetFullWaveDirSpectrum(&full);
    // 200 frequency rows of 90 directions in one flat array; row i starts at i * 90, so row 2
    // starts at 180.
    static float energyRows[200 * 90];
    std::memset(energyRows, 0, sizeof energyRows);
    XQGetFullDirSpectraWithEnergy(energyRows);
    for (int i = 0; i < Clamp(spectrum.lowCount, 200); ++i) {
        fuzzinput::RequireFinite(full.row[i], 90, "full directional spectrum");
        fuzzinput::RequireFinite(energyRows + i * 90, 90, "directional spectrum with energy");
    }

    XqBandEst band{};
    // The band limits go in through the same structure that brings the estimates back, so they
    // must be set before the call. They are raw input floats and may be reversed or not finite.
    band.bandFreqMin = bandMin;
    band.bandFreqMax = bandMax;
    XQGetBandEst(&band);
    CheckBand(band);

    XqMeanCurrent current{};
    current.kind = (mode & kSpeedAndDirection) ? 1 : 0;
    XQGetMeanBurstCurrent(&current);
    static XqScaledEnergySpec scaled;
    XQGetScaledEnergySpec(&scaled);
    static XqScaledEnergySpecAll scaledAll;
    XQGetScaledEnergySpecAllType(&scaledAll);
    char version[16];
    XQGetSwellcoreVer(version, static_cast<std::int32_t>(sizeof version));

    if (mode & kSetSpectraUsed) {
        static XqSpectraUsed used;
        used.selector = usedSelector;
        // The counts go in unclamped and may be negative or larger than the 400 values filled
        // below.
        used.countA = usedCountA;
        used.countB = usedCountB;
        for (std::size_t k = 0; k < 400; ++k)
            used.values[k] = CycledFloat(records, k);
        XQSetSpectraUsed(&used);
        // The getters run again without new processing, so that they meet the spectra just set.
        XQGetScaledEnergySpec(&scaled);
        XQGetFullDirSpectraWithEnergy(energyRows);
    }
    if (mode & kSetFourierCoefficients) {
        for (std::size_t k = 0; k < 200; ++k) {
            // The four coefficients take interleaved floats: element 5 uses floats 20 to 23 of the
            // sample bytes.
            spectrum.coefE[k] = CycledFloat(records, 4 * k);
            spectrum.coefF[k] = CycledFloat(records, 4 * k + 1);
            spectrum.coefG[k] = CycledFloat(records, 4 * k + 2);
            spectrum.coefH[k] = CycledFloat(records, 4 * k + 3);
        }
        // A raw input count again, while only 200 elements are filled. From here on lowCount must
        // not be used as an index or length without Clamp.
        spectrum.lowCount = usedCountA;
        XQSetFourierCoefficientSpectra(&spectrum);
        XQGetDirectionalSpectrum(&spectrum);
    }

    if (flat) {
        // Each row is an output buffer of 400 floats, whether the call writes one number or a
        // whole spectrum. The three calls below reuse the same rows, so a result must be read
        // before the next call. Static storage keeps these 32000 bytes off the stack.
        static float f[20][400];
        std::int32_t i1, i2;
        std::uint32_t u1, u2;
        std::uint8_t mask;
        std::int16_t error;
        XQGetWaveParLV(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13],
                       f[14], &i1, &i2, &u1, &u2, f[15]);
        XQGetWaveSpectrumLV(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], &mask, &i1, &i2);
        XQGetBandEstLV(f[0], f[1], f[2], f[3], f[4], f[5], f[6], &error);
        float v[3] = {};
        XQGetMeanBurstCurrentLV(current.kind, &v[0], &v[1], &v[2]);
    }
    return 0;
}
