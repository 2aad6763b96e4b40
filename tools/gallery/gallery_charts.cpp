// The graph kinds of the chart layer, filled with made-up data of the shapes
// the program's graphs show.
#include <cmath>

#include "gallery.h"
#include "dialogs/chart_customize_dlg.h"
#include "chart/chart_widget.h"

using namespace chart;

namespace {

// The dark colour scheme of the graphs: text, frame and series colours.
void DarkScheme(ChartModel& m)
{
    m.colors = {0xFF000000, 0xFFFFFFFF, 0xFFC0C0C0, 0xFF400000, 0xFF000000};
}

// Opaque ARGB colours. The pictures pick them by index, so reordering them recolours several
// graphs.
constexpr ChartColor kSeries[] = {0xFF00FF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00, 0xFF0080FF, 0xFFFF8080};

}  // namespace

GALLERY_ENTRY(chart_line_gaps_right_axis, "Line graph: sweep with gaps, right axis, cursor and annotations")
{
    auto w = std::make_unique<ChartWidget>(GraphKind::Line, nullptr, 100);
    w->resize(720, 420);
    // This is a reference to the widget's own model, not a copy. The picture functions make all
    // their changes through it and call Redraw() after the last one.
    ChartModel& m = w->Model();
    DarkScheme(m);
    m.title = "Attitude";
    m.xLabel = "Time (s)";
    m.yLabel = "Heading (deg)";
    m.rightLabel = "Pitch & Roll (deg)";
    m.SetSubsetCount(3);
    m.SetPointCount(120);
    m.SetLabels({"Heading", "Pitch", "Roll"});
    m.SetColors({kSeries[0], kSeries[1], kSeries[2]});
    // Pitch and roll go to the right axis. They swing by only 10 and 6 degrees and would look
    // almost flat on the heading's scale of 0 to 360.
    m.rightAxisSubsets = 2;
    // The 120 points would span the 60 s axis at half a second each, but only 90 are filled. The
    // sweep thus ends at 44.5 s, just before the cursor at 45. The heading's gap, points 40 to 47,
    // lies at 20 to 23.5 s.
    for (int p = 0; p < 90; ++p) {
        const double t = p * 0.5;
        // A gap of missing values in the middle of the heading.
        m.SetCell(0, p, t, p >= 40 && p < 48 ? kNoData : 180 + 60 * std::sin(t / 6));
        m.SetCell(1, p, t, 10 * std::sin(t / 2));
        m.SetCell(2, p, t, 6 * std::cos(t / 3));
    }
    m.xScale = {ScaleMode::Fixed, 0, 60};
    m.yScale = {ScaleMode::Fixed, 0, 360};
    m.rightScale = {ScaleMode::Fixed, -45, 45};
    m.cursor = 45.0;
    m.HorizontalLine(0) = {true, 300, LineType::Dash, 0xFF0000FF, "|RLimit"};
    m.VerticalLine(1) = {true, 20, LineType::Dot, 0xFFFFFFFF, "|HMark"};
    m.points.push_back({10, 90, Marker::Triangle, 0xFF00FFFF, "  Event", TextAlign::Left});
    m.textBlocks = {"Roll: 1.2 deg|Stage: 2.345 m (Q=9)", "Pitch: -0.4 deg||Pressure: 3.210 m"};
    w->Redraw();
    return w;
}

GALLERY_ENTRY(chart_line_dates, "Line graph: date x axis with a band")
{
    auto w = std::make_unique<ChartWidget>(GraphKind::Line, nullptr, 300);
    w->resize(640, 360);
    ChartModel& m = w->Model();
    DarkScheme(m);
    m.title = "Temperature  12.34 deg C";
    m.xLabel = "Time";
    m.yLabel = "Degrees C";
    m.dateX = true;
    m.SetSubsetCount(1);
    m.SetPointCount(30);
    const double start = 45366.5;  // 2024-03-15 12:00
    // One second is 1/86400 of a day. The points cover seconds 0 to 29, and the axis below ends at
    // second 30.
    for (int p = 0; p < 30; ++p)
        m.SetCell(0, p, start + p / 86400.0, 12 + 0.3 * std::sin(p / 4.0));
    m.xScale = {ScaleMode::Fixed, start, start + 30 / 86400.0};
    m.yScale = {ScaleMode::Fixed, 11, 13};
    // The band's limits are in the units of the x axis, here days: it covers seconds 20 to 25 of
    // the sweep.
    m.bands.push_back({start + 20 / 86400.0, start + 25 / 86400.0, 0xFF008000});
    w->Redraw();
    return w;
}

GALLERY_ENTRY(chart_polar_arrows, "Polar graph: current and wave arrows")
{
    auto w = std::make_unique<ChartWidget>(GraphKind::Polar, nullptr, 200);
    w->resize(420, 420);
    ChartModel& m = w->Model();
    DarkScheme(m);
    m.title = "Current";
    m.SetSubsetCount(3);
    m.SetPointCount(5);
    m.SetLabels({"  1.0m  ", "  3.0m  ", "  5.0m  "});
    m.SetColors({kSeries[1], kSeries[2], kSeries[3]});
    m.SetLineTypes({LineType::MediumSolid, LineType::MediumSolid, LineType::MediumSolid});
    m.yScale = {ScaleMode::MaximumFixed, 0, 1.0};
    const double speed[] = {0.8, 0.55, 0.3}, dir[] = {40, 75, 120};
    for (int k = 0; k < 3; ++k) {
        // An arrow from the centre with its head at the tip.
        const double r = std::max(speed[k] - 1.0 / 15, speed[k] - speed[k] / 15);
        // Each cell is a direction and a speed. The order centre, tip, barb, tip, other barb lets
        // one unbroken line draw shaft and head, so it must not change. The barbs lie 3 degrees to
        // either side at radius r, which is shorter than the speed by a fifteenth of it, or by
        // 1/15 if that is less: for 0.8, r is about 0.747.
        const double cells[5][2] = {{dir[k], 0}, {dir[k], speed[k]}, {dir[k] - 3, r}, {dir[k], speed[k]}, {dir[k] + 3, r}};
        for (int p = 0; p < 5; ++p)
            m.SetCell(k, p, cells[p][0], cells[p][1]);
    }
    w->Redraw();
    return w;
}

GALLERY_ENTRY(chart_contour, "Contour: direction by frequency")
{
    auto w = std::make_unique<ChartWidget>(GraphKind::Contour, nullptr, 200);
    w->resize(640, 420);
    ChartModel& m = w->Model();
    DarkScheme(m);
    m.title = "Wave spectrum";
    m.xLabel = "Frequency (Hz)";
    m.yLabel = "Direction (deg)";
    const int freqs = 60;
    m.SetSubsetCount(39);
    m.SetPointCount(freqs);
    m.SetColors(ContourPalette());
    double largest = 0;
    // Each subset is one direction, from 0 to 380 degrees in tens, so the last two repeat 10 and
    // 20 degrees as positions past the full circle. Frequencies run from 0.02 to 0.61 Hz. The peak
    // of 3.0 lies at 200 degrees and 0.12 Hz (d = 20, i = 10); 45 degrees or 0.04 Hz away from it
    // the value falls to 1/e, about 1.1.
    for (int d = 0; d < 39; ++d)
        for (int i = 0; i < freqs; ++i) {
            const double f = 0.02 + 0.01 * i;
            const double spread = std::exp(-std::pow((10.0 * d - 200) / 45.0, 2));
            const double energy = 3.0 * std::exp(-std::pow((f - 0.12) / 0.04, 2));
            const double z = energy * spread;
            m.SetCell(d, i, f, 10.0 * d);
            m.SetZ(d, i, z);
            largest = std::max(largest, z);
        }
    // The step depends on the largest value, which is known only after all cells are filled.
    m.contourStep = ContourStep(largest);
    w->Redraw();
    return w;
}

GALLERY_ENTRY(chart_customize_dialog, "Graph customization dialog")
{
    ChartModel m;
    // A small model is enough here: only subset 0 gets values, from -1 to 1 over x 0 to 60, inside
    // the fixed y range of -2 to 2. The other subset is assigned to the right axis.
    m.SetSubsetCount(2);
    m.SetPointCount(2);
    m.SetCell(0, 0, 0, -1);
    m.SetCell(0, 1, 60, 1);
    m.rightAxisSubsets = 1;
    m.yScale = {ScaleMode::Fixed, -2, 2};
    auto dlg = std::make_unique<ChartCustomizeDlg>(m);
    dlg->InitDialog();
    return dlg;
}

GALLERY_ENTRY(chart_points, "Line graph: a cloud of readings drawn as points")
{
    auto w = std::make_unique<ChartWidget>(GraphKind::Line, nullptr, 300);
    w->resize(420, 420);
    ChartModel& m = w->Model();
    DarkScheme(m);
    m.subtitle = "Horizontal field";
    m.xLabel = "X (counts)";
    m.yLabel = "Y (counts)";
    m.SetSubsetCount(1);
    m.SetPointCount(360);
    m.SetLineTypes({LineType::Points});
    // One point per degree gives an ellipse about (120, -40): X from -180 to 420, Y from -300 to
    // 220. The widget is square and both axes span -500 to 500, so the off-centre position and the
    // unequal radii of 300 and 260 remain visible.
    for (int p = 0; p < 360; ++p)
        m.SetCell(0, p, 120 + 300 * std::cos(p * M_PI / 180), -40 + 260 * std::sin(p * M_PI / 180));
    m.xScale = {ScaleMode::Fixed, -500, 500};
    m.yScale = {ScaleMode::Fixed, -500, 500};
    w->Redraw();
    return w;
}
