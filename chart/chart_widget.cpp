/*
 * Draws a ChartModel with QCustomPlot and turns the user's actions on the plot back into model
 * values. Redraw takes the model to the screen: it clears or keeps the earlier curves, applies
 * texts, colours and fonts, draws according to the graph kind and replots at once. While it runs,
 * a flag keeps the range changes it makes from being stored as a zoom by the user. Pixel
 * conversions use the plot's current axis ranges and fail before the first redraw. A changed model
 * shows after the next Redraw, while a CSV export reads the model directly.
 */
#include "chart/chart_widget.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>
#include <deque>

#include "document/file_dialog_start.h"

namespace chart {

namespace {

// OLE dates count days from 1899-12-30; the plot counts seconds from 1970.
constexpr double kOleUnixEpoch = 25569.0;

QColor ToQColor(ChartColor c)
{
    const Rgb rgb = ToRgb(c);
    return QColor(rgb.red, rgb.green, rgb.blue, rgb.alpha);
}

// The dashed styles keep the pen's default width. Points yields a plain solid pen: StyleSubset is
// what removes the joining line, so an annotation line of that type is drawn solid.
QPen PenOf(ChartColor color, LineType type)
{
    QPen pen(ToQColor(color));
    switch (type) {
    case LineType::Solid: pen.setWidthF(1.0); break;
    case LineType::Dash: pen.setStyle(Qt::DashLine); break;
    case LineType::Dot: pen.setStyle(Qt::DotLine); break;
    case LineType::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case LineType::MediumSolid: pen.setWidthF(2.0); break;
    case LineType::ThickSolid: pen.setWidthF(3.0); break;
    case LineType::Points: break;
    }
    return pen;
}

QCPScatterStyle::ScatterShape ShapeOf(Marker m)
{
    switch (m) {
    case Marker::Dot: return QCPScatterStyle::ssDisc;
    case Marker::Square: return QCPScatterStyle::ssSquare;
    case Marker::Diamond: return QCPScatterStyle::ssDiamond;
    case Marker::Triangle: return QCPScatterStyle::ssTriangle;
    case Marker::Cross: return QCPScatterStyle::ssCross;
    case Marker::None: break;
    }
    return QCPScatterStyle::ssNone;
}

Qt::Alignment AlignOf(TextAlign a)
{
    switch (a) {
    case TextAlign::Center: return Qt::AlignHCenter;
    case TextAlign::Right: return Qt::AlignRight;
    case TextAlign::Left: break;
    }
    return Qt::AlignLeft;
}

// "left|centre|right" parts of a title line, shown side by side.
QString JoinParts(const std::string& text)
{
    QStringList parts;
    // Blank parts are dropped, so "A||B" gives the same line as "A|B". A title of bars and spaces
    // alone becomes empty, which is how Redraw decides that there is no subtitle.
    for (const QString& p : QString::fromStdString(text).split(QLatin1Char('|')))
        if (!p.trimmed().isEmpty())
            parts << p;
    return parts.join(QStringLiteral("    "));
}

// A subset's pen and legend entry; true when it has a label.
bool StyleSubset(QCPAbstractPlottable* p, const Subset& sub)
{
    p->setPen(PenOf(sub.color, sub.lineType));
    if (sub.lineType == LineType::Points) {
        const QCPScatterStyle dots(QCPScatterStyle::ssDisc, ToQColor(sub.color), 3);
        // Graphs and curves have separate line style enums and no common setter for them, hence
        // the two casts. DrawLines may hand over either type.
        if (auto* g = qobject_cast<QCPGraph*>(p)) {
            g->setLineStyle(QCPGraph::lsNone);
            g->setScatterStyle(dots);
        } else if (auto* c = qobject_cast<QCPCurve*>(p)) {
            c->setLineStyle(QCPCurve::lsNone);
            c->setScatterStyle(dots);
        }
    }
    p->setName(QString::fromStdString(sub.label));
    // A plottable enters the legend by itself when it is created, so one without a label has to be
    // taken out again.
    if (sub.label.empty())
        p->removeFromLegend();
    return !sub.label.empty();
}

}  // namespace

// Plot state and the drawing steps of the widget. The plot owns the plottables and items, so the
// pointers here must not be deleted. A plottable removed from the plot leaves its pointer in
// preserved dangling, which is why KeepOrClear changes both together.
struct ChartWidget::Impl {
    QCustomPlot* plot = nullptr;
    QCPTextElement* title = nullptr;
    QCPTextElement* subtitle = nullptr;
    // Set at the end of the first Redraw. Before that the axes have no meaningful ranges, so the
    // pixel conversions refuse and the image exports redraw first.
    bool drawn = false;
    bool redrawing = false;
    // With preserve on: the curves of earlier redraws, oldest first, and how
    // many of the plot's plottables the last redraw added.
    std::deque<std::vector<QCPAbstractPlottable*>> preserved;
    // Index of the first plottable added by the latest redraw; those before it belong to the
    // preserved redraws.
    int liveFrom = 0;
    // The polar graph's radius (the plot's x and y run from -r to r, widened
    // to keep circles round).
    double polarRadius = 1.0;

    // With dateX, 25569.5 becomes 43200, noon on 1970-01-01. FromKey is the exact reverse, and the
    // two must change together, or a stored zoom and the pixel conversions would drift from the
    // drawn curves.
    double Key(const ChartModel& m, double x) const { return m.dateX ? (x - kOleUnixEpoch) * 86400.0 : x; }
    double FromKey(const ChartModel& m, double k) const { return m.dateX ? k / 86400.0 + kOleUnixEpoch : k; }
    double Value(const ChartModel& m, double v) const
    {
        return m.IsNoData(v) ? std::numeric_limits<double>::quiet_NaN() : v;
    }
    void FitPolar();
    void DrawLines(const ChartModel& m);
    void DrawPolar(const ChartModel& m);
    void DrawContour(const ChartModel& m);
    void DrawAnnotations(const ChartModel& m);
    void ApplyColors(const ChartModel& m);
    void ApplyFont(const ChartModel& m, QFont base);
    void KeepOrClear(bool preserve);
};

ChartWidget::ChartWidget(GraphKind kind, QWidget* parent, int controlId)
    : QWidget(parent), model_(kind), controlId_(controlId), d_(std::make_unique<Impl>())
{
    // A control id of zero means no id, and the object name is left unset.
    if (controlId)
        setObjectName(QString::number(controlId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d_->plot = new QCustomPlot(this);
    // The plot repaints its buffer on every resize; a page laid out before
    // its window has a size would hand it an empty buffer to paint into.
    d_->plot->setMinimumSize(1, 1);
    layout->addWidget(d_->plot);
    QCustomPlot* plot = d_->plot;
    plot->setNoAntialiasingOnDrag(true);
    // The new row 0 pushes the axis rectangle down to row 1 and makes room for the title.
    plot->plotLayout()->insertRow(0);
    d_->title = new QCPTextElement(plot, QString(), QFont(font().family(), font().pointSize() + 2, QFont::Bold));
    plot->plotLayout()->addElement(0, 0, d_->title);
    // The subtitle's row is only in the layout while there is a subtitle.
    d_->subtitle = new QCPTextElement(plot, QString(), font());
    d_->subtitle->setLayer(QStringLiteral("main"));
    // Inset element 0 of the axis rectangle is the legend.
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignRight | Qt::AlignBottom);
    if (kind != GraphKind::Polar) {
        // Dragging a rectangle zooms both axes, and the range handlers store the result in the
        // model. Polar graphs are left out: FitPolar sets their ranges on each layout, and those
        // changes must not be taken for a zoom.
        plot->setSelectionRectMode(QCP::srmZoom);
        connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { OnRangeChanged(); });
        connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { OnRangeChanged(); });
    }
    if (kind == GraphKind::Polar) {
        // Every layout (a new size) keeps the circles round.
        connect(plot, &QCustomPlot::afterLayout, this, [this] { d_->FitPolar(); });
    }
    connect(plot, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
        if (e->button() != Qt::RightButton)
            return;
        // Stored in the widget's own coordinates, as PixelToGraph expects them, and before the
        // signal, so that a slot called directly already finds the new position.
        lastCursor_ = d_->plot->mapTo(this, e->pos());
        emit rightClicked(controlId_, e->globalPosition().toPoint());
    });
}

// Defined here because unique_ptr needs the complete Impl type to destroy it.
ChartWidget::~ChartWidget() = default;

void ChartWidget::OnRangeChanged()
{
    // Redraw sets the ranges itself. Without this test it would store the automatic range as a
    // zoom, and the axes would stop following new data.
    if (d_->redrawing)
        return;
    // A zoom by the user: remember it so that a redraw keeps it until undone.
    const QCPRange x = d_->plot->xAxis->range();
    const QCPRange y = d_->plot->yAxis->range();
    // The two axes signal one after the other, so the first call may pair a new x range with the
    // old y range; the second call stores the final pair. FromKey returns x to the model's units,
    // since DrawLines applies Key to the zoom again.
    model_.ZoomTo({d_->FromKey(model_, x.lower), d_->FromKey(model_, x.upper), y.lower, y.upper});
}

void ChartWidget::Impl::ApplyColors(const ChartModel& m)
{
    const QColor text = ToQColor(m.colors.text);
    const QColor frame = ToQColor(m.colors.frame);
    plot->setBackground(ToQColor(m.colors.background));
    // In object mode the coordinates run from 0 to 1 over the filled shape, so the shading
    // stretches with the plot area and needs no update on a resize.
    QLinearGradient shade(0, 0, 0, 1);
    shade.setCoordinateMode(QGradient::ObjectMode);
    shade.setColorAt(0, ToQColor(m.colors.plotTop));
    shade.setColorAt(1, ToQColor(m.colors.plotBottom));
    plot->axisRect()->setBackground(QBrush(shade));
    title->setTextColor(text);
    subtitle->setTextColor(text);
    QColor grid = frame;
    // The grid takes the frame's colour at an alpha of 70 out of 255, which keeps it fainter than
    // the axes.
    grid.setAlpha(70);
    for (QCPAxis* axis : plot->axisRect()->axes()) {
        axis->setBasePen(QPen(frame));
        axis->setTickPen(QPen(frame));
        axis->setSubTickPen(QPen(frame));
        axis->setTickLabelColor(text);
        axis->setLabelColor(text);
        axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
    }
    plot->legend->setBrush(QBrush(ToQColor(LegendFill(m.colors))));
    plot->legend->setTextColor(text);
    plot->legend->setBorderPen(QPen(frame));
}

// The order matters. Old plottables are dealt with before new ones are added, and fonts are set
// before the items are made. The ranges are set before the final replot, all with the redrawing
// flag up.
void ChartWidget::Redraw()
{
    Impl& d = *d_;
    QCustomPlot* plot = d.plot;
    d.redrawing = true;
    // A widget that is not shown yet lays its plot out here, so that the
    // plot has the widget's size before it is drawn.
    layout()->activate();
    // Resize events of a hidden widget wait until it is shown; the plot's
    // drawing area follows its size from here on anyway.
    plot->setViewport(plot->rect());
    d.KeepOrClear(preserve_);
    // Items are removed even with preserve on, so texts, lines and bands show the current model
    // alone while earlier curves stay.
    plot->clearItems();
    d.title->setText(JoinParts(model_.title));
    d.subtitle->setText(JoinParts(model_.subtitle));
    const bool subtitled = !d.subtitle->text().isEmpty();
    // The subtitle has a parent layout only while it is in the grid, so this test keeps it from
    // being inserted twice. Row 1 lies between the title and the axis rectangle.
    if (subtitled && !d.subtitle->layout()) {
        plot->plotLayout()->insertRow(1);
        plot->plotLayout()->addElement(1, 0, d.subtitle);
    } else if (!subtitled && d.subtitle->layout()) {
        // Taking the element out leaves an empty row behind, which simplify removes.
        plot->plotLayout()->take(d.subtitle);
        plot->plotLayout()->simplify();
    }
    plot->xAxis->setLabel(QString::fromStdString(model_.xLabel));
    plot->yAxis->setLabel(QString::fromStdString(model_.yLabel));
    plot->yAxis2->setLabel(QString::fromStdString(model_.rightLabel));
    d.ApplyColors(model_);
    d.ApplyFont(model_, font());

    switch (model_.Kind()) {
    case GraphKind::Line: d.DrawLines(model_); break;
    case GraphKind::Polar: d.DrawPolar(model_); break;
    case GraphKind::Contour: d.DrawContour(model_); break;
    }
    // DrawPolar places the point texts itself, as they need the angle conversion. Bands, lines,
    // the cursor and text blocks are not drawn on a polar graph.
    if (model_.Kind() != GraphKind::Polar)
        d.DrawAnnotations(model_);
    // Lay the plot out now, so that pixel conversions hold right away.
    plot->replot(QCustomPlot::rpImmediateRefresh);
    d.drawn = true;
    d.redrawing = false;
}

// Runs before anything new is drawn. Without preserve the plot starts empty. With it, the
// plottables of the last redraw become the newest preserved group, and groups beyond the limit are
// deleted from the oldest on.
void ChartWidget::Impl::KeepOrClear(bool preserve)
{
    // Bounds memory and drawing time when a chart is redrawn again and again with preserve on: the
    // 65th group pushes out the first.
    constexpr std::size_t kPreservedRedraws = 64;
    if (!preserve) {
        plot->clearPlottables();
        preserved.clear();
        liveFrom = 0;
        return;
    }
    std::vector<QCPAbstractPlottable*> last;
    for (int i = liveFrom; i < plot->plottableCount(); ++i) {
        // Kept curves leave the legend, or their labels would be repeated with every redraw.
        plot->plottable(i)->removeFromLegend();
        last.push_back(plot->plottable(i));
    }
    preserved.push_back(std::move(last));
    while (preserved.size() > kPreservedRedraws) {
        for (QCPAbstractPlottable* p : preserved.front())
            plot->removePlottable(p);
        preserved.pop_front();
    }
    // Taken after the removals, because deleting old plottables shifts the indexes of the later
    // ones.
    liveFrom = plot->plottableCount();
}

// Takes effect at the next Redraw. Turning it off leaves the kept curves on screen until then,
// when KeepOrClear drops them.
void ChartWidget::SetPreserve(bool on)
{
    preserve_ = on;
}

// base is the widget's own font, passed by value; a font face in the model replaces just its
// family, so the size still follows the widget.
void ChartWidget::Impl::ApplyFont(const ChartModel& m, QFont base)
{
    if (!m.fontFace.empty())
        base.setFamily(QString::fromStdString(m.fontFace));
    QFont bold = base;
    bold.setPointSize(base.pointSize() + 2);
    bold.setBold(true);
    title->setFont(bold);
    subtitle->setFont(base);
    for (QCPAxis* axis : plot->axisRect()->axes()) {
        axis->setLabelFont(base);
        axis->setTickLabelFont(base);
    }
    plot->legend->setFont(base);
    // Annotations take the plot's font when they are made.
    plot->setFont(base);
}

void ChartWidget::Impl::DrawLines(const ChartModel& m)
{
    const bool right = m.rightAxisSubsets > 0;
    plot->yAxis2->setVisible(right);
    plot->xAxis2->setVisible(false);
    plot->xAxis->setVisible(true);
    plot->yAxis->setVisible(true);
    if (m.dateX) {
        auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
        // Key converts dates without any time zone, so the labels must be in UTC too; local time
        // would shift the displayed clock by the zone's offset.
        ticker->setDateTimeSpec(Qt::UTC);
        // Replaces the ticker only when the date ticker is in place, so another ticker set on the
        // axis survives a redraw.
        plot->xAxis->setTicker(ticker);
    } else if (plot->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>()) {
        plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
    bool labelled = false;
    const std::size_t n = static_cast<std::size_t>(m.PointCount());
    for (int s = 0; s < m.SubsetCount(); ++s) {
        if (!m.IsShown(s))
            continue;
        const Subset& sub = m.At(s);
        // Points stay in their order: a graph whose x values only grow is
        // drawn as a function of x (fast for long series), any other (a
        // profile drawn against distance) as a curve through its points.
        // A cell without a y value is a gap (NaN); one without an x value
        // takes the key before it, so that the keys still sort.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVector<QCPGraphData> data(static_cast<qsizetype>(n));
        QCPGraphData* out = data.data();
        // The loops below read PointCount values from both columns without a size check. They rely
        // on the model's setters keeping x and y at that length.
        const double* xs = sub.x.data();
        const double* ys = sub.y.data();
        bool rising = true;
        double prev = nan;
        // Finds the first usable x, so that leading cells without an x get a key that is not above
        // the ones after them. If no cell has an x, prev stays NaN and the keys become 0.
        for (std::size_t i = 0; i < n && std::isnan(prev); ++i)
            if (!m.IsNoData(xs[i]))
                prev = Key(m, xs[i]);
        for (std::size_t i = 0; i < n; ++i) {
            const bool noX = m.IsNoData(xs[i]);
            if (!noX) {
                const double k = Key(m, xs[i]);
                // Equal neighbours still count as rising. The x values 1, 2, none, 4 give the keys
                // 1, 2, 2, 4 and a graph; 1, 3, 2 gives a curve.
                rising = rising && k >= prev;
                prev = k;
            }
            out[i].key = noX && std::isnan(prev) ? 0.0 : prev;
            out[i].value = noX || m.IsNoData(ys[i]) ? nan : ys[i];
        }
        QCPAxis* valueAxis = m.OnRightAxis(s) ? plot->yAxis2 : plot->yAxis;
        QCPAbstractPlottable* p = nullptr;
        if (rising) {
            auto* g = new QCPGraph(plot->xAxis, valueAxis);
            // Handing the points over whole is many times faster than adding them.
            g->data()->set(data, true);
            g->setAdaptiveSampling(true);
            p = g;
        } else {
            QVector<double> keys(static_cast<qsizetype>(n)), values(static_cast<qsizetype>(n));
            for (std::size_t i = 0; i < n; ++i) {
                // A curve is not sorted by key, so a missing x can be NaN here and break the line,
                // instead of borrowing the key before it.
                keys[static_cast<qsizetype>(i)] = m.IsNoData(xs[i]) ? nan : out[i].key;
                values[static_cast<qsizetype>(i)] = out[i].value;
            }
            auto* c = new QCPCurve(plot->xAxis, valueAxis);
            c->setData(keys, values);
            p = c;
        }
        // StyleSubset stands first on purpose: with labelled first, the short circuit would skip
        // the styling of subsets after the first labelled one. The same holds in DrawPolar.
        labelled = StyleSubset(p, sub) || labelled;
    }
    plot->legend->setVisible(labelled);
    double lo, hi;
    // A zoom replaces the ranges of x and left y together. It has no limits for the right axis,
    // which therefore keeps its own range below.
    if (m.Zoom()) {
        plot->xAxis->setRange(Key(m, m.Zoom()->xMin), Key(m, m.Zoom()->xMax));
        plot->yAxis->setRange(m.Zoom()->yMin, m.Zoom()->yMax);
    } else {
        m.Range(Axis::X, lo, hi);
        plot->xAxis->setRange(Key(m, lo), Key(m, hi));
        m.Range(Axis::Y, lo, hi);
        plot->yAxis->setRange(lo, hi);
    }
    if (right) {
        m.Range(Axis::RightY, lo, hi);
        plot->yAxis2->setRange(lo, hi);
    }
}

// Runs from DrawPolar and after each layout, since the shape of the plot area decides the ranges.
// For 600 by 300 pixels, x spans twice the range of y, so one unit covers the same number of
// pixels both ways.
void ChartWidget::Impl::FitPolar()
{
    // Round circles: the axis with more pixels gets the wider range.
    const QRect r = plot->axisRect()->rect();
    // At least one pixel each way, which avoids a division by zero before the first real layout.
    const double w = std::max(r.width(), 1), h = std::max(r.height(), 1);
    // The factor 1.15 leaves room beyond the outer ring for the angle labels, which stand at 1.08
    // times the radius.
    const double rx = polarRadius * 1.15 * std::max(1.0, w / h);
    const double ry = polarRadius * 1.15 * std::max(1.0, h / w);
    plot->xAxis->setRange(-rx, rx);
    plot->yAxis->setRange(-ry, ry);
}

// The plot has no polar axes here, so rings, spokes and their labels are drawn as curves and items
// on hidden x and y axes. A model zoom is not used.
void ChartWidget::Impl::DrawPolar(const ChartModel& m)
{
    for (QCPAxis* axis : plot->axisRect()->axes())
        axis->setVisible(false);
    double lo, hi;
    m.Range(Axis::Y, lo, hi);
    // A radius that is zero or negative, as a fixed range may give, falls back to 1 so that the
    // rings do not collapse.
    polarRadius = hi > 0 ? hi : 1.0;
    FitPolar();
    const QColor frame = ToQColor(m.colors.frame);
    const QColor text = ToQColor(m.colors.text);
    // Rings at quarters of the radius with their values, spokes every 30 degrees.
    for (int ring = 1; ring <= 4; ++ring) {
        const double r = polarRadius * ring / 4.0;
        auto* c = new QCPCurve(plot->xAxis, plot->yAxis);
        QVector<double> xs, ys;
        for (int a = 0; a <= 360; a += 5) {
            // Sine gives x and cosine gives y, the reverse of the usual polar form: 0 degrees
            // points up and 90 degrees to the right. Subsets, notes and both pixel conversions use
            // the same rule.
            xs << r * std::sin(a * M_PI / 180.0);
            ys << r * std::cos(a * M_PI / 180.0);
        }
        c->setData(xs, ys);
        c->setPen(QPen(frame, 0, ring == 4 ? Qt::SolidLine : Qt::DotLine));
        // Rings are plottables like the data curves, so they would show up in the legend. With
        // preserve on they are also kept with their redraw.
        c->removeFromLegend();
        auto* label = new QCPItemText(plot);
        label->position->setCoords(r * std::sin(M_PI / 4) + polarRadius * 0.02, r * std::cos(M_PI / 4));
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label->setText(QString::number(r, 'g', 3));
        label->setColor(text);
    }
    for (int a = 0; a < 360; a += 30) {
        auto* spoke = new QCPItemLine(plot);
        spoke->start->setCoords(0, 0);
        spoke->end->setCoords(polarRadius * std::sin(a * M_PI / 180.0), polarRadius * std::cos(a * M_PI / 180.0));
        spoke->setPen(QPen(frame, 0, Qt::DotLine));
        auto* label = new QCPItemText(plot);
        label->position->setCoords(polarRadius * 1.08 * std::sin(a * M_PI / 180.0),
                                   polarRadius * 1.08 * std::cos(a * M_PI / 180.0));
        label->setPositionAlignment(Qt::AlignCenter);
        label->setText(QString::number(a));
        label->setColor(text);
    }
    bool labelled = false;
    for (int s = 0; s < m.SubsetCount(); ++s) {
        if (!m.IsShown(s))
            continue;
        const Subset& sub = m.At(s);
        QVector<double> xs, ys;
        for (int p = 0; p < m.PointCount(); ++p) {
            const double angle = sub.x[static_cast<std::size_t>(p)], radius = sub.y[static_cast<std::size_t>(p)];
            // NaN breaks the curve at an empty cell; leaving the cell out would join its
            // neighbours with a straight line.
            if (m.IsNoData(angle) || m.IsNoData(radius)) {
                xs << std::numeric_limits<double>::quiet_NaN();
                ys << std::numeric_limits<double>::quiet_NaN();
                continue;
            }
            xs << radius * std::sin(angle * M_PI / 180.0);
            ys << radius * std::cos(angle * M_PI / 180.0);
        }
        auto* c = new QCPCurve(plot->xAxis, plot->yAxis);
        c->setData(xs, ys);
        labelled = StyleSubset(c, sub) || labelled;
    }
    plot->legend->setVisible(labelled);
    for (const PointAnnotation& a : m.points) {
        // Notes on a polar graph stand at their (angle, radius).
        TextAlign align;
        const std::string t = StripTextCode(a.text, align);
        auto* item = new QCPItemText(plot);
        item->position->setCoords(a.y * std::sin(a.x * M_PI / 180.0), a.y * std::cos(a.x * M_PI / 180.0));
        item->setText(QString::fromStdString(t));
        item->setColor(ToQColor(a.color));
        item->setPositionAlignment(AlignOf(align) | Qt::AlignVCenter);
    }
}

void ChartWidget::Impl::DrawContour(const ChartModel& m)
{
    plot->yAxis2->setVisible(false);
    plot->legend->setVisible(false);
    const int rows = m.SubsetCount(), cols = m.PointCount();
    // Without cells there is no first row for At to return, and At throws on a bad index. The axes
    // then keep the ranges they had.
    if (rows == 0 || cols == 0)
        return;
    // Rows are the subsets (y), columns the points (x); the cells' own x and
    // y of the first column and row give the map's extent.
    auto* map = new QCPColorMap(plot->xAxis, plot->yAxis);
    map->data()->setSize(cols, rows);
    auto firstValid = [&m](const std::vector<double>& v, bool last, double fallback) {
        if (last) {
            for (auto it = v.rbegin(); it != v.rend(); ++it)
                if (!m.IsNoData(*it))
                    return *it;
        } else {
            for (double x : v)
                if (!m.IsNoData(x))
                    return x;
        }
        return fallback;
    };
    const double x0 = firstValid(m.At(0).x, false, 0.0), x1 = firstValid(m.At(0).x, true, cols - 1.0);
    // y is taken from the first usable cell of the first and the last row, on the assumption that
    // one row has one y. Rows without any usable y fall back to the row index.
    const double y0 = firstValid(m.At(0).y, false, 0.0), y1 = firstValid(m.At(rows - 1).y, false, rows - 1.0);
    // The ends are the centres of the outer cells. An extent that does not increase, as with one
    // column or descending values, is replaced by a width of 1, because a range needs an upper end
    // above the lower.
    map->data()->setRange(QCPRange(x0, x1 > x0 ? x1 : x0 + 1), QCPRange(y0, y1 > y0 ? y1 : y0 + 1));
    const std::vector<ChartColor>& palette = ContourPalette();
    const int levels = static_cast<int>(palette.size());
    for (int r = 0; r < rows; ++r) {
        const Subset& sub = m.At(r);
        for (int c = 0; c < cols; ++c) {
            // A row whose z was not set has an empty column and reads as no data here.
            const double z = static_cast<std::size_t>(c) < sub.z.size() ? sub.z[static_cast<std::size_t>(c)] : m.noData;
            const int level = m.ContourLevel(z, levels);
            // The map stores level numbers, not z values. No data becomes NaN, which the gradient
            // below leaves transparent.
            map->data()->setCell(c, r, level < 0 ? std::numeric_limits<double>::quiet_NaN() : level);
        }
    }
    QCPColorGradient gradient;
    QMap<double, QColor> stops;
    for (int i = 0; i < levels; ++i) {
        // The subset colours, when the caller set them, are the levels' colours.
        const ChartColor c = i < rows ? m.At(i).color : palette[static_cast<std::size_t>(i)];
        // Stops are spread evenly from 0 to 1. With 39 levels, level 19 sits at 19 / 38 = 0.5,
        // which matches the data range of 0 to 38 set on the map.
        stops[levels > 1 ? double(i) / (levels - 1) : 0.0] = ToQColor(c);
    }
    gradient.setColorStops(stops);
    gradient.setLevelCount(levels);
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    map->setGradient(gradient);
    // Interpolated levels draw the cells as smooth contour bands.
    map->setInterpolate(true);
    map->setDataRange(QCPRange(0, levels - 1));
    if (m.Zoom()) {
        plot->xAxis->setRange(m.Zoom()->xMin, m.Zoom()->xMax);
        plot->yAxis->setRange(m.Zoom()->yMin, m.Zoom()->yMax);
    } else {
        // A fixed scale is the one mode honoured here; the other modes show the full extent of the
        // map.
        if (m.xScale.mode == ScaleMode::Fixed)
            plot->xAxis->setRange(m.xScale.minimum, m.xScale.maximum);
        else
            plot->xAxis->setRange(map->data()->keyRange());
        if (m.yScale.mode == ScaleMode::Fixed)
            plot->yAxis->setRange(m.yScale.minimum, m.yScale.maximum);
        else
            plot->yAxis->setRange(map->data()->valueRange());
    }
}

// Items are drawn in the order they are made, so the bands come first and the lines, texts and
// blocks lie over them. Positions mix plot coordinates with fractions of the axis rectangle, where
// 0 is the left or top edge and 1 the right or bottom one.
void ChartWidget::Impl::DrawAnnotations(const ChartModel& m)
{
    auto lineText = [this](const LineAnnotation& l, bool vertical, double key) {
        if (l.text.empty())
            return;
        TextAlign align;
        const std::string t = StripTextCode(l.text, align);
        auto* item = new QCPItemText(plot);
        item->setColor(ToQColor(l.color));
        item->setText(QString::fromStdString(t));
        if (vertical) {
            // The position types are set before the coordinates, because a change of type converts
            // the existing coordinates to hold the same pixel. Text on a vertical line then
            // follows its x but stays near the top edge in any y range.
            item->position->setTypeX(QCPItemPosition::ptPlotCoords);
            item->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            item->position->setCoords(key, 0.02);
            item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else {
            item->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
            item->position->setTypeY(QCPItemPosition::ptPlotCoords);
            // Text on a horizontal line goes to the right edge for a right code and to the left
            // edge otherwise, centred text included.
            item->position->setCoords(align == TextAlign::Right ? 0.99 : 0.01, key);
            item->setPositionAlignment((align == TextAlign::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
        }
    };
    for (const Band& b : m.bands) {
        auto* rect = new QCPItemRect(plot);
        rect->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
        rect->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
        // The ends may come in either order. A y from 0 to 1 as a fraction covers the full height
        // whatever the y range is.
        rect->topLeft->setCoords(Key(m, std::min(b.from, b.to)), 0);
        rect->bottomRight->setCoords(Key(m, std::max(b.from, b.to)), 1);
        QColor fill = ToQColor(b.color);
        fill.setAlpha(90);
        rect->setBrush(fill);
        rect->setPen(Qt::NoPen);
    }
    for (const LineAnnotation& l : m.VerticalLines()) {
        if (!l.shown)
            continue;
        auto* line = new QCPItemStraightLine(plot);
        // A straight line item extends without end through its two points, so any two different y
        // values at the same x will do.
        line->point1->setCoords(Key(m, l.position), 0);
        line->point2->setCoords(Key(m, l.position), 1);
        line->setPen(PenOf(l.color, l.lineType));
        lineText(l, true, Key(m, l.position));
    }
    for (const LineAnnotation& l : m.HorizontalLines()) {
        if (!l.shown)
            continue;
        auto* line = new QCPItemStraightLine(plot);
        line->point1->setCoords(0, l.position);
        line->point2->setCoords(1, l.position);
        line->setPen(PenOf(l.color, l.lineType));
        lineText(l, false, l.position);
    }
    if (m.cursor) {
        auto* line = new QCPItemStraightLine(plot);
        line->point1->setCoords(Key(m, *m.cursor), 0);
        line->point2->setCoords(Key(m, *m.cursor), 1);
        line->setPen(QPen(ToQColor(m.cursorColor)));
    }
    for (const PointAnnotation& a : m.points) {
        if (a.marker != Marker::None) {
            // A one-point graph serves as the marker. As a plottable it survives a redraw with
            // preserve on, while the text beside it is an item and is made anew.
            auto* g = new QCPGraph(plot->xAxis, plot->yAxis);
            g->setData({Key(m, a.x)}, {a.y});
            g->setLineStyle(QCPGraph::lsNone);
            g->setScatterStyle(QCPScatterStyle(ShapeOf(a.marker), ToQColor(a.color), 8));
            g->removeFromLegend();
        }
        if (!a.text.empty()) {
            TextAlign align;
            const std::string t = StripTextCode(a.text, align);
            auto* item = new QCPItemText(plot);
            item->position->setCoords(Key(m, a.x), a.y);
            item->setText(QString::fromStdString(t));
            item->setColor(ToQColor(a.color));
            // An alignment in the annotation wins over a code in its text. Left is also the
            // default, so it counts as not set and lets the code decide: "|Rmax" with Left is
            // drawn right-aligned.
            item->setPositionAlignment(AlignOf(a.align == TextAlign::Left ? align : a.align) | Qt::AlignVCenter);
        }
    }
    for (std::size_t b = 0; b < m.textBlocks.size() && b < 2; ++b) {
        auto* item = new QCPItemText(plot);
        item->position->setType(QCPItemPosition::ptAxisRectRatio);
        item->position->setCoords(b == 0 ? 0.01 : 0.99, 0.01);
        item->setPositionAlignment((b == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
        // The position alignment puts the whole block in its corner; this one lines up the rows
        // within a block of several lines.
        item->setTextAlignment(b == 0 ? Qt::AlignLeft : Qt::AlignRight);
        // Bars are line breaks here, so format codes are not read: "|cA" gives an empty line and
        // then "cA".
        item->setText(QString::fromStdString(m.textBlocks[b]).replace(QLatin1Char('|'), QLatin1Char('\n')));
        item->setColor(ToQColor(m.colors.text));
    }
}

// Translates the axis rectangle from the plot's coordinates to the widget's, the same frame the
// two conversions below use.
QRect ChartWidget::PlotRect() const
{
    const QRect r = d_->plot->axisRect()->rect();
    return QRect(d_->plot->mapTo(this, r.topLeft()), r.size());
}

// Returns false and leaves pixel untouched before the first redraw, for the x axis given as value
// axis, and for a polar graph with any axis but the left one. The result may lie outside the plot
// area, since values are not clipped.
bool ChartWidget::GraphToPixel(Axis yAxis, double x, double y, QPointF& pixel) const
{
    if (!d_->drawn || yAxis == Axis::X || (model_.Kind() == GraphKind::Polar && yAxis != Axis::Y))
        return false;
    QCPAxis* valueAxis = yAxis == Axis::RightY ? d_->plot->yAxis2 : d_->plot->yAxis;
    double px, py;
    if (model_.Kind() == GraphKind::Polar) {
        // (angle, radius) of the compass-style polar graph.
        px = d_->plot->xAxis->coordToPixel(y * std::sin(x * M_PI / 180.0));
        py = d_->plot->yAxis->coordToPixel(y * std::cos(x * M_PI / 180.0));
    } else {
        px = d_->plot->xAxis->coordToPixel(d_->Key(model_, x));
        py = valueAxis->coordToPixel(y);
    }
    // The axes work in the plot's own pixels; adding the plot's origin turns them into widget
    // coordinates.
    pixel = QPointF(d_->plot->mapTo(this, QPoint(0, 0))) + QPointF(px, py);
    return true;
}

// Reverses GraphToPixel under the same conditions, so x comes back as a model value, an OLE date
// where dateX is set.
bool ChartWidget::PixelToGraph(Axis yAxis, QPointF pixel, double& x, double& y) const
{
    if (!d_->drawn || yAxis == Axis::X || (model_.Kind() == GraphKind::Polar && yAxis != Axis::Y))
        return false;
    const QPointF local = pixel - QPointF(d_->plot->mapTo(this, QPoint(0, 0)));
    QCPAxis* valueAxis = yAxis == Axis::RightY ? d_->plot->yAxis2 : d_->plot->yAxis;
    const double kx = d_->plot->xAxis->pixelToCoord(local.x());
    const double vy = valueAxis->pixelToCoord(local.y());
    if (model_.Kind() == GraphKind::Polar) {
        // x goes first into atan2 because angles start at the top and run clockwise. A point
        // straight to the right gives 90; one straight to the left gives -90, which becomes 270.
        double angle = std::atan2(kx, vy) * 180.0 / M_PI;
        if (angle < 0)
            angle += 360.0;
        x = angle;
        y = std::hypot(kx, vy);
        return true;
    }
    x = d_->FromKey(model_, kx);
    y = vy;
    return true;
}

// Clearing the zoom in the model does not touch the axes; the redraw sets them back to the model's
// ranges.
void ChartWidget::UndoZoom()
{
    model_.UndoZoom();
    Redraw();
}

bool ChartWidget::ExportDialog()
{
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export"), QString::fromStdString(FileDialogStart::Instance().StartPath({})),
        QStringLiteral("PNG image (*.png);;PDF document (*.pdf);;Cells as CSV text (*.csv)"));
    // Cancelling returns false, just as a failed export does, so a caller cannot tell the two
    // apart.
    if (path.isEmpty())
        return false;
    FileDialogStart::Instance().RememberFile(path.toStdString());
    return Export(path);
}

// The suffix decides, in any case of letters: "a.PDF" is a PDF. Other suffixes, or none, are
// written as PNG data under the path as given.
bool ChartWidget::Export(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return ExportPdf(path);
    if (ext == QLatin1String("csv"))
        return ExportCsv(path);
    return ExportPng(path);
}

bool ChartWidget::ExportPng(const QString& path, int width, int height)
{
    // Redraws only if nothing was drawn yet. After a change to the model, call Redraw first, or
    // the image shows the previous state.
    if (!d_->drawn)
        Redraw();
    return d_->plot->savePng(path, width, height);
}

bool ChartWidget::ExportPdf(const QString& path, int width, int height)
{
    if (!d_->drawn)
        Redraw();
    return d_->plot->savePdf(path, width, height);
}

// Needs no redraw, since the text comes from the model: it holds subsets that are not shown and
// ignores the zoom. The path is passed on in the file system's encoding.
bool ChartWidget::ExportCsv(const QString& path) const
{
    return model_.WriteCsv(QFile::encodeName(path).toStdString());
}

}  // namespace chart
