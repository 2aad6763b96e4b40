// What a graph shows, without painting: the graph's kind, texts, subsets
// (series) of cells, axis scales, colours and annotations. The chart widget
// (chart_widget.h) draws a model; tests check a model without a screen.
//
// Colours are in the chart form of the program's colour schemes: a COLORREF
// (0x00BBGGRR, red in the low byte) with 255 in the top byte, so 0xFF0000FF is
// red and 0xFFFF0000 is blue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chart {

// Cells holding this value are not drawn (the default no-data value).
constexpr double kNoData = -99999.0;

using ChartColor = std::uint32_t;

struct Rgb {
    int red, green, blue, alpha;
};
Rgb ToRgb(ChartColor color);
ChartColor FromRgb(int red, int green, int blue);

enum class GraphKind {
    Line,     // x/y line graph
    Polar,    // cells are (angle in degrees, radius); 0 degrees at the top, clockwise
    Contour,  // subsets are rows (y), points are columns (x), z gives the colour level
};

// Points draws a dot at every cell without joining them (a cloud of readings).
enum class LineType { Solid, Dash, Dot, DashDot, MediumSolid, ThickSolid, Points };

// How an axis finds its range: from the data, from the data with a fixed
// maximum, or from the fixed minimum and maximum.
enum class ScaleMode { Automatic, MaximumFixed, Fixed };

struct AxisScale {
    ScaleMode mode = ScaleMode::Automatic;
    double minimum = 0.0;
    double maximum = 1.0;
    bool operator==(const AxisScale&) const = default;
};

enum class Axis { X, Y, RightY };

struct Subset {
    std::string label;
    ChartColor color = 0xFF00FF00;
    LineType lineType = LineType::Solid;
    std::vector<double> x, y, z;
};

// Where an annotation's text stands relative to its anchor.
enum class TextAlign { Left, Center, Right };

// A line across the plot at a fixed x (vertical) or y (horizontal).
struct LineAnnotation {
    bool shown = false;
    double position = 0.0;
    LineType lineType = LineType::Solid;
    ChartColor color = 0xFFFFFFFF;
    std::string text;
};

enum class Marker { None, Dot, Square, Diamond, Triangle, Cross };

// A marker and/or text at a point of the graph.
struct PointAnnotation {
    double x = 0.0, y = 0.0;
    Marker marker = Marker::None;
    ChartColor color = 0xFFFFFFFF;
    std::string text;
    TextAlign align = TextAlign::Left;
};

// A shaded x range over the full height of the plot.
struct Band {
    double from = 0.0, to = 0.0;
    ChartColor color = 0xFF0000FF;
};

struct Colors {
    ChartColor background = 0xFF000000;  // around the plot
    ChartColor text = 0xFFFFFFFF;        // titles, labels, ticks
    ChartColor frame = 0xFFFFFFFF;       // axes and grid
    ChartColor plotTop = 0xFF000000;     // plot area, top of its shading
    ChartColor plotBottom = 0xFF000000;  // plot area, bottom of its shading
    bool operator==(const Colors&) const = default;
};

// A rectangle in graph coordinates.
struct GraphRect {
    double xMin, xMax, yMin, yMax;
    bool operator==(const GraphRect&) const = default;
};

class ChartModel {
public:
    explicit ChartModel(GraphKind kind = GraphKind::Line) : kind_(kind) {}

    GraphKind Kind() const { return kind_; }

    std::string title, subtitle, xLabel, yLabel, rightLabel;
    Colors colors;
    double noData = kNoData;
    // The font of titles, labels and annotations (empty: the widget's own).
    std::string fontFace;
    // X values are OLE dates (days since 1899-12-30); the axis shows times.
    bool dateX = false;

    // Subsets and points: changing either count keeps the cells that still
    // fit and fills new ones with the no-data value.
    void SetSubsetCount(int count);
    int SubsetCount() const { return static_cast<int>(subsets_.size()); }
    void SetPointCount(int count);
    int PointCount() const { return points_; }
    Subset& At(int subset) { return subsets_.at(static_cast<std::size_t>(subset)); }
    const Subset& At(int subset) const { return subsets_.at(static_cast<std::size_t>(subset)); }
    // Labels and colours by index; entries past the subsets are ignored.
    void SetLabels(const std::vector<std::string>& labels);
    void SetColors(const std::vector<ChartColor>& colors);
    void SetLineTypes(const std::vector<LineType>& types);

    // One cell; false when subset or point is outside the counts.
    bool SetCell(int subset, int point, double x, double y);
    bool SetZ(int subset, int point, double z);
    bool IsNoData(double value) const { return value == noData; }
    // Empties every cell (the counts stay).
    void ClearCells();

    // The subsets drawn, in order (empty: all of them).
    std::vector<int> shownSubsets;
    bool IsShown(int subset) const;
    // The last this many subsets are drawn against the right y axis.
    int rightAxisSubsets = 0;
    bool OnRightAxis(int subset) const;

    AxisScale xScale, yScale, rightScale;
    AxisScale& Scale(Axis axis);
    const AxisScale& Scale(Axis axis) const;
    // The range an axis shows: its fixed values, or what the shown subsets'
    // cells span (a small range around 0 when there are none).
    void Range(Axis axis, double& minimum, double& maximum) const;

    // Zoom: a rectangle of the left axes shown instead of their ranges until undone.
    void ZoomTo(const GraphRect& rect) { zoom_ = rect; }
    void UndoZoom() { zoom_.reset(); }
    const std::optional<GraphRect>& Zoom() const { return zoom_; }

    // Annotations, addressed by index like the cells; setting an index past
    // the end adds hidden ones before it.
    LineAnnotation& VerticalLine(int index);
    LineAnnotation& HorizontalLine(int index);
    const std::vector<LineAnnotation>& VerticalLines() const { return vLines_; }
    const std::vector<LineAnnotation>& HorizontalLines() const { return hLines_; }
    std::vector<PointAnnotation> points;
    std::vector<Band> bands;
    // Text blocks in the plot's top corners: block 0 on the left, block 1 on
    // the right; "|" breaks a line.
    std::vector<std::string> textBlocks;
    // The sweep cursor: a vertical line that marks where new data is written.
    std::optional<double> cursor;
    ChartColor cursorColor = 0xFF00FFFF;
    void ClearAnnotations();

    // Contour graphs: the value of one colour level (z per level).
    double contourStep = 0.25;
    // The colour level of a z value: 0 to levels - 1, -1 for no data.
    int ContourLevel(double z, int levels) const;

    // The cells as comma-separated text: a header line, then one line per
    // point of every subset ("subset,point,x,y" and ",z" for contours);
    // no-data values are left empty. Lines end with "\r\n".
    std::string CellsCsv() const;
    bool WriteCsv(const std::string& path) const;

private:
    void Bounds(bool wantX, bool right, double& minimum, double& maximum) const;

    GraphKind kind_;
    std::vector<Subset> subsets_;
    int points_ = 0;
    std::optional<GraphRect> zoom_;
    std::vector<LineAnnotation> vLines_, hLines_;
};

// The 39 colours of the contour levels, from dark blue through cyan, green
// and yellow to dark red.
const std::vector<ChartColor>& ContourPalette();

// The contour step for the largest z of a graph: largest / 39 rounded to one
// significant digit, 0.25 when the largest z is not positive.
double ContourStep(double largestZ);

// The contrast ratio of two colours (1 to 21, by their relative luminance),
// and the fill of a graph's legend: the top shade of the plot area, or its
// bottom shade where the text would not stand out from the top one (a ratio
// below 4.5), so every scheme's legend reads as well as the others.
double ContrastRatio(ChartColor a, ChartColor b);
ChartColor LegendFill(const Colors& colors);

// Texts may start with a format code: "|c" centred, "|R" right, "|L" left,
// "|H" and "|B" (kept for callers; drawn left-aligned). Returns the text
// without its code and the alignment.
std::string StripTextCode(const std::string& text, TextAlign& align);

}  // namespace chart
