/*
 * Drives the chart widget as a user would and checks the results through its model: coordinate
 * mapping, zooming by mouse, right clicks, file export and the dialog that edits the scales. Tests
 * fill the model, then call Redraw, which lays out the plot; pixel and graph coordinates can be
 * converted only after that. A zoom lives in the model, so it survives further redraws until
 * UndoZoom removes it. Mouse events are sent straight to the child widget that draws the plot.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>

#include "support/gui_app.h"
#include "support/scripted.h"
#include "support/temp_dir.h"
#include "dialogs/chart_customize_dlg.h"
#include "chart/chart_widget.h"

namespace {

using namespace chart;
using testsupport::GuiApp;

// The two subsets differ widely in size, so the second goes on the right axis. All three scales
// are fixed, which keeps the plot's edges at known values whatever the data are. Tests of other
// graph kinds replace the scales they need.
void FillLine(ChartModel& m)
{
    m.SetSubsetCount(2);
    m.SetPointCount(50);
    for (int p = 0; p < 50; ++p) {
        m.SetCell(0, p, p, std::sin(p * 0.2));
        m.SetCell(1, p, p, 1000 + 10 * p);
    }
    m.SetLabels({"Velocity", "Pressure"});
    m.rightAxisSubsets = 1;
    m.xScale = {ScaleMode::Fixed, 0, 60};
    m.yScale = {ScaleMode::Fixed, -2, 2};
    m.rightScale = {ScaleMode::Fixed, 1000, 1500};
}

TEST(ChartWidget, PixelAndGraphCoordinatesRoundTrip)
{
    GuiApp();
    struct Case {
        GraphKind kind;
        bool dateX;
        Axis axis;
        double x, y;
    };
    const Case cases[] = {
        {GraphKind::Line, false, Axis::Y, 12.5, 0.75},
        {GraphKind::Line, false, Axis::RightY, 30, 1250},
        // 2024-03-15 10:20:30 as an OLE date.
        {GraphKind::Line, true, Axis::Y, 45366.430902777778, -1.5},
        {GraphKind::Polar, false, Axis::Y, 135, 3},
        {GraphKind::Contour, false, Axis::Y, 0.2, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.axis));
        ChartWidget w(c.kind);
        w.resize(640, 480);
        ChartModel& m = w.Model();
        FillLine(m);
        m.dateX = c.dateX;
        // The window is 0.05 of a day, or 72 minutes, wide and contains the tested time at
        // 45366.4309.
        if (c.dateX)
            m.xScale = {ScaleMode::Fixed, 45366.40, 45366.45};
        if (c.kind == GraphKind::Polar)
            m.yScale = {ScaleMode::MaximumFixed, 0, 5};
        if (c.kind == GraphKind::Contour) {
            // FillLine sets no z values, so the contour case adds one itself.
            m.SetZ(0, 0, 1);
            m.xScale = {ScaleMode::Fixed, 0, 0.5};
            m.yScale = {ScaleMode::Fixed, 0, 380};
        }
        QPointF px;
        EXPECT_FALSE(w.GraphToPixel(c.axis, c.x, c.y, px));  // not laid out yet
        w.Redraw();
        // The pixel position is kept with its fraction. Sixty units over fewer than 640 pixels are
        // more than 0.09 a pixel, so rounding to whole pixels would break the tolerance below.
        ASSERT_TRUE(w.GraphToPixel(c.axis, c.x, c.y, px));
        EXPECT_TRUE(w.PlotRect().contains(px.toPoint())) << px.x() << "," << px.y();
        double x = 0, y = 0;
        ASSERT_TRUE(w.PixelToGraph(c.axis, px, x, y));
        EXPECT_NEAR(x, c.x, 1e-6 * std::max(1.0, std::fabs(c.x)));
        EXPECT_NEAR(y, c.y, 1e-6 * std::max(1.0, std::fabs(c.y)));
    }
}

TEST(ChartWidget, ScalesMapToThePlotEdgesAndZoomUndoes)
{
    GuiApp();
    ChartWidget w;
    w.resize(500, 400);
    FillLine(w.Model());
    w.Redraw();
    QRect plot = w.PlotRect();
    QPointF px;
    // Pixel y grows downwards, so the largest value at the smallest x belongs in the top left
    // corner. The right axis is checked at the opposite corner.
    ASSERT_TRUE(w.GraphToPixel(Axis::Y, 0, 2, px));
    EXPECT_NEAR(px.x(), plot.left(), 1.0);
    EXPECT_NEAR(px.y(), plot.top(), 1.0);
    ASSERT_TRUE(w.GraphToPixel(Axis::RightY, 60, 1000, px));
    EXPECT_NEAR(px.x(), plot.right(), 1.0);
    EXPECT_NEAR(px.y(), plot.bottom(), 1.0);

    // The limits are given as x from 10 to 20 and y from 0 to 1, so the point (10, 1) must move to
    // the top left corner.
    w.Model().ZoomTo({10, 20, 0, 1});
    w.Redraw();
    plot = w.PlotRect();  // the tick labels' width moves the plot's left edge
    ASSERT_TRUE(w.GraphToPixel(Axis::Y, 10, 1, px));
    EXPECT_NEAR(px.x(), plot.left(), 1.0);
    EXPECT_NEAR(px.y(), plot.top(), 1.0);
    // A redraw with new data keeps the zoom; undo goes back to the scales.
    w.Redraw();
    ASSERT_TRUE(w.GraphToPixel(Axis::Y, 20, 0, px));
    EXPECT_NEAR(px.x(), plot.right(), 1.0);
    // No Redraw follows: undoing the zoom has to renew the layout itself, and the plot rectangle
    // is read again because it may have moved.
    w.UndoZoom();
    EXPECT_FALSE(w.Model().Zoom());
    plot = w.PlotRect();
    ASSERT_TRUE(w.GraphToPixel(Axis::Y, 60, -2, px));
    EXPECT_NEAR(px.x(), plot.right(), 1.0);
    EXPECT_NEAR(px.y(), plot.bottom(), 1.0);
}

TEST(ChartWidget, DraggingARectangleZoomsAndTheZoomIsKept)
{
    GuiApp();
    ChartWidget w;
    w.resize(500, 400);
    FillLine(w.Model());
    w.Redraw();
    // The lookup gives null rather than failing when there is no child, and the next line stops
    // the test in that case.
    QWidget* plot = w.findChildren<QWidget*>().value(0);
    ASSERT_NE(plot, nullptr);
    const QRect r = w.PlotRect();
    const QPointF from = r.topLeft() + QPointF(r.width() * 0.25, r.height() * 0.25);
    const QPointF to = r.topLeft() + QPointF(r.width() * 0.5, r.height() * 0.75);
    double x0, y0, x1, y1;
    // The expected limits are taken before the drag, because the zoom changes the mapping. With
    // the scales of FillLine they are about x 15 to 30 and y 1 to -1.
    ASSERT_TRUE(w.PixelToGraph(Axis::Y, from, x0, y0));
    ASSERT_TRUE(w.PixelToGraph(Axis::Y, to, x1, y1));
    // The event names the button that changed and, separately, those still held, so the release
    // passes none. Sending is synchronous, and the zoom can be checked without running the event
    // loop.
    auto send = [plot](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, plot->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    ASSERT_TRUE(w.Model().Zoom());
    EXPECT_NEAR(w.Model().Zoom()->xMin, x0, 0.5);
    EXPECT_NEAR(w.Model().Zoom()->xMax, x1, 0.5);
    // The drag starts at the upper corner, so its y is the maximum and the end point's y the
    // minimum. The zoom must hold them in rising order.
    EXPECT_NEAR(w.Model().Zoom()->yMin, y1, 0.05);
    EXPECT_NEAR(w.Model().Zoom()->yMax, y0, 0.05);
    // New data does not lose the zoom; undo does.
    w.Redraw();
    ASSERT_TRUE(w.Model().Zoom());
    w.UndoZoom();
    EXPECT_FALSE(w.Model().Zoom());
}

TEST(ChartWidget, RightClickIsSignalledWithTheControlId)
{
    GuiApp();
    // The control id passed here comes back in the signal, so one handler can tell several charts
    // apart. It also becomes the object name.
    ChartWidget w(GraphKind::Line, nullptr, 201);
    w.resize(400, 300);
    w.Redraw();
    std::vector<int> clicks;
    QObject::connect(&w, &ChartWidget::rightClicked, [&clicks](int id, QPoint) { clicks.push_back(id); });
    QWidget* plot = w.findChildren<QWidget*>().value(0);
    ASSERT_NE(plot, nullptr);
    const QPointF at(120, 100);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &press);
    // Exactly one entry is expected: a missing signal and a doubled one both fail.
    EXPECT_EQ(clicks, std::vector<int>{201});
    EXPECT_EQ(w.LastCursor(), QPoint(120, 100));
    EXPECT_EQ(w.objectName(), "201");
}

TEST(ChartWidget, ExportsWriteNonEmptyFiles)
{
    GuiApp();
    testsupport::TempDir dir;
    const GraphKind kinds[] = {GraphKind::Line, GraphKind::Polar, GraphKind::Contour};
    for (GraphKind kind : kinds) {
        ChartWidget w(kind);
        w.resize(400, 300);
        FillLine(w.Model());
        if (kind == GraphKind::Contour)
            w.Model().SetZ(1, 3, 2.0);
        w.Redraw();
        for (const char* ext : {"png", "pdf", "csv"}) {
            // The kind's number in the name keeps the nine files apart, so no size check can pass
            // on a file left by an earlier kind.
            const QString path = QString::fromStdString(dir.File("graph" + std::to_string(static_cast<int>(kind)) + "." + ext));
            SCOPED_TRACE(path.toStdString());
            ASSERT_TRUE(w.Export(path));
            EXPECT_GT(QFileInfo(path).size(), 0);
        }
    }
    ChartWidget w;
    // The parent folder does not exist, and the failure is reported by the return value.
    EXPECT_FALSE(w.ExportCsv(QString::fromStdString(dir.File("missing/folder/x.csv"))));
}

TEST(ChartCustomize, ScalesComeBackIntoTheModel)
{
    GuiApp();
    ChartModel m;
    FillLine(m);
    ChartCustomizeDlg dlg(m);
    testsupport::ScriptedPrompt prompt;
    // The scripted prompt has to be in place before OnOK, so that the error message is recorded
    // instead of waiting for a click.
    dlg.SetPrompt(&prompt);
    dlg.InitDialog();
    auto edit = [&dlg](int id) { return dlg.findChild<QLineEdit*>(ControlName(id)); };
    ASSERT_NE(edit(ChartCustomizeDlg::IDC_R_MIN), nullptr);  // the right axis has its row
    EXPECT_EQ(edit(ChartCustomizeDlg::IDC_Y_MAX)->text(), "2");
    // Index 2 of the mode list is the fixed scale and index 0 the automatic one, as the modes read
    // back at the end show.
    dlg.findChild<QComboBox*>(ControlName(ChartCustomizeDlg::IDC_Y_MODE))->setCurrentIndex(2);
    edit(ChartCustomizeDlg::IDC_Y_MIN)->setText("5");
    edit(ChartCustomizeDlg::IDC_Y_MAX)->setText("4");
    // A minimum of 5 above a maximum of 4 is refused with one message. The dialog keeps its
    // fields, so correcting the minimum alone is enough for the second attempt.
    dlg.OnOK();
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "The minimum must be less than the maximum.");
    edit(ChartCustomizeDlg::IDC_Y_MIN)->setText("-0.5");
    dlg.findChild<QComboBox*>(ControlName(ChartCustomizeDlg::IDC_X_MODE))->setCurrentIndex(0);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    // Apply carries the accepted entries into the model. The right scale was not edited and must
    // come back unchanged.
    dlg.Apply(m);
    EXPECT_EQ(m.yScale, (AxisScale{ScaleMode::Fixed, -0.5, 4}));
    EXPECT_EQ(m.xScale.mode, ScaleMode::Automatic);
    EXPECT_EQ(m.rightScale, (AxisScale{ScaleMode::Fixed, 1000, 1500}));

    // A polar graph has its radius only.
    ChartModel polar(GraphKind::Polar);
    ChartCustomizeDlg polarDlg(polar);
    // The controls are looked up without InitDialog, so they have to exist once the dialog is
    // constructed. A scale that the graph kind lacks gets no control, and a lookup for it gives
    // null.
    EXPECT_EQ(polarDlg.findChild<QComboBox*>(ControlName(ChartCustomizeDlg::IDC_X_MODE)), nullptr);
    EXPECT_NE(polarDlg.findChild<QComboBox*>(ControlName(ChartCustomizeDlg::IDC_Y_MODE)), nullptr);
}

}  // namespace
