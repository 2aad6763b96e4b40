/*
 * Draws the records of four instrument checks (probe, range, stage and sine/cosine test) in one
 * line chart. SetMode prepares the titles, subsets, markers and default ranges of a check; AddData
 * then picks the decoder by record id, and the decoder validates the raw bytes through Held before
 * it fills the chart model and redraws. The axis limits live in the view's members and reach the
 * chart only through ApplyAxisRanges. m_nPoints holds the current point count, and setting it to
 * zero makes the next record size the chart afresh. The context menu's commands work on this same
 * state.
 */
#include "views/probe_view.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "config/record_helpers.h"
#include "config/structures.h"
#include "dialogs/chart_customize_dlg.h"
#include "dialogs/graph_scaling_dlg.h"
#include "document/deploy_doc.h"

namespace probe {

// The bounds are exclusive: 600000 Hz gives 1.25, exactly 610000 Hz gives 0.4 and exactly 1010000
// Hz gives 0.2.
double RangeCellStep(double frequencyHz)
{
    if (frequencyHz < 610000.0)
        return 1.25;
    if (frequencyHz < 1010000.0)
        return 0.4;
    return 0.2;
}

// Distance between two neighbouring samples, in the metres of the stage chart's axis. A factor of
// 100 gives 100 * 0.05 * 255 / 8000000, about 0.00016; a factor of 0 would put all samples at one
// distance.
double StageSpacing(unsigned factor)
{
    return factor * 0.05 * 255.0 / 8000000.0;
}

int StageQuality(const std::uint8_t* a, int m, int i)
{
    // The filter reads from a[i - 3] to a[i + 4], so samples near the ends get -1. With 100
    // samples, quality exists for 3 to 91; with fewer than 12 there is none.
    if (i <= 2 || i >= m - 8)
        return -1;
    // The weights add up to 1, so a flat signal of any level gives 0 after the division. A rise
    // from 0 to 100 at sample i gives 15900 / 256, which is 62; the opposite fall is negative and
    // is clamped to 0.
    const int sum = 229 * a[i] + 238 * a[i + 1] + 11 * a[i + 2] - 124 * a[i + 3] - 195 * a[i + 4] +
                    139 * a[i - 1] - 51 * a[i - 2] - 246 * a[i - 3];
    return std::clamp(sum / 256, 0, 255);
}

// All arguments must be positive, as they go into a logarithm and divisions. When the transmit
// length equals the cell step the logarithm is 0 and the result is 5 / 0.43, about 11.6. Longer
// transmits lower it, but not below 2 / 0.43, about 4.7.
double RangeMargin(double transmitMetres, double cellStep, double frequencyMhz)
{
    return std::max(2.0, 5.0 - 10.0 * std::log10(transmitMetres / cellStep) / frequencyMhz) / 0.43;
}

}  // namespace probe

namespace {


using chart::LineType;

// The lowest byte is red, followed by green and blue, with 0xFF in the top byte; 0xFF00FFFF is
// therefore yellow and not cyan.
constexpr chart::ChartColor kRed = 0xFF0000FF;
constexpr chart::ChartColor kGreen = 0xFF00FF00;
constexpr chart::ChartColor kDarkGreen = 0xFF008000;
constexpr chart::ChartColor kYellow = 0xFF00FFFF;
constexpr chart::ChartColor kWhite = 0xFFFFFFFF;
constexpr chart::ChartColor kCyan = 0xFFFFFF00;
constexpr chart::ChartColor kMagenta = 0xFFFF00FF;

// A check structure as the document keeps it: the bytes its size word
// covers. One larger than the buffer arrived cut short and is not drawn.
template <std::size_t N>
ByteView Held(const std::array<BYTE, N>& buffer)
{
    if (buffer[0] != 0xA5)
        return {};
    // Bytes 2 and 3 hold the size in 16-bit words, low byte first: 0x11 0x00 means 17 words, or 34
    // bytes.
    const std::size_t bytes = static_cast<std::size_t>(buffer[2] | (buffer[3] << 8)) * 2;
    if (bytes > N)
        return {};
    return ByteView(buffer.data(), bytes);
}

// Gives 0 to count - 1 for the chart's list of shown subsets; a negative count gives an empty
// list.
std::vector<int> Indexes(int count)
{
    std::vector<int> v(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] = i;
    return v;
}

}  // namespace

// The default for m_scalingDialog. The two limits are changed only when the user confirms, so a
// cancelled dialog leaves the caller's values as they were.
bool RunProbeScalingDialog(QWidget* parent, double& minimum, double& maximum)
{
    CGraphDlg dlg(parent);
    dlg.m_bShowTimeSpan = 0;
    dlg.m_dMinimum = minimum;
    dlg.m_dMaximum = maximum;
    if (dlg.exec() != IDOK)
        return false;
    minimum = dlg.m_dMinimum;
    maximum = dlg.m_dMaximum;
    return true;
}

CProbeView::CProbeView(CDeployDoc* doc, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_scalingDialog(RunProbeScalingDialog)
{
    setObjectName(QStringLiteral("probeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_graph = new chart::ChartWidget(chart::GraphKind::Line, this, kGraphId);
    m_graph->setObjectName(QStringLiteral("probeGraph"));
    layout->addWidget(m_graph);
    connect(m_graph, &chart::ChartWidget::rightClicked, this, [this](int, QPoint globalPos) {
        // The menu also has this view as parent, so without the unique_ptr each right click would
        // leave one more menu alive until the view goes. The chosen action belongs to the menu and
        // is read while the menu still exists.
        std::unique_ptr<QMenu> menu(BuildContextMenu(this));
        if (QAction* chosen = menu->exec(globalPos))
            OnCommand(chosen->data().toInt());
    });
    SetupGraph();
    Redraw();
}

CProbeView::~CProbeView() = default;

void CProbeView::SetupGraph()
{
    chart::ChartModel& m = m_graph->Model();
    m.noData = chart::kNoData;
    // An empty face name in the settings, or no document, falls back to the system's general font.
    m.fontFace = m_doc != nullptr && !m_doc->m_settings.graphFont.faceName.empty()
                     ? m_doc->m_settings.graphFont.faceName
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
    m.title = " ";
    m.subtitle.clear();
    if (m.SubsetCount() < 4)
        m.SetSubsetCount(4);
    // At least one point must exist before the loop below can write point 0 of the four subsets.
    m.SetPointCount(std::max(m.PointCount(), 1));
    for (int s = 0; s < 4; ++s)
        m.SetCell(s, 0, 0.0, 0.0);
}

void CProbeView::ApplyAxisRanges()
{
    chart::ChartModel& m = m_graph->Model();
    // Fixed scales keep the chart from fitting itself to the data. A change to the limit members
    // has no effect on the chart until this has run.
    m.xScale = {chart::ScaleMode::Fixed, m_xMin, m_xMax};
    m.yScale = {chart::ScaleMode::Fixed, m_yMin, m_yMax};
    m.rightScale = {chart::ScaleMode::Fixed, m_rMin, m_rMax};
}

void CProbeView::ApplyColorScheme()
{
    if (m_doc == nullptr)
        return;
    const SchemeColors& s = m_doc->m_clrSchemeChart;
    chart::ChartModel& m = m_graph->Model();
    m.colors.background = s[2];
    m.colors.text = s[1];
    m.colors.frame = s[1];
    m.colors.plotTop = s[5];
    m.colors.plotBottom = s[6];
    std::vector<chart::ChartColor> subsets;
    // Subset i takes scheme entry 7 + i. The limit of 10 keeps the highest entry read at 16,
    // however many subsets the chart has.
    for (int i = 0; i < std::max(m.SubsetCount(), 1) && i < 10; ++i)
        subsets.push_back(s[static_cast<std::size_t>(7 + i)]);
    m.SetColors(subsets);
}

namespace {

// What each check shows: title, axis labels, subsets and their labels, and
// the axis ranges until its records set them.
struct ModeSetup {
    const char* title;
    const char* xLabel;
    const char* yLabel;
    int subsets;
    std::vector<std::string> labels;
    double xMin, xMax, yMin, yMax;
};

// The mode is used directly as the row number, so it must be 0 to 3 and the rows must stay in the
// order of the mode constants. SetMode checks the mode before it calls this.
const ModeSetup& SetupOf(int mode)
{
    static const ModeSetup setups[4] = {
        {"Probe check", "Sample", "Amplitude (counts)", 3, {"Beam 1", "Beam 2", "Beam 3", "Beam 4"}, 0, 20, 0, 256},
        {"Range check", "Sample", "Amplitude (counts)", 4, {"Beam 1", "Beam 2", "Beam 3", "Beam 4"}, 40, 120, 0, 256},
        {"Stage check", "Amplitude (counts)", "Distance (m)", 2, {"Amplitude", "Quality"}, 0, 256, 0, 5},
        {"Sine/Cosine", "Sine (counts)", "Cosine (counts)", 1, {""}, -32768, 32768, -32768, 32768},
    };
    return setups[mode];
}

}  // namespace

void CProbeView::SetMode(int mode)
{
    if (mode < kProbeCheck || mode > kTest)
        return;
    m_nMode = mode;
    // The first record of the check sets the points and the range.
    m_nPoints = 0;
    // The grid belongs to the points of the earlier test; left filled, it would make new samples
    // on those spots count as already drawn.
    m_testCells.clear();
    m_nStartCount = 0;
    chart::ChartModel& m = m_graph->Model();
    // The checks reuse the same line indexes for different markers, so those of the previous check
    // are removed first.
    m.ClearAnnotations();
    const ModeSetup& setup = SetupOf(mode);
    m.title = setup.title;
    m.xLabel = setup.xLabel;
    m.yLabel = setup.yLabel;
    m.SetSubsetCount(setup.subsets);
    m.SetLabels(setup.labels);
    m.SetLineTypes(std::vector<LineType>(static_cast<std::size_t>(setup.subsets), LineType::Solid));
    m.shownSubsets.clear();
    // Runs after SetSubsetCount, because it makes one colour per subset, and before the stage
    // setup, which puts its own two colours in their place.
    ApplyColorScheme();
    m_xMin = setup.xMin, m_xMax = setup.xMax, m_yMin = setup.yMin, m_yMax = setup.yMax;
    if (mode == kRangeCheck)
        m.SetPointCount(80);
    if (mode == kTest) {
        // The test draws a cloud with no order between samples, so its points are not joined. It
        // starts with none, and TestRecord adds them.
        m.SetLineTypes({LineType::Points});
        m.SetPointCount(0);
    }
    if (mode == kStageCheck) {
        m.SetColors({kGreen, kYellow});
        m.rightLabel = "Pressure";
        const chart::ChartColor colors[5] = {kWhite, kRed, kRed, kCyan, kMagenta};
        const char* texts[5] = {"|RPressure", "", "", "|RStage", "|RStage(P)"};
        // Only the look of the lines is set here. StageRecord gives line i its position from
        // levels[i], so these arrays and that one must keep the same order.
        for (int i = 0; i < 5; ++i) {
            chart::LineAnnotation& h = m.HorizontalLine(i);
            h.lineType = LineType::Dash;
            h.color = colors[i];
            h.text = texts[i];
        }
        chart::LineAnnotation& threshold = m.VerticalLine(0);
        threshold.lineType = LineType::Dot;
        threshold.color = kRed;
        threshold.text = "|HThreshold";
        // Captions without values, shown until the first stage record replaces both blocks.
        m.textBlocks = {"Roll|Stage|Stage(P)", "Pitch||Pressure"};
    }
    ApplyAxisRanges();
    Redraw();
}

void CProbeView::AddData(int id)
{
    // Records are drawn only during collection or playback. Those arriving while the view is
    // frozen are dropped and not queued, so unfreezing does not catch up on them.
    if (m_doc == nullptr || (m_doc->m_bCollecting == 0 && m_doc->m_bPlayback == 0) || m_bFreeze)
        return;
    switch (id) {
    case 0x07: ProbeRecord(); break;
    case 0x41: RangeRecord(); break;
    case 0x42: StageRecord(); break;
    case 0x03: TestRecord(); break;
    default: break;
    }
}

// The sample count is at byte 4, the start count at byte 6, and the amplitudes follow from byte 8,
// one beam after another. The beam count comes from the plan. Three beams of 100 samples need 308
// bytes.
void CProbeView::ProbeRecord()
{
    const ByteView s = Held(m_doc->m_probeRaw);
    const int beams = m_doc->m_config.NumberOfBeams;
    const int n = s.U16(4);
    // A record whose beams or samples do not fit what it holds is not drawn.
    if (s.size() < 8 || beams < 1 || beams > 4 || n < 1 ||
        8 + static_cast<std::size_t>(beams) * static_cast<std::size_t>(n) > s.size())
        return;
    const auto startCount = static_cast<std::int16_t>(s.U16(6));
    chart::ChartModel& m = m_graph->Model();
    if (m.SubsetCount() < beams)
        m.SetSubsetCount(beams);
    // Hides the subsets beyond the plan's beams, since the model may hold more than are filled
    // here.
    m.shownSubsets = Indexes(beams);
    const CConfig& plan = m_doc->m_config;
    // In the high velocity range the same number of samples covers a distance 2.5 times shorter.
    const double velocityScale = m_doc->m_comm.m_conf.IsHighVelocityRange() ? 2.5 : 1.0;
    // The distance axis is worked out again only when the record's shape changes. SetMode and
    // OnClear set m_nPoints to 0, so the first record after either one enters here.
    if (n != m_nPoints || startCount != m_nStartCount) {
        m.xLabel = "Range (m)";
        m_nPoints = n;
        m_nStartCount = startCount;
        // A start count of zero or less means that sampling begins at distance 0.
        m_dFirstDistance = startCount > 0
                               ? plan.BlankingFromCounts(static_cast<std::int16_t>(plan.T1), startCount, plan.Frequency) * 0.01
                               : 0.0;
        const double range = plan.RangeFromSamples(static_cast<std::int16_t>(n), plan.Frequency) * 0.01 / velocityScale;
        m_xMin = m_dFirstDistance;
        // Rounded up to the next tenth: a start of 0.5 and a range of 3.12 end the axis at 3.7.
        m_xMax = std::ceil((m_dFirstDistance + range) * 10.0) * 0.1;
        ApplyAxisRanges();
        m.SetPointCount(m_nPoints);
    }
    for (int b = 0; b < beams; ++b)
        for (int i = 0; i < n; ++i) {
            // Must use the same scale as the axis limits above, or the curve would not span the
            // axis. Sample 0 lies at the first distance.
            const double x =
                m_dFirstDistance + plan.RangeFromSamples(static_cast<std::int16_t>(i), plan.Frequency) * 0.01 / velocityScale;
            m.SetCell(b, i, x, s.U8(8 + static_cast<std::size_t>(b * n + i)));
        }
    Redraw();
}

// The beam count is at byte 10, one reference level per beam from byte 14, and the amplitudes from
// byte 32, beam after beam. Three beams of 30 cells need 122 bytes.
void CProbeView::RangeRecord()
{
    const ByteView s = Held(m_doc->m_rangeRaw);
    const int beams = s.U16(10);
    if (s.size() < 34 || beams < 1 || beams > 4)
        return;
    const int cells = GetCellsFromSize(0x41, static_cast<int>(s.size()), beams);
    if (cells < 1 || 32 + static_cast<std::size_t>(beams) * static_cast<std::size_t>(cells) > s.size())
        return;
    const CConfig& plan = m_doc->m_config;
    const double mhz = plan.Frequency * 1e-6;
    const double d1 = BeamToVertical(plan.BlankingDistance * 0.01);
    const double d2 = BeamToVertical(plan.CellSize);
    const double c = probe::RangeCellStep(plan.Frequency);
    chart::ChartModel& m = m_graph->Model();
    if (m.SubsetCount() < beams)
        m.SetSubsetCount(beams);
    m.shownSubsets = Indexes(beams);
    if (cells != m_nPoints) {
        m_xMin = 0.0;
        // 80 cells at a step of 1.25 give an axis from 0 to 100.
        m_xMax = cells * c;
        m_nPoints = cells;
        ApplyAxisRanges();
        m.SetPointCount(m_nPoints);
    }
    // Markers at the blanking and the quarter cells of the first cells.
    const bool longCells = m_doc->m_comm.m_conf.GetUserWord(17) == 3;
    // Entry 0 is not used, as the first line stands at half the blanking. With d1 = 2 and d2 = 4
    // the five lines stand at 1, 2, 3, 5 and 7.
    const double quarters[5] = {0.0, 0.0, 1.0, 3.0, 5.0};
    for (int i = 0; i < 5; ++i) {
        chart::LineAnnotation& line = m.VerticalLine(i);
        line.shown = true;
        line.position = i == 0 ? d1 / 2.0 : d1 + quarters[i] * d2 / 4.0;
    }
    // Four more lines at 7, 9, 11 and 13 quarters of a cell. They are hidden, not removed, when
    // the cells are not long, so that their indexes stay in use.
    for (int i = 5; i <= 8; ++i) {
        chart::LineAnnotation& line = m.VerticalLine(i);
        line.shown = longCells;
        line.position = d1 + (7.0 + 2.0 * (i - 5)) * d2 / 4.0;
        if (!longCells)
            line.text.clear();
    }
    // Stands 1.5 cells beyond the blanking, or 3.5 with long cells: at 8 or 16 when d1 = 2 and d2
    // = 4.
    const double marker = d1 + (longCells ? 14.0 : 6.0) * d2 / 4.0;
    m.VerticalLine(9).shown = true;
    m.VerticalLine(9).position = marker;

    const double margin = probe::RangeMargin(plan.T1Cm * 0.01, c, mhz);
    // Starts at cells, which means that no weak cell was found.
    int weak = cells;
    for (int b = 0; b < beams; ++b)
        for (int i = 0; i < cells; ++i) {
            const BYTE amplitude = s.U8(32 + static_cast<std::size_t>(b * cells + i));
            m.SetCell(b, i, (i + 1) * c + 0.2, amplitude);
            // Only the first two beams decide, and i < weak keeps the nearest weak cell of both.
            // With a level of 40 and a margin of 11.6, an amplitude of 51 is weak and 52 is not.
            if (b < 2 && i < weak && s.U8(14 + static_cast<std::size_t>(b)) + margin > amplitude)
                weak = i;
        }
    // The band of the previous record would otherwise remain when the signal has become strong
    // enough.
    m.bands.clear();
    chart::LineAnnotation& limit = m.VerticalLine(10);
    limit.shown = weak < cells;
    if (weak < cells) {
        // With weak = 12 and a step of 0.4 the limit stands at 4.8; a marker at 8 then gives a red
        // band from 4.8 to 8.
        const double xk = weak * c;
        limit.position = xk;
        if (marker > xk) {
            // The weak signal begins before the cell the marker stands for:
            // red from it up to the marker.
            limit.color = kRed;
            m.bands.push_back({xk, marker, kRed});
        } else {
            // The limit lies beyond the marker: one thin green mark.
            limit.color = kDarkGreen;
        }
    }
    Redraw();
}

// A 32-byte header is followed by one amplitude byte per sample. Pressure, stage and the first
// distance are stored in thousandths of a metre, roll and pitch in tenths of a degree.
void CProbeView::StageRecord()
{
    const ByteView s = Held(m_doc->m_stageRaw);
    if (s.size() < 34)
        return;
    const int samples = GetCellsFromSize(0x42, static_cast<int>(s.size()), 1);
    if (samples < 1 || 32 + static_cast<std::size_t>(samples) > s.size())
        return;
    const CConfig& plan = m_doc->m_config;
    const double spacing = probe::StageSpacing(s.U16(16));
    const double pressure = s.U16(10) * 0.001;
    const double stage = s.I16(12) * 0.001;
    const double pressureStage = s.I16(18) * 0.001;
    chart::ChartModel& m = m_graph->Model();
    // The second and third levels lie 0.4 either side of the pressure, but the upper one is never
    // below 0.8: a pressure of 0.3 gives -0.1 and 0.8. The plan's offset is taken off both stage
    // lines, while the text below prints the stages without it.
    const double levels[5] = {pressure, pressure - 0.4, std::max(pressure + 0.4, 0.8), stage - plan.RavikValue618,
                              pressureStage - plan.RavikValue618};
    for (int i = 0; i < 5; ++i) {
        m.HorizontalLine(i).shown = true;
        m.HorizontalLine(i).position = levels[i];
    }
    m.VerticalLine(0).shown = true;
    m.VerticalLine(0).position = plan.RavikWord221;
    char text[160];
    std::snprintf(text, sizeof text, "Roll: %.1lf deg|Stage: %.3lf m (Q=%d)|Stage(P): %.3lf m (Q=%d)", s.I16(8) * 0.1,
                  stage, static_cast<int>(s.U16(14)), pressureStage, static_cast<int>(s.U16(20)));
    // Copied out because the buffer is written again for the second block.
    std::string left = text;
    std::snprintf(text, sizeof text, "Pitch: %.1lf deg||Pressure: %.3lf m", s.I16(6) * 0.1, pressure);
    m.textBlocks = {left, text};
    // The distances run from the first sample's; the axis covers them all.
    m_yMin = s.U16(4) * 0.001;
    // Worked out for each record, so limits set in the scaling dialog last only until the next
    // stage record. A start of 0.1 with 200 samples spaced 0.01 ends at 2.1.
    m_yMax = m_yMin + samples * spacing;
    if (samples != m_nPoints) {
        m_nPoints = samples;
        m.SetPointCount(m_nPoints);
    }
    // Outside the size test above, since the start distance and the spacing can change while the
    // sample count stays the same.
    ApplyAxisRanges();
    const std::uint8_t* a = s.data() + 32;
    for (int i = 0; i < samples; ++i) {
        const double y = m_yMin + i * spacing;
        // Distance runs upwards in this check, so the amplitude is the x value and the distance
        // the y value.
        m.SetCell(0, i, a[i], y);
        const int quality = probe::StageQuality(a, samples, i);
        if (quality < 0)
            m.SetCell(1, i, chart::kNoData, chart::kNoData);
        else
            m.SetCell(1, i, quality, y);
    }
    Redraw();
}

int CProbeView::TestCell(double sine, double cosine)
{
    // Adding 32768 moves the signed 16-bit range to 0..65535, and the shift then joins
    // neighbouring counts into one column; a sine of -32768 falls in column 0. The clamp keeps the
    // index inside the grid, which must have kTestGrid columns and rows for this shift.
    const int column = std::clamp(static_cast<int>(sine) + 32768, 0, 65535) >> kTestCellShift;
    const int row = std::clamp(static_cast<int>(cosine) + 32768, 0, 65535) >> kTestCellShift;
    return row * kTestGrid + column;
}

void CProbeView::TestRecord()
{
    const ByteView s = Held(m_doc->m_testRaw);
    if (s.size() < 4)
        return;
    // The size word counts 16-bit words: two for the header and three per sample. A size of 32
    // gives 10 samples, which take 4 + 60 = 64 bytes.
    const int samples = (static_cast<int>(s.U16(2)) - 2) / 3;
    if (samples < 1 || 4 + 6 * static_cast<std::size_t>(samples) > s.size())
        return;
    chart::ChartModel& m = m_graph->Model();
    if (m.SubsetCount() < 1)
        m.SetSubsetCount(1);
    // The grid is made with the first record after SetMode or OnClear, both of which leave it
    // empty.
    if (m_testCells.empty())
        m_testCells.assign(static_cast<std::size_t>(kTestGrid) * kTestGrid, false);
    // A sample that falls on a spot of the cloud already drawn adds nothing
    // to the picture; only samples on new spots are kept, so that the
    // redraw follows what the cloud covers, not how long the test has run.
    std::vector<std::pair<double, double>> fresh;
    for (int j = 0; j < samples; ++j) {
        const std::size_t at = 4 + 6 * static_cast<std::size_t>(j);
        // Each sample takes 6 bytes; its first word is skipped, and sine and cosine are the second
        // and third.
        const double sine = s.I16(at + 2), cosine = s.I16(at + 4);
        const auto cell = static_cast<std::size_t>(TestCell(sine, cosine));
        if (m_testCells[cell])
            continue;
        // Marked at once, so that a second sample on the same spot within this record is dropped
        // too.
        m_testCells[cell] = true;
        fresh.emplace_back(sine, cosine);
    }
    const int added = static_cast<int>(fresh.size());
    // The oldest points make room once the cap is reached.
    const int drop = std::max(0, m_nPoints + added - kMaxTestPoints);
    if (drop > 0) {
        chart::Subset& set = m.At(0);
        const auto n = std::min<std::ptrdiff_t>(drop, static_cast<std::ptrdiff_t>(set.x.size()));
        // Frees the spots of the points about to go, so that later samples there are drawn again.
        // It must run before the erase, which removes the coordinates it needs.
        for (std::ptrdiff_t k = 0; k < n; ++k)
            m_testCells[static_cast<std::size_t>(TestCell(set.x[static_cast<std::size_t>(k)], set.y[static_cast<std::size_t>(k)]))] = false;
        set.x.erase(set.x.begin(), set.x.begin() + n);
        set.y.erase(set.y.begin(), set.y.begin() + n);
        m_nPoints -= drop;
    }
    const int first = m_nPoints;
    m_nPoints += added;
    // The model is enlarged first; the points already there keep their places and the new ones are
    // written after them.
    m.SetPointCount(m_nPoints);
    for (int j = 0; j < added; ++j)
        m.SetCell(0, first + j, fresh[static_cast<std::size_t>(j)].first, fresh[static_cast<std::size_t>(j)].second);
    Redraw();
}

void CProbeView::Redraw()
{
    m_graph->Redraw();
}

// ---- Context menu ---------------------------------------------------------------

QMenu* CProbeView::BuildContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The command id travels in the action's data; the right-click handler reads it from there and
    // passes it to OnCommand.
    auto add = [menu](const char* text, int id) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        return a;
    };
    // The same condition as in AddData: freezing and preserving can be chosen only while records
    // are being drawn.
    const bool running = m_doc != nullptr && (m_doc->m_bCollecting != 0 || m_doc->m_bPlayback != 0);
    add("&Clear", kCmdClear);
    add("Undo &Zoom", kCmdUndoZoom);
    QAction* freeze = add("&Freeze", kCmdFreeze);
    freeze->setCheckable(true);
    freeze->setChecked(m_bFreeze);
    freeze->setEnabled(running);
    QAction* freezeAll = add("Freeze &All", kCmdFreezeAll);
    freezeAll->setEnabled(false);
    QAction* preserve = add("&Preserve", kCmdPreserve);
    preserve->setCheckable(true);
    preserve->setChecked(m_bPreserve);
    preserve->setEnabled(running);
    menu->addSeparator();
    add("&Scaling...", kCmdScaling);
    add("C&ustomization...", kCmdCustomization);
    add("E&xport...", kCmdExport);
    return menu;
}

// An id without a case here is ignored.
void CProbeView::OnCommand(int id)
{
    switch (id) {
    case kCmdClear: OnClear(); break;
    case kCmdUndoZoom: OnUndoZoom(); break;
    case kCmdFreeze: OnFreeze(); break;
    case kCmdPreserve: OnPreserve(); break;
    case kCmdScaling: OnScaling(); break;
    case kCmdCustomization: OnCustomization(); break;
    case kCmdExport: OnExport(); break;
    default: break;
    }
}

void CProbeView::OnClear()
{
    chart::ChartModel& m = m_graph->Model();
    // The zero count makes the next probe or range record set its distance axis again. The grid
    // has to go together with the points, or the cleared spots would never be drawn again.
    m_nPoints = 0;
    m_testCells.clear();
    m.SetPointCount(0);
    Redraw();
}

void CProbeView::OnUndoZoom()
{
    m_graph->UndoZoom();
}

void CProbeView::OnFreeze()
{
    // The picture stays as it is; the flag takes effect in AddData when the next record arrives.
    m_bFreeze = !m_bFreeze;
}

void CProbeView::OnPreserve()
{
    m_bPreserve = !m_bPreserve;
    // The view keeps its own copy of the state for the menu's check mark, so both must change
    // together.
    m_graph->SetPreserve(m_bPreserve);
}

void CProbeView::OnScaling()
{
    if (!m_scalingDialog)
        return;
    // Works on copies, so a cancelled dialog leaves the axis limits untouched.
    double minimum = m_yMin, maximum = m_yMax;
    if (!m_scalingDialog(this, minimum, maximum))
        return;
    m_yMin = minimum;
    m_yMax = maximum;
    // Sine and cosine share one scale, so limits of -1000 and 1000 apply to both axes. The other
    // checks keep their x range.
    if (m_nMode == kTest) {
        m_xMin = minimum;
        m_xMax = maximum;
    }
    ApplyAxisRanges();
    Redraw();
}

void CProbeView::OnCustomization()
{
    chart::Customize(*m_graph);
}

void CProbeView::OnExport()
{
    m_graph->ExportDialog();
}
