/*
 * Shows the currents and wave results held by a deployment document on one or two charts whose
 * kind is chosen by SetGraphType. That call creates the ChartWidget children, names and colours
 * their series in SetupGraph and copies axis limits from m_scaling into the chart models in
 * SetupDataPoints. After new data, FillGraphs applies the limits again, copies the document's
 * values into the model cells with the fill method for the type, and redraws. The context menu
 * acts on the graph last clicked; its scaling and customization handlers update m_scaling first
 * and then run SetupDataPoints, so m_scaling stays the source of the limits. Without a document no
 * charts are made and FillGraphs does nothing.
 */
#include "views/chart_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <complex>

#include "document/deploy_doc.h"
#include "config/record_helpers.h"
#include "dialogs/chart_customize_dlg.h"
#include "dialogs/graph_scaling_dlg.h"
#include "platform/format.h"
#include "views/graph_tabs.h"

using chart::Axis;
using chart::ChartModel;
using chart::ChartWidget;
using chart::GraphKind;
using chart::kNoData;
using chart::LineType;
using chart::ScaleMode;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
// Spectra arrays of the wave results.
constexpr int kLowBins = 200;
constexpr int kHighBins = 400;
// Rows lie 10 degrees apart, so 39 of them run from 0 to 380. FillContour wraps angles at 360, so
// the rows at 360, 370 and 380 repeat those at 0, 10 and 20 and the picture carries on across
// north.
constexpr int kContourBins = 39;

const std::vector<std::string> kBeamLabels{"Beam 1", "Beam 2", "Beam 3", "Beam 4"};

// Four labels come back for each code, whatever the number of beams; codes other than 0 and 1 get
// the beam names.
std::vector<std::string> ComponentLabels(int coordinateSystem)
{
    switch (coordinateSystem) {
    case 0: return {"East", "North", "Up", "Up2"};
    case 1: return {"X", "Y", "Z", "Z2"};
    default: return kBeamLabels;
    }
}

std::vector<LineType> ZeroStyles(int count)
{
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned size.
    return std::vector<LineType>(static_cast<std::size_t>(std::max(count, 0)), LineType::Solid);
}

// Speed and direction (degrees, 0 to 360, 0 when both components are 0) of
// east and north components.
void SpeedDirection(double east, double north, double& speed, double& direction)
{
    speed = std::sqrt(east * east + north * north);
    if (east == 0.0 && north == 0.0) {
        direction = 0.0;
        return;
    }
    // With east as the first argument the angle is a compass bearing, clockwise from north: east
    // 1, north 0 gives 90. West of north atan2 is negative, so east -1, north 0 gives -90, which
    // the next step turns into 270.
    direction = std::atan2(east, north) * kDegreesPerRadian;
    if (direction < 0.0)
        direction += 360.0;
}

int Beams(const CDeployDoc& doc)
{
    // The upper limit matches the four beam labels; the lower one keeps at least one series on the
    // profile charts even when the configuration holds 0.
    return std::clamp<int>(doc.m_config.NumberOfBeams, 1, 4);
}

int Cells(const CDeployDoc& doc)
{
    // The cast reads the stored count as a signed 16-bit number, so 65535 becomes -1 and ends as 0
    // cells instead of the full array.
    return std::clamp<int>(static_cast<std::int16_t>(doc.m_config.NumberOfCells), 0, CCurrentData::kMaxCells);
}

bool Zlr(const CDeployDoc& doc)
{
    return doc.m_config.ZlrCapable != 0;
}

// The burst's header count, within what the sample array holds.
int BurstSamples(const CWaveDataEx& wave)
{
    return std::clamp(wave.m_sampleCount, 0, CWaveData::kMaxSamples);
}

double SampleStep(const CWaveDataEx& wave)
{
    // Seconds between two samples: a code of 4 gives 0.25. A code of 0 or less falls back to one
    // second, which also avoids a division by zero.
    return wave.m_samplingRateCode > 0 ? 1.0 / wave.m_samplingRateCode : 1.0;
}

// The fourth amplitude of the wave chart: with surface tracking it is the
// tracking quality, on an axis of its own.
void SetWaveAmpFourth(chart::ChartModel& m, bool zlr)
{
    // Both branches set the label and the right axis count, because the same model is used again
    // if the configuration changes between fills. The model must already have four subsets, since
    // At(3) is the fourth.
    if (zlr) {
        m.At(3).label = "ZLR Quality";
        m.rightAxisSubsets = 1;
        m.rightScale.mode = ScaleMode::Automatic;
        m.rightLabel = "Quality";
    } else {
        m.At(3).label = "Beam 4";
        m.rightAxisSubsets = 0;
    }
}

bool WaveErrors(const CWaveDataEx& wave)
{
    // True when either of the two bits is set. Bit 0x40 is left out on purpose of this test:
    // FillSpectrum and FillContour check it themselves, and there it rules out only the high
    // spectrum.
    return (wave.m_wavePar.errorCode & 0x30u) != 0;
}

void SetFixed(chart::AxisScale& scale, double minimum, double maximum)
{
    scale.mode = ScaleMode::Fixed;
    scale.minimum = minimum;
    scale.maximum = maximum;
}

}  // namespace

// The values are written back only after OK, so a cancelled dialog leaves the caller's copy as it
// was. showTimeSpan goes in but is not read back.
bool RunPolarScalingDialog(QWidget* parent, ChartScaling& values)
{
    CPolarDlg dlg(parent);
    dlg.m_bShowTimeSpan = values.showTimeSpan ? 1 : 0;
    dlg.m_dMaximum = values.maximum;
    dlg.m_dMinimum = values.minimum;
    dlg.m_bAuto = values.automatic;
    dlg.m_nTimeSpan = values.timeSpan;
    if (dlg.exec() != IDOK)
        return false;
    values.maximum = dlg.m_dMaximum;
    values.minimum = dlg.m_dMinimum;
    values.automatic = dlg.m_bAuto;
    values.timeSpan = dlg.m_nTimeSpan;
    return true;
}

// No charts exist yet after construction; SetGraphType makes them. The scaling dialog is held as a
// replaceable function, and OnScaling turns to the customization dialog when it is empty.
CChartView::CChartView(CDeployDoc* doc, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_scalingDialog(RunPolarScalingDialog)
{
    setAutoFillBackground(true);
}

chart::ChartColor CChartView::SchemeColor(int position) const
{
    // A missing document or a position outside the scheme gives opaque black, so callers can pass
    // computed positions without checking them.
    if (m_doc == nullptr || position < 0 || position >= kSchemeColors)
        return 0xFF000000;
    return static_cast<chart::ChartColor>(m_doc->m_clrSchemeChart[static_cast<std::size_t>(position)]);
}

// Series n takes scheme position n + 6, with n capped at 10, so later series share position 16.
// SeriesColors(1, 4) gives positions 7 to 10; SeriesColors(9, 4) would give 15, 16, 16, 16.
std::vector<chart::ChartColor> CChartView::SeriesColors(int first, int count) const
{
    std::vector<chart::ChartColor> colors;
    for (int i = 0; i < count; ++i)
        colors.push_back(SchemeColor(std::min(first + i, 10) + 6));
    return colors;
}

void CChartView::SetGraphType(int type, CGraphTabbedView* owner)
{
    m_nGraphType = type;
    m_owner = owner;
    // The charts are built once, on the first call that has a document. A later call records the
    // type and owner but makes no second set of widgets.
    if (m_doc == nullptr || m_graph[0] != nullptr)
        return;
    GraphKind kind = GraphKind::Line;
    int windows = 1;
    switch (type) {
    case kGraphProfile:
    case kGraphVelDir:
    case kGraphSpectrum: windows = 2; break;
    case kGraphPolar:
        windows = 2;
        kind = GraphKind::Polar;
        break;
    case kGraphContour: kind = GraphKind::Contour; break;
    default: break;
    }
    for (int i = 0; i < windows; ++i) {
        auto* graph = new ChartWidget(kind, this, kFirstGraphId + i);
        m_graph[static_cast<std::size_t>(i)] = graph;
        // The standard start of every chart: a blank title line, no data
        // drawn where cells hold the no-data value.
        ChartModel& m = graph->Model();
        m.title = " ";
        m.subtitle.clear();
        m.noData = kNoData;
        connect(graph, &ChartWidget::rightClicked, this, &CChartView::OnRightClick);
        // A child made after its parent was shown stays hidden unless shown:
        // a tab's view is made when the tab is first chosen, already visible.
        graph->show();
    }

    // Only axis entry 0 of each graph gets starting limits. The profile types use the x limits,
    // since their measured value runs along x and distance along y; the other types use the y
    // limits.
    Scaling& first = m_scaling[0][0];
    Scaling& second = m_scaling[1][0];
    switch (type) {
    case kGraphProfile:
        first = {0, -2.0, 2.0, first.yMin, first.yMax};
        second = {0, 0.0, 256.0, second.yMin, second.yMax};
        break;
    case kGraphVelDir:
        first = {0, 0.0, 2.0, first.yMin, first.yMax};
        second = {0, 0.0, 360.0, second.yMin, second.yMax};
        break;
    case kGraphWaveVel: first.yMin = -2.0, first.yMax = 2.0; break;
    case kGraphWavePos: first.yMin = 0.0, first.yMax = 100.0; break;
    case kGraphPolar:
        // Polar charts start automatic, so the radius 5 comes into use only when the user switches
        // automatic scaling off without giving another maximum.
        first.yMin = second.yMin = 0.0;
        first.yMax = second.yMax = 5.0;
        first.automatic = second.automatic = 1;
        break;
    case kGraphWaveAmp: first.yMin = 0.0, first.yMax = 256.0; break;
    default: break;
    }

    // The order matters: SetupGraph creates the series, SetupDataPoints sets their axes, and
    // SetProfileScale then works out the cell count and cell spacing that the profile fills rely
    // on.
    SetupGraph(true);
    SetupDataPoints();
    if (type == kGraphProfile || type == kGraphVelDir)
        SetProfileScale();
    for (ChartWidget* g : m_graph)
        if (g != nullptr)
            g->Redraw();
    // A resize event that came before the graphs existed placed nothing, so they are laid out here
    // with the view's present size.
    LayoutGraphs(width(), height());
}

void CChartView::ApplyColors(ChartModel& model) const
{
    if (m_doc == nullptr)
        return;
    model.colors.background = SchemeColor(2);
    model.colors.text = SchemeColor(1);
    model.colors.frame = SchemeColor(1);
    model.colors.plotTop = SchemeColor(5);
    model.colors.plotBottom = SchemeColor(6);
}

// With colors false the background, text and frame colours stay as they are, but texts, series
// counts and series colours are set anew. It can be called again on existing charts, for example
// after a change of configuration.
void CChartView::SetupGraph(bool colors)
{
    if (m_doc == nullptr || m_graph[0] == nullptr)
        return;
    if (colors)
        for (ChartWidget* g : m_graph)
            if (g != nullptr)
                ApplyColors(g->Model());
    ChartModel& a = m_graph[0]->Model();
    ChartModel* b = m_graph[1] != nullptr ? &m_graph[1]->Model() : nullptr;
    // The count is kept in the model and in m_nSubsets together, because FillProfile loops over
    // m_nSubsets; changing one alone would leave series unfilled or address series that do not
    // exist.
    auto subsets = [this](ChartModel& m, int index, int count) {
        m.SetSubsetCount(count);
        m_nSubsets[static_cast<std::size_t>(index)] = count;
    };
    auto texts = [](ChartModel& m, const char* title, const char* x, const char* y) {
        m.title = title;
        m.xLabel = x;
        m.yLabel = y;
    };
    switch (m_nGraphType) {
    case kGraphProfile: {
        const int beams = Beams(*m_doc);
        texts(a, "Velocity", "m/s", "Distance (m)");
        subsets(a, 0, beams);
        a.SetLabels(ComponentLabels(m_doc->m_config.CoordinateSystem));
        if (b != nullptr) {
            texts(*b, "Amplitude", "counts", "Distance (m)");
            subsets(*b, 1, beams);
            b->SetLabels(kBeamLabels);
        }
        for (ChartModel* m : {&a, b})
            if (m != nullptr) {
                m->SetLineTypes(ZeroStyles(beams));
                m->SetColors(SeriesColors(1, beams));
            }
        break;
    }
    case kGraphVelDir:
        texts(a, "Velocity", "m/s", "Distance (m)");
        subsets(a, 0, 1);
        a.SetLabels({""});
        a.SetColors({0xFF00FF00});
        if (b != nullptr) {
            texts(*b, "Direction", "deg", "Distance (m)");
            subsets(*b, 1, 1);
            b->SetLabels({""});
            b->SetColors({0xFF00FF00});
        }
        break;
    case kGraphWaveVel:
    case kGraphWaveAmp:
        if (m_nGraphType == kGraphWaveVel)
            texts(a, "Wave velocity", "Time (s)", "m/s");
        else
            texts(a, "Wave amplitude", "Time (s)", "counts");
        // The four series must exist before SetWaveAmpFourth below renames the last of them.
        subsets(a, 0, 4);
        a.SetLabels(kBeamLabels);
        a.SetLineTypes(ZeroStyles(4));
        a.SetColors(SeriesColors(1, 4));
        // The legend follows the instrument before any burst is drawn.
        if (m_nGraphType == kGraphWaveAmp)
            SetWaveAmpFourth(a, Zlr(*m_doc));
        break;
    case kGraphWavePos:
        texts(a, "Wave position", "Time (s)", "Distance (m)");
        subsets(a, 0, 2);
        a.SetLabels({"Pressure", "ZLR distance"});
        a.SetLineTypes(ZeroStyles(2));
        a.SetColors(SeriesColors(1, 2));
        break;
    case kGraphPolar:
        texts(a, "            Current", "Velocity (m/s)", "");
        subsets(a, 0, 3);
        // The legend names the layers whose arrows are drawn (FillPolar).
        a.SetLabels({PolarLayerLabel(0), PolarLayerLabel(1), PolarLayerLabel(2)});
        a.SetLineTypes({LineType::MediumSolid, LineType::MediumSolid, LineType::MediumSolid});
        a.SetColors(SeriesColors(2, 3));
        if (b != nullptr) {
            texts(*b, "Wave                ", "Height (m)", "");
            subsets(*b, 1, 1);
            b->SetLabels({"Height (Hs)"});
            b->SetLineTypes({LineType::MediumSolid});
            b->SetColors(SeriesColors(4, 1));
        }
        // ApplyColors gives the lower plot colour position 6, but polar charts use position 2, the
        // same as their background. This must come after ApplyColors, or the scheme's usual colour
        // would win.
        for (ChartModel* m : {&a, b})
            if (m != nullptr) {
                m->colors.plotTop = SchemeColor(5);
                m->colors.plotBottom = SchemeColor(2);
            }
        break;
    case kGraphSpectrum:
        texts(a, "Wave spectrum", "Frequency (Hz)", "Energy (m2/Hz)");
        subsets(a, 0, 3);
        a.SetLabels({"Velocity", "Pressure", "ZLR"});
        a.SetLineTypes(ZeroStyles(3));
        a.SetColors(SeriesColors(3, 3));
        if (b != nullptr) {
            texts(*b, "Wave direction", "Frequency (Hz)", "Direction (deg)");
            subsets(*b, 1, 2);
            b->SetLabels({"Mean direction", "Directional spread"});
            b->SetLineTypes(ZeroStyles(2));
            b->SetColors(SeriesColors(3, 2));
        }
        break;
    case kGraphContour:
        texts(a, "Wave spectrum", "Frequency (Hz)", "Direction (deg)");
        // The fill makes the direction rows and gives them the level colours.
        if (a.SubsetCount() == 0)
            subsets(a, 0, 1);
        break;
    default: break;
    }
}

// Carries m_scaling over to the axis scales of the models. Anything that changes limits must store
// them in m_scaling before calling this, or the change is overwritten here. The contour chart has
// no case, so its axes are left alone.
void CChartView::SetupDataPoints()
{
    if (m_doc == nullptr || m_graph[0] == nullptr)
        return;
    switch (m_nGraphType) {
    case kGraphProfile:
    case kGraphVelDir:
        for (std::size_t i = 0; i < 2; ++i) {
            if (m_graph[i] == nullptr)
                continue;
            const Scaling& s = m_scaling[i][0];
            chart::AxisScale& x = m_graph[i]->Model().xScale;
            if (s.automatic == 0)
                SetFixed(x, s.xMin, s.xMax);
            else
                x.mode = ScaleMode::Automatic;
        }
        break;
    case kGraphPolar:
        for (std::size_t i = 0; i < 2; ++i) {
            if (m_graph[i] == nullptr)
                continue;
            const Scaling& s = m_scaling[i][0];
            chart::AxisScale& y = m_graph[i]->Model().yScale;
            // A polar radius starts at 0 in either mode, so only the maximum can be fixed by the
            // user; a stored yMin has no effect on the chart.
            y.mode = s.automatic == 0 ? ScaleMode::MaximumFixed : ScaleMode::Automatic;
            y.minimum = 0.0;
            if (s.automatic == 0)
                y.maximum = s.yMax;
        }
        break;
    case kGraphSpectrum:
        // Directions keep the full circle on their axis. It is set again on each call, so a range
        // chosen elsewhere for this axis does not last.
        m_scaling[1][0].yMin = 0.0;
        m_scaling[1][0].yMax = 360.0;
        if (m_graph[1] != nullptr)
            SetFixed(m_graph[1]->Model().yScale, 0.0, 360.0);
        break;
    case kGraphWaveVel:
    case kGraphWavePos:
    case kGraphWaveAmp: {
        const CWaveDataEx& w = m_doc->m_waveData;
        const double rate = w.m_samplingRateCode > 0 ? w.m_samplingRateCode : 1.0;
        // The time axis covers the whole burst: 2048 samples at a rate of 4 give 0 to 512 seconds.
        // Before a burst has a header, 1024 samples at rate 1 are assumed, so the empty chart
        // still has a usable axis.
        const double count = w.m_sampleCount > 0 ? w.m_sampleCount : 1024.0;
        ChartModel& m = m_graph[0]->Model();
        SetFixed(m.xScale, 0.0, count / rate);
        const Scaling& s = m_scaling[0][0];
        if (s.automatic == 0)
            SetFixed(m.yScale, s.yMin, s.yMax);
        else
            m.yScale.mode = ScaleMode::Automatic;
        break;
    }
    default: break;
    }
}

// Rebuilds the distance axis and cell grid from the configuration, so it has to run again when
// cell size, blanking or cell count change. It empties the charts, and a fill must follow to show
// data.
void CChartView::SetProfileScale()
{
    if (m_doc == nullptr || m_graph[0] == nullptr)
        return;
    // Old cells go first, since their distances belong to the previous grid.
    Clear();
    m_nPoints = Cells(*m_doc);
    // Projects lengths measured along a line tilted by 25 degrees onto the vertical; the factor is
    // about 0.9063. A cell size of 1.0 becomes 0.906 and a blanking value of 50, taken as
    // hundredths, becomes 0.453.
    const double slant = std::cos(25.0 / kDegreesPerRadian);
    m_dCellSize = RoundHalfAwayFromZero(slant * m_doc->m_config.CellSize, 3);
    m_dBlanking = RoundHalfAwayFromZero(m_doc->m_config.BlankingDistance * 0.01 * slant, 3);
    // One cell more than the last distance, so the outermost point does not sit on the frame. With
    // 20 cells, size 0.906 and blanking 0.453 the axis ends at 21 * 0.906 + 0.453 = 19.479.
    const double top = (m_nPoints + 1) * m_dCellSize + m_dBlanking;
    for (ChartWidget* g : m_graph)
        if (g != nullptr) {
            SetFixed(g->Model().yScale, 0.0, top);
            g->Model().SetPointCount(m_nPoints);
        }
    SetupDataPoints();
    // The graphs draw the new distance axis now, not at the next redraw.
    Redraw();
}

void CChartView::Clear()
{
    for (ChartWidget* g : m_graph)
        if (g != nullptr)
            g->Model().ClearCells();
    Redraw();
}

void CChartView::Redraw()
{
    for (ChartWidget* g : m_graph)
        if (g != nullptr)
            g->Redraw();
}

void CChartView::LayoutGraphs(int w, int h)
{
    // Resize events can arrive before SetGraphType has made any graph.
    if (m_graph[0] == nullptr)
        return;
    if (m_graph[1] == nullptr) {
        m_graph[0]->setGeometry(0, 0, w, h);
        return;
    }
    // Two graphs share the width in equal whole halves.
    const int half = w / 2;
    // An odd width leaves one column free at the right: 801 gives two graphs of 400, and the
    // view's own background shows in the rest.
    m_graph[0]->setGeometry(0, 0, half, h);
    m_graph[1]->setGeometry(half, 0, half, h);
}

void CChartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutGraphs(event->size().width(), event->size().height());
}

void CChartView::paintEvent(QPaintEvent* event)
{
    // The graph windows paint themselves; the view only fills what they leave.
    QWidget::paintEvent(event);
}

// ---- Context menu -------------------------------------------------------------

chart::ChartWidget* CChartView::ClickedGraph() const
{
    // The result can be null while no graph has been built, so the menu handlers test it before
    // use.
    return m_graph[static_cast<std::size_t>(ClickedIndex())];
}

QMenu* CChartView::BuildContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    connect(menu->addAction(QStringLiteral("Undo &Zoom")), &QAction::triggered, this, &CChartView::OnUndoZoom);
    menu->addSeparator();
    QAction* scaling = menu->addAction(QStringLiteral("&Scaling..."));
    connect(scaling, &QAction::triggered, this, &CChartView::OnScaling);
    // These two types have no limits the user can keep: SetupDataPoints resets the direction axis
    // of the spectrum view and does nothing for the contour.
    scaling->setEnabled(m_nGraphType != kGraphSpectrum && m_nGraphType != kGraphContour);
    connect(menu->addAction(QStringLiteral("C&ustomization...")), &QAction::triggered, this,
            &CChartView::OnCustomization);
    connect(menu->addAction(QStringLiteral("E&xport...")), &QAction::triggered, this, &CChartView::OnExport);
    return menu;
}

void CChartView::OnRightClick(int controlId, QPoint globalPos)
{
    // The menu's handlers run later and find their graph through this id, so it is stored before
    // the menu opens.
    m_nClickedGraph = controlId;
    m_nSelectedAxis = 0;
    QMenu* menu = BuildContextMenu(this);
    // popup returns at once while the menu is still open, so the menu cannot be a local object; it
    // deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void CChartView::OnUndoZoom()
{
    if (ChartWidget* g = ClickedGraph())
        g->UndoZoom();
}

// Copies the limits of one chart from its model into m_scaling, the reverse of SetupDataPoints. It
// reads the x axis for the profile types and the y axis for the others.
void CChartView::ReadScalingBack(int index)
{
    ChartWidget* g = m_graph[static_cast<std::size_t>(index)];
    if (g == nullptr)
        return;
    Scaling& s = m_scaling[static_cast<std::size_t>(index)][static_cast<std::size_t>(m_nSelectedAxis)];
    const ChartModel& m = g->Model();
    if (m_nGraphType == kGraphProfile || m_nGraphType == kGraphVelDir) {
        s.automatic = m.xScale.mode == ScaleMode::Automatic ? 1 : 0;
        s.xMin = m.xScale.minimum;
        s.xMax = m.xScale.maximum;
    } else {
        if (index == 0)
            ApplyColors(g->Model());
        // Modes other than Automatic, including the MaximumFixed mode of polar charts, are stored
        // as 0, which SetupDataPoints turns back into the fixed mode that suits the type.
        s.automatic = m.yScale.mode == ScaleMode::Automatic ? 1 : 0;
        s.yMin = m.yScale.minimum;
        s.yMax = m.yScale.maximum;
    }
}

void CChartView::OnScaling()
{
    if (m_doc == nullptr || ClickedGraph() == nullptr)
        return;
    if (!m_scalingDialog) {
        OnCustomization();
        return;
    }
    const int index = ClickedIndex();
    Scaling& s = m_scaling[static_cast<std::size_t>(index)][static_cast<std::size_t>(m_nSelectedAxis)];
    // The same choice of axis as in SetupDataPoints; both must agree, or the dialog would edit
    // limits that the chart does not use.
    const bool xAxis = m_nGraphType == kGraphProfile || m_nGraphType == kGraphVelDir;
    ChartScaling v;
    v.automatic = s.automatic;
    v.minimum = xAxis ? s.xMin : s.yMin;
    v.maximum = xAxis ? s.xMax : s.yMax;
    // An automatic axis shows the range it has now.
    if (s.automatic != 0)
        ClickedGraph()->Model().Range(xAxis ? Axis::X : Axis::Y, v.minimum, v.maximum);
    v.timeSpan = m_doc->m_settings.historyTimeSpan;
    const int span = v.timeSpan;
    // The dialog works on the copy v, so cancelling leaves both m_scaling and the document's time
    // span untouched.
    if (!m_scalingDialog(this, v))
        return;
    s.automatic = v.automatic;
    (xAxis ? s.xMin : s.yMin) = v.minimum;
    (xAxis ? s.xMax : s.yMax) = v.maximum;
    SetupDataPoints();
    Redraw();
    // A new time span empties the charts, because the cells drawn belong to the old span; a change
    // of range alone keeps them and only redraws.
    if (v.timeSpan != span) {
        m_doc->m_settings.historyTimeSpan = v.timeSpan;
        Clear();
    }
}

void CChartView::OnCustomization()
{
    ChartWidget* g = ClickedGraph();
    if (g == nullptr || !chart::Customize(*g))
        return;
    // The order matters: the dialog changed the model directly, and SetupDataPoints would put the
    // old limits back if they were not read into m_scaling first.
    ReadScalingBack(ClickedIndex());
    SetupDataPoints();
    Redraw();
}

void CChartView::OnExport()
{
    if (ChartWidget* g = ClickedGraph())
        g->ExportDialog();
}

// ---- Filling ------------------------------------------------------------------

double CChartView::ProfileDistance(int cell) const
{
    // With a non-zero sub type the first cell sits at distance 0 and the others move one cell
    // closer. For size 0.906 and blanking 0.453, cells 0, 1 and 2 lie at 0, 1.359 and 2.265;
    // otherwise they lie at 1.359, 2.265 and 3.171.
    if (m_doc != nullptr && m_doc->m_config.ProfilerSubType != 0)
        return cell == 0 ? 0.0 : cell * m_dCellSize + m_dBlanking;
    return (cell + 1) * m_dCellSize + m_dBlanking;
}

// Call it after the document's data has changed. The widget argument is not used.
void CChartView::FillGraphs(QWidget*)
{
    if (m_doc == nullptr || m_graph[0] == nullptr)
        return;
    // The limits are applied before the fill, because a new burst can change the length of the
    // time axis and because data notes are placed by the range of the axes.
    SetupDataPoints();
    switch (m_nGraphType) {
    case kGraphProfile: FillProfile(); break;
    case kGraphVelDir: FillVelDir(); break;
    case kGraphWaveVel:
    case kGraphWaveAmp:
    case kGraphWavePos: {
        // Returning here skips the redraw below; if BurstShown emptied the charts, Clear has
        // already redrawn them.
        if (!BurstShown())
            return;
        const CWaveDataEx& w = m_doc->m_waveData;
        ChartModel& m = m_graph[0]->Model();
        const int n = BurstSamples(w);
        const double dt = SampleStep(w);
        if (m_nGraphType == kGraphWaveVel)
            FillWaveVel(w, m, n, dt);
        else if (m_nGraphType == kGraphWaveAmp)
            FillWaveAmp(w, m, n, dt);
        else
            FillWavePos(w, m, n, dt);
        break;
    }
    case kGraphPolar: FillPolar(); break;
    case kGraphSpectrum: FillSpectrum(); break;
    case kGraphContour: FillContour(); break;
    default: break;
    }
    Redraw();
    update();
}

void CChartView::FillProfile()
{
    const CCurrentData& cur = m_doc->m_current;
    ChartModel& a = m_graph[0]->Model();
    ChartModel* b = m_graph[1] != nullptr ? &m_graph[1]->Model() : nullptr;
    // m_nPoints comes from SetProfileScale, so that must have run for the current configuration;
    // the second limit keeps the index inside the cell array.
    const int cells = std::min(m_nPoints, CCurrentData::kMaxCells);
    for (int k = 0; k < m_nSubsets[0] && k < CCurrentData::kMaxBeams; ++k)
        for (int c = 0; c < cells; ++c) {
            const CCurrentData::Cell& cell = cur.m_cell[static_cast<std::size_t>(c)];
            const double d = ProfileDistance(c);
            // The measured value is the x coordinate and the distance the y coordinate, so each
            // beam becomes a line running along the distance axis. Both charts use the same
            // distance for a cell.
            a.SetCell(k, c, cell.velocity[static_cast<std::size_t>(k)], d);
            if (b != nullptr)
                b->SetCell(k, c, cell.amplitude[static_cast<std::size_t>(k)], d);
        }
}

void CChartView::FillVelDir()
{
    const CCurrentData& cur = m_doc->m_current;
    ChartModel& a = m_graph[0]->Model();
    ChartModel* b = m_graph[1] != nullptr ? &m_graph[1]->Model() : nullptr;
    // Speed and direction need two perpendicular components, taken from velocity 0 and 1. For
    // other coordinate systems both values stay 0 in every cell.
    const bool components = m_doc->m_config.CoordinateSystem == 0 || m_doc->m_config.CoordinateSystem == 1;
    const int cells = std::min(m_nPoints, CCurrentData::kMaxCells);
    for (int c = 0; c < cells; ++c) {
        double speed = 0.0, direction = 0.0;
        if (components) {
            const CCurrentData::Cell& cell = cur.m_cell[static_cast<std::size_t>(c)];
            SpeedDirection(cell.velocity[0], cell.velocity[1], speed, direction);
        }
        const double d = ProfileDistance(c);
        a.SetCell(0, c, speed, d);
        if (b != nullptr)
            b->SetCell(0, c, direction, d);
    }
}

// A burst without samples yet: while collecting the previous burst stays on
// screen, otherwise the wave charts are emptied. False when nothing is drawn.
bool CChartView::BurstShown()
{
    // A sample index above 0 means that at least one sample of the burst is there to draw.
    if (m_doc->m_waveData.m_sampleIndex > 0)
        return true;
    if (m_doc->m_bCollecting == 0)
        Clear();
    return false;
}

void CChartView::FillWaveVel(const CWaveDataEx& w, ChartModel& m, int n, double dt)
{
    // With surface tracking the fourth beam looks at the surface: its
    // velocity is left out.
    const int filled = Zlr(*m_doc) ? 3 : 4;
    // The list is rebuilt on each fill, so a change of the surface tracking setting takes effect:
    // 0, 1, 2 with it and 0, 1, 2, 3 without.
    m.shownSubsets.clear();
    for (int k = 0; k < filled; ++k)
        m.shownSubsets.push_back(k);
    m.SetPointCount(n);
    for (int i = 0; i < n; ++i) {
        const CWaveData::Sample& s = w.m_samples[static_cast<std::size_t>(i)];
        const double t = i * dt;
        // The fourth beam is stored apart from the other three, so it is joined to them here for
        // one loop. A sample not marked present keeps its place in time but gets the no-data
        // value, so nothing is drawn for it.
        const double v[4] = {s.velocity[0], s.velocity[1], s.velocity[2], s.fourth};
        for (int k = 0; k < filled; ++k)
            m.SetCell(k, i, t, s.present != 0 ? v[k] : kNoData);
    }
}

void CChartView::FillWaveAmp(const CWaveDataEx& w, ChartModel& m, int n, double dt)
{
    m.SetPointCount(n);
    // Set again on each fill, as the configuration may have changed since SetupGraph chose the
    // fourth series.
    SetWaveAmpFourth(m, Zlr(*m_doc));
    for (int i = 0; i < n; ++i) {
        const CWaveData::Sample& s = w.m_samples[static_cast<std::size_t>(i)];
        const double t = i * dt;
        for (int k = 0; k < 4; ++k)
            m.SetCell(k, i, t, s.present != 0 ? s.amplitude[k] : kNoData);
    }
}

void CChartView::FillWavePos(const CWaveDataEx& w, ChartModel& m, int n, double dt)
{
    if (Zlr(*m_doc)) {
        // Two points per sample: the pressure and the first distance at the
        // sample's time, the second distance half a step later.
        m.shownSubsets = {0, 1};
        m.yLabel = "Distance (m)";
        // Doubling the points makes room for the half steps: with a step of 0.5 s, sample 3 fills
        // point 6 at 1.5 s and point 7 at 1.75 s.
        m.SetPointCount(2 * n);
        for (int i = 0; i < n; ++i) {
            const CWaveData::Sample& s = w.m_samples[static_cast<std::size_t>(i)];
            const double t = i * dt;
            m.SetCell(0, 2 * i, t, s.present != 0 ? s.pressure : kNoData);
            // The pressure has no second reading, but both series share the point count, so its
            // odd points are blanked; otherwise values from an earlier fill could remain there.
            m.SetCell(0, 2 * i + 1, t + dt / 2, kNoData);
            m.SetCell(1, 2 * i, t, s.distance1);
            m.SetCell(1, 2 * i + 1, t + dt / 2, s.distance2);
        }
    } else {
        // Both branches set the shown series and the axis label, because the chart is reused and
        // would otherwise keep the other branch's choice.
        m.shownSubsets = {0};
        m.yLabel = "Pressure (dbar)";
        m.SetPointCount(n);
        for (int i = 0; i < n; ++i) {
            const CWaveData::Sample& s = w.m_samples[static_cast<std::size_t>(i)];
            m.SetCell(0, i, i * dt, s.present != 0 ? s.pressure : kNoData);
        }
    }
}

// Draws an arrow as one line of five points: tail, tip, first barb, tip again, second barb. Going
// back to the tip is what joins both barbs to it. A current arrow points outward from the centre,
// a wave arrow inward from the rim side.
void CChartView::DrawPolarArrow(ChartModel& m, int subset, double magnitude, ArrowStyle style, double d)
{
    m.SetPointCount(5);
    // The radius the graph shows with the arrow's shaft in place decides the
    // size of the barbs.
    m.SetCell(subset, 0, d, style == ArrowStyle::Current ? 0.0 : magnitude);
    m.SetCell(subset, 1, d, style == ArrowStyle::Current ? magnitude : 0.0);
    // Barb points of the previous arrow are blanked first, so that they cannot affect the range
    // read next.
    for (int p = 2; p < 5; ++p)
        m.SetCell(subset, p, kNoData, kNoData);
    double lo = 0.0, radius = 0.0;
    m.Range(Axis::Y, lo, radius);
    // A zero magnitude puts all five points at the centre. Without this the wave barbs would still
    // be drawn, as their length follows the radius of the graph.
    if (magnitude == 0.0)
        radius = 0.0;
    if (style == ArrowStyle::Current) {
        // The larger value gives the shorter barb. With magnitude 1.5 and radius 2 the candidates
        // are 1.367 and 1.4, so the barbs end at 1.4, 3 degrees to either side of the shaft.
        const double r = std::max(magnitude - radius / 15.0, magnitude - magnitude / 15.0);
        m.SetCell(subset, 0, d, 0.0);
        m.SetCell(subset, 1, d, magnitude);
        m.SetCell(subset, 2, d - 3.0, r);
        m.SetCell(subset, 3, d, magnitude);
        m.SetCell(subset, 4, d + 3.0, r);
    } else {
        // The tip is at the centre, so barb length is a radius: magnitude 1.5 on a graph of radius
        // 3 gives the larger of 0.2 and 0.1. The wide 35 degrees are needed because lines this
        // near the centre lie close together.
        const double r = std::max(radius / 15.0, magnitude / 15.0);
        m.SetCell(subset, 0, d, magnitude);
        m.SetCell(subset, 1, d, 0.0);
        m.SetCell(subset, 2, d - 35.0, r);
        m.SetCell(subset, 3, d, 0.0);
        m.SetCell(subset, 4, d + 35.0, r);
    }
}

void CChartView::ShowDataNote(ChartModel& m, const std::string& text, bool hide, chart::ChartColor color)
{
    // Any earlier note is removed even when hide is set, so a note disappears as soon as valid
    // results arrive.
    m.points.clear();
    if (hide)
        return;
    chart::PointAnnotation note;
    if (m.Kind() == GraphKind::Polar) {
        // In the middle of a polar graph: its centre.
        note.x = 0.0;
        note.y = 0.0;
    } else {
        double x0, x1, y0, y1;
        m.Range(Axis::X, x0, x1);
        m.Range(Axis::Y, y0, y1);
        // Placed halfway along x and a quarter of the way up y: ranges 0 to 200 and 0 to 40 give
        // the point 100, 10. The ranges depend on the cells, so the note is set after they are
        // filled.
        note.x = x0 + 0.5 * (x1 - x0);
        note.y = y0 + 0.25 * (y1 - y0);
    }
    note.color = color;
    note.text = text;
    note.align = chart::TextAlign::Center;
    m.points.push_back(note);
}

std::string CChartView::PolarLayerLabel(int layer) const
{
    return plat::Format("  %.1fm  ", m_doc->m_cellSummary[static_cast<std::size_t>(layer)].distance);
}

std::string CChartView::WaveNote() const
{
    // Without a stored burst the view is still waiting; with one, the note is for data that gave
    // no valid results. Callers hide the note when the results are valid.
    return m_doc->m_lastBurst == nullptr ? "|cWaiting for the first wave burst" : "|cInsufficient wave data";
}

void CChartView::FillPolar()
{
    const CWaveDataEx& w = m_doc->m_waveData;
    ChartModel& a = m_graph[0]->Model();
    for (int k = 0; k < 3; ++k) {
        const CDeployDoc::CellSummary& layer = m_doc->m_cellSummary[static_cast<std::size_t>(k)];
        // The layer distances can change with the data, so the legend is renewed on each fill.
        a.At(k).label = PolarLayerLabel(k);
        DrawPolarArrow(a, k, layer.speed, ArrowStyle::Current, layer.direction);
    }
    if (m_graph[1] == nullptr)
        return;
    ChartModel& b = m_graph[1]->Model();
    // The wave arrow runs from the rim at the direction the waves come from
    // to the centre: the mean direction itself when the library reports
    // where the waves come from, turned back by 180 degrees when it reports
    // where they travel to.
    double direction = w.m_wavePar.meanDir;
    if (w.m_procPar.directionTowards != 0) {
        // A direction of travel of 90 becomes -90 and then 270; 270 becomes 90.
        direction -= 180.0;
        if (direction < 0.0)
            direction += 360.0;
    }
    const bool results = w.m_resultsValid;
    // Without valid results or with error bits the height is 0, which DrawPolarArrow shrinks to
    // the centre, so no outdated arrow stays on the chart.
    const double magnitude = results && !WaveErrors(w) ? w.m_wavePar.hm0 : 0.0;
    DrawPolarArrow(b, 0, magnitude, ArrowStyle::Wave, direction);
    ShowDataNote(b, WaveNote(), results, SchemeColor(0));
}

void CChartView::FillSpectrum()
{
    const CWaveDataEx& w = m_doc->m_waveData;
    const bool results = w.m_resultsValid;
    ChartModel& a = m_graph[0]->Model();
    if (WaveErrors(w)) {
        for (ChartWidget* g : m_graph)
            if (g != nullptr) {
                g->Model().ClearCells();
                // The note can appear on the first chart only, and only when the results are not
                // valid; on the second chart this call just removes an older note.
                ShowDataNote(g->Model(), "|cInsufficient wave data", g != m_graph[0] || results, SchemeColor(0));
            }
        return;
    }
    const bool zlrMethod = m_doc->m_settings.procPar.method == 4;
    const int low = std::clamp(w.m_lowCount, 0, kLowBins);
    const int high = std::clamp(w.m_highCount, 0, kHighBins);
    if (zlrMethod) {
        a.shownSubsets = {0, 1, 2};
        // The point count is shared by all series, so it is set for the third one, which uses the
        // high frequency axis. The first two fill only as many points as the low axis has.
        a.SetPointCount(high);
    } else {
        a.shownSubsets = {0, 1};
        a.SetPointCount(low);
    }
    for (int i = 0; i < low; ++i) {
        const double f = w.m_lowAxis[static_cast<std::size_t>(i)];
        double e = w.m_spectrum.velocitySurfaceSpectrum[i];
        if (e > 100.0)
            e = kNoData;
        // With valid results a point needs a frequency and an energy above 0. Written as a negated
        // comparison, the test also rejects NaN. Skipping the velocity point skips the pressure
        // point at that frequency too.
        if (results && (!(f > 0.0) || !(e > 0.0)))
            continue;
        a.SetCell(0, i, f, e);
        const double p = w.m_spectrum.pressureSurfaceSpectrum[i];
        if (!(results && !(p > 0.0)))
            a.SetCell(1, i, f, p);
    }
    if (zlrMethod) {
        // This bit blanks the ZLR series alone; the velocity and pressure series stay on the
        // chart.
        const bool zlrBad = (w.m_wavePar.errorCode & 0x40u) != 0;
        for (int i = 0; i < high; ++i)
            a.SetCell(2, i, w.m_highAxis[static_cast<std::size_t>(i)],
                      zlrBad ? kNoData : static_cast<double>(w.m_spectrum.highSpectrum[i]));
    }
    ShowDataNote(a, WaveNote(), results, SchemeColor(0));
    if (m_graph[1] == nullptr)
        return;
    ChartModel& b = m_graph[1]->Model();
    b.SetPointCount(low);
    for (int i = 0; i < low; ++i) {
        const double f = w.m_lowAxis[static_cast<std::size_t>(i)];
        if (results && !(f > 0.0))
            continue;
        b.SetCell(0, i, f, w.m_spectrum.direction[i]);
        b.SetCell(1, i, f, w.m_spectrum.spread[i]);
    }
    ShowDataNote(b, WaveNote(), results, SchemeColor(0));
}

void CChartView::FillContour()
{
    const CWaveDataEx& w = m_doc->m_waveData;
    ChartModel& m = m_graph[0]->Model();
    if (WaveErrors(w)) {
        m.ClearCells();
        return;
    }
    const bool results = w.m_resultsValid;
    const int low = std::clamp(w.m_lowCount, 0, kLowBins);
    m.SetPointCount(low);
    // The number of rows is set before the palette and before any cell is written, since each
    // direction row is a subset of its own.
    m.SetSubsetCount(kContourBins);
    m_nSubsets[0] = kContourBins;
    m.SetColors(chart::ContourPalette());
    const XqWaveSpectrum& sp = w.m_spectrum;
    const float* energy = sp.pressureSurfaceSpectrum;
    // The library runs the surface-tracking method (4) only on a
    // surface-tracking spectrum type: with the pressure or velocity type it
    // falls back to the standard method and leaves the ZLR spectrum empty.
    const bool zlrMethodUsed =
        w.m_procPar.method == 4 && w.m_procPar.spectrumType != 0 && w.m_procPar.spectrumType != 1;
    // If bit 0x40 rules out the high spectrum, the next branch picks the velocity spectrum, since
    // the type cannot be 0 here. The pressure spectrum is left for type 0.
    if (zlrMethodUsed && (w.m_wavePar.errorCode & 0x40u) == 0)
        energy = sp.highSpectrum;
    else if (w.m_procPar.spectrumType != 0)
        energy = sp.velocitySurfaceSpectrum;
    // Lower than any density, so the first cell written replaces it.
    double largest = -1.0e300;
    using cplx = std::complex<double>;
    for (int i = 0; i < low; ++i) {
        const double f = w.m_lowAxis[static_cast<std::size_t>(i)];
        const double e = energy[i];
        // The coefficients as the engine hands them: E = -b1, F = -a1,
        // G = -a2, H = b2.
        const cplx c1(-static_cast<double>(sp.coefF[i]), -static_cast<double>(sp.coefE[i]));
        const cplx c2(-static_cast<double>(sp.coefG[i]), static_cast<double>(sp.coefH[i]));
        // The directional spread is estimated with the maximum entropy method from two complex
        // Fourier coefficients. std::norm is the squared magnitude, so c1 must be shorter than 1.
        // For c1 = 0.5 and c2 = 0, phi1 is 0.667, phi2 is -0.333 and the numerator is 0.667.
        const cplx phi1 = (c1 - c2 * std::conj(c1)) / (1.0 - std::norm(c1));
        const cplx phi2 = c2 - c1 * phi1;
        const double numerator = 1.0 - (phi1 * std::conj(c1) + phi2 * std::conj(c2)).real();
        for (int d = 0; d < kContourBins; ++d) {
            // With valid results a frequency without positive energy gets no cells in any row.
            if (!(e > 0.0) && results)
                continue;
            const double theta = 10.0 * d;
            // The coefficients describe the direction the waves travel to;
            // the rows follow the convention of the wave table, which by
            // default gives the direction they come from.
            double shifted = theta + (w.m_procPar.directionTowards == 0 ? 180.0 : 0.0);
            // Row 270 with the default convention becomes 450 and then 90: waves coming from the
            // west travel east.
            shifted = std::fmod(shifted, 360.0);
            // Turns a compass bearing, clockwise from north, into a mathematical angle,
            // counterclockwise from east: 90 gives 0 and 0 gives a quarter turn.
            const double alpha = kPi / 2.0 - shifted / kDegreesPerRadian;
            const cplx denom = 1.0 - phi1 * std::exp(cplx(0.0, -alpha)) - phi2 * std::exp(cplx(0.0, -2.0 * alpha));
            // A density per radian, largest where the denominator is smallest. In the example with
            // c1 = 0.5 it is about 0.239 at angle 0 and 0.027 on the opposite side.
            const double spread = numerator / (2.0 * kPi * std::norm(denom));
            const float z = static_cast<float>(e * spread);
            m.SetCell(d, i, static_cast<float>(f), static_cast<float>(theta));
            m.SetZ(d, i, z);
            largest = std::max(largest, static_cast<double>(z));
        }
    }
    // The step between levels follows the highest density, so it can be set only after all rows
    // are filled.
    m.contourStep = chart::ContourStep(largest);
    ShowDataNote(m, WaveNote(), results, SchemeColor(0));
}
