// A graph window: draws a ChartModel (line, polar or contour graph) and
// offers what the program's graphs need of it: redraw after the model
// changed, zoom by dragging a rectangle with undo, conversion between pixels
// and graph coordinates, a right-click signal, and export as PNG, PDF or CSV
// of the cells. The customisation dialog (axis scales) lives with the other
// dialogs: dialogs/chart_customize_dlg.h.
//
// The drawing library stays inside chart/: this header names none of it.
#pragma once

#include <QPointF>
#include <QRect>
#include <QWidget>

#include <memory>

#include "chart/chart_model.h"

class QCustomPlot;

namespace chart {

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(GraphKind kind = GraphKind::Line, QWidget* parent = nullptr, int controlId = 0);
    ~ChartWidget() override;

    ChartModel& Model() { return model_; }
    const ChartModel& Model() const { return model_; }
    int ControlId() const { return controlId_; }

    // Takes over what the model holds and repaints.
    void Redraw();
    // While on, every Redraw keeps the curves drawn before it on the
    // picture (the newest 64 redraws), so that successive records overlay.
    void SetPreserve(bool on);
    bool Preserve() const { return preserve_; }

    // The plot area in widget pixels (valid after a Redraw at the current size).
    QRect PlotRect() const;
    // Graph coordinates <-> widget pixels against the x axis and the given y
    // axis; x values of a date axis are OLE dates. False before the first
    // Redraw or for a polar graph's axis other than Y.
    bool GraphToPixel(Axis yAxis, double x, double y, QPointF& pixel) const;
    bool PixelToGraph(Axis yAxis, QPointF pixel, double& x, double& y) const;
    // The last point the right mouse button was pressed on, in widget pixels.
    QPoint LastCursor() const { return lastCursor_; }

    // Back to the model's scales after a zoom.
    void UndoZoom();

    // Asks for a file and exports into it by its extension.
    bool ExportDialog();
    // Export by the file's extension: ".png", ".pdf" or ".csv".
    bool Export(const QString& path);
    bool ExportPng(const QString& path, int width = 0, int height = 0);
    bool ExportPdf(const QString& path, int width = 0, int height = 0);
    bool ExportCsv(const QString& path) const;

signals:
    // The right mouse button was pressed on the graph (global position).
    void rightClicked(int controlId, QPoint globalPos);

private:
    struct Impl;
    void OnRangeChanged();

    ChartModel model_;
    int controlId_;
    bool preserve_ = false;
    QPoint lastCursor_;
    std::unique_ptr<Impl> d_;
};

}  // namespace chart
