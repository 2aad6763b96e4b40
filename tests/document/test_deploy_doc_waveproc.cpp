// The wave-processing window's values and the document behind it: the
// preset from the processing parameters, the parameters written back, the
// window opened once, and Apply processing the last burst again through the
// wave library with the new parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "doc_fakes.h"
#include "document/wave_processing.h"
#include "support/temp_dir.h"
#include "support/wave_burst_stream.h"
#include "support/wave_synth.h"

using apptest::DocFixture;

namespace {

// ---- The values and their rules --------------------------------------------

TEST(WaveProcessingValues, SpectrumSourceOfTheSpectrumType)
{
    // Pressure, velocity, surface track (ZLR) and optimized.
    const unsigned types[][2] = {{0, 0}, {1, 1}, {3, 2}, {2, 3}, {9, 3}};
    for (const auto& t : types)
        EXPECT_EQ(waveproc::SpectrumSourceOfType(t[0]), static_cast<int>(t[1])) << t[0];
    for (int source = 0; source < 4; ++source)
        EXPECT_EQ(waveproc::SpectrumSourceOfType(waveproc::SpectrumTypeOfSource(source)), source);
}

TEST(WaveProcessingValues, PresetFrequencyLimitsByRateAndMethod)
{
    struct Case {
        const char* name;
        int type;
        double frequency;
        int rate, method;
        float lowMax, highMax;          // parameters before
        float maxFrequency, lowest, end;  // the dialog
        float lowMaxAfter, highMaxAfter;  // parameters after the preset
    } cases[] = {
        {"1 Hz, low range", 3, 1e6, 0, 3, 0.4f, 0.8f, 0.5f, 0.03f, 0.4f, 0.4f, 0.8f},
        {"2 Hz, low range", 3, 1e6, 1, 3, 0.9f, 1.8f, 1.0f, 0.03f, 0.9f, 0.9f, 1.8f},
        {"0.75 Hz, low range", 3, 1e6, 2, 3, 0.3f, 0.6f, 0.375f, 0.03f, 0.3f, 0.3f, 0.6f},
        // The surface-tracking method edits the high range, up to twice the limit.
        {"0.75 Hz, surface tracking", 3, 1e6, 2, 4, 0.3f, 0.7f, 0.75f, 0.05f, 0.7f, 0.3f, 0.7f},
        {"2 Hz, surface tracking", 3, 1e6, 1, 4, 0.9f, 1.5f, 2.0f, 0.05f, 1.5f, 0.9f, 1.5f},
        // A high range at the rate's default top (1 Hz sampling: 1.0) takes
        // the rate's exact limits.
        {"1 Hz, high range at the top", 3, 1e6, 0, 4, 0.4f, 0.995f, 1.0f, 0.05f, 1.0f, 0.5f, 1.0f},
        // A low-frequency head tops out at 0.75 Hz whatever the rate.
        {"400 kHz head at 0.75", 3, 400000.0, 1, 4, 0.6f, 0.75f, 2.0f, 0.05f, 2.0f, 1.0f, 2.0f},
        {"400 kHz head, other type", 1, 400000.0, 1, 4, 0.6f, 0.75f, 2.0f, 0.05f, 0.75f, 0.6f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XqProcPar p = DefaultProcPar();
        p.lowFreqMin = 0.03f;
        p.highFreqMin = 0.05f;
        p.lowFreqMax = c.lowMax;
        p.highFreqMax = c.highMax;
        const WaveProcessingModel m = waveproc::PresetWaveProcessing(p, {c.type, c.frequency, c.rate, c.method});
        EXPECT_FLOAT_EQ(m.maxFrequency, c.maxFrequency);
        EXPECT_FLOAT_EQ(m.lowestFrequency, c.lowest);
        EXPECT_FLOAT_EQ(m.endFrequency, c.end);
        EXPECT_FLOAT_EQ(p.lowFreqMax, c.lowMaxAfter);
        EXPECT_FLOAT_EQ(p.highFreqMax, c.highMaxAfter);
    }
}

TEST(WaveProcessingValues, PresetAndStoreTheOtherFields)
{
    XqProcPar p = DefaultProcPar();
    p.channelMask = 0x0B;   // beams 1, 2 and 4
    p.spectrumType = 3;
    p.freqStep = 0.02f;
    p.directionOffset = 12.5f;
    p.crossSmoothing = 40;
    p.autoSmoothing = 16;
    p.pressureOffset = -0.25f;
    p.mountingHeight = 0.45f;
    p.directionTowards = 1;
    WaveProcessingModel m = waveproc::PresetWaveProcessing(p, {});
    EXPECT_EQ(m.beams, (std::array<int, 4>{1, 1, 0, 1}));
    EXPECT_EQ(m.spectrumSource, 2);
    EXPECT_FLOAT_EQ(m.frequencyStep, 0.02f);
    EXPECT_FLOAT_EQ(m.compassOffset, 12.5f);
    EXPECT_EQ(m.directionSmoothing, 40);
    EXPECT_EQ(m.spectrumSmoothing, 16);
    EXPECT_FLOAT_EQ(m.pressureOffset, -0.25f);
    EXPECT_FLOAT_EQ(m.mountingHeight, 0.45f);
    // Directions the waves travel to: "Direction from" unchecked.
    EXPECT_EQ(m.directionFrom, 0);

    // Back into parameters, for the standard and the surface-tracking method.
    m.beams = {0, 1, 1, 1};
    m.spectrumSource = 3;
    m.lowestFrequency = 0.04f;
    m.endFrequency = 0.6f;
    m.directionFrom = 1;
    XqProcPar standard = DefaultProcPar();
    standard.directionBins = 33;
    waveproc::StoreWaveProcessing(m, 3, standard);
    EXPECT_EQ(standard.method, 3u);
    EXPECT_EQ(standard.channelMask, 0x0E);
    EXPECT_EQ(standard.spectrumType, 2u);
    EXPECT_FLOAT_EQ(standard.lowFreqMin, 0.04f);
    EXPECT_FLOAT_EQ(standard.lowFreqMax, 0.6f);
    EXPECT_FLOAT_EQ(standard.highFreqMin, 0.04f);
    EXPECT_FLOAT_EQ(standard.highFreqMax, 1.2f);
    EXPECT_FLOAT_EQ(standard.freqStep, 0.02f);
    EXPECT_FLOAT_EQ(standard.directionOffset, 12.5f);
    EXPECT_EQ(standard.crossSmoothing, 40);
    EXPECT_EQ(standard.autoSmoothing, 16);
    EXPECT_FLOAT_EQ(standard.pressureOffset, -0.25f);
    EXPECT_FLOAT_EQ(standard.mountingHeight, 0.45f);
    EXPECT_EQ(standard.directionTowards, 0);
    m.directionFrom = 0;
    XqProcPar towards = DefaultProcPar();
    waveproc::StoreWaveProcessing(m, 3, towards);
    EXPECT_EQ(towards.directionTowards, 1);
    EXPECT_EQ(standard.directionBins, 33);
    XqProcPar tracking = DefaultProcPar();
    waveproc::StoreWaveProcessing(m, 4, tracking);
    EXPECT_FLOAT_EQ(tracking.highFreqMin, 0.04f);
    EXPECT_FLOAT_EQ(tracking.highFreqMax, 0.6f);
    EXPECT_FLOAT_EQ(tracking.lowFreqMin, 0.04f);
    EXPECT_FLOAT_EQ(tracking.lowFreqMax, 0.3f);
}

// ---- The command and Apply --------------------------------------------------

// A document whose dialog host records the wave-processing window.
class WaveProcessingDialogs : public apptest::FakeDialogs {
public:
    bool OpenZezoZurcessing(CDeployDoc&, const WaveProcessingModel& model) override
    {
        opened.push_back(model);
        return true;
    }
    void ActivateZezoZurcessing() override { ++activated; }
    std::vector<WaveProcessingModel> opened;
    int activated = 0;
};

struct WaveDoc {
    WaveDoc()
    {
        switches.m_bZezoZurcessing = 1;
        f.app.cmdInfo = &switches;
        DocSeams seams{&f.files, &dialogs, &f.frame, &f.views, &f.store, nullptr};
        doc = std::make_unique<CDeployDoc>(f.app, seams);
        doc->m_settings.asciiFormat = 0;
    }
    CCmdLineInfo switches;
    DocFixture f;
    WaveProcessingDialogs dialogs;
    std::unique_ptr<CDeployDoc> doc;
};

TEST(WaveProcessingCommand, OpensOnceAndActivatesTheOpenWindow)
{
    WaveDoc w;
    CDeployDoc& doc = *w.doc;
    doc.m_config.WaveSamplingRateCode = 1;
    doc.m_settings.procPar.lowFreqMax = 0.8f;
    doc.m_settings.procPar.autoSmoothing = 40;
    doc.OnZezoZurcessing();
    ASSERT_EQ(w.dialogs.opened.size(), 1u);
    EXPECT_TRUE(doc.m_bZezoZurcessingOpen);
    EXPECT_FLOAT_EQ(w.dialogs.opened[0].maxFrequency, 1.0f);
    EXPECT_FLOAT_EQ(w.dialogs.opened[0].endFrequency, 0.8f);
    EXPECT_EQ(w.dialogs.opened[0].spectrumSmoothing, 40);

    doc.OnZezoZurcessing();
    EXPECT_EQ(w.dialogs.opened.size(), 1u);
    EXPECT_EQ(w.dialogs.activated, 1);

    doc.OnZezoZurcessingClosed();
    EXPECT_FALSE(doc.m_bZezoZurcessingOpen);
    doc.OnZezoZurcessing();
    EXPECT_EQ(w.dialogs.opened.size(), 2u);
}

using testsupport::ConfigureWaveRecord;

// Decodes the first count structures of a streamed burst (all when -1).
void Feed(CWaveData& wave, const std::vector<std::string>& items, int count = -1)
{
    ASSERT_TRUE(testsupport::DecodeBurstItems(wave, items, count));
}

// The result the wave library gives for a burst and parameters, worked out
// on a record of its own.
XqWavePar LibraryResult(const testsupport::WaveBurstStream& stream, const XqProcPar& par)
{
    const swelltest::SynthBurst synth = swelltest::SynthesiseBurst(stream.sea, stream.samples, 2);
    auto wave = std::make_unique<CWaveDataEx>();
    ConfigureWaveRecord(*wave, synth);
    Feed(*wave, testsupport::WaveBurstItems(stream));
    wave->SetupProcessing(par);
    wave->ProcessBurst();
    EXPECT_TRUE(wave->m_resultsValid);
    return wave->m_wavePar;
}

bool SameResult(const XqWavePar& a, const XqWavePar& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(WaveProcessingApply, ProcessesTheLastBurstAgainAsTheLibraryDoes)
{
    testsupport::WaveBurstStream stream;
    stream.sea.fromDeg = 200.0;
    const swelltest::SynthBurst synth = swelltest::SynthesiseBurst(stream.sea, stream.samples, 2);
    const std::vector<std::string> items = testsupport::WaveBurstItems(stream);

    // The parameters the person enters, and what they make of the stored
    // ones (standard method: the low range as entered, the high range to
    // twice the end frequency).
    WaveProcessingModel entered;
    entered.beams = {1, 1, 1, 0};
    entered.spectrumSource = 1;
    entered.lowestFrequency = 0.04f;
    entered.endFrequency = 0.4f;
    entered.frequencyStep = 0.02f;
    entered.spectrumSmoothing = 128;
    entered.directionSmoothing = 32;
    entered.compassOffset = 30.0f;
    entered.pressureOffset = 0.0f;
    entered.mountingHeight = 1.0f;
    entered.directionFrom = 1;
    XqProcPar expected = DefaultProcPar();
    expected.lowFreqMin = 0.04f;
    expected.lowFreqMax = 0.4f;
    expected.highFreqMin = 0.04f;
    expected.highFreqMax = 0.8f;
    expected.freqStep = 0.02f;
    expected.mountingHeight = 1.0f;
    expected.directionOffset = 30.0f;
    expected.crossSmoothing = 32;
    expected.autoSmoothing = 128;
    expected.spectrumType = 1;
    expected.channelMask = 7;
    const XqWavePar before = LibraryResult(stream, DefaultProcPar());
    const XqWavePar after = LibraryResult(stream, expected);
    ASSERT_FALSE(SameResult(before, after));

    for (bool nextBurstStarted : {false, true}) {
        SCOPED_TRACE(nextBurstStarted ? "while the next burst is collected" : "the burst shown");
        WaveDoc w;
        CDeployDoc& doc = *w.doc;
        ConfigureWaveRecord(doc.m_comm.m_waveData, synth);
        Feed(doc.m_comm.m_waveData, items);
        doc.OnNewData(0x34);
        ASSERT_TRUE(doc.m_waveData.m_resultsValid);
        EXPECT_TRUE(SameResult(doc.m_waveData.m_wavePar, before));
        if (nextBurstStarted) {
            Feed(doc.m_comm.m_waveData, items, 11);
            doc.OnNewData(0x30);
            ASSERT_FALSE(doc.m_waveData.m_finished);
        }
        const int refreshes = w.f.views.dataViewUpdates;
        const int graphs = w.f.views.currentGraphUpdates;

        EXPECT_TRUE(doc.ApplyZezoZurcessing(entered));
        EXPECT_TRUE(doc.m_waveData.m_resultsValid);
        EXPECT_TRUE(SameResult(doc.m_waveData.m_wavePar, after));
        EXPECT_EQ(w.f.views.dataViewUpdates, refreshes + 1);
        EXPECT_EQ(w.f.views.currentGraphUpdates, graphs + 1);
        EXPECT_EQ(std::memcmp(&doc.m_waveData.m_procPar, &expected, sizeof expected), 0);
        if (nextBurstStarted) {
            // The part of the next burst already received is still there.
            EXPECT_FALSE(doc.m_waveData.m_finished);
            EXPECT_EQ(doc.m_waveData.m_sampleIndex, 10);
        }

        // The next burst is processed with the new parameters too.
        Feed(doc.m_comm.m_waveData, items);
        doc.OnNewData(0x34);
        EXPECT_TRUE(SameResult(doc.m_waveData.m_wavePar, after));
    }
}

TEST(WaveProcessingApply, OkStoresTheParametersApplyAlone)
{
    WaveDoc w;
    CDeployDoc& doc = *w.doc;
    WaveProcessingModel m = waveproc::PresetWaveProcessing(doc.m_settings.procPar, {});
    m.lowestFrequency = 0.05f;
    m.endFrequency = 0.45f;
    m.frequencyStep = 0.02f;
    m.mountingHeight = 0.75f;
    m.compassOffset = -3.5f;
    m.directionSmoothing = 32;
    m.spectrumSmoothing = 128;
    m.beams = {1, 1, 0, 1};
    m.spectrumSource = 2;
    m.pressureOffset = 0.1f;
    m.directionFrom = 0;

    // No burst and no data file: the parameters change, nothing is processed.
    testsupport::TempDir empty;
    doc.m_settings.dataFolder = empty.Path().string();
    EXPECT_FALSE(doc.ApplyZezoZurcessing(m));
    EXPECT_FALSE(w.f.store.Contains("Settings", "ZezoZurc"));
    EXPECT_FLOAT_EQ(doc.m_settings.procPar.lowFreqMax, 0.45f);
    EXPECT_FLOAT_EQ(doc.m_procPar.highFreqMax, 0.9f);

    doc.ApplyZezoZurcessing(m, true);
    EXPECT_EQ(w.f.store.GetProfileString("Settings", "ZezoZurc", ""),
              "3 0.0500 0.4500 0.0500 0.9000 0.0200 0.75 -3.50 32 128 3 11 45 0.10 1");
    EXPECT_EQ(w.f.store.GetProfileString("Settings", "Mounting", ""), "0.75");
}

}  // namespace
