// The chart tabs without a screen: what series, cells and axes each graph
// type gets from the document's records.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QMenu>

#include "document/deploy_doc.h"
#include "document/wave_processing.h"
#include "support/gui_app.h"
#include "support/wave_burst_stream.h"
#include "views/chart_view.h"

namespace {

using chart::ChartModel;
using chart::kNoData;
using chart::ScaleMode;
using namespace testsupport;

constexpr double kPi = 3.14159265358979323846;

struct ChartFixture {
    ChartFixture()
    {
        GuiApp();
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.settings = &store;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        CConfig& c = doc->m_config;
        c.NumberOfBeams = 3;
        c.NumberOfCells = 4;
        c.CoordinateSystem = 0;
        c.CellSize = 2.0;
        c.BlankingDistance = 50.0;
        c.ProfilerSubType = 0;
        c.ZlrCapable = 0;
    }
    std::unique_ptr<CChartView> Make(int type)
    {
        auto view = std::make_unique<CChartView>(doc.get());
        view->resize(401, 300);
        view->SetGraphType(type, nullptr);
        return view;
    }
    // A burst of n samples at rate samples per second; sample i has beam k
    // velocity 0.1 k + 0.01 i, amplitude 100 + k, pressure 10 + i and the
    // distances 3 + i and 4 + i.
    void Burst(int n, int rate)
    {
        CWaveDataEx& w = doc->m_waveData;
        w.m_sampleCount = n;
        w.m_sampleIndex = n;
        w.m_samplingRateCode = rate;
        for (int i = 0; i < n; ++i) {
            CWaveData::Sample& s = w.m_samples[static_cast<std::size_t>(i)];
            for (int k = 0; k < 3; ++k)
                s.velocity[k] = 0.1 * k + 0.01 * i;
            s.fourth = 0.3 + 0.01 * i;
            for (int k = 0; k < 4; ++k)
                s.amplitude[k] = static_cast<WORD>(100 + k);
            s.pressure = 10.0 + i;
            s.distance1 = 3.0 + i;
            s.distance2 = 4.0 + i;
            s.present = 1;
        }
    }
    CCmdLineInfo switches;
    DocAppInfo app;
    plat::MemorySettingsStore store;
    std::unique_ptr<CDeployDoc> doc;
};

const ChartModel& M(const CChartView& v, int graph = 0)
{
    return v.Graph(graph)->Model();
}

// Every colour scheme's graph legend reads: its fill stands out from its
// text as in the Gray, White and Black schemes, which keep the plot area's
// top shade; the Blue scheme, whose top shade is as light as its text, takes
// the dark bottom shade.
TEST(ChartView, EverySchemesLegendStandsOutFromItsText)
{
    ChartFixture f;
    auto v = f.Make(kGraphProfile);
    for (int scheme : {kSchemeBlue, kSchemeGray, kSchemeWhite, kSchemeBlack}) {
        SCOPED_TRACE(scheme);
        f.doc->ApplyColorScheme(scheme);
        v->SetupGraph(true);
        const chart::Colors& c = M(*v).colors;
        EXPECT_GE(chart::ContrastRatio(chart::LegendFill(c), c.text), 4.5);
        EXPECT_EQ(chart::LegendFill(c), scheme == kSchemeBlue ? c.plotBottom : c.plotTop);
    }
}

TEST(ChartView, ProfileDrawsEachBeamAgainstTheCellDistance)
{
    ChartFixture f;
    CCurrentData& cur = f.doc->m_current;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k) {
            cur.m_cell[static_cast<std::size_t>(c)].velocity[static_cast<std::size_t>(k)] = 0.1 * c - 0.05 * k;
            cur.m_cell[static_cast<std::size_t>(c)].amplitude[static_cast<std::size_t>(k)] =
                static_cast<WORD>(50 + 10 * c + k);
        }
    auto v = f.Make(kGraphProfile);
    v->FillGraphs(nullptr);

    // Vertical cell 2 m x cos 25 = 1.813 m, blanking 0.5 m x cos 25 = 0.453 m.
    EXPECT_DOUBLE_EQ(v->m_dCellSize, 1.813);
    EXPECT_DOUBLE_EQ(v->m_dBlanking, 0.453);
    for (int g = 0; g < 2; ++g) {
        const ChartModel& m = M(*v, g);
        ASSERT_EQ(m.SubsetCount(), 3);
        ASSERT_EQ(m.PointCount(), 4);
        EXPECT_EQ(m.yScale.mode, ScaleMode::Fixed);
        EXPECT_DOUBLE_EQ(m.yScale.maximum, 5 * 1.813 + 0.453);
        EXPECT_EQ(m.xScale.mode, ScaleMode::Fixed);
    }
    EXPECT_EQ(M(*v, 0).title, "Velocity");
    EXPECT_EQ(M(*v, 1).title, "Amplitude");
    EXPECT_EQ(M(*v, 0).xScale.maximum, 2.0);
    EXPECT_EQ(M(*v, 1).xScale.maximum, 256.0);
    EXPECT_EQ(M(*v, 0).At(1).label, "North");
    EXPECT_EQ(M(*v, 1).At(1).label, "Beam 2");
    // Cell 2, beam 1: 0.2 - 0.05 m/s at (2 + 1) x 1.813 + 0.453 m.
    EXPECT_DOUBLE_EQ(M(*v, 0).At(1).x[2], 0.2 - 0.05);
    EXPECT_DOUBLE_EQ(M(*v, 0).At(1).y[2], 3 * 1.813 + 0.453);
    EXPECT_DOUBLE_EQ(M(*v, 1).At(2).x[3], 50 + 30 + 2);
    EXPECT_DOUBLE_EQ(M(*v, 1).At(2).y[0], 1.813 + 0.453);
}

TEST(ChartView, ProfileSeriesFollowTheBeamsAndCoordinates)
{
    struct Case {
        int beams, coordinates;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {4, 0, {"East", "North", "Up", "Up2"}},
        {3, 1, {"X", "Y", "Z"}},
        {2, 2, {"Beam 1", "Beam 2"}},
        {1, 0, {"East"}},
    };
    for (const Case& c : cases) {
        ChartFixture f;
        f.doc->m_config.NumberOfBeams = static_cast<std::uint16_t>(c.beams);
        f.doc->m_config.CoordinateSystem = c.coordinates;
        auto v = f.Make(kGraphProfile);
        const ChartModel& m = M(*v);
        ASSERT_EQ(m.SubsetCount(), c.beams);
        for (int k = 0; k < c.beams; ++k)
            EXPECT_EQ(m.At(k).label, c.labels[static_cast<std::size_t>(k)]) << c.beams << " " << c.coordinates;
        EXPECT_EQ(M(*v, 1).SubsetCount(), c.beams);
    }
}

TEST(ChartView, ProfileAxisWithoutCellsAndWithTheSubTypeFlag)
{
    ChartFixture f;
    f.doc->m_config.NumberOfCells = 0;
    auto empty = f.Make(kGraphProfile);
    EXPECT_EQ(M(*empty).PointCount(), 0);
    EXPECT_DOUBLE_EQ(M(*empty).yScale.maximum, 1.813 + 0.453);
    empty->FillGraphs(nullptr);

    ChartFixture g;
    g.doc->m_config.ProfilerSubType = 1;
    auto v = g.Make(kGraphProfile);
    v->FillGraphs(nullptr);
    EXPECT_EQ(M(*v).At(0).y[0], 0.0);
    EXPECT_DOUBLE_EQ(M(*v).At(0).y[1], 1.813 + 0.453);
}

TEST(ChartView, VelDirGivesSpeedAndDirectionOfTheHorizontalComponents)
{
    struct Case {
        double east, north, speed, direction;
    };
    const Case cases[] = {
        {0.3, 0.4, 0.5, std::atan2(0.3, 0.4) * 180 / kPi},
        {0.0, -1.0, 1.0, 180.0},
        {-1.0, 0.0, 1.0, 270.0},
        {0.0, 0.0, 0.0, 0.0},
    };
    ChartFixture f;
    for (std::size_t c = 0; c < 4; ++c) {
        f.doc->m_current.m_cell[c].velocity[0] = cases[c].east;
        f.doc->m_current.m_cell[c].velocity[1] = cases[c].north;
        f.doc->m_current.m_cell[c].velocity[2] = 0.7;
    }
    auto v = f.Make(kGraphVelDir);
    v->FillGraphs(nullptr);
    ASSERT_EQ(M(*v).PointCount(), 4);
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(M(*v, 0).At(0).x[c], cases[c].speed, 1e-12) << c;
        EXPECT_NEAR(M(*v, 1).At(0).x[c], cases[c].direction, 1e-9) << c;
    }
    EXPECT_EQ(M(*v, 1).xScale.maximum, 360.0);

    // Beam coordinates have no horizontal components: all zeros.
    f.doc->m_config.CoordinateSystem = 2;
    v->FillGraphs(nullptr);
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(M(*v, 0).At(0).x[c], 0.0);
        EXPECT_EQ(M(*v, 1).At(0).x[c], 0.0);
    }
}

TEST(ChartView, WaveChartsDrawTheBurstWithGapsForInvalidSamples)
{
    ChartFixture f;
    f.Burst(6, 2);
    f.doc->m_waveData.m_samples[2].present = 0;
    auto vel = f.Make(kGraphWaveVel);
    auto amp = f.Make(kGraphWaveAmp);
    auto pos = f.Make(kGraphWavePos);
    for (CChartView* v : {vel.get(), amp.get(), pos.get()})
        v->FillGraphs(nullptr);

    // Six samples at 2 per second span 3 s.
    for (CChartView* v : {vel.get(), amp.get(), pos.get()}) {
        EXPECT_EQ(M(*v).xScale.mode, ScaleMode::Fixed);
        EXPECT_DOUBLE_EQ(M(*v).xScale.maximum, 3.0);
        EXPECT_EQ(M(*v).PointCount(), 6);
    }
    const ChartModel& mv = M(*vel);
    EXPECT_EQ(mv.shownSubsets, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(mv.At(3).x[5], 2.5);
    EXPECT_DOUBLE_EQ(mv.At(3).y[5], 0.35);
    EXPECT_DOUBLE_EQ(mv.At(1).y[1], 0.11);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mv.At(k).y[2], kNoData) << k;
    EXPECT_EQ(M(*amp).At(3).label, "Beam 4");
    EXPECT_EQ(M(*amp).rightAxisSubsets, 0);
    EXPECT_EQ(M(*amp).At(3).y[0], 103.0);
    EXPECT_EQ(M(*amp).At(0).y[2], kNoData);
    EXPECT_EQ(M(*pos).shownSubsets, (std::vector<int>{0}));
    EXPECT_EQ(M(*pos).yLabel, "Pressure (dbar)");
    EXPECT_EQ(M(*pos).At(0).y[4], 14.0);
    EXPECT_EQ(M(*pos).At(0).y[2], kNoData);
}

TEST(ChartView, WaveChartsWithSurfaceTracking)
{
    ChartFixture f;
    f.doc->m_config.ZlrCapable = 1;
    f.Burst(4, 1);
    f.doc->m_waveData.m_samples[1].present = 0;
    auto vel = f.Make(kGraphWaveVel);
    auto amp = f.Make(kGraphWaveAmp);
    auto pos = f.Make(kGraphWavePos);
    for (CChartView* v : {vel.get(), amp.get(), pos.get()})
        v->FillGraphs(nullptr);

    EXPECT_EQ(M(*vel).shownSubsets, (std::vector<int>{0, 1, 2}));
    // The fourth amplitude is the tracking quality, on its own axis.
    EXPECT_EQ(M(*amp).At(3).label, "ZLR Quality");
    EXPECT_EQ(M(*amp).rightAxisSubsets, 1);
    EXPECT_EQ(M(*amp).rightLabel, "Quality");

    // Two points per sample: pressure then a gap, the two distances half a
    // step apart, drawn even for an invalid sample.
    const ChartModel& m = M(*pos);
    EXPECT_EQ(m.shownSubsets, (std::vector<int>{0, 1}));
    EXPECT_EQ(m.yLabel, "Distance (m)");
    ASSERT_EQ(m.PointCount(), 8);
    EXPECT_EQ(m.At(0).y[4], 12.0);
    EXPECT_EQ(m.At(0).y[5], kNoData);
    EXPECT_EQ(m.At(0).y[2], kNoData);
    EXPECT_EQ(m.At(1).x[2], 1.0);
    EXPECT_EQ(m.At(1).y[2], 4.0);
    EXPECT_EQ(m.At(1).x[3], 1.5);
    EXPECT_EQ(m.At(1).y[3], 5.0);
}

// A wave chart made anew (after a check brought the graph tabs back) names
// the fourth amplitude by the instrument before any burst is drawn; its
// Scaling dialog on an automatic axis shows the range drawn, with the margin
// that keeps a constant amplitude off the frame.
TEST(ChartView, WaveAmpLegendAndScalingShowWhatIsDrawn)
{
    ChartFixture f;
    f.doc->m_config.ZlrCapable = 1;
    auto amp = f.Make(kGraphWaveAmp);
    amp->FillGraphs(nullptr);
    EXPECT_EQ(M(*amp).At(3).label, "ZLR Quality");
    EXPECT_EQ(M(*amp).rightAxisSubsets, 1);

    f.Burst(4, 1);
    amp->FillGraphs(nullptr);
    ChartScaling seen;
    amp->SetScalingDialog([&](QWidget*, ChartScaling& v) {
        seen = v;
        return false;
    });
    amp->m_nClickedGraph = CChartView::kFirstGraphId;
    amp->OnScaling();
    // The three beams hold 100, 101 and 102 throughout.
    EXPECT_EQ(seen.automatic, 1);
    EXPECT_DOUBLE_EQ(seen.minimum, 99.9);
    EXPECT_DOUBLE_EQ(seen.maximum, 102.1);

    f.doc->m_config.ZlrCapable = 0;
    auto plain = f.Make(kGraphWaveAmp);
    EXPECT_EQ(M(*plain).At(3).label, "Beam 4");
    EXPECT_EQ(M(*plain).rightAxisSubsets, 0);
}

TEST(ChartView, BurstWithoutSamplesKeepsThePictureOnlyWhileCollecting)
{
    ChartFixture f;
    f.Burst(3, 1);
    auto v = f.Make(kGraphWavePos);
    v->FillGraphs(nullptr);
    ASSERT_EQ(M(*v).At(0).y[1], 11.0);

    // A new burst's header has come, no sample yet.
    f.doc->m_waveData.m_sampleIndex = 0;
    f.doc->m_bCollecting = 1;
    v->FillGraphs(nullptr);
    EXPECT_EQ(M(*v).At(0).y[1], 11.0);
    f.doc->m_bCollecting = 0;
    v->FillGraphs(nullptr);
    EXPECT_EQ(M(*v).At(0).y[1], kNoData);
}

TEST(ChartView, PolarArrowsOfTheCurrentLayersAndTheWave)
{
    ChartFixture f;
    f.switches.m_bZezoZurcessing = 1;
    f.doc->m_cellSummary[0] = {0.6, 90.0, 12.34};
    f.doc->m_cellSummary[1] = {0.3, 180.0, 8.0};
    f.doc->m_cellSummary[2] = {0.0, 0.0, 4.0};
    auto v = f.Make(kGraphPolar);
    v->FillGraphs(nullptr);
    const ChartModel& cur = M(*v, 0);
    EXPECT_EQ(cur.Kind(), chart::GraphKind::Polar);
    EXPECT_EQ(cur.At(0).label, "  12.3m  ");
    ASSERT_EQ(cur.PointCount(), 5);
    // An arrow from the centre with its head at the tip.
    EXPECT_EQ(cur.At(0).y[0], 0.0);
    EXPECT_EQ(cur.At(0).x[1], 90.0);
    EXPECT_EQ(cur.At(0).y[1], 0.6);
    EXPECT_EQ(cur.At(0).x[2], 87.0);
    EXPECT_EQ(cur.At(0).x[4], 93.0);
    EXPECT_DOUBLE_EQ(cur.At(0).y[2], 0.6 - 0.6 / 15);

    // The graphs set up again (a start, a check, a colour scheme) keep the
    // drawn arrows: the legend still names their layers.
    v->SetupGraph(false);
    v->SetupGraph(true);
    EXPECT_EQ(cur.At(0).y[1], 0.6);
    EXPECT_EQ(cur.At(0).label, "  12.3m  ");
    EXPECT_EQ(cur.At(1).label, "  8.0m  ");
    EXPECT_EQ(cur.At(2).label, "  4.0m  ");

    // No results yet: a wave arrow of length 0 and the note in the middle,
    // which waits for the first burst until one has ended.
    const ChartModel& wave = M(*v, 1);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(wave.At(0).y[static_cast<std::size_t>(p)], 0.0) << p;
    ASSERT_EQ(wave.points.size(), 1u);
    EXPECT_EQ(wave.points[0].text, "|cWaiting for the first wave burst");
    f.doc->m_lastBurst = std::make_unique<CWaveData>();
    v->FillGraphs(nullptr);
    ASSERT_EQ(wave.points.size(), 1u);
    EXPECT_EQ(wave.points[0].text, "|cInsufficient wave data");

    // Results: Hs from the rim where the waves come from to the centre; a
    // mean direction the waves travel to is turned back.
    CWaveDataEx& w = f.doc->m_waveData;
    w.m_resultsValid = true;
    w.m_wavePar.hm0 = 1.5f;
    w.m_wavePar.meanDir = 45.0f;
    w.m_procPar.directionTowards = 0;
    v->FillGraphs(nullptr);
    EXPECT_TRUE(wave.points.empty());
    EXPECT_EQ(wave.At(0).x[0], 45.0);
    EXPECT_EQ(wave.At(0).y[0], 1.5);
    EXPECT_EQ(wave.At(0).y[1], 0.0);
    EXPECT_EQ(wave.At(0).x[2], 10.0);
    EXPECT_DOUBLE_EQ(wave.At(0).y[2], 0.1);
    w.m_procPar.directionTowards = 1;
    v->FillGraphs(nullptr);
    EXPECT_EQ(wave.At(0).x[0], 225.0);
    // Processing errors give no wave height.
    w.m_wavePar.errorCode = 0x10;
    v->FillGraphs(nullptr);
    EXPECT_EQ(wave.At(0).y[0], 0.0);
}

// During a collection the graph is set up before the first profile: the
// legend names the layers' distances as the profiles bring them.
TEST(ChartView, PolarLegendFollowsTheLayersAsProfilesCome)
{
    ChartFixture f;
    auto v = f.Make(kGraphPolar);
    const ChartModel& cur = M(*v, 0);
    EXPECT_EQ(cur.At(0).label, "  0.0m  ");
    struct Profile {
        std::array<double, 3> distances;
        std::array<const char*, 3> legend;
    } profiles[] = {
        {{12.34, 8.0, 4.0}, {"  12.3m  ", "  8.0m  ", "  4.0m  "}},
        {{13.06, 9.5, 0.3}, {"  13.1m  ", "  9.5m  ", "  0.3m  "}},
    };
    for (const Profile& p : profiles) {
        for (std::size_t k = 0; k < 3; ++k)
            f.doc->m_cellSummary[k] = {0.5, 90.0, p.distances[k]};
        v->FillGraphs(nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cur.At(k).label, p.legend[static_cast<std::size_t>(k)]) << k;
    }
}

// Results of a processed burst on a 5-bin low axis: energy of bin i
// 0.1 (i + 1), the second bin's velocity energy out of range.
void Results(CWaveDataEx& w)
{
    w.m_resultsValid = true;
    w.m_lowCount = 5;
    w.m_highCount = 6;
    for (int i = 0; i < 6; ++i)
        w.m_highAxis[static_cast<std::size_t>(i)] = 0.05f * static_cast<float>(i + 1);
    for (int i = 0; i < 5; ++i) {
        w.m_lowAxis[static_cast<std::size_t>(i)] = 0.1f * static_cast<float>(i);
        w.m_spectrum.velocitySurfaceSpectrum[i] = 0.1f * static_cast<float>(i + 1);
        w.m_spectrum.pressureSurfaceSpectrum[i] = 0.2f * static_cast<float>(i + 1);
        w.m_spectrum.highSpectrum[i] = 0.3f;
        w.m_spectrum.direction[i] = 100.0f + static_cast<float>(i);
        w.m_spectrum.spread[i] = 20.0f;
    }
    w.m_spectrum.velocitySurfaceSpectrum[1] = 150.0f;
}

TEST(ChartView, SpectrumSkipsWhatCannotBeDrawn)
{
    ChartFixture f;
    Results(f.doc->m_waveData);
    auto v = f.Make(kGraphSpectrum);
    v->FillGraphs(nullptr);
    const ChartModel& e = M(*v, 0);
    EXPECT_EQ(e.shownSubsets, (std::vector<int>{0, 1}));
    ASSERT_EQ(e.PointCount(), 5);
    // Frequency 0 is skipped, an energy above 100 is not drawn.
    EXPECT_EQ(e.At(0).y[0], kNoData);
    EXPECT_EQ(e.At(0).y[1], kNoData);
    EXPECT_FLOAT_EQ(static_cast<float>(e.At(0).y[2]), 0.3f);
    EXPECT_FLOAT_EQ(static_cast<float>(e.At(1).y[2]), 0.6f);
    const ChartModel& d = M(*v, 1);
    EXPECT_EQ(d.yScale.mode, ScaleMode::Fixed);
    EXPECT_EQ(d.yScale.maximum, 360.0);
    EXPECT_EQ(d.At(0).y[3], 103.0);
    EXPECT_EQ(d.At(0).y[0], kNoData);
    EXPECT_TRUE(e.points.empty());

    // The surface-tracking method adds the high-resolution spectrum.
    f.doc->m_settings.procPar.method = 4;
    v->FillGraphs(nullptr);
    EXPECT_EQ(e.shownSubsets, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(e.PointCount(), 6);
    EXPECT_FLOAT_EQ(static_cast<float>(e.At(2).x[1]), 0.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(e.At(2).y[1]), 0.3f);
    f.doc->m_waveData.m_wavePar.errorCode = 0x40;
    v->FillGraphs(nullptr);
    EXPECT_EQ(e.At(2).y[1], kNoData);

    // Not processed: the note on both graphs; processing errors: empty
    // graphs and the note on the first only.
    f.doc->m_waveData.m_wavePar.errorCode = 0;
    f.doc->m_waveData.m_resultsValid = false;
    v->FillGraphs(nullptr);
    EXPECT_EQ(d.points.size(), 1u);
    f.doc->m_waveData.m_wavePar.errorCode = 0x20;
    v->FillGraphs(nullptr);
    EXPECT_EQ(e.At(1).y[2], kNoData);
    EXPECT_EQ(e.points.size(), 1u);
    EXPECT_TRUE(d.points.empty());
}

// The contour's energy is the spectrum the library computed: the ZLR spectrum
// only when the surface-tracking method ran (method 4 on a surface-tracking
// spectrum type, without a ZLR error); method 4 with the pressure or velocity
// type falls back to the standard method, whose ZLR spectrum stays empty.
TEST(ChartView, ContourTakesTheSpectrumTheLibraryComputed)
{
    const struct {
        std::uint32_t method, type, error;
        float energy;  // at 0.4 Hz: pressure 1.0, velocity 0.5, ZLR 0.3
    } cases[] = {
        {4, 3, 0, 0.3f}, {4, 2, 0, 0.3f}, {4, 3, 0x40, 0.5f}, {4, 0, 0, 1.0f},
        {4, 1, 0, 0.5f}, {3, 0, 0, 1.0f}, {3, 1, 0, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", type " << c.type << ", error " << c.error);
        ChartFixture f;
        CWaveDataEx& w = f.doc->m_waveData;
        Results(w);
        w.m_procPar.method = c.method;
        w.m_procPar.spectrumType = c.type;
        w.m_wavePar.errorCode = c.error;
        auto v = f.Make(kGraphContour);
        v->FillGraphs(nullptr);
        // Zero Fourier coefficients spread the energy evenly: E / 2 pi per bin.
        EXPECT_FLOAT_EQ(static_cast<float>(M(*v).At(0).z[4]), static_cast<float>(c.energy / (2 * kPi)));
    }
}

TEST(ChartView, ContourOfAnUndirectedSeaIsFlatOverDirections)
{
    ChartFixture f;
    Results(f.doc->m_waveData);
    f.doc->m_waveData.m_procPar.spectrumType = 0;
    auto v = f.Make(kGraphContour);
    v->FillGraphs(nullptr);
    const ChartModel& m = M(*v);
    EXPECT_EQ(m.Kind(), chart::GraphKind::Contour);
    ASSERT_EQ(m.SubsetCount(), 39);
    ASSERT_EQ(m.PointCount(), 5);
    EXPECT_EQ(m.At(38).color, chart::ContourPalette()[38]);
    // Zero Fourier coefficients spread the energy evenly: E / 2 pi per bin.
    for (int d : {0, 17, 38}) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.At(d).z[4]), static_cast<float>(1.0 / (2 * kPi)));
        EXPECT_EQ(m.At(d).y[4], 10.0 * d);
        EXPECT_FLOAT_EQ(static_cast<float>(m.At(d).x[4]), 0.4f);
    }
    // Largest z = 1 / 2 pi = 0.159; / 39 = 0.00408 -> 0.004.
    EXPECT_DOUBLE_EQ(m.contourStep, 0.004);

    // A sea from one side: the distribution peaks there.
    CWaveDataEx& w = f.doc->m_waveData;
    for (int i = 0; i < 5; ++i) {
        w.m_spectrum.coefF[i] = -0.8f;   // a1 = 0.8
        w.m_spectrum.coefG[i] = -0.5f;   // a2 = 0.5
    }
    v->FillGraphs(nullptr);
    double best = -1.0;
    int bestBin = -1;
    for (int d = 0; d < 39; ++d)
        if (m.At(d).z[4] > best) {
            best = m.At(d).z[4];
            bestBin = d;
        }
    // a1 and a2 describe waves travelling towards 90 degrees: they come
    // from 270, and the side they travel to is nearly empty.
    EXPECT_GE(bestBin, 26);
    EXPECT_LE(bestBin, 28);
    EXPECT_NEAR(m.At(26).z[4], m.At(28).z[4], 1e-6);
    EXPECT_LT(m.At(9).z[4], best / 10);

    w.m_wavePar.errorCode = 0x10;
    v->FillGraphs(nullptr);
    EXPECT_EQ(m.At(9).z[4], kNoData);
}

double AngleApart(double a, double b)
{
    return std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0);
}

// The direction the contour's energy centres on: the energy-weighted
// circular mean over the direction rows of one turn.
double ContourDirection(const ChartModel& m)
{
    double east = 0.0, north = 0.0;
    for (int d = 0; d < m.SubsetCount(); ++d) {
        const chart::Subset& row = m.At(d);
        for (std::size_t i = 0; i < row.z.size(); ++i)
            if (row.z[i] > 0.0 && row.y[i] < 360.0) {
                east += row.z[i] * std::sin(row.y[i] / 180.0 * kPi);
                north += row.z[i] * std::cos(row.y[i] / 180.0 * kPi);
            }
    }
    const double d = std::atan2(east, north) * 180.0 / kPi;
    return d < 0.0 ? d + 360.0 : d;
}

// A simulated sea from 45 degrees processed by the document: with either
// setting of "Direction from", the wave table, the polar wave arrow and the
// contour tell the same sea. The arrow always comes in from the rim where
// the waves come from; the table and the contour give the directions the
// box chooses.
TEST(ChartView, WaveViewsAgreeOnTheDirectionOfASimulatedSea)
{
    const struct {
        int directionFrom;  // the box
        double table;       // the wave table's mean direction, and the contour's
        double arrowTail;
    } cases[] = {{1, 45.0, 45.0}, {0, 225.0, 45.0}};
    testsupport::WaveBurstStream stream;
    stream.sea.hs = 1.5;
    stream.sea.tp = 8.0;
    stream.sea.fromDeg = 45.0;
    const swelltest::SynthBurst synth = swelltest::SynthesiseBurst(stream.sea, stream.samples, 2);
    const std::vector<std::string> items = testsupport::WaveBurstItems(stream);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directionFrom ? "direction from" : "direction towards");
        ChartFixture f;
        f.switches.m_bZezoZurcessing = 1;
        CDeployDoc& doc = *f.doc;
        doc.m_settings.asciiFormat = 0;
        testsupport::ConfigureWaveRecord(doc.m_comm.m_waveData, synth);
        ASSERT_TRUE(testsupport::DecodeBurstItems(doc.m_comm.m_waveData, items));
        doc.OnNewData(0x34);
        WaveProcessingModel model = waveproc::PresetWaveProcessing(doc.m_settings.procPar, {});
        model.directionFrom = c.directionFrom;
        model.beams = {1, 1, 1, 0};  // the three beams of the synthesised head
        ASSERT_TRUE(doc.ApplyZezoZurcessing(model));
        const CWaveDataEx& w = doc.m_waveData;
        ASSERT_TRUE(w.m_resultsValid);
        ASSERT_EQ(w.m_wavePar.errorCode & 0x30u, 0u);
        EXPECT_LT(AngleApart(w.m_wavePar.meanDir, c.table), 3.0) << w.m_wavePar.meanDir;

        auto polar = f.Make(kGraphPolar);
        polar->FillGraphs(nullptr);
        const chart::Subset& arrow = M(*polar, 1).At(0);
        // (tail on the rim), (head at the centre)
        EXPECT_GT(arrow.y[0], 0.0);
        EXPECT_EQ(arrow.y[1], 0.0);
        EXPECT_LT(AngleApart(arrow.x[0], c.arrowTail), 3.0) << arrow.x[0];

        auto contour = f.Make(kGraphContour);
        contour->FillGraphs(nullptr);
        const double centre = ContourDirection(M(*contour));
        EXPECT_LT(AngleApart(centre, c.table), 5.0) << centre;
    }
}

TEST(ChartView, ScalesChosenByThePersonSurviveTheNextFill)
{
    ChartFixture f;
    auto polar = f.Make(kGraphPolar);
    chart::ChartModel& wave = polar->Graph(1)->Model();
    wave.yScale = {ScaleMode::Fixed, 0.0, 3.0};
    polar->ReadScalingBack(1);
    polar->FillGraphs(nullptr);
    EXPECT_EQ(wave.yScale.mode, ScaleMode::MaximumFixed);
    EXPECT_EQ(wave.yScale.maximum, 3.0);
    EXPECT_EQ(M(*polar, 0).yScale.mode, ScaleMode::Automatic);

    auto profile = f.Make(kGraphProfile);
    chart::ChartModel& amp = profile->Graph(1)->Model();
    amp.xScale = {ScaleMode::Automatic, 0.0, 1.0};
    profile->ReadScalingBack(1);
    profile->FillGraphs(nullptr);
    EXPECT_EQ(amp.xScale.mode, ScaleMode::Automatic);
    EXPECT_EQ(M(*profile, 0).xScale.mode, ScaleMode::Fixed);
    amp.xScale = {ScaleMode::Fixed, 10.0, 90.0};
    profile->ReadScalingBack(1);
    profile->FillGraphs(nullptr);
    EXPECT_EQ(amp.xScale, (chart::AxisScale{ScaleMode::Fixed, 10.0, 90.0}));
}

TEST(ChartView, ScalingDialogSetsTheClickedGraphsAxis)
{
    ChartFixture f;
    ChartScaling seen;
    ChartScaling answer{0, 10.0, 90.0, 7, false};
    bool ok = true;
    auto dialog = [&](QWidget*, ChartScaling& v) {
        seen = v;
        v = answer;
        return ok;
    };
    auto profile = f.Make(kGraphProfile);
    profile->SetScalingDialog(dialog);
    profile->m_nClickedGraph = CChartView::kSecondGraphId;
    profile->OnScaling();
    // The amplitude graph's x range as stored, the history span unchanged.
    EXPECT_EQ(seen.automatic, 0);
    EXPECT_EQ(seen.maximum, 256.0);
    EXPECT_FALSE(seen.showTimeSpan);
    EXPECT_EQ(M(*profile, 1).xScale, (chart::AxisScale{ScaleMode::Fixed, 10.0, 90.0}));
    EXPECT_EQ(M(*profile, 0).xScale.maximum, 2.0);

    // Polar: the radius of the first graph; Cancel changes nothing.
    auto polar = f.Make(kGraphPolar);
    polar->SetScalingDialog(dialog);
    polar->m_nClickedGraph = CChartView::kFirstGraphId;
    ok = false;
    polar->OnScaling();
    EXPECT_EQ(M(*polar).yScale.mode, ScaleMode::Automatic);
    ok = true;
    answer = {0, 0.0, 2.5, 7, false};
    polar->OnScaling();
    EXPECT_EQ(M(*polar).yScale.mode, ScaleMode::MaximumFixed);
    EXPECT_EQ(M(*polar).yScale.maximum, 2.5);

    // A changed time span goes to the document and empties the graphs.
    f.doc->m_current.m_cell[0].velocity[0] = 0.5;
    profile->FillGraphs(nullptr);
    ASSERT_EQ(M(*profile).At(0).x[0], 0.5);
    answer = {1, 0.0, 1.0, 30, false};
    profile->OnScaling();
    EXPECT_EQ(f.doc->m_settings.historyTimeSpan, 30);
    EXPECT_EQ(M(*profile).At(0).x[0], kNoData);
    EXPECT_EQ(M(*profile, 1).xScale.mode, ScaleMode::Automatic);
}

TEST(ChartView, ScalingOnlyWhereTheAxesCanBeSetAndHalvesOfEqualWidth)
{
    const int types[] = {kGraphProfile, kGraphVelDir, kGraphWaveVel, kGraphWavePos,
                         kGraphPolar,   kGraphSpectrum, kGraphContour, kGraphWaveAmp};
    ChartFixture f;
    for (int type : types) {
        auto v = f.Make(type);
        std::unique_ptr<QMenu> menu(v->BuildContextMenu(nullptr));
        QAction* scaling = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("&Scaling..."))
                scaling = a;
        ASSERT_NE(scaling, nullptr);
        EXPECT_EQ(scaling->isEnabled(), type != kGraphSpectrum && type != kGraphContour) << type;
        const bool two = type == kGraphProfile || type == kGraphVelDir || type == kGraphPolar || type == kGraphSpectrum;
        EXPECT_EQ(v->Graph(1) != nullptr, two) << type;
        v->resize(401, 300);
        if (two) {
            EXPECT_EQ(v->Graph(0)->geometry(), QRect(0, 0, 200, 300));
            EXPECT_EQ(v->Graph(1)->geometry(), QRect(200, 0, 200, 300));
        } else {
            EXPECT_EQ(v->Graph(0)->geometry(), QRect(0, 0, 401, 300));
        }
    }
    // Without a document there are no graphs and filling does nothing.
    CChartView bare(nullptr);
    bare.SetGraphType(kGraphProfile, nullptr);
    bare.FillGraphs(nullptr);
    EXPECT_EQ(bare.Graph(0), nullptr);
}

}  // namespace
