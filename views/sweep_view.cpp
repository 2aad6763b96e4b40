/*
 * Turns the document's latest records into a line graph that fills from left to right and then
 * overwrites itself. SetQuantity must come first: it fixes the series, texts and ranges, then
 * sizes the cells through SetTimeSpan, and AddData relies on all of these when it writes one
 * column of points per record. The time span, sampling rate and point count belong together, so a
 * new span empties the graph and works out the other two again. Clear, freeze-all and a new time
 * span go to the owner when there is one, so that the other tabs follow; a sweep without an owner
 * carries them out on itself. Ranges are kept in the view and copied into the chart model by
 * ApplyScaling.
 */
#include "views/sweep_view.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/deploy_doc.h"
#include "data/records/analog_input.h"
#include "dialogs/chart_customize_dlg.h"
#include "dialogs/graph_scaling_dlg.h"
#include "chart/chart_widget.h"

// Zero is the case singled out below: it fixes the rate at 16 points per second, takes pressure
// from the sensor record and keeps the scaling dialog from changing the time span.
int SweepCollectionKind(const CDeployDoc& doc)
{
    return doc.m_comm.m_conf.GetStartCommand();
}

namespace {

constexpr chart::ChartColor kCursorColor = 0xFF00FFFF;
constexpr chart::ChartColor kMarkColor = 0xFFFFFFFF;

// The measurement interval of the plan in seconds (at least 1).
int MeasurementInterval(const CDeployDoc& doc)
{
    // The lower limit also keeps SetTimeSpan from dividing by zero when it takes the reciprocal
    // for the sampling rate.
    return std::max<int>(1, doc.m_config.ProfileInterval);
}

// The scaling dialog used when no other was set.
bool RunScalingDialog(QWidget* parent, SweepScaling& v)
{
    // Cells, subtype and the two show flags only go in; the six values a person can edit are
    // copied back after OK.
    CGraphDlg dlg(parent);
    dlg.m_bShowBin = v.showBin ? 1 : 0;
    dlg.m_bShowLag2 = v.showLag2 ? 1 : 0;
    dlg.m_bSubType = v.subType;
    dlg.m_nCells = v.cells;
    dlg.m_nTimeSpan = v.timeSpan;
    dlg.m_dMaximum = v.yMaximum;
    dlg.m_dMinimum = v.yMinimum;
    dlg.m_nBin = v.bin;
    dlg.m_bApplyToAll = v.applyToAll;
    dlg.m_bLag2 = v.lag2;
    // Leaving here keeps v as it was, so the caller can simply return without restoring anything.
    if (dlg.exec() != IDOK)
        return false;
    v.timeSpan = dlg.m_nTimeSpan;
    v.yMaximum = dlg.m_dMaximum;
    v.yMinimum = dlg.m_dMinimum;
    v.bin = dlg.m_nBin;
    v.applyToAll = dlg.m_bApplyToAll;
    v.lag2 = dlg.m_bLag2;
    return true;
}

// Elapsed seconds as "H:MM:SS" with two-digit hours.
std::string ElapsedText(long long seconds)
{
    char text[48];
    // 3725 seconds give "01:02:05". The hours are not wrapped at a day and simply grow wider, so
    // 360000 seconds give "100:00:00".
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// CDataSweepView

CDataSweepView::CDataSweepView(CDeployDoc* doc, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_scalingDialog(RunScalingDialog)
{
    // Lets the view take the focus by click as well as by Tab, which is what makes focusInEvent
    // run and repaint the graph.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_doc)
        m_nTimeSpan = m_doc->m_settings.timeSpan;
    m_xMin = 0.0;
    m_xMax = m_nTimeSpan;
    // The layout makes the graph a child of this view, so Qt deletes it together with the view and
    // the destructor has nothing to do.
    m_graph = new chart::ChartWidget(chart::GraphKind::Line, this, kGraphId);
    layout->addWidget(m_graph);
    InitGraphWindow();
    // The chosen action belongs to the menu, so its id is read while the menu still exists; the
    // menu is deleted when the handler ends. Closing it without a choice gives a null action and
    // runs no command.
    connect(m_graph, &chart::ChartWidget::rightClicked, this, [this](int, QPoint globalPos) {
        std::unique_ptr<QMenu> menu(BuildContextMenu(this));
        if (QAction* chosen = menu->exec(globalPos))
            OnCommand(chosen->data().toInt());
    });
}

CDataSweepView::~CDataSweepView() = default;

void CDataSweepView::InitGraphWindow()
{
    chart::ChartModel& m = m_graph->Model();
    // ResetCells and AddData write this same value for missing points, so the model has to know it
    // before any cell is filled.
    m.noData = chart::kNoData;
    m.fontFace = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
    m.title = " ";
    m.subtitle = "";
    m.SetPointCount(m_nPoints);
}

// Hands the current series and point counts to the model before writing cells, so it has to run
// again whenever either count changes. Points the sweep has not reached hold the no-data value in
// both x and y.
void CDataSweepView::ResetCells()
{
    chart::ChartModel& m = m_graph->Model();
    m.SetSubsetCount(m_nSeries);
    m.SetPointCount(m_nPoints);
    for (int s = 0; s < m_nSeries; ++s) {
        m.SetCell(s, 0, 0.0, 0.0);
        for (int p = 1; p < m_nPoints; ++p)
            m.SetCell(s, p, chart::kNoData, chart::kNoData);
    }
}

void CDataSweepView::Clear()
{
    if (!m_doc)
        return;
    ResetCells();
    m_nSweepPos = 0;
    m_graph->Model().cursor = 0.0;
    RedrawIfActive();
}

// The owner is stored as a plain widget and asked here whether it is also a sweep owner. The
// result is null both without an owner and for a widget that does not implement the interface, and
// callers then treat the sweep as standing alone.
CSweepOwner* CDataSweepView::OwnerInterface() const
{
    return dynamic_cast<CSweepOwner*>(m_owner);
}

bool CDataSweepView::IsActiveTab() const
{
    const CSweepOwner* owner = OwnerInterface();
    return owner == nullptr || owner->ActiveView() == this;
}

// A hidden tab skips the repaint but its model stays up to date; showEvent and focusInEvent catch
// up when the tab comes forward.
void CDataSweepView::RedrawIfActive()
{
    if (IsActiveTab())
        m_graph->Redraw();
}

void CDataSweepView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    RedrawIfActive();
}

void CDataSweepView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RedrawIfActive();
}

int CDataSweepView::AxisUnderCursor() const
{
    // The left and right y axes share the plot: a click in its right half
    // addresses the right axis when there is one.
    if (m_nAxes <= 1)
        return 0;
    const QRect plot = m_graph->PlotRect();
    if (plot.isEmpty())
        return 0;
    // With a plot from x = 50 to 449 the centre is 249: a click at 300 addresses the right axis,
    // one at 249 still the left.
    return m_graph->LastCursor().x() > plot.center().x() ? 1 : 0;
}

int CDataSweepView::BinNumber() const
{
    const bool fromZero = m_doc && m_doc->m_config.ProfilerSubType != 0;
    return fromZero ? m_nBin : m_nBin + 1;
}

void CDataSweepView::ToggleFreezeAllFlag()
{
    m_bFreezeAll = !m_bFreezeAll;
    if (!m_bFreezeAll)
        m_bFreeze = false;
}

// Clear is greyed while a refresh is due, and both freeze entries work only during collection.
// Preserve is greyed in every state and has no case in OnCommand.
QMenu* CDataSweepView::BuildContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto add = [menu](const char* text, int id) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        return a;
    };
    const bool collecting = m_doc && m_doc->m_bCollecting;
    QAction* clear = add("&Clear", kCmdClear);
    clear->setEnabled(!(m_doc && m_doc->m_bRefreshDue));
    add("Undo &Zoom", kCmdUndoZoom);
    QAction* freeze = add("&Freeze", kCmdFreeze);
    freeze->setCheckable(true);
    freeze->setChecked(m_bFreeze);
    freeze->setEnabled(collecting);
    QAction* freezeAll = add("Freeze &All", kCmdFreezeAll);
    freezeAll->setCheckable(true);
    freezeAll->setChecked(m_bFreezeAll);
    freezeAll->setEnabled(collecting);
    add("&Preserve", kCmdPreserve)->setEnabled(false);
    menu->addSeparator();
    add(m_nQuantity == 0 || m_nQuantity == 1 ? "Scale/Data..." : "&Scaling...", kCmdScaling);
    add("C&ustomization...", kCmdCustomization);
    add("E&xport...", kCmdExport);
    return menu;
}

// An id without a case, Preserve included, is ignored.
void CDataSweepView::OnCommand(int id)
{
    switch (id) {
    case kCmdClear: OnClear(); break;
    case kCmdUndoZoom: OnUndoZoom(); break;
    case kCmdFreeze: OnFreeze(); break;
    case kCmdFreezeAll: OnFreezeAll(); break;
    case kCmdScaling: OnScaling(); break;
    case kCmdCustomization: OnCustomization(); break;
    case kCmdExport: OnExport(); break;
    default: break;
    }
}

void CDataSweepView::OnClear()
{
    if (CSweepOwner* owner = OwnerInterface())
        owner->ClearAll();
    else
        Clear();
}

void CDataSweepView::OnUndoZoom()
{
    m_graph->UndoZoom();
}

// While frozen, AddData drops incoming records and leaves the sweep position alone. After release
// the next record lands directly beside the last drawn one, so the time spent frozen leaves no gap
// on the x axis.
void CDataSweepView::OnFreeze()
{
    m_bFreeze = !m_bFreeze;
}

// The owner is expected to come back through ToggleFreezeAllFlag for its sweeps, so this sweep
// must not flip its own flag as well.
void CDataSweepView::OnFreezeAll()
{
    if (CSweepOwner* owner = OwnerInterface())
        owner->ToggleFreezeAll();
    else
        ToggleFreezeAllFlag();
}

void CDataSweepView::OnScaling()
{
    if (!m_doc || !m_scalingDialog)
        return;
    // Settled before the dialog opens, because the clicked axis decides both which range is
    // offered and which one receives the result.
    const int a = AxisUnderCursor();
    const CConfig& cfg = m_doc->m_config;
    const bool cellQuantity = m_nQuantity == 0 || m_nQuantity == 1 || m_nQuantity == 3;
    SweepScaling v;
    v.timeSpan = m_nTimeSpan;
    // Element 0 can stand for the whole array, since the dialog's result is written to all series
    // at once and ApplyScaling reads only this element.
    v.yMinimum = a == 0 ? m_yMin[0] : m_y2Min;
    v.yMaximum = a == 0 ? m_yMax[0] : m_y2Max;
    v.applyToAll = m_bApplyAll;
    v.lag2 = m_bLag2;
    v.bin = BinNumber();
    v.cells = cfg.NumberOfCells;
    v.subType = cfg.ProfilerSubType != 0 ? 1 : 0;
    v.showBin = cellQuantity;
    v.showLag2 = cellQuantity && cfg.HighResolution != 0;
    if (!m_scalingDialog(this, v))
        return;

    // The time span only changes while profiles are collected, and never
    // below four measurement intervals.
    if (SweepCollectionKind(*m_doc) != 0)
        m_nTimeSpan = std::max(v.timeSpan, 4 * MeasurementInterval(*m_doc));
    // Stores the limited value, not the typed one: while collecting with a 60 second interval, a
    // wish of 100 seconds is kept as 240.
    m_doc->m_settings.timeSpan = m_nTimeSpan;

    m_bLag2 = v.lag2;
    const int last = v.subType ? v.cells - 1 : v.cells;
    m_nBin = std::max(0, std::min(v.bin, last) - 1);

    // Apply-to-all writes the same range to both axes; otherwise only the clicked axis changes.
    m_bApplyAll = v.applyToAll;
    if (m_bApplyAll || a == 0) {
        m_yMin.fill(v.yMinimum);
        m_yMax.fill(v.yMaximum);
    }
    if (m_bApplyAll || a == 1) {
        m_y2Min = v.yMinimum;
        m_y2Max = v.yMaximum;
    }

    ApplyScaling();
    UpdateTitle();
    if (CSweepOwner* owner = OwnerInterface()) {
        owner->SetTimeSpan(m_nTimeSpan);
        owner->RedrawAll();
    } else {
        // SetTimeSpan empties the graph, so OK restarts the sweep even when only the y range was
        // changed.
        SetTimeSpan(m_nTimeSpan);
        RedrawIfActive();
    }
}

void CDataSweepView::OnCustomization()
{
    if (!chart::Customize(*m_graph) || !m_doc)
        return;
    // The dialog has already changed the model. Copying the limits back keeps the next
    // ApplyScaling from putting the old range in again.
    const chart::ChartModel& m = m_graph->Model();
    const int a = AxisUnderCursor();
    if (a == 0) {
        m_yMin[0] = m.yScale.minimum;
        m_yMax[0] = m.yScale.maximum;
    } else {
        m_y2Min = m.rightScale.minimum;
        m_y2Max = m.rightScale.maximum;
    }
    m_nTimeSpan = std::max(4 * MeasurementInterval(*m_doc), static_cast<int>(m.xScale.maximum));
}

void CDataSweepView::OnExport()
{
    m_graph->ExportDialog();
}

// ---------------------------------------------------------------------------
// CSingleSweepView

namespace {

struct QuantityTexts {
    int quantity;
    const char* title;
    const char* yLabel;
    const char* y2Label;
};

// The quantity numbers have gaps, so rows are searched by number and not indexed. The analog row
// has empty axis labels because SetupQuantity fills them from the settings.
constexpr QuantityTexts kTexts[] = {
    {CSingleSweepView::kVelocity, "Velocity", "m/s", ""},
    {CSingleSweepView::kAmplitude, "Amplitude", "counts", ""},
    {CSingleSweepView::kBattery, "Battery", "Volts", ""},
    {CSingleSweepView::kSoundSpeed, "Sound speed", "m/s", ""},
    {CSingleSweepView::kTemperature, "Temperature", "deg C", ""},
    {CSingleSweepView::kPressure, "Pressure", "dbar", ""},
    {CSingleSweepView::kAnalogInputs, "Analog inputs", "", ""},
    {CSingleSweepView::kAttitude, "Attitude", "Heading (deg)", "Pitch & Roll (deg)"},
};

// Returns null for a quantity without a row, and SetupQuantity then falls back to blank texts.
const QuantityTexts* TextsOf(int quantity)
{
    for (const QuantityTexts& t : kTexts)
        if (t.quantity == quantity)
            return &t;
    return nullptr;
}

struct DefaultRange {
    int quantity;
    double minimum, maximum, minimum2, maximum2;
};

// The second pair of limits is read for attitude (16) only; the other rows carry it as filler. The
// analog row (15) is a first value that SetupAnalogLabels replaces.
constexpr DefaultRange kRanges[] = {
    {0, -1, 1, -5, 5},          {1, 0, 256, -5, 5},       {4, 5, 20, -5, 5},
    {5, 1450, 1550, -5, 5},     {6, -5, 30, -5, 5},       {7, 0, 100, -5, 5},
    {15, 0, 65535, -5, 5},      {16, 0, 360, -45, 45},
};

// The analog input's mode has it sampled with the profiles.
bool WithProfiles(int mode)
{
    return mode == 1 || mode == 3;
}

}  // namespace

CSingleSweepView::CSingleSweepView(CDeployDoc* doc, QWidget* parent) : CDataSweepView(doc, parent) {}

// Reads the document unchecked, so callers must have tested m_doc first. Both the flag and an
// output code of 2 or 3 are needed; SetupQuantity and AddData share this test so that the series
// layout and the values written agree.
bool CSingleSweepView::ImuVelocity() const
{
    const CConfig& cfg = m_doc->m_config;
    return cfg.StilonFlag1254 != 0 && (cfg.StilonOutputCode == 2 || cfg.StilonOutputCode == 3);
}

// The order matters. SetupQuantity resets the title that UpdateTitle extends and sets the series
// count by which SetTimeSpan sizes the cells. SetupAnalogLabels comes after UpdateRange, which
// would otherwise put the default range back over the computed one.
void CSingleSweepView::SetQuantity(int quantity, QWidget* owner)
{
    m_nQuantity = quantity;
    m_owner = owner;
    SetupQuantity(true);
    UpdateTitle();
    UpdateRange();
    SetTimeSpan(m_nTimeSpan);
    if (quantity == kAnalogInputs)
        SetupAnalogLabels();
    m_graph->Redraw();
}

void CSingleSweepView::SetupQuantity(bool colors)
{
    if (!m_doc)
        return;
    const CConfig& cfg = m_doc->m_config;
    // The upper limit matches the four names in the tables below, so a damaged beam count cannot
    // index past them.
    m_nBeams = std::clamp<int>(cfg.NumberOfBeams, 1, 4);
    m_nCells = cfg.NumberOfCells;
    if (colors)
        ApplyColorScheme();

    chart::ChartModel& m = m_graph->Model();
    const QuantityTexts* texts = TextsOf(m_nQuantity);
    const DeploySettings& set = m_doc->m_settings;
    m.title = texts ? texts->title : " ";
    m.yLabel = texts ? texts->yLabel : "";
    m.rightLabel = texts ? texts->y2Label : "";
    if (m_nQuantity == kAnalogInputs) {
        m.yLabel = set.unit1;
        m.rightLabel = set.unit2;
    }
    m.xLabel = "Time (s)";

    // Series, labels and colours.
    std::vector<std::string> labels;
    std::vector<chart::ChartColor> seriesColors;
    const SchemeColors& scheme = m_doc->m_clrSchemeChart;
    auto schemeSeries = [&](int count) {
        // Series colours start at scheme entry 7, so the six series of the inertial layout use
        // entries 7 to 12.
        for (int i = 0; i < count; ++i)
            seriesColors.push_back(scheme[static_cast<std::size_t>(7 + i)]);
    };
    m.rightAxisSubsets = 0;
    m_nAxes = 1;
    switch (m_nQuantity) {
    case kVelocity: {
        static const char* const enu[] = {"East", "North", "Up", "Up2"};
        static const char* const xyz[] = {"X", "Y", "Z", "Z2"};
        static const char* const beam[] = {"Beam 1", "Beam 2", "Beam 3", "Beam 4"};
        // 0 selects the earth axes, 1 the instrument axes, and any other value the beams.
        const char* const* names = cfg.CoordinateSystem == 0 ? enu : cfg.CoordinateSystem == 1 ? xyz : beam;
        if (ImuVelocity()) {
            // AddData depends on this order: velocity component s goes to series s and its
            // inertial counterpart to series s + 3.
            labels = {names[0], names[1], names[2], "dVelX", "dVelY", "dVelZ"};
        } else {
            for (int b = 0; b < m_nBeams; ++b)
                labels.push_back(names[b]);
        }
        schemeSeries(static_cast<int>(labels.size()));
        break;
    }
    case kAmplitude:
        for (int b = 0; b < m_nBeams; ++b)
            labels.push_back("Beam " + std::to_string(b + 1));
        schemeSeries(m_nBeams);
        break;
    case kAnalogInputs:
        labels = {set.label1, set.label2};
        seriesColors = {0xFF00FF00, 0xFF0000FF};
        // Counts the series at the end of the list that belong to the right axis: here the second
        // input, for attitude below pitch and roll.
        m.rightAxisSubsets = 1;
        m_nAxes = 2;
        break;
    case kAttitude:
        labels = {"Heading", "Pitch", "Roll"};
        schemeSeries(3);
        m.rightAxisSubsets = 2;
        m_nAxes = 2;
        break;
    default:
        labels = {""};
        schemeSeries(1);
        break;
    }
    // Derived from the labels so that the two cannot disagree; a new quantity must push as many
    // colours as labels.
    m_nSeries = static_cast<int>(labels.size());
    m.SetSubsetCount(m_nSeries);
    m.SetLabels(labels);
    m.SetColors(seriesColors);
    m.SetLineTypes(std::vector<chart::LineType>(labels.size(), chart::LineType::Solid));
    m.shownSubsets.clear();
    if (m_nSeries == 1)
        m.shownSubsets = {0};

    // The sweep cursor at the left edge.
    m.cursor = 0.0;
    m.cursorColor = kCursorColor;
    ApplyScaling();
}

void CSingleSweepView::UpdateTitle()
{
    chart::ChartModel& m = m_graph->Model();
    if (m_nQuantity == 0 || m_nQuantity == 1 || m_nQuantity == 3) {
        // Cuts the suffix of an earlier call before adding the new one, so "Velocity - Cell 3"
        // becomes "Velocity - Cell 5" and the endings do not pile up. The base text is limited to
        // 64 characters.
        std::string title = m.title.substr(0, 64);
        const std::size_t cut = title.find(" - ");
        if (cut != std::string::npos && cut > 0)
            title.resize(cut);
        title += m_bLag2 ? std::string(" - Lag2") : " - Cell " + std::to_string(BinNumber());
        m.title = title;
    } else {
        m.subtitle = "";
    }
}

void CSingleSweepView::ApplyColorScheme()
{
    if (!m_doc)
        return;
    const SchemeColors& s = m_doc->m_clrSchemeChart;
    chart::Colors& c = m_graph->Model().colors;
    c.background = s[2];
    c.text = s[1];
    c.frame = s[1];
    c.plotTop = s[5];
    c.plotBottom = s[6];
}

// Sets fixed scales from the stored ranges and drops a zoom, which would otherwise hide the new
// limits. The right scale is touched only for the two quantities that have a right axis.
void CSingleSweepView::ApplyScaling()
{
    chart::ChartModel& m = m_graph->Model();
    m.yScale = {chart::ScaleMode::Fixed, m_yMin[0], m_yMax[0]};
    if (m_nQuantity == kAnalogInputs || m_nQuantity == kAttitude)
        m.rightScale = {chart::ScaleMode::Fixed, m_y2Min, m_y2Max};
    m.UndoZoom();
    m_graph->Redraw();
}

// Replaces a range set by hand with the default of the quantity. A quantity without a row keeps
// the limits it had.
void CSingleSweepView::UpdateRange()
{
    for (const DefaultRange& r : kRanges) {
        if (r.quantity != m_nQuantity)
            continue;
        m_yMin.fill(r.minimum);
        m_yMax.fill(r.maximum);
        if (m_nQuantity == kAttitude) {
            m_y2Min = r.minimum2;
            m_y2Max = r.maximum2;
        }
    }
    ApplyScaling();
}

void CSingleSweepView::SetupAnalogLabels()
{
    if (!m_doc)
        return;
    const DeploySettings& set = m_doc->m_settings;
    // Without a conversion the series carry raw counts: the axis runs from 0
    // to the analog chart's scale of the full 16-bit count plus its offset.
    // A stored scale that gives no range above 0 shows the counts as they are.
    auto countsMax = [](double scale, double offset) {
        // A scale of 0.5 with offset 10 gives a top of 32778. Scale and offset both 0 give 0,
        // which would leave the axis without height, so 65536 is used.
        const double top = scale * 65536.0 + offset;
        return std::isfinite(top) && top > 0.0 ? top : 65536.0;
    };
    m_yMin[0] = 0.0;
    m_yMax[0] = countsMax(set.chartScale1, set.chartOffset1);
    m_y2Min = 0.0;
    m_y2Max = countsMax(set.chartScale2, set.chartOffset2);
    const double salinity = m_doc->m_config.SalinitySetting;
    // The axis ends are the conversions of the lowest and highest 16-bit count at a fixed
    // temperature of 20, so the axis stays put while AddData converts with the measured
    // temperature.
    if (set.conversion1) {
        m_yMin[0] = ScaleAnalogInput(m_doc->m_analog[0], 0.0, 20.0, salinity);
        m_yMax[0] = ScaleAnalogInput(m_doc->m_analog[0], 65535.0, 20.0, salinity);
    }
    if (set.conversion2) {
        m_y2Min = ScaleAnalogInput(m_doc->m_analog[1], 0.0, 20.0, salinity);
        m_y2Max = ScaleAnalogInput(m_doc->m_analog[1], 65535.0, 20.0, salinity);
    }
    ApplyScaling();
}

void CSingleSweepView::SetTimeSpan(int span)
{
    // Resets the sweep position and cursor while the old point count still holds; the cells are
    // laid out again below once the new count is known.
    Clear();
    m_nTimeSpan = span;
    if (m_doc)
        m_doc->m_settings.timeSpan = span;

    chart::ChartModel& m = m_graph->Model();
    m.xScale = {chart::ScaleMode::Fixed, 0.0, static_cast<double>(span)};
    m_xMin = 0.0;
    m_xMax = span;

    if (m_doc) {
        const CConfig& cfg = m_doc->m_config;
        // Later rules win. An interval of 10 seconds gives 0.1 points per second, Flag1270 equal
        // to 1 makes that 1, Flag1154 multiplies the result by 4, and sensors-only collection
        // replaces whatever came out with 16.
        m_dSamplingRate = 1.0 / MeasurementInterval(*m_doc);
        if (cfg.Flag1270 == 1)
            m_dSamplingRate = 1.0;
        if (cfg.Flag1154)
            m_dSamplingRate *= 4.0;
        if (SweepCollectionKind(*m_doc) == 0)
            m_dSamplingRate = 16.0;
    }
    // 60 seconds at 16 per second give 960 points, while 60 seconds at one per 600 seconds round
    // down to 0 and are raised to 1. The limits are applied before the conversion to int, because
    // a double too large for an int has no defined result.
    const double wanted = std::floor(static_cast<double>(span) * m_dSamplingRate);
    m_nPoints = static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(kMaxPoints)));
    ResetCells();

    // While the display refreshes itself from downloaded files the span is
    // long: marks at every whole hour (with the elapsed time) and half hour.
    for (int i = 0; i < static_cast<int>(m.VerticalLines().size()); ++i)
        m.VerticalLine(i).shown = false;
    if (m_doc && m_doc->m_bRefreshDue) {
        m.cursorColor = kMarkColor;
        // Whole seconds between neighbouring points. A span of 7200 at one point per second gives
        // step 1 and marks at 0, 1800, 3600 and 5400; the right edge itself is no point and gets
        // none.
        const long long step = std::llround(static_cast<double>(span) / m_nPoints);
        int index = 0;
        // At four points per second the step rounds to 0 and every point would count as time 0, so
        // the loop then stops after the first.
        for (int p = 0; p < m_nPoints && (p == 0 || step > 0); ++p) {
            const long long t = p * step;
            if (t % 1800 != 0)
                continue;
            // Marks are filled from the front; those left over from an earlier, longer span stay
            // hidden by the loop above.
            chart::LineAnnotation& line = m.VerticalLine(index++);
            line.shown = true;
            line.position = static_cast<double>(t);
            line.color = kMarkColor;
            const bool hour = t % 3600 == 0;
            line.lineType = hour ? chart::LineType::MediumSolid : chart::LineType::Dot;
            // Half hours, such as 5400 seconds, get the dotted line without a text.
            line.text = hour ? "|B" + ElapsedText(t) : "";
        }
    }
    ApplyScaling();
}

void CSingleSweepView::AddData(QWidget* active)
{
    if (!m_doc || IsFrozen())
        return;
    // Wraps when the next record arrives, not after the last point, so the finished sweep and its
    // cursor stay in view until then.
    if (m_nSweepPos >= m_nPoints)
        m_nSweepPos = 0;
    chart::ChartModel& m = m_graph->Model();
    const int p = m_nSweepPos;
    // The inverse of the rate rule in SetTimeSpan: point 8 at 16 per second lies at 0.5 seconds.
    const double x = p / m_dSamplingRate;
    m.cursor = x;

    const CCurrentData& cur = m_doc->m_current;
    const CSensorData& sen = m_doc->m_sensor;
    // SetBinIndex accepts any number, so the index is limited here before it reaches the cell
    // array.
    const std::size_t bin =
        static_cast<std::size_t>(std::clamp(m_nBin, 0, CCurrentData::kMaxCells - 1));
    const CCurrentData::Cell& cell = cur.m_cell[bin];
    auto put = [&](int series, double y) {
        // Values are rounded to float precision before they are stored; the analog inputs below
        // bypass this and keep the full double.
        m.SetCell(series, p, x, static_cast<double>(static_cast<float>(y)));
    };
    switch (m_nQuantity) {
    case kVelocity:
        if (ImuVelocity()) {
            for (int s = 0; s < 3; ++s) {
                put(s, cell.velocity[static_cast<std::size_t>(s)]);
                put(s + 3, m_doc->m_ins.m_deltaVelocity[static_cast<std::size_t>(s)]);
            }
        } else {
            for (int s = 0; s < m_nSeries && s < CCurrentData::kMaxBeams; ++s)
                put(s, cell.velocity[static_cast<std::size_t>(s)]);
        }
        break;
    case kAmplitude:
        for (int s = 0; s < m_nSeries && s < CCurrentData::kMaxBeams; ++s)
            put(s, cell.amplitude[static_cast<std::size_t>(s)]);
        break;
    case kBattery: put(0, sen.m_battery); break;
    case kSoundSpeed: put(0, sen.m_soundSpeed); break;
    case kTemperature: put(0, sen.m_temperature); break;
    // Sensors-only collection takes the pressure from the sensor record, other kinds from the
    // current profile.
    case kPressure: put(0, SweepCollectionKind(*m_doc) == 0 ? sen.m_pressure : cur.m_pressure); break;
    case kAnalogInputs: {
        // An input with a conversion is drawn in the unit its axis shows.
        const CConfig& cfg = m_doc->m_config;
        const DeploySettings& set = m_doc->m_settings;
        auto input = [&](int series, int mode, WORD raw, int conversion) {
            // An input not sampled with the profiles still writes its point, as no-data at a valid
            // time, so an old value at this position does not survive the new sweep.
            double y = chart::kNoData;
            if (WithProfiles(mode)) {
                y = raw;
                if (conversion)
                    y = ScaleAnalogInput(m_doc->m_analog[static_cast<std::size_t>(series)], raw, sen.m_temperature,
                                         cfg.SalinitySetting);
            }
            m.SetCell(series, p, x, y);
        };
        input(0, cfg.AnalogInput1, sen.m_analogInput1, set.conversion1);
        input(1, cfg.AnalogInput2, sen.m_analogInput2, set.conversion2);
        break;
    }
    case kAttitude:
        put(0, sen.m_heading);
        put(1, sen.m_pitch);
        put(2, sen.m_roll);
        break;
    default: break;
    }
    // The other tabs only store the point here and paint it once they are shown.
    if (active == this)
        m_graph->Redraw();
    // Moved on last, so a record dropped at the top does not use up a position.
    ++m_nSweepPos;
}
