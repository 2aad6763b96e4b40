// The library driven through its exports, loaded as the program loads it:
// parameter corrections, header counts, getters without results, the version
// text, gap filling, despiking, detrending and the surface-series rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "swell_burst.h"
#include "swell_library.h"

namespace swelltest {
namespace {

// Every TEST_F runs on its own fixture object, so each test starts with a newly constructed
// SwellLibrary. Inside one test the same object serves all rows of a table, so a row has to set
// again whatever an earlier row may have changed.
class SwellInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib = std::make_unique<SwellLibrary>();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use lib
        // without checking it again.
        ASSERT_TRUE(lib->Loaded()) << lib->Error();
    }
    std::unique_ptr<SwellLibrary> lib;
};

// ------------------------------------------------------------ parameters

struct ProcParCase {
    const char* name;
    uint32_t rate;
    uint32_t type;
    XqProcPar in;
    XqProcPar expected;  // every field compared after the call
    // Counts include both ends of the grid: 0.02 to 0.5 in steps of 0.01 is 48 steps and 49
    // frequencies. A part step adds nothing: 0.02 to 0.375 is 35.5 steps and gives 36.
    int lowCount;   // -1: not checked
    int highCount;
};

// Builds a table entry from the default parameters of the method and overrides only the fields the
// corrections act on. The arguments are positional and many share a type, so a swapped pair
// compiles: the order is low range, high range, step, cross before auto smoothing, mask, bins.
XqProcPar Par(uint32_t method, float lowMin, float lowMax, float highMin, float highMax, float step,
              int32_t cross, int32_t autoW, int32_t mask, int32_t bins)
{
    XqProcPar p = DefaultProcPar(method);
    p.lowFreqMin = lowMin;
    p.lowFreqMax = lowMax;
    p.highFreqMin = highMin;
    p.highFreqMax = highMax;
    p.freqStep = step;
    p.crossSmoothing = cross;
    p.autoSmoothing = autoW;
    p.channelMask = mask;
    p.directionBins = bins;
    return p;
}

// The call corrects the caller's struct in place, so the struct itself is compared. The frequency
// counts are then read through the spectrum getter without any burst, which shows that they follow
// from the parameters alone.
TEST_F(SwellInterface, ProcParCorrectionsAreWrittenBack)
{
    // Caps depend on the rate code: 0.99 and 1.99 for rate 2, 0.49 and 0.99 for rate 1, 0.375 and
    // 0.75 for rate 0. A grid that is still too long loses its upper end: 0.02 + 199 * 0.002 =
    // 0.418 for 200 low frequencies, 0.02 + 399 * 0.002 = 0.818 for 400 high ones. An end below
    // its start becomes start plus one step, but a cap below the start leaves a single frequency.
    // Method 4 falls back to 3 with mask 7 on type 3, while type 16 accepts that mask.
    const ProcParCase cases[] = {
        {"step too large", 2, 3, Par(1, .02f, .5f, .02f, 1, .2f, 32, 32, 7, 90),
         Par(1, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 90), 49, 99},
        {"rate 2 caps", 2, 3, Par(1, .02f, 3, .02f, 3, .01f, 32, 32, 7, 90),
         Par(1, .02f, .99f, .02f, 1.99f, .01f, 32, 32, 7, 90), 98, 198},
        {"low grid cut to 200", 2, 3, Par(1, .02f, .9f, .02f, .5f, .002f, 32, 32, 7, 90),
         Par(1, .02f, .418f, .02f, .5f, .002f, 32, 32, 7, 90), 200, -1},
        {"high grid cut to 400", 2, 3, Par(1, .02f, .3f, .02f, 1.9f, .002f, 32, 32, 7, 90),
         Par(1, .02f, .3f, .02f, .818f, .002f, 32, 32, 7, 90), -1, 400},
        {"rate 1 caps", 1, 3, Par(1, .02f, .6f, .02f, 1.5f, .01f, 32, 32, 7, 90),
         Par(1, .02f, .49f, .02f, .99f, .01f, 32, 32, 7, 90), 48, 98},
        {"rate 0 caps", 0, 3, Par(1, .02f, 1, .02f, 2, .01f, 32, 32, 7, 90),
         Par(1, .02f, .375f, .02f, .75f, .01f, 32, 32, 7, 90), 36, 74},
        {"defaults for zeros", 2, 3, Par(1, 0, 0, 0, 0, 0, 0, 0, 7, 0),
         Par(1, .02f, .99f, .02f, 1.99f, .01f, 32, 32, 7, 90), 98, 198},
        {"out-of-range starts", 2, 3, Par(1, 1, .5f, 2.5f, 1, .01f, 600, -4, 7, 120),
         Par(1, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 90), 49, 99},
        {"end below start", 2, 3, Par(1, .3f, .1f, .02f, 1, .01f, 32, 32, 7, 90),
         Par(1, .3f, .31f, .02f, 1, .01f, 32, 32, 7, 90), -1, 99},
        {"cap below start gives one frequency", 1, 3, Par(1, .9f, .8f, .02f, 1, .01f, 32, 32, 7, 90),
         Par(1, .9f, .9f, .02f, .99f, .01f, 32, 32, 7, 90), 1, 98},
        {"one direction bin", 2, 3, Par(1, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 1),
         Par(1, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 90), 49, 99},
        {"method 4 without fourth beam", 2, 3, Par(4, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 36),
         Par(3, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 36), 49, 99},
        {"method 4 with fourth beam", 2, 3, Par(4, .02f, .5f, .02f, 1, .01f, 32, 32, 15, 36),
         Par(4, .02f, .5f, .02f, 1, .01f, 32, 32, 15, 36), 49, 99},
        {"type 16 method 4 short mask", 2, 16, Par(4, .02f, .5f, .02f, 1, .01f, 32, 32, 6, 90),
         Par(3, .02f, .5f, .02f, .5f, .01f, 32, 32, 7, 90), 49, 49},
        {"type 16 method 4 four beams", 2, 16, Par(4, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 90),
         Par(4, .02f, .5f, .02f, .5f, .01f, 32, 32, 7, 90), 49, 49},
        {"unknown method", 2, 3, Par(9, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 90),
         Par(1, .02f, .5f, .02f, 1, .01f, 32, 32, 7, 90), 49, 99},
    };
    for (const ProcParCase& c : cases) {
        SCOPED_TRACE(c.name);
        XqInstrumentConfig cfg = DefaultConfig();
        cfg.samplingRate = c.rate;
        cfg.instrumentType = c.type;
        // The configuration goes in before the parameters because the expected caps and the method
        // fallback depend on its rate and type.
        lib->XQSetInstrumentConfig(&cfg);
        // The table is const and the call writes into its argument, so each row works on a copy.
        XqProcPar p = c.in;
        EXPECT_EQ(0, lib->XQSetProcPar(&p));
        // The unary plus hands the macro a temporary value instead of a reference to the struct
        // field, which also works for packed fields, and it makes small integer types print as
        // numbers.
        EXPECT_EQ(+c.expected.method, +p.method);
        EXPECT_NEAR(+c.expected.lowFreqMin, +p.lowFreqMin, 1e-6);
        EXPECT_NEAR(+c.expected.lowFreqMax, +p.lowFreqMax, 1e-6);
        EXPECT_NEAR(+c.expected.highFreqMin, +p.highFreqMin, 1e-6);
        EXPECT_NEAR(+c.expected.highFreqMax, +p.highFreqMax, 1e-6);
        EXPECT_FLOAT_EQ(+c.expected.freqStep, +p.freqStep);
        EXPECT_EQ(+c.expected.crossSmoothing, +p.crossSmoothing);
        EXPECT_EQ(+c.expected.autoSmoothing, +p.autoSmoothing);
        EXPECT_EQ(+c.expected.channelMask, +p.channelMask);
        EXPECT_EQ(+c.expected.directionBins, +p.directionBins);

        XqWaveSpectrum s{};
        lib->XQGetWaveSpectrum(&s);
        // Rows that test only one of the two grids give -1 for the other, so its count stays
        // unchecked.
        if (c.lowCount >= 0) {
            EXPECT_EQ(c.lowCount, +s.lowCount);
        }
        if (c.highCount >= 0) {
            EXPECT_EQ(c.highCount, +s.highCount);
        }
    }
}

TEST_F(SwellInterface, FlatProcParLeavesArgumentsAloneButAppliesCorrections)
{
    XqInstrumentConfig cfg = DefaultConfig();
    lib->XQSetInstrumentConfig(&cfg);
    // The arguments are plain values, so the corrections can only be seen in the counts. Without
    // the cap, 0.02 to 3.0 would be 299 low frequencies, cut to 200; the 98 below shows that the
    // end was brought down to 0.99 first.
    lib->XQSetProcParLV(1, 0.02f, 3.0f, 0.02f, 3.0f, 0.01f, 0.5f, 0.0f, 32, 32, 0, 7, 90, 0.0f, 5);
    XqWaveSpectrum s{};
    lib->XQGetWaveSpectrum(&s);
    EXPECT_EQ(98, +s.lowCount);
    EXPECT_EQ(198, +s.highCount);
}

// ------------------------------------------------------------ header

TEST_F(SwellInterface, HeaderSampleCountIsRoundedToATransformLength)
{
    // Counts go down to the nearest of 2048, 1024 and 512, never up: 2047 becomes 1024. Below 512
    // they stay as they are, so 300 passes here and is refused only in preprocessing.
    const struct {
        uint16_t in, out;
    } cases[] = {{2400, 2048}, {2048, 2048}, {2047, 1024}, {1200, 1024}, {1025, 1024}, {1024, 1024},
                 {1023, 512}, {700, 512},    {513, 512},   {512, 512},   {300, 300},   {0, 0}};
    for (const auto& c : cases) {
        XqWaveHeader h = DefaultHeader(c.in);
        // The return value is 1 even for 0 and 300, so it does not tell whether the count can be
        // processed.
        EXPECT_EQ(1, lib->XQSetWaveHeader(&h));
        EXPECT_EQ(c.out, +h.sampleCount) << "from " << c.in;
    }
}

// ------------------------------------------------------------ no results yet

void ExpectNoResults(const XqWavePar& p, int32_t spikeCount)
{
    // The no-data value -9 is exact in a float, so it is compared without a tolerance.
    const float floats[] = {p.tm02, p.tp,  p.dirTp, p.sprTp, p.meanDir, p.unidirectivity, p.hm0, p.h3,
                            p.t3,   p.h10, p.t10,   p.hmax,  p.tmax,    p.tz, p.meanPressure,
                            p.meanSurfaceDistance, p.meanSurfaceDistance2, p.cutoffFrequency,
                            p.meanWaveHeight};
    for (float v : floats) EXPECT_EQ(-9.0f, v);
    // Comparing the whole word, not just the bit 0x20, also proves that no other error bit is set.
    EXPECT_EQ(32u, p.errorCode);
    EXPECT_EQ(-9, p.waveCount);
    EXPECT_EQ(0, p.surfaceBadCount);
    // For a refused burst this field carries the number of missing samples, which is why the
    // caller supplies the expected value.
    EXPECT_EQ(spikeCount, p.surfaceSpikeCount);
}

TEST_F(SwellInterface, GettersBeforeAnyProcessingReportNoData)
{
    XqWavePar p;
    // The fill pattern makes a field that the getter fails to write show up as garbage instead of
    // passing by chance.
    std::memset(&p, 0x5a, sizeof p);
    lib->XQGetWavePar(&p);
    ExpectNoResults(p, 0);

    XqBandEst band{};
    band.bandFreqMin = 0.05f;
    band.bandFreqMax = 0.2f;
    // The return value is 1 without data; after a processed burst the same call gives 0.
    EXPECT_EQ(1, lib->XQGetBandEst(&band));
    EXPECT_EQ(32, +band.error);
    EXPECT_EQ(-9.0f, +band.hm0);
    EXPECT_EQ(-9.0f, +band.meanSpr);

    XqWaveSpectrum s;
    std::memset(&s, 0x5a, sizeof s);
    lib->XQGetWaveSpectrum(&s);
    // No parameters have been set yet, so even the frequency counts are zero. Once they are set,
    // the counts are there before any burst.
    EXPECT_EQ(0, +s.lowCount);
    EXPECT_EQ(0, +s.highCount);
    EXPECT_EQ(0.0f, +s.pressureSurfaceSpectrum[0]);

    XqScaledEnergySpecAll scaled;
    std::memset(&scaled, 0x5a, sizeof scaled);
    lib->XQGetScaledEnergySpecAllType(&scaled);
    EXPECT_EQ(0u, scaled.pressureScale);
    EXPECT_EQ(0u, scaled.highScale);
    EXPECT_EQ(0, scaled.highSpectrum[399]);

    // Processing without a burst must report 0 and leave the no-data results as they were.
    EXPECT_EQ(0, lib->XQProcess());
    EXPECT_EQ(0, lib->XQProcessReturnInt());
    lib->XQGetWavePar(&p);
    ExpectNoResults(p, 0);

    float v[20];
    std::memset(v, 0, sizeof v);
    int32_t bad = 1, spikes = 1;
    // Both start at values other than the expected ones, so the checks below pass only if the call
    // wrote them.
    uint32_t code = 0, used = 7;
    lib->XQGetWaveParLV(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                        &v[11], &v[12], &v[13], &v[14], &bad, &spikes, &code, &used, &v[15]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(-9.0f, v[i]) << i;
    EXPECT_EQ(32u, code);
    EXPECT_EQ(0u, used);
}

TEST_F(SwellInterface, VersionTextIsCopiedUpToTheBufferSize)
{
    // The text is four characters long, so sizes 2 and 4 leave no terminating zero and 5 is the
    // first size that does. Larger buffers are padded with zeros to their full size; zero and
    // negative sizes write nothing.
    const struct {
        int32_t size;
        const char* expected;  // bytes expected at the start of the buffer
        int written;           // bytes the call may touch
    } cases[] = {{2, "3.", 2}, {4, "3.38", 4}, {5, "3.38\0", 5}, {8, "3.38\0\0\0\0", 8}, {0, "", 0}, {-3, "", 0}};
    for (const auto& c : cases) {
        char buf[12];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(0, lib->XQGetSwellcoreVer(buf, c.size));
        // Bytes are compared rather than strings because the short results have no terminator and
        // the long ones contain padding zeros that must be checked too.
        EXPECT_EQ(0, std::memcmp(buf, c.expected, static_cast<size_t>(c.written))) << c.size;
        EXPECT_EQ('#', buf[c.written]) << "size " << c.size << " wrote past its count";
    }
}

// ------------------------------------------------------------ gaps and validity

// A gentle pressure wave around 10 dbar with its surface distances.
std::vector<XqWaveSample> SmoothBurst(int count)
{
    // The distances move against the pressure. The second one runs 0.1 rad ahead, half of the 0.2
    // rad between samples, so the two interleaved form one smooth series at twice the sampling
    // rate.
    std::vector<XqWaveSample> s;
    for (int i = 0; i < count; ++i) {
        const float p = 10.0f + 0.3f * static_cast<float>(std::sin(0.2 * i));
        s.push_back(MakeSample(p, 10.0f - 0.3f * static_cast<float>(std::sin(0.2 * i)),
                               10.0f - 0.3f * static_cast<float>(std::sin(0.2 * i + 0.1))));
    }
    return s;
}

struct PreprocessOutcome {
    int burstValid;
    int process;
    XqWavePar par;
};

// The record r is both input and output: the caller clears it and sets limits and flags before the
// call. Results are fetched even when the burst is refused, so that the no-data values can be
// checked.
PreprocessOutcome RunPreprocess(SwellLibrary& lib, uint16_t headerCount, const std::vector<XqWaveSample>& samples,
                                XqPreProcessResult& r)
{
    FeedBurst(lib, headerCount, samples);
    lib.XQPreProcess(0, &r);
    // Braced initialisers are evaluated from left to right, so burstValid is read before XQProcess
    // runs.
    PreprocessOutcome o{r.burstValid, lib.XQProcess(), {}};
    lib.XQGetWavePar(&o.par);
    return o;
}

TEST_F(SwellInterface, MissingSamplesAreFilledUpToTenPercent)
{
    XqInstrumentConfig cfg = DefaultConfig();
    lib->XQSetInstrumentConfig(&cfg);
    XqProcPar par = DefaultProcPar(1);
    lib->XQSetProcPar(&par);
    // The record holds whole series, so it is static to stay off the stack. It therefore outlives
    // each row and must be cleared before every run.
    static XqPreProcessResult r;

    // Missing means samples not received plus samples marked invalid, and up to a tenth of the
    // header count may be missing. For 2048 the limit is 204.8, so 204 passes and 205 fails; for
    // 1024 it is 102.4, so 40 invalid plus 62 short passes and one more fails.
    const struct {
        const char* name;
        uint16_t header;
        int received;
        int invalid;  // leading invalid samples among the received ones (at index 100..)
        int burstValid;
        int missing;
    } cases[] = {
        {"2048 with 1850 received", 2048, 1850, 0, 1, 198},
        {"2048 with 1844 received", 2048, 1844, 0, 1, 204},
        {"2048 with 1843 received", 2048, 1843, 0, 0, 205},
        {"2048 with 1840 received", 2048, 1840, 0, 0, 208},
        {"1024 with 20 invalid", 1024, 1024, 20, 1, 20},
        {"1024 with 102 invalid", 1024, 1024, 102, 1, 102},
        {"1024 with 103 invalid", 1024, 1024, 103, 0, 103},
        {"1024 with 40 invalid and 62 short", 1024, 962, 40, 1, 102},
        {"1024 with 40 invalid and 63 short", 1024, 961, 40, 0, 103},
        {"extra samples are counted, not stored", 512, 600, 0, 1, 0},
        {"a count the transform cannot take", 300, 300, 0, 0, 0},
        {"no samples", 1024, 0, 0, 0, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XqWaveSample> s = SmoothBurst(c.received);
        // The run starts at index 100 so that it has a valid predecessor, sample 99, to be filled
        // from.
        for (int i = 0; i < c.invalid; ++i) s[100 + i].valid = 0;
        std::memset(&r, 0, sizeof r);
        PreprocessOutcome o = RunPreprocess(*lib, c.header, s, r);
        EXPECT_EQ(c.burstValid, o.burstValid);
        if (!c.burstValid) {
            EXPECT_EQ(0, o.process);
            ExpectNoResults(o.par, c.missing);
        }
        // With this method surfaceSeries holds one pressure value per sample, so it is indexed by
        // sample number. Requiring at least one received sample keeps last from becoming -1.
        if (c.burstValid && c.received > 0 && c.received < c.header) {
            // The gap at the end repeats the last received sample.
            const int last = c.received - 1;
            for (int i = c.received; i < c.header; ++i)
                ASSERT_EQ(r.surfaceSeries[last], r.surfaceSeries[i]) << i;
        }
        if (c.burstValid && c.invalid > 0) {
            // Each invalid sample repeats its predecessor.
            for (int i = 100; i < 100 + c.invalid; ++i) ASSERT_EQ(r.surfaceSeries[99], r.surfaceSeries[i]) << i;
            // The first valid sample after the run must differ, otherwise a series that is
            // constant throughout would pass the check above.
            EXPECT_NE(r.surfaceSeries[99], r.surfaceSeries[100 + c.invalid]);
        }
    }
}

TEST_F(SwellInterface, SampleRecordsAreMarkedValid)
{
    XqInstrumentConfig cfg = DefaultConfig();
    lib->XQSetInstrumentConfig(&cfg);
    XqProcPar par = DefaultProcPar(1);
    lib->XQSetProcPar(&par);
    XqWaveHeader h = DefaultHeader(512);
    lib->XQSetWaveHeader(&h);
    XqWaveSample s = MakeSample(10.0f, 10.0f, 10.0f, false);
    lib->XQSetWaveSample(&s);
    // The call sets the mark in the caller's own record, so a caller that still needs its original
    // mark has to pass a copy.
    EXPECT_EQ(1, +s.valid);

    XqWaveSampleSuv suv{};
    suv.valid = 0;
    lib->XQSetWaveSampleSUV(&suv);
    EXPECT_EQ(1, +suv.valid);
}

// ------------------------------------------------------------ despiking and detrending

TEST_F(SwellInterface, PressureSpikeIsReplacedByTheLineBetweenItsNeighbours)
{
    XqInstrumentConfig cfg = DefaultConfig();
    lib->XQSetInstrumentConfig(&cfg);
    XqProcPar par = DefaultProcPar(1);
    // A non-zero offset shows that it is added to repaired and untouched samples alike.
    par.pressureOffset = 0.25f;
    lib->XQSetProcPar(&par);

    std::vector<XqWaveSample> s = SmoothBurst(1024);
    // The standard deviation of a sine is its amplitude over the root of two, here about 0.212.
    float sigma = 0.3f / std::sqrt(2.0f);
    const int spikeAt = 500;
    // The spike of 48 sigma, about 10.2, also widens the band it is measured against: alone among
    // 1024 samples it raises the deviation to about 0.38, so ten sigma is 3.8 and the spike still
    // lies outside.
    s[spikeAt].pressure += 12.0f * sigma * 4.0f;  // far outside the ten-sigma band
    static XqPreProcessResult r;
    std::memset(&r, 0, sizeof r);
    RunPreprocess(*lib, 1024, s, r);
    ASSERT_EQ(1, r.burstValid);
    const float expected = (s[spikeAt - 1].pressure + s[spikeAt + 1].pressure) / 2.0f + 0.25f;
    EXPECT_NEAR(expected, r.surfaceSeries[spikeAt], 1e-5);
    // The other samples keep their values plus the pressure offset.
    EXPECT_NEAR(s[10].pressure + 0.25f, r.surfaceSeries[10], 1e-6);
    // The last sample has no right-hand neighbour to interpolate with, so it must come through
    // unchanged.
    EXPECT_NEAR(s[1023].pressure + 0.25f, r.surfaceSeries[1023], 1e-6);
}

TEST_F(SwellInterface, PressureRampIsDetrendedToItsMean)
{
    XqInstrumentConfig cfg = DefaultConfig();
    lib->XQSetInstrumentConfig(&cfg);
    XqProcPar par = DefaultProcPar(2);
    par.spectrumType = 3;
    lib->XQSetProcPar(&par);
    std::vector<XqWaveSample> s;
    // The ramp runs from 10 to 11.023, so its mean is 10.5115.
    for (int i = 0; i < 1024; ++i) s.push_back(MakeSample(10.0f + 0.001f * i, 10.0f, 10.0f));
    static XqPreProcessResult r;
    std::memset(&r, 0, sizeof r);
    RunPreprocess(*lib, 1024, s, r);
    ASSERT_EQ(1, r.burstValid);
    // Detrended series plus the mean of the removed line: the line's mean everywhere.
    const float mean = 10.0f + 0.001f * 1023.0f / 2.0f;
    // Both ends and the middle are checked because the middle lies near the mean even without
    // detrending, while the ends would be off by about 0.51.
    for (int i : {0, 511, 1023}) EXPECT_NEAR(mean, r.pressureSeries[i], 1e-4) << i;
}

// ------------------------------------------------------------ surface series

struct SurfaceCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*damage)(std::vector<XqWaveSample>&);
    uint8_t useLimits;
    uint8_t skip;
    int expectValid;  // -1: untouched
};

TEST_F(SwellInterface, SurfaceSeriesValidityRules)
{
    XqInstrumentConfig cfg = DefaultConfig();
    lib->XQSetInstrumentConfig(&cfg);
    XqProcPar par = DefaultProcPar(2);
    par.spectrumType = 3;
    lib->XQSetProcPar(&par);

    // The rules count single values of the interleaved series, two per sample, so a burst of 1024
    // samples has 2048 of them.
    const SurfaceCase cases[] = {
        {"clean series", [](std::vector<XqWaveSample>&) {}, 0, 0, 1},
        {"single spikes are repaired", [](std::vector<XqWaveSample>& s) {
             s[300].surfaceDistance1 += 3.0f;
             s[700].surfaceDistance2 -= 2.5f;
         }, 0, 0, 1},
        {"first 49 values zero", [](std::vector<XqWaveSample>& s) {
             // These 24 samples give 48 zero values and the line after the loop adds the 49th,
             // which is one too many; the next row stops at 48 and passes.
             for (int i = 0; i < 24; ++i) s[i].surfaceDistance1 = s[i].surfaceDistance2 = 0.0f;
             s[24].surfaceDistance1 = 0.0f;
         }, 0, 0, 0},
        {"first 48 values zero", [](std::vector<XqWaveSample>& s) {
             for (int i = 0; i < 24; ++i) s[i].surfaceDistance1 = s[i].surfaceDistance2 = 0.0f;
         }, 0, 0, 1},
        {"more than a tenth out of range", [](std::vector<XqWaveSample>& s) {
             // 120 samples are 240 values, more than a tenth of 2048 (204.8).
             for (int i = 200; i < 320; ++i) s[i].surfaceDistance1 = s[i].surfaceDistance2 = 40.0f;
         }, 0, 0, 0},
        {"surface far from the pressure depth", [](std::vector<XqWaveSample>& s) {
             // The series keeps its smooth shape but moves to about -0.5 while the pressure stays
             // near 10, so only the comparison with the pressure can reject it.
             for (auto& v : s) { v.surfaceDistance1 -= 10.5f; v.surfaceDistance2 -= 10.5f; }
         }, 0, 0, 0},
        {"limits reject a shifted stretch", [](std::vector<XqWaveSample>& s) {
             // The stretch covers 300 of 2048 values, and the shift of 3 exceeds the upper limit
             // of 2 set below.
             for (int i = 100; i < 250; ++i) { s[i].surfaceDistance1 += 3.0f; s[i].surfaceDistance2 += 3.0f; }
         }, 1, 0, 0},
        {"despiking skipped", [](std::vector<XqWaveSample>& s) { s[300].surfaceDistance1 += 3.0f; }, 0, 1, -1},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XqWaveSample> s = SmoothBurst(1024);
        c.damage(s);
        static XqPreProcessResult r;
        std::memset(&r, 0, sizeof r);
        r.limitBelow = -1.25f;
        r.limitAbove = 2.0f;
        r.useLimits = c.useLimits;
        r.skipSurfaceDespike = c.skip;
        // The value 7 is neither of the two verdicts, so finding it afterwards proves that the
        // call left the field alone. A zero could not be told from a rejection.
        r.surfaceValid = 7;
        RunPreprocess(*lib, 1024, s, r);
        // The burst stays valid in every row: a rejected surface series does not make the burst
        // itself invalid.
        ASSERT_EQ(1, r.burstValid);
        EXPECT_EQ(c.expectValid == -1 ? 7 : c.expectValid, r.surfaceValid);
        // Sample i lies at 2i and 2i + 1, so sample 300 is found at 600 and 601, with the added
        // 3.0 still in place.
        if (c.skip) {
            // The raw interleaved series comes back.
            EXPECT_EQ(+s[300].surfaceDistance1, r.surfaceSeries[600]);
            EXPECT_EQ(+s[300].surfaceDistance2, r.surfaceSeries[601]);
        }
        // The waves swing 0.3 around 10, so 0.45 leaves 0.15 for interpolation. An unrepaired
        // spike of 2.5 or a leftover zero would be far outside.
        if (c.expectValid == 1) {
            // Repaired values stay close to the smooth surface.
            for (int i = 0; i < 2048; ++i) ASSERT_NEAR(10.0f, r.surfaceSeries[i], 0.45f) << i;
        }
    }
}

}  // namespace
}  // namespace swelltest
