// Burst processing: what the processed burst hands to the wave library and
// in which order, seen through a stand-in library.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/waves/wave_data_ex.h"
#include "support/data_builders.h"

namespace {

using namespace testsupport;

// Records every call and copy of what the burst handed over.
struct FakeEngine {
    // Names of the calls in the order they came. Samples are left out and kept in their own lists,
    // so a burst of 1024 doesn't flood the sequence the tests compare.
    std::vector<std::string> calls;
    alignas(8) XqInstrumentConfig config{};
    alignas(8) XqProcPar par{};
    alignas(8) XqWaveHeader header{};
    std::vector<XqWaveSample> samples;
    std::vector<XqWaveSampleSuv> suvSamples;
    // Starts at -1, which no burst hands over, so a call that never came can't pass for one with a
    // count of 0.
    int preProcessCount = -1;
    // The address itself is kept, not a copy, so that a test can tell which of the burst's two
    // records was passed.
    XqPreProcessResult* preProcessResult = nullptr;
    float limits[2] = {};
    // Starts at 9 so that zeros found here must have been written by a pre-processing call.
    uint8_t flags[4] = {9, 9, 9, 9};
    uint32_t meanCurrentKind = 0;
    bool processSucceeds = true;
};
// The entries of the call table are plain functions without a context argument, so they can reach
// the recorder only through this pointer. The fixture sets it before each test and clears it
// afterwards; an engine call outside that span would dereference null.
FakeEngine* g_fake = nullptr;

// Shared by both pre-processing entries. The limits and flags are inputs the burst has set by now,
// so they are copied at the moment of the call and later changes to the record don't show.
void NotePreProcess(const char* name, int32_t count, XqPreProcessResult* r)
{
    g_fake->calls.push_back(name);
    g_fake->preProcessCount = count;
    g_fake->preProcessResult = r;
    g_fake->limits[0] = r->limitBelow;
    g_fake->limits[1] = r->limitAbove;
    const uint8_t f[4] = {r->useLimits, r->surfaceValid, r->skipSurfaceDespike, r->burstValid};
    std::memcpy(g_fake->flags, f, 4);
}

const WaveEngineCalls kFakeCalls = {
    [](const XqInstrumentConfig* c) { g_fake->calls.push_back("config"); g_fake->config = *c; return 0; },
    [](XqProcPar* p) { g_fake->calls.push_back("procpar"); g_fake->par = *p; return 0; },
    [](XqWaveHeader* h) { g_fake->calls.push_back("header"); g_fake->header = *h; return 1; },
    [](XqWaveSample* s) { g_fake->samples.push_back(*s); return 0; },
    [](XqWaveSampleSuv* s) { g_fake->suvSamples.push_back(*s); return 0; },
    [](int32_t n, XqPreProcessResult* r) { NotePreProcess("preprocess", n, r); return 0; },
    [](int32_t n, XqPreProcessResult* r) { NotePreProcess("preprocess suv", n, r); return 0; },
    []() -> int32_t { g_fake->calls.push_back("process"); return g_fake->processSucceeds ? 1 : 0; },
    [](XqWavePar* p) { g_fake->calls.push_back("wavepar"); p->hm0 = 1.5f; return 0; },
    [](XqMeanCurrent* c) { g_fake->calls.push_back("current"); g_fake->meanCurrentKind = c->kind; return 0; },
    [](XqWaveSpectrum* s) { g_fake->calls.push_back("spectrum"); s->lowCount = 48; return 0; },
    [](XqFullDirSpectrum* d) { g_fake->calls.push_back("dirspectrum"); d->row[199][89] = 7.0f; return 0; },
    [](XqBandEst* b) { g_fake->calls.push_back("band"); b->hm0 = 0.5f; return 0; },
    [](XqScaledEnergySpecAll* s) { g_fake->calls.push_back("scaled"); s->highScale = 3; return 0; },
};

class WaveProcessing : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = &fake_;
        burst_->SetEngine(&kFakeCalls);
        burst_->m_instrumentType = 3;
        burst_->m_acousticFrequency = 1.0e6;
        burst_->m_beamAngle = 25.0;
    }
    void TearDown() override { g_fake = nullptr; }

    // A header and `received` samples of a burst of `count`; sample i has
    // pressure i mm, distance 2 of 5000 + i mm and fourth value -(i) mm/s.
    void Feed(WORD count, int received, bool suv = false)
    {
        // The header must come first, as it announces how many samples follow. If received equals
        // count the burst completes by itself; with fewer it stays open until FinishBurst.
        WaveHeaderFields h;
        h.samples = count;
        h.blanking = 393;
        h.battery = 120;
        h.soundSpeed = 15000;
        h.heading = 900;
        h.cellSize = 5000;
        h.noise = {1, 2, 3, 4};
        ASSERT_TRUE(burst_->Decode(nullptr, BuildWaveHeader(h), true));
        for (int i = 0; i < received; ++i) {
            WaveSampleFields f;
            f.pressure = static_cast<WORD>(i);
            f.distance1 = 4000;
            f.velocity = {10, 20, 30};
            f.suv1 = 3;
            f.suv2 = -4;
            // Taking i from 65536 gives the 16-bit pattern of -i: sample 5 carries 65531, which
            // reads as -5 when signed and as 65531 when unsigned. For sample 0 the cast wraps to
            // 0.
            f.fourth = static_cast<WORD>(suv ? 7 : 65536 - i);
            f.amplitude = {100, 101, 102, 103};
            ASSERT_TRUE(burst_->Decode(nullptr, suv ? BuildSuvWaveSample(f) : BuildWaveSample(f), true));
        }
    }

    FakeEngine fake_;
    std::unique_ptr<CWaveDataEx> burst_ = std::make_unique<CWaveDataEx>();
};

// Processing parameters with just the frequency ranges, the step and the method set. The high
// range starts with the low one and ends at twice its end, so 0.02 to 0.49 in steps of 0.01 gives
// 48 low and 97 high frequencies.
XqProcPar Parameters(float lowStart, float lowEnd, float step, uint32_t method = 1)
{
    alignas(8) XqProcPar p{};
    p.method = method;
    p.lowFreqMin = lowStart;
    p.lowFreqMax = lowEnd;
    p.highFreqMin = lowStart;
    p.highFreqMax = 2 * lowEnd;
    p.freqStep = step;
    return p;
}

TEST_F(WaveProcessing, SetupHandsTheConfigurationAndBuildsTheAxes)
{
    burst_->m_noiseCount = 16;
    burst_->m_samplingRateCode = 1;
    burst_->m_expectedSamples = 2048;
    burst_->m_waveModeCode = 2;
    burst_->m_blankingCount = 44;
    burst_->m_modeWord = 0x20;
    for (int i = 0; i < 32; ++i)
        burst_->m_headGeometry[i] = static_cast<BYTE>(i + 1);
    burst_->SetupProcessing(Parameters(0.02f, 0.49f, 0.01f));
    // The instrument configuration goes over before the processing parameters, and nothing else is
    // called during set-up.
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"config", "procpar"}));
    EXPECT_EQ(fake_.config.noiseCount, 16u);
    EXPECT_EQ(fake_.config.samplingRate, 1u);
    EXPECT_EQ(fake_.config.nominalSamples, 2048u);
    EXPECT_EQ(fake_.config.acousticFrequency, 1.0e6f);
    EXPECT_EQ(fake_.config.beamAngle, 25.0f);
    EXPECT_EQ(fake_.config.instrumentType, 3u);
    EXPECT_EQ(fake_.config.coordinateSystem, 2u);
    EXPECT_EQ(fake_.config.blankingCount, 44);
    EXPECT_EQ(fake_.config.configFlags, 0x20);
    EXPECT_EQ(std::memcmp(fake_.config.beamMatrix, burst_->m_headGeometry.data(), 32), 0);
    EXPECT_EQ(burst_->m_lowCount, 48);
    // The axis holds start + i * step: entry 0 is 0.02 and entry 47 is 0.02 + 0.47 = 0.49. Entries
    // past the count stay 0.
    EXPECT_FLOAT_EQ(burst_->m_lowAxis[0], 0.02f);
    EXPECT_FLOAT_EQ(burst_->m_lowAxis[47], 0.49f);
    EXPECT_EQ(burst_->m_lowAxis[48], 0.0f);
    EXPECT_EQ(burst_->m_highCount, 97);
}

TEST_F(WaveProcessing, AxisCountsAreRoundedAndBounded)
{
    struct Case {
        float start, end, step;
        int count;
    };
    // The count is the range divided by the step, rounded, plus one for the starting point: 47.5
    // rounds to 48 and gives 49, 47.4 rounds to 47 and gives 48. A zero step would divide by zero
    // and a reversed range would go negative, so both give 0. The fourth case would need 10001
    // entries and stops at 400.
    const Case cases[] = {
        {0.0f, 23.75f, 0.5f, 49},    // quotient 47.5 rounds up
        {0.0f, 23.7f, 0.5f, 48},     // 47.4 rounds down
        {0.02f, 0.49f, 0.0f, 0},     // no step
        {0.0f, 100.0f, 0.01f, 400},  // beyond the axis
        {0.3f, 0.1f, 0.01f, 0},      // reversed range
    };
    for (const Case& c : cases) {
        burst_->SetupProcessing(Parameters(c.start, c.end, c.step));
        EXPECT_EQ(burst_->m_lowCount, c.count) << c.end << " / " << c.step;
        // The high range ends twice as far out, so it passes the end of its axis whenever the low
        // one does and needs the same bound.
        EXPECT_LE(burst_->m_highCount, CWaveDataEx::kAxisSize);
    }
}

TEST_F(WaveProcessing, HandsEverySlotOverInOrder)
{
    burst_->SetupProcessing(Parameters(0.02f, 0.49f, 0.01f));
    // Drops "config" and "procpar", leaving just what ProcessBurst calls.
    fake_.calls.clear();
    Feed(1024, 1004);
    // Closes the burst 20 samples short; without this it would still count as unfinished and
    // ProcessBurst would do nothing.
    burst_->FinishBurst();
    EXPECT_EQ(burst_->m_missing, 20);
    burst_->ProcessBurst(0);

    // Results are fetched only after "process". "band" appears twice because each of the two band
    // estimates is fetched separately.
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"header", "preprocess", "process", "wavepar", "current",
                                                     "spectrum", "dirspectrum", "band", "band", "scaled"}));
    // The header gives the announced 1024, not the 1004 received, and so matches the number of
    // slots handed over.
    EXPECT_EQ(fake_.header.sampleCount, 1024);
    EXPECT_EQ(fake_.header.cellDistanceCount, 393);
    EXPECT_EQ(fake_.header.cellSizeCount, 5000);
    // Battery and heading arrive in tenths: 120 becomes 12.0 and 900 becomes 90.0.
    EXPECT_FLOAT_EQ(fake_.header.battery, 12.0f);
    EXPECT_FLOAT_EQ(fake_.header.heading, 90.0f);
    EXPECT_EQ(fake_.header.noise[2], 3);
    EXPECT_EQ(fake_.header.reserved[0], 4);   // the fourth noise word
    EXPECT_EQ(fake_.header.suvFlag, 0);
    EXPECT_EQ(fake_.header.surfaceTrackOffset, 0.0f);

    // Slots without data are handed over too, marked as not valid, so each sample keeps its place
    // in time and the series keeps its full length.
    ASSERT_EQ(fake_.samples.size(), 1024u);
    int missing = 0;
    for (const XqWaveSample& s : fake_.samples)
        missing += s.valid == 0;
    EXPECT_EQ(missing, 20);
    // Index 1003 is the last sample received; its 1003 mm become 1.003 m.
    EXPECT_FLOAT_EQ(fake_.samples[1003].pressure, 1.003f);
    EXPECT_FLOAT_EQ(fake_.samples[5].surfaceDistance2, -0.005f);   // method 1: the fourth beam
    EXPECT_EQ(fake_.samples[5].amplitude[3], 103);
    EXPECT_EQ(burst_->m_samplesHandedOver, 1024);

    EXPECT_EQ(fake_.preProcessCount, 1024);
    // The library works directly in the burst's own record, which therefore has to outlive the
    // call and is where the pre-processed series end up.
    EXPECT_EQ(fake_.preProcessResult, &burst_->m_preProcess);
    // The test sets neither limit; both come from the burst itself and must be in the record
    // before the call.
    EXPECT_FLOAT_EQ(fake_.limits[0], 1.25f);
    EXPECT_FLOAT_EQ(fake_.limits[1], 2.0f);
    EXPECT_EQ(std::vector<int>(fake_.flags, fake_.flags + 4), (std::vector<int>{0, 0, 0, 0}));
    // The kind is an input: the burst fills it in before asking for the mean current, and the
    // library reads it from the same structure it answers in.
    EXPECT_EQ(fake_.meanCurrentKind, 1u);
    EXPECT_EQ(burst_->m_wavePar.hm0, 1.5f);
    EXPECT_EQ(burst_->m_bandEst2.hm0, 0.5f);
    EXPECT_EQ(burst_->m_fullDirSpectrum[199][89], 7.0f);
    EXPECT_EQ(burst_->m_scaledSpectra.highScale, 3u);
    EXPECT_EQ(burst_->m_processedBursts, 1u);
    EXPECT_TRUE(burst_->m_resultsValid);
}

TEST_F(WaveProcessing, FourthValueByMethod)
{
    // The same raw word means two things. Sample 2 carries 65534: methods 2 and 4 read it as an
    // unsigned distance of 65.534 m, the others as a signed velocity of -0.002 m/s. One burst
    // object serves all five rounds, since each new header starts a fresh burst.
    for (uint32_t method : {0u, 1u, 2u, 3u, 4u}) {
        fake_.samples.clear();
        burst_->SetupProcessing(Parameters(0.02f, 0.49f, 0.01f, method));
        Feed(4, 4);
        burst_->ProcessBurst(0);
        ASSERT_EQ(fake_.samples.size(), 4u);
        const bool distance = method == 2 || method == 4;
        EXPECT_FLOAT_EQ(fake_.samples[2].surfaceDistance2, distance ? 65.534f : -0.002f) << method;
    }
}

TEST_F(WaveProcessing, SuvBurstsTakeTheirOwnPath)
{
    // Set before set-up and feeding; it selects the SUV sample structure, the SUV hand-over and
    // the separate pre-processing record.
    burst_->m_suv = 1;
    burst_->SetupProcessing(Parameters(0.02f, 0.49f, 0.01f));
    fake_.calls.clear();
    Feed(3, 3, true);
    burst_->ProcessBurst(0);
    EXPECT_TRUE(fake_.samples.empty());
    ASSERT_EQ(fake_.suvSamples.size(), 3u);
    const XqWaveSampleSuv& s = fake_.suvSamples[0];
    EXPECT_EQ(s.valid, 1);
    // The raw values count tenths, and the two components change places: suv2 = -4 lands in suv[1]
    // as -0.4 and suv1 = 3 in suv[2] as 0.3.
    EXPECT_FLOAT_EQ(s.suv[1], -0.4f);   // component 2 first
    EXPECT_FLOAT_EQ(s.suv[2], 0.3f);
    EXPECT_FLOAT_EQ(s.velocity3, 0.03f);
    // Index 0 is the header call, which both paths share.
    EXPECT_EQ(fake_.calls[1], "preprocess suv");
    EXPECT_EQ(fake_.preProcessResult, &burst_->m_preProcessSuv);
}

TEST_F(WaveProcessing, FailedProcessingFetchesNothing)
{
    fake_.processSucceeds = false;
    burst_->SetupProcessing(Parameters(0.02f, 0.49f, 0.01f));
    Feed(4, 4);
    fake_.calls.clear();
    // Left over from an imagined earlier burst. A failed run must not overwrite these results, but
    // it has to withdraw m_resultsValid, so readers must check that flag and not the values.
    burst_->m_wavePar.hm0 = 2.5f;
    burst_->m_resultsValid = true;
    burst_->ProcessBurst(0);
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"header", "preprocess", "process"}));
    EXPECT_EQ(burst_->m_wavePar.hm0, 2.5f);
    EXPECT_EQ(burst_->m_processedBursts, 0u);
    EXPECT_FALSE(burst_->m_resultsValid);
}

TEST_F(WaveProcessing, UnfinishedBurstIsNotProcessed)
{
    // Four of eight samples and no FinishBurst: the burst is still open, and not even its header
    // may reach the library.
    Feed(8, 4);
    fake_.calls.clear();
    burst_->ProcessBurst(0);
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_TRUE(fake_.samples.empty());
}

TEST_F(WaveProcessing, ResetKeepsTheBandEstimatesAndTheDirectionalSpectrum)
{
    Feed(2, 2);
    burst_->ProcessBurst(0);
    // Clears the instrument type, parameters, counters and flags, but leaves the band estimates
    // and the full directional spectrum holding values of the previous burst. Code that reads
    // those two after a reset can't take non-zero content as a sign of new results.
    burst_->Reset();
    EXPECT_EQ(burst_->m_instrumentType, -1);
    EXPECT_EQ(burst_->m_wavePar.hm0, 0.0f);
    EXPECT_EQ(burst_->m_processedBursts, 0u);
    EXPECT_FALSE(burst_->m_resultsValid);
    EXPECT_EQ(burst_->m_sampleIndex, 0);
    EXPECT_EQ(burst_->m_bandEst1.hm0, 0.5f);
    EXPECT_EQ(burst_->m_fullDirSpectrum[199][89], 7.0f);
}

}  // namespace
