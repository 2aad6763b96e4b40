// The graph tabs of the main window's right pane: which tabs exist, how the
// document's refresh reaches them, and the Profile graph filled by records
// that the simulated instrument streams.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/records/analog_input.h"
#include "document/commands.h"
#include "document/deploy_doc.h"
#include "app/main_frame.h"
#include "support/gui_app.h"
#include "chart/chart_widget.h"
#include "views/chart_view.h"
#include "views/graph_tabs.h"
#include "views/main_window_online.h"

namespace {

using chart::kNoData;
using namespace testsupport;

std::vector<std::string> Labels(const QTabWidget& tabs)
{
    std::vector<std::string> labels;
    for (int i = 0; i < tabs.count(); ++i)
        labels.push_back(tabs.tabText(i).toStdString());
    return labels;
}

struct Window {
    // allTabs: every tab made, as once shown; else only the first, as the
    // program starts.
    explicit Window(bool waves, bool allTabs = true, DialogHost* dialogs = nullptr,
                    const std::function<void(plat::MemorySettingsStore&)>& stored = {})
    {
        if (stored)
            stored(store);
        GuiApp();
        switches.m_bZezoZurcessing = waves ? 1 : 0;
        app.cmdInfo = &switches;
        FrameInfo info;
        info.switches = &switches;
        frame = std::make_unique<CMainFrame>(info);
        DocSeams seams;
        seams.settings = &store;
        seams.frame = frame.get();
        seams.views = frame.get();
        seams.dialogs = dialogs;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        frame->AttachDocument(doc.get());
        doc->m_config.NumberOfBeams = 3;
        doc->m_config.NumberOfCells = 4;
        doc->m_config.CellSize = 1.0;
        doc->m_config.CoordinateSystem = 0;
        doc->UpdateAllViews(doc->m_config.NumberOfCells);
        if (allTabs)
            frame->GraphTabView()->BuildAllTabs();
    }
    ~Window()
    {
        doc.reset();
        frame.reset();
    }
    CGraphTabbedView& Tabs() { return *frame->GraphTabView(); }
    int IndexOf(const char* label)
    {
        for (int i = 0; i < Tabs().count(); ++i)
            if (Tabs().tabText(i) == QString::fromUtf8(label))
                return i;
        return -1;
    }
    CCmdLineInfo switches;
    DocAppInfo app;
    plat::MemorySettingsStore store;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CDeployDoc> doc;
};

const chart::ChartModel& M(const CChartView* v, int graph = 0)
{
    return v->Graph(graph)->Model();
}

TEST(GraphTabs, TabsFollowTheWaveProcessingSwitch)
{
    const std::vector<std::string> common{"Profile",     "Vel/Dir",  "Wave Vel", "Wave Amp",    "Wave Pos",
                                          "Velocity",    "Amplitude", "Sound speed", "Temperature",
                                          "Pressure",    "Battery",  "Attitude", "Analog inputs"};
    Window plain(false);
    EXPECT_EQ(Labels(plain.Tabs()), common);
    EXPECT_EQ(plain.Tabs().m_pPolar, nullptr);
    EXPECT_EQ(plain.Tabs().currentIndex(), 0);
    EXPECT_EQ(plain.frame->GraphTabs(), &plain.Tabs());

    Window waves(true);
    std::vector<std::string> all{"Polar", "Spectrum", "Contour"};
    all.insert(all.end(), common.begin(), common.end());
    EXPECT_EQ(Labels(waves.Tabs()), all);
    CGraphTabbedView& t = waves.Tabs();
    const std::pair<CChartView*, int> charts[] = {
        {t.m_pPolar, kGraphPolar},     {t.m_pSpectrum, kGraphSpectrum}, {t.m_pContour, kGraphContour},
        {t.m_pProfile, kGraphProfile}, {t.m_pVelDir, kGraphVelDir},     {t.m_pWaveVel, kGraphWaveVel},
        {t.m_pWaveAmp, kGraphWaveAmp}, {t.m_pWavePos, kGraphWavePos}};
    for (const auto& [view, type] : charts) {
        ASSERT_NE(view, nullptr) << type;
        EXPECT_EQ(view->GraphType(), type);
        EXPECT_EQ(view->Owner(), &t);
        EXPECT_EQ(view->Document(), waves.doc.get());
        EXPECT_NE(view->Graph(0), nullptr) << type;
    }

    // The sweep tabs are added once.
    t.AddSweepTabs();
    EXPECT_EQ(t.count(), 16);
}

// A profile whose beam-1 velocity in cell c is 0.1 (c + 1) m/s.
void FeedProfile(CDeployDoc& doc)
{
    for (std::size_t c = 0; c < 4; ++c) {
        doc.m_current.m_cell[c].velocity[0] = 0.1 * static_cast<double>(c + 1);
        doc.m_current.m_cell[c].amplitude[0] = 77;
    }
}

void FeedBurst(CDeployDoc& doc)
{
    CWaveDataEx& w = doc.m_waveData;
    w.m_sampleCount = 3;
    w.m_sampleIndex = 3;
    w.m_samplingRateCode = 1;
    for (std::size_t i = 0; i < 3; ++i) {
        w.m_samples[i].pressure = 20.0;
        w.m_samples[i].present = 1;
    }
}

TEST(GraphTabs, RefreshRoutesReachTheirCharts)
{
    Window w(true);
    CGraphTabbedView& t = w.Tabs();
    FeedProfile(*w.doc);
    FeedBurst(*w.doc);

    // Wave graphs only: the profile charts keep what they had.
    w.frame->UpdateWaveGraphs();
    EXPECT_EQ(M(t.m_pWavePos).At(0).y[2], 20.0);
    EXPECT_EQ(M(t.m_pProfile).At(0).x[1], kNoData);

    // Current graphs fill every chart, hidden tabs included.
    ASSERT_NE(t.currentWidget(), t.m_pProfile);
    w.frame->UpdateCurrentGraphs();
    EXPECT_DOUBLE_EQ(M(t.m_pProfile).At(0).x[1], 0.2);
    EXPECT_EQ(M(t.m_pProfile, 1).At(0).x[3], 77.0);
    EXPECT_DOUBLE_EQ(M(t.m_pVelDir).At(0).x[3], 0.4);
    EXPECT_EQ(M(t.m_pPolar, 1).points.size(), 1u) << "no results: the note";
    w.frame->UpdateSensorGraphs();

    // Clear empties the profile charts and leaves the wave charts.
    t.ClearAll();
    EXPECT_EQ(M(t.m_pProfile).At(0).x[1], kNoData);
    EXPECT_EQ(M(t.m_pVelDir).At(0).x[3], kNoData);
    EXPECT_EQ(M(t.m_pWavePos).At(0).y[2], 20.0);

    // A new plan rescales the profile charts to its cells.
    w.doc->m_config.NumberOfCells = 6;
    w.doc->UpdateAllViews(6);
    EXPECT_EQ(M(t.m_pProfile).PointCount(), 6);
    EXPECT_EQ(M(t.m_pVelDir, 1).PointCount(), 6);
}

// The top of the distance axis a profile chart's graph has drawn (not only
// what its model holds).
double DrawnTop(const CChartView* v, int graph)
{
    const chart::ChartWidget* g = v->Graph(graph);
    const QRect r = g->PlotRect();
    double x = 0.0, y = 0.0;
    if (!g->PixelToGraph(chart::Axis::Y, QPointF(r.center().x(), r.top()), x, y))
        return -1.0;
    return y;
}

// The Profile and Vel/Dir graphs draw the distance axis of the plan the
// document holds now: after a new plan, a plan of other cells and File/New.
TEST(GraphTabs, ProfileDistanceAxisFollowsEachPlan)
{
    Window w(false);
    w.frame->resize(900, 700);
    w.frame->show();
    CGraphTabbedView& t = w.Tabs();
    CConfig& plan = w.doc->m_config;
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const CChartView* v : {t.m_pProfile, t.m_pVelDir}) {
            const double top = (plan.NumberOfCells + 1) * v->m_dCellSize + v->m_dBlanking;
            for (int g = 0; g < 2; ++g)
                EXPECT_NEAR(DrawnTop(v, g), top, top * 0.05) << "graph " << g;
        }
    };
    plan.NumberOfCells = 40;
    w.doc->UpdateAllViews(40);
    check("40 cells");
    plan.NumberOfCells = 10;
    w.doc->UpdateAllViews(10);
    check("10 cells");
    w.doc->OnNewDocument();
    check("File/New");
}

TEST(GraphTabs, ColourSchemeReachesEveryChart)
{
    Window w(true);
    CGraphTabbedView& t = w.Tabs();
    w.doc->m_clrSchemeChart[2] = 0xFF123456;
    w.doc->m_clrSchemeChart[7] = 0xFF00AA00;   // series colour 1
    w.frame->ApplyGraphSettings(1);
    for (CChartView* v : t.Charts())
        EXPECT_EQ(M(v).colors.background, 0xFF123456u) << v->GraphType();
    EXPECT_EQ(M(t.m_pProfile).At(0).color, 0xFF00AA00u);
    EXPECT_EQ(M(t.m_pWaveVel).At(0).color, 0xFF00AA00u);
    // Without the colour flag only the layout is renewed.
    w.doc->m_clrSchemeChart[2] = 0xFF654321;
    w.frame->ApplyGraphSettings(0);
    EXPECT_EQ(M(t.m_pProfile).colors.background, 0xFF123456u);
}

TEST(GraphTabs, SweepsTakeTheirRecordsAndTheOwnersRequests)
{
    Window w(false);
    CGraphTabbedView& t = w.Tabs();
    const std::pair<CGraphTabbedView::Sweep, int> quantities[] = {
        {CGraphTabbedView::kVelocity, 0},    {CGraphTabbedView::kAmplitude, 1}, {CGraphTabbedView::kSoundSpeed, 5},
        {CGraphTabbedView::kTemperature, 6}, {CGraphTabbedView::kPressure, 7},  {CGraphTabbedView::kBattery, 4},
        {CGraphTabbedView::kAttitude, 16},   {CGraphTabbedView::kAnalog, 15}};
    for (const auto& [sweep, quantity] : quantities) {
        ASSERT_NE(t.m_sweeps[sweep], nullptr);
        EXPECT_EQ(t.m_sweeps[sweep]->CDataSweepView::Quantity(), quantity);
        EXPECT_EQ(t.m_sweeps[sweep]->Owner(), &t);
        EXPECT_EQ(t.m_sweeps[sweep]->SweepPosition(), 0);
    }
    auto positions = [&t] {
        std::vector<int> p;
        for (CSingleSweepView* s : t.m_sweeps)
            p.push_back(s->SweepPosition());
        return p;
    };
    // Order: Velocity, Amplitude, Sound speed, Temperature, Pressure,
    // Battery, Attitude, Analog inputs.
    w.frame->UpdateCurrentGraphs();
    EXPECT_EQ(positions(), (std::vector<int>{1, 1, 0, 0, 1, 0, 0, 0}));
    const bool sensorsOnly = SweepCollectionKind(*w.doc) == 0;
    w.frame->UpdateSensorGraphs();
    if (sensorsOnly)
        EXPECT_EQ(positions(), (std::vector<int>{1, 1, 0, 1, 2, 1, 1, 0}));
    else
        EXPECT_EQ(positions(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}));

    t.ToggleFreezeAll();
    for (CSingleSweepView* s : t.m_sweeps)
        EXPECT_TRUE(s->FreezeAll());
    w.frame->UpdateCurrentGraphs();
    EXPECT_EQ(t.m_sweeps[CGraphTabbedView::kVelocity]->SweepPosition(), 1) << "frozen";
    t.ToggleFreezeAll();
    for (CSingleSweepView* s : t.m_sweeps)
        EXPECT_FALSE(s->IsFrozen());

    t.SetTimeSpan(120);
    for (CSingleSweepView* s : t.m_sweeps)
        EXPECT_EQ(s->TimeSpan(), 120);
    w.frame->UpdateCurrentGraphs();
    t.ClearAll();
    for (CSingleSweepView* s : t.m_sweeps)
        EXPECT_EQ(s->SweepPosition(), 0);
}

class GraphTabsOnline : public DataTabsOnline {};

TEST_F(GraphTabsOnline, CollectedProfilesFillTheProfileGraph)
{
    CCmdLineInfo switches;
    CDeployDoc& d = Make(switches);
    CGraphTabbedView& tabs = *frame->GraphTabView();
    inst.Sim().SetStream({{S(Profile())}, 3, 50.0, 0, false});
    d.OnStartDataCollection();
    ASSERT_EQ(d.m_bCollecting, 1) << (prompt.Count() ? prompt.History().back().text : "");
    const std::vector<int> ids = Pump();
    ASSERT_FALSE(ids.empty());

    // Beam 1 (east) 0.3 m/s in cell 2, beam 2 (north) -0.4 m/s in cell 3;
    // amplitudes 100 + 10 b + c.
    const chart::ChartModel& vel = M(tabs.m_pProfile, 0);
    const chart::ChartModel& amp = M(tabs.m_pProfile, 1);
    ASSERT_EQ(vel.SubsetCount(), 3);
    ASSERT_EQ(vel.PointCount(), 4);
    EXPECT_DOUBLE_EQ(vel.At(0).x[1], 0.3);
    EXPECT_DOUBLE_EQ(vel.At(1).x[2], -0.4);
    EXPECT_EQ(vel.At(2).x[0], 0.0);
    EXPECT_EQ(amp.At(2).x[3], 123.0);
    // Cells stand at their vertical distance: (c + 1) x cos 25 x 1 m above
    // the vertical blanking.
    EXPECT_DOUBLE_EQ(tabs.m_pProfile->m_dCellSize, 0.906);
    EXPECT_DOUBLE_EQ(vel.At(0).y[1], 2 * 0.906 + tabs.m_pProfile->m_dBlanking);
    // The Vel/Dir tab is made as it is first shown and draws the latest
    // profile.
    EXPECT_EQ(tabs.m_pVelDir, nullptr);
    tabs.setCurrentIndex(1);
    ASSERT_NE(tabs.m_pVelDir, nullptr);
    const chart::ChartModel& dir = M(tabs.m_pVelDir, 1);
    EXPECT_DOUBLE_EQ(dir.At(0).x[1], 90.0);
    EXPECT_DOUBLE_EQ(dir.At(0).x[2], 180.0);
    Stop();
}

// The graph tabs make a tab's view only when it is first shown (the sweeps at
// the first record): what a later-made tab shows, and the requests that
// reached the tabs before it existed.

// East 0.1 (c + 1) m/s and north 0 in cell c: speed 0.1 (c + 1), heading 90.
void FeedEast(CDeployDoc& doc)
{
    for (std::size_t c = 0; c < 4; ++c) {
        doc.m_current.m_cell[c].velocity[0] = 0.1 * static_cast<double>(c + 1);
        doc.m_current.m_cell[c].velocity[1] = 0.0;
    }
}

TEST(GraphTabsLazy, OnlyTheShownTabIsMadeAtFirst)
{
    Window w(false, false);
    CGraphTabbedView& t = w.Tabs();
    ASSERT_EQ(t.count(), 13);
    EXPECT_EQ(t.currentIndex(), 0);
    ASSERT_NE(t.m_pProfile, nullptr);
    EXPECT_EQ(t.currentWidget(), t.m_pProfile);
    for (int i = 1; i < t.count(); ++i)
        EXPECT_FALSE(t.TabBuilt(i)) << t.tabText(i).toStdString();
    for (CChartView* chart : {t.m_pVelDir, t.m_pWaveVel, t.m_pWaveAmp, t.m_pWavePos})
        EXPECT_EQ(chart, nullptr);
    for (CSingleSweepView* sweep : t.m_sweeps)
        EXPECT_EQ(sweep, nullptr);

    // Requests of the document pass the missing views by.
    w.frame->RefreshAnalogInputs();
    w.frame->ApplyGraphSettings(1);
    w.frame->RedrawAllGraphs();
    w.frame->ClearAllGraphs();
    EXPECT_EQ(t.m_sweeps[CGraphTabbedView::kAnalog], nullptr);
}

TEST(GraphTabs, AnalogInputAxesFollowTheChartScalesAtStartAndAfterTheAnalogInputsDialog)
{
    // The dialog turns the conversion of input 1 on with the first OK and
    // off again with the second.
    struct AnalogDialog : DialogHost {
        int runs = 0;
        DialogResult RunAnalogInputs(AnalogInputsModel& m) override
        {
            m.conversion1 = ++runs == 1 ? 1 : 0;
            m.sensorMin1 = 0.0;
            m.sensorMax1 = 5.0;
            m.unitMin1 = 0.0;
            m.unitMax1 = 50.0;
            m.offset1 = 0.0;
            return DialogResult::OK;
        }
    } dialogs;
    Window w(false, true, &dialogs, [](plat::MemorySettingsStore& store) {
        store.WriteProfileString("Settings\\AnalogInput", "Scale1", "0.5");
        store.WriteProfileString("Settings\\AnalogInput", "Offset1", "100");
        store.WriteProfileString("Settings\\AnalogInput", "Scale2", "2");
        store.WriteProfileString("Settings\\AnalogInput", "Offset2", "-72");
    });
    CSingleSweepView* analog = w.Tabs().m_sweeps[CGraphTabbedView::kAnalog];
    ASSERT_NE(analog, nullptr);
    auto axes = [&] {
        const chart::ChartModel& m = analog->Graph()->Model();
        return std::vector<double>{m.yScale.minimum, m.yScale.maximum, m.rightScale.minimum, m.rightScale.maximum};
    };
    // At start: scale x 65536 + offset, from 0.
    EXPECT_EQ(axes(), (std::vector<double>{0.0, 32868.0, 0.0, 131000.0}));

    // A converted input shows its converted range; the other keeps its scale.
    const cmd::Command* c = cmd::FindCommand(cmd::kAnalogInputs);
    ASSERT_NE(c, nullptr);
    c->handler(*w.doc, c->id);
    const std::vector<double> converted = axes();
    EXPECT_NEAR(converted[1], ScaleAnalogInput(w.doc->m_analog[0], 65535.0, 20.0, w.doc->m_config.SalinitySetting),
                1e-9);
    EXPECT_NE(converted[1], 32868.0);
    EXPECT_EQ(converted[3], 131000.0);
    // Without the conversion again the counts' axis comes back.
    c->handler(*w.doc, c->id);
    EXPECT_EQ(axes(), (std::vector<double>{0.0, 32868.0, 0.0, 131000.0}));
}

TEST(GraphTabsLazy, AChartMadeOnFirstShowDrawsTheLatestRecord)
{
    Window w(false, false);
    CGraphTabbedView& t = w.Tabs();
    FeedEast(*w.doc);
    w.frame->UpdateCurrentGraphs();
    EXPECT_DOUBLE_EQ(M(t.m_pProfile).At(0).x[3], 0.4);
    // The record made the sweeps (they draw a history) but no hidden chart.
    for (CSingleSweepView* sweep : t.m_sweeps)
        ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(t.m_sweeps[CGraphTabbedView::kVelocity]->SweepPosition(), 1);
    EXPECT_EQ(t.m_pVelDir, nullptr);

    const int velDir = w.IndexOf("Vel/Dir");
    t.setCurrentIndex(velDir);
    ASSERT_NE(t.m_pVelDir, nullptr);
    EXPECT_TRUE(t.TabBuilt(velDir));
    EXPECT_EQ(t.currentWidget(), t.m_pVelDir);
    EXPECT_EQ(t.tabText(velDir), QStringLiteral("Vel/Dir"));
    EXPECT_EQ(t.m_pVelDir->Owner(), &t);
    for (int c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(M(t.m_pVelDir, 0).At(0).x[c], 0.1 * (c + 1)) << c;
        EXPECT_DOUBLE_EQ(M(t.m_pVelDir, 1).At(0).x[c], 90.0) << c;
    }
    // Made, it follows the records like the others.
    w.doc->m_current.m_cell[0].velocity[1] = 0.1;
    w.doc->m_current.m_cell[0].velocity[0] = 0.0;
    w.frame->UpdateCurrentGraphs();
    EXPECT_DOUBLE_EQ(M(t.m_pVelDir, 1).At(0).x[0], 0.0);
}

// A tab chosen by a click in the shown window gets a view whose graph windows
// are visible and fill it (made after the view was shown, they stayed
// hidden: every tab but the first was blank).
TEST(GraphTabsLazy, AChartMadeByAClickInTheShownWindowIsVisible)
{
    Window w(true, false);
    CGraphTabbedView& t = w.Tabs();
    w.frame->resize(1200, 800);
    w.frame->show();
    for (const char* label : {"Spectrum", "Contour", "Profile", "Battery"}) {
        SCOPED_TRACE(label);
        const int index = w.IndexOf(label);
        QTabBar* bar = t.tabBar();
        bar->setCurrentIndex(index);   // what a click on the tab does
        QCoreApplication::processEvents();
        ASSERT_TRUE(t.TabBuilt(index));
        QWidget* view = t.currentWidget();
        ASSERT_TRUE(view->isVisible());
        const auto graphs = view->findChildren<chart::ChartWidget*>();
        ASSERT_FALSE(graphs.isEmpty());
        int width = 0;
        for (chart::ChartWidget* g : graphs) {
            EXPECT_TRUE(g->isVisible());
            width += g->width();
        }
        EXPECT_GE(width, view->width() - 1);
    }
}

TEST(GraphTabsLazy, AChartMadeBeforeAnyRecordOrAfterClearStaysEmpty)
{
    Window w(false, false);
    CGraphTabbedView& t = w.Tabs();
    FeedEast(*w.doc);
    // Records in the document but none drawn yet: nothing to show.
    t.setCurrentIndex(w.IndexOf("Vel/Dir"));
    ASSERT_NE(t.m_pVelDir, nullptr);
    EXPECT_EQ(M(t.m_pVelDir).At(0).x[3], kNoData);

    // Drawn, then cleared: a profile chart made afterwards is empty too,
    // while a burst chart still shows the burst drawn.
    Window v(false, false);
    FeedEast(*v.doc);
    v.frame->UpdateCurrentGraphs();
    v.frame->ClearAllGraphs();
    v.Tabs().BuildAllTabs();
    EXPECT_EQ(M(v.Tabs().m_pVelDir).At(0).x[3], kNoData);
    EXPECT_EQ(M(v.Tabs().m_pProfile).At(0).x[3], kNoData);
}

TEST(GraphTabsLazy, SweepsMadeLaterTakeTheSpanAndFreezeGivenBefore)
{
    Window w(false, false);
    CGraphTabbedView& t = w.Tabs();
    t.SetTimeSpan(240);
    t.ToggleFreezeAll();
    t.setCurrentIndex(w.IndexOf("Battery"));
    CSingleSweepView* battery = t.m_sweeps[CGraphTabbedView::kBattery];
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->TimeSpan(), 240);
    EXPECT_TRUE(battery->FreezeAll());

    // Thawed while only the battery sweep exists: the others come thawed.
    t.ToggleFreezeAll();
    w.frame->UpdateSensorGraphs();
    for (CSingleSweepView* sweep : t.m_sweeps) {
        ASSERT_NE(sweep, nullptr);
        EXPECT_FALSE(sweep->FreezeAll());
        EXPECT_EQ(sweep->TimeSpan(), 240);
    }
    // Frozen-all was undone before the sensor record: it was drawn.
    EXPECT_EQ(t.m_sweeps[CGraphTabbedView::kTemperature]->SweepPosition(), 1);
}

}  // namespace

namespace {

std::vector<std::string>* g_warnings = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Only the painting's warnings: the test machine's environment and
    // display plugin have their own.
    if (g_warnings != nullptr && type >= QtWarningMsg && text.contains(QStringLiteral("paint"), Qt::CaseInsensitive))
        g_warnings->push_back(text.toStdString());
}

}  // namespace

// A new user's first start: the window with its document is shown and no
// painting warning reaches the terminal (charts made before their window had
// a size used to warn about an empty paint buffer).
TEST(GraphTabsLazy, FirstShowPrintsNoWarnings)
{
    std::vector<std::string> warnings;
    g_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    {
        Window w(true, false);
        w.frame->show();
        QApplication::processEvents();
        w.frame->GraphTabView()->BuildAllTabs();
        QApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}
