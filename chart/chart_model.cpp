/*
 * Holds a chart's content without painting it: packed colours, the cells of the subsets, axis
 * ranges, annotations, contour levels with their palette, and the CSV text. The count setters keep
 * x and y of the subsets as long as the point count, and the code that reads cells indexes on the
 * strength of that. The z column stays empty until SetZ first fills it, so its length is tested
 * before use. Axis ranges come from Range, which takes fixed limits as they are or asks Bounds for
 * the span of the shown cells and then widens it.
 */
#include "chart/chart_model.h"

#include <algorithm>
#include <cmath>

#include "platform/file.h"
#include "platform/format.h"

namespace chart {

Rgb ToRgb(ChartColor color)
{
    return {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
            static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 24) & 0xFF)};
}

// Channels are masked to 8 bits, not clamped, so 256 becomes 0. The top byte is set to 255, which
// ToRgb reads back as alpha: (255, 0, 0) gives 0xFF0000FF.
ChartColor FromRgb(int red, int green, int blue)
{
    return 0xFF000000u | (static_cast<ChartColor>(blue & 0xFF) << 16) | (static_cast<ChartColor>(green & 0xFF) << 8) |
           static_cast<ChartColor>(red & 0xFF);
}

// A negative count acts as zero. The resize can move the subsets in memory, so a reference
// obtained from At must not be used after this call.
void ChartModel::SetSubsetCount(int count)
{
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    const std::size_t old = subsets_.size();
    subsets_.resize(n);
    // New subsets get x and y at full length at once, because SetCell and Bounds index up to the
    // point count without testing the vectors.
    for (std::size_t s = old; s < n; ++s) {
        subsets_[s].x.assign(static_cast<std::size_t>(points_), noData);
        subsets_[s].y.assign(static_cast<std::size_t>(points_), noData);
    }
}

// The stored count also sizes the subsets that SetSubsetCount adds later, so the two setters can
// be called in either order.
void ChartModel::SetPointCount(int count)
{
    points_ = std::max(count, 0);
    const std::size_t n = static_cast<std::size_t>(points_);
    for (Subset& s : subsets_) {
        s.x.resize(n, noData);
        s.y.resize(n, noData);
        // An empty z stays empty; SetZ allocates it on first use.
        if (!s.z.empty())
            s.z.resize(n, noData);
    }
}

void ChartModel::SetLabels(const std::vector<std::string>& labels)
{
    // A list shorter than the subsets leaves the remaining labels as they were.
    for (std::size_t i = 0; i < labels.size() && i < subsets_.size(); ++i)
        subsets_[i].label = labels[i];
}

void ChartModel::SetColors(const std::vector<ChartColor>& colors)
{
    for (std::size_t i = 0; i < colors.size() && i < subsets_.size(); ++i)
        subsets_[i].color = colors[i];
}

void ChartModel::SetLineTypes(const std::vector<LineType>& types)
{
    for (std::size_t i = 0; i < types.size() && i < subsets_.size(); ++i)
        subsets_[i].lineType = types[i];
}

bool ChartModel::SetCell(int subset, int point, double x, double y)
{
    if (subset < 0 || subset >= SubsetCount() || point < 0 || point >= points_)
        return false;
    Subset& s = subsets_[static_cast<std::size_t>(subset)];
    s.x[static_cast<std::size_t>(point)] = x;
    s.y[static_cast<std::size_t>(point)] = y;
    return true;
}

bool ChartModel::SetZ(int subset, int point, double z)
{
    if (subset < 0 || subset >= SubsetCount() || point < 0 || point >= points_)
        return false;
    Subset& s = subsets_[static_cast<std::size_t>(subset)];
    // The first z of a subset allocates the whole column, with the other points marked as no data.
    if (s.z.size() != static_cast<std::size_t>(points_))
        s.z.assign(static_cast<std::size_t>(points_), noData);
    s.z[static_cast<std::size_t>(point)] = z;
    return true;
}

void ChartModel::ClearCells()
{
    // Writes the current noData value. If noData is changed, cells filled before still hold the
    // old marker and count as data until they are cleared or set again.
    for (Subset& s : subsets_) {
        std::fill(s.x.begin(), s.x.end(), noData);
        std::fill(s.y.begin(), s.y.end(), noData);
        std::fill(s.z.begin(), s.z.end(), noData);
    }
}

bool ChartModel::IsShown(int subset) const
{
    // With a list given, membership alone decides and the count is not checked, so callers pass
    // indexes of existing subsets.
    if (shownSubsets.empty())
        return subset >= 0 && subset < SubsetCount();
    return std::find(shownSubsets.begin(), shownSubsets.end(), subset) != shownSubsets.end();
}

// With 5 subsets and rightAxisSubsets at 2, subsets 3 and 4 are on the right axis.
bool ChartModel::OnRightAxis(int subset) const
{
    return rightAxisSubsets > 0 && subset >= SubsetCount() - rightAxisSubsets;
}

AxisScale& ChartModel::Scale(Axis axis)
{
    return axis == Axis::X ? xScale : axis == Axis::Y ? yScale : rightScale;
}

const AxisScale& ChartModel::Scale(Axis axis) const
{
    return axis == Axis::X ? xScale : axis == Axis::Y ? yScale : rightScale;
}

void ChartModel::Bounds(bool wantX, bool right, double& minimum, double& maximum) const
{
    bool any = false;
    for (int s = 0; s < SubsetCount(); ++s) {
        // Both y axes share the x axis, so the side matters only when y values are wanted.
        if (!IsShown(s) || (!wantX && OnRightAxis(s) != right))
            continue;
        const Subset& sub = subsets_[static_cast<std::size_t>(s)];
        for (int p = 0; p < points_; ++p) {
            const double x = sub.x[static_cast<std::size_t>(p)];
            const double y = sub.y[static_cast<std::size_t>(p)];
            // A cell counts only when both its values are usable; an x without a y would otherwise
            // widen the axis for a point that is not drawn.
            if (IsNoData(x) || IsNoData(y) || !std::isfinite(x) || !std::isfinite(y))
                continue;
            const double v = wantX ? x : y;
            // The first usable value replaces whatever the caller passed in, so the outputs need
            // no initial value.
            minimum = any ? std::min(minimum, v) : v;
            maximum = any ? std::max(maximum, v) : v;
            any = true;
        }
    }
    if (!any) {
        minimum = 0.0;
        maximum = 1.0;
    }
}

void ChartModel::Range(Axis axis, double& minimum, double& maximum) const
{
    const AxisScale& scale = Scale(axis);
    if (scale.mode == ScaleMode::Fixed) {
        minimum = scale.minimum;
        maximum = scale.maximum;
        return;
    }
    Bounds(axis == Axis::X, axis == Axis::RightY, minimum, maximum);
    // The larger magnitude becomes the radius, so radii from -8 to 5 give 0 to 8. The tiny floor
    // keeps the range from being empty.
    if (kind_ == GraphKind::Polar && axis == Axis::Y) {
        // The radius runs from the centre.
        maximum = std::max({std::fabs(minimum), std::fabs(maximum), 1e-9});
        minimum = 0.0;
    }
    if (scale.mode == ScaleMode::MaximumFixed)
        maximum = scale.maximum;
    if (kind_ != GraphKind::Polar && scale.mode == ScaleMode::Automatic) {
        // A margin of a twentieth of the span on each side keeps the data off
        // the frame; one value stands in the middle of a small range.
        const double span = maximum - minimum;
        // Cells from 0 to 10 give a margin of 0.5 and the range -0.5 to 10.5; a single value of 20
        // gives 19 to 21.
        const double margin = span > 0.0 ? span * 0.05
                              : minimum == 0.0 ? 0.5
                                               : std::fabs(minimum) * 0.05;
        minimum -= margin;
        maximum += margin;
        return;
    }
    if (maximum <= minimum) {
        // One value (or a fixed maximum below the data): a small range around it.
        const double pad = minimum == 0.0 ? 1.0 : std::fabs(minimum) * 0.1;
        // The fixed maximum is kept and the minimum moves: data starting at 5 under a maximum of 3
        // gives a pad of 0.5 and the range 2.5 to 3.
        if (scale.mode == ScaleMode::MaximumFixed)
            minimum = maximum - pad;
        else
            maximum = minimum + pad;
    }
}

// A negative index acts as 0. The returned reference is valid until the same vector grows again or
// is cleared.
static LineAnnotation& Grow(std::vector<LineAnnotation>& lines, int index)
{
    const std::size_t i = static_cast<std::size_t>(std::max(index, 0));
    if (lines.size() <= i)
        lines.resize(i + 1);
    return lines[i];
}

LineAnnotation& ChartModel::VerticalLine(int index)
{
    return Grow(vLines_, index);
}

LineAnnotation& ChartModel::HorizontalLine(int index)
{
    return Grow(hLines_, index);
}

void ChartModel::ClearAnnotations()
{
    vLines_.clear();
    hLines_.clear();
    points.clear();
    bands.clear();
    textBlocks.clear();
    cursor.reset();
}

// With a step of 0.25, z = 1.1 gives floor(4.4), level 4. Negative values go to level 0 and large
// ones to the top level; the comparison is made in double, before the cast, so a huge quotient
// cannot overflow the int.
int ChartModel::ContourLevel(double z, int levels) const
{
    if (IsNoData(z) || !std::isfinite(z) || levels <= 0)
        return -1;
    const double step = contourStep > 0 ? contourStep : 0.25;
    const double level = std::floor(z / step);
    if (level < 0)
        return 0;
    return level >= levels - 1 ? levels - 1 : static_cast<int>(level);
}

std::string ChartModel::CellsCsv() const
{
    const bool withZ = kind_ == GraphKind::Contour;
    std::string out = withZ ? "Subset,Point,X,Y,Z\r\n" : "Subset,Point,X,Y\r\n";
    auto value = [this](double v) { return IsNoData(v) || !std::isfinite(v) ? std::string() : plat::Format("%.9g", v); };
    for (int s = 0; s < SubsetCount(); ++s) {
        const Subset& sub = subsets_[static_cast<std::size_t>(s)];
        // A label holding the delimiter or a quote is quoted.
        std::string name = sub.label.empty() ? plat::Format("%d", s + 1) : sub.label;
        // A name such as a"b becomes "a""b", so that readers of the file still see one field.
        if (name.find_first_of(",\"\r\n") != std::string::npos) {
            std::string quoted = "\"";
            for (char c : name)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            name = quoted + "\"";
        }
        for (int p = 0; p < points_; ++p) {
            const std::size_t i = static_cast<std::size_t>(p);
            out += name + plat::Format(",%d,", p) + value(sub.x[i]) + "," + value(sub.y[i]);
            if (withZ)
                out += "," + (i < sub.z.size() ? value(sub.z[i]) : std::string());
            out += "\r\n";
        }
    }
    return out;
}

bool ChartModel::WriteCsv(const std::string& path) const
{
    const std::string text = CellsCsv();
    return plat::BinaryFile::WriteAll(path, text.data(), text.size());
}

const std::vector<ChartColor>& ContourPalette()
{
    static const std::vector<ChartColor> palette = [] {
        std::vector<ChartColor> p;
        for (ChartColor b = 0x0F; b <= 0xEF; b += 0x20)  // dark to light blue
            p.push_back(0xFF000000u | (b << 16));
        for (ChartColor g = 0x0F; g <= 0xEF; g += 0x20)  // blue to cyan
            p.push_back(0xFFFF0000u | (g << 8));
        p.push_back(0xFFFFFF0Fu);
        for (ChartColor i = 0; i < 7; ++i)  // cyan to yellow-green: blue down, red up
            p.push_back(0xFF00FF00u | ((0xDF - 0x20 * i) << 16) | (0x2F + 0x20 * i));
        // The counter is unsigned: after 0x1F the subtraction wraps to a huge value, and the upper
        // bound is what ends the loop.
        for (ChartColor g = 0xFF; g >= 0x1F && g <= 0xFF; g -= 0x20)  // yellow to red
            p.push_back(0xFF0000FFu | (g << 8));
        for (ChartColor r = 0xFF; r >= 0x3F && r <= 0xFF; r -= 0x20)  // red to dark red
            p.push_back(0xFF000000u | r);
        return p;
    }();
    return palette;
}

// Works on relative luminance, with alpha ignored. The larger value is divided by the smaller, so
// the order of the arguments does not matter: black and white give 1.05 / 0.05 = 21.
double ContrastRatio(ChartColor a, ChartColor b)
{
    auto luminance = [](ChartColor c) {
        const Rgb rgb = ToRgb(c);
        auto linear = [](int channel) {
            const double v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(rgb.red) + 0.7152 * linear(rgb.green) + 0.0722 * linear(rgb.blue);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ChartColor LegendFill(const Colors& colors)
{
    return ContrastRatio(colors.text, colors.plotTop) >= 4.5 ? colors.plotTop : colors.plotBottom;
}

double ContourStep(double largestZ)
{
    // Written as a negated comparison so that NaN takes this branch too.
    if (!(largestZ > 0.0))
        return 0.25;
    const double v = largestZ / 39.0;
    double scale = 1.0;
    // The smallest power of ten that brings v to 1 or more; a value too small
    // for a double's range keeps its own size.
    for (int k = 0; k < 320 && v * scale < 1.0; ++k)
        scale *= 10.0;
    // For a largest z of 10, v is about 0.256, scaled is 2.56 and the step becomes 0.3. From 39
    // upwards the scale stays 1 and the step is a whole number.
    const double scaled = v * scale;
    const double rounded = scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5);
    return rounded / scale;
}

// "|cPeak" gives "Peak" and Center. Text with an unknown code comes back whole, bar included, and
// align is set to Left in that case as well.
std::string StripTextCode(const std::string& text, TextAlign& align)
{
    align = TextAlign::Left;
    if (text.size() < 2 || text[0] != '|')
        return text;
    switch (text[1]) {
    case 'c':
    case 'C': align = TextAlign::Center; break;
    case 'R':
    case 'r': align = TextAlign::Right; break;
    case 'L':
    case 'l':
    case 'H':
    case 'h':
    case 'B':
    case 'b': break;
    default: return text;
    }
    return text.substr(2);
}

}  // namespace chart
