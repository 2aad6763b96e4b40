/*
 * Checks the data side of a chart without any widget: how stored cells, scales and annotations
 * become axis ranges, CSV text, contour levels and colours. Counts are set before cells, because a
 * cell outside the counts is refused. Range then derives the limits of one axis from the scale
 * mode and the cells that hold data, and writes them to its two output arguments. Subset and point
 * indices start at 0 in the calls, while the CSV numbers subsets from 1.
 */
#include <gtest/gtest.h>

#include "chart/chart_model.h"

namespace {

using namespace chart;

TEST(ChartColor, RedIsTheLowByteAndBlueTheThird)
{
    // The expected values read as alpha, blue, green, red from the high byte down, with alpha
    // filled to 255. Green 128 therefore lands in the second byte as 0x8000.
    EXPECT_EQ(FromRgb(255, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(FromRgb(0, 0, 255), 0xFFFF0000u);
    EXPECT_EQ(FromRgb(0, 128, 0), 0xFF008000u);
    const Rgb cyan = ToRgb(0xFFFFFF00);
    EXPECT_EQ(cyan.red, 0);
    EXPECT_EQ(cyan.green, 255);
    EXPECT_EQ(cyan.blue, 255);
    EXPECT_EQ(cyan.alpha, 255);
}

// Every value names its place: subset s, point p holds 10(s + 1) + p at x = p. The subsets cover
// 10 to 13, 20 to 23 and 30 to 33, which the expected ranges below rely on.
ChartModel ThreeSubsets()
{
    ChartModel m;
    m.SetSubsetCount(3);
    m.SetPointCount(4);
    for (int s = 0; s < 3; ++s)
        for (int p = 0; p < 4; ++p)
            m.SetCell(s, p, p, (s + 1) * 10.0 + p);
    return m;
}

TEST(ChartModel, NoDataCellsLeaveGapsAndDoNotStretchTheAxes)
{
    ChartModel m = ThreeSubsets();
    m.SetCell(0, 1, 1, kNoData);
    // This removes 33, so 32 becomes the largest value and the margin is 0.05 * 22 = 1.1. The x
    // axis still reaches 3, because the other two subsets keep their last point.
    m.SetCell(2, 3, kNoData, kNoData);
    double lo, hi;
    // 10 to 32 with the automatic margin of 5 % on each side.
    m.Range(Axis::Y, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 8.9);
    EXPECT_DOUBLE_EQ(hi, 33.1);
    m.Range(Axis::X, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -0.15);
    EXPECT_DOUBLE_EQ(hi, 3.15);
    // The gaps stay empty in the exported cells.
    const std::string csv = m.CellsCsv();
    // This row is subset 0, point 1: the x value stays and the field for y is empty.
    EXPECT_NE(csv.find("1,1,1,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("3,3,,\r\n"), std::string::npos) << csv;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // header comes first.
    EXPECT_EQ(csv.rfind("Subset,Point,X,Y\r\n", 0), 0u);

    // A graph whose wave quantities use -9 as no-data value.
    m.noData = -9.0;
    // With 20 now counted as missing and only subset 1 shown, 21 to 23 remain, and a twentieth of
    // that span is 0.1.
    m.SetCell(1, 0, 0, -9.0);
    m.shownSubsets = {1};
    m.Range(Axis::Y, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 21.0 - 0.1);
}

TEST(ChartModel, CountsKeepCellsThatStillFit)
{
    ChartModel m = ThreeSubsets();
    m.SetPointCount(6);
    // Growing keeps old cells, here 30 + 3, and fills the new places with kNoData. Shrinking drops
    // the cells beyond the new counts.
    EXPECT_EQ(m.At(2).y[3], 33.0);
    EXPECT_EQ(m.At(2).y[5], kNoData);
    m.SetSubsetCount(1);
    m.SetPointCount(2);
    EXPECT_EQ(m.At(0).y, (std::vector<double>{10, 11}));
    // One subset and two points are left, so index 1, index 2 and a negative index each lie
    // outside and are refused.
    EXPECT_FALSE(m.SetCell(1, 0, 0, 0));
    EXPECT_FALSE(m.SetCell(0, 2, 0, 0));
    EXPECT_FALSE(m.SetCell(-1, 0, 0, 0));
}

TEST(ChartModel, TrailingSubsetsUseTheRightAxis)
{
    ChartModel m = ThreeSubsets();
    // The count is taken from the end: 2 of 3 subsets means indices 1 and 2. Each axis then ranges
    // over its own subsets only, so the margins differ: 0.05 * 3 = 0.15 on the left and 0.05 * 13
    // = 0.65 on the right.
    m.rightAxisSubsets = 2;
    EXPECT_FALSE(m.OnRightAxis(0));
    EXPECT_TRUE(m.OnRightAxis(1));
    EXPECT_TRUE(m.OnRightAxis(2));
    double lo, hi;
    m.Range(Axis::Y, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 10.0 - 0.15);
    EXPECT_DOUBLE_EQ(hi, 13.0 + 0.15);
    m.Range(Axis::RightY, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 20.0 - 0.65);
    EXPECT_DOUBLE_EQ(hi, 33.0 + 0.65);
    m.rightScale = {ScaleMode::Fixed, -45, 45};
    m.Range(Axis::RightY, lo, hi);
    EXPECT_EQ(lo, -45.0);
    EXPECT_EQ(hi, 45.0);
}

TEST(ChartModel, ScaleModes)
{
    ChartModel m = ThreeSubsets();
    double lo, hi;
    // With only the maximum fixed, the lower limit comes from the data without a margin: it is 10,
    // not the 0 given in the scale.
    m.yScale = {ScaleMode::MaximumFixed, 0, 100};
    m.Range(Axis::Y, lo, hi);
    EXPECT_EQ(lo, 10.0);
    EXPECT_EQ(hi, 100.0);
    // A polar graph's radius runs from the centre to the fixed maximum.
    ChartModel polar(GraphKind::Polar);
    polar.SetSubsetCount(1);
    polar.SetPointCount(2);
    // In a polar graph the first value is the angle and the second the radius, so the Y range is
    // the radius, without a margin even in automatic mode.
    polar.SetCell(0, 0, 90, 0);
    polar.SetCell(0, 1, 90, 2.5);
    polar.Range(Axis::Y, lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 2.5);
    polar.yScale = {ScaleMode::MaximumFixed, 0, 5};
    polar.Range(Axis::Y, lo, hi);
    EXPECT_EQ(hi, 5.0);
    // Nothing to draw: a unit range rather than an empty one.
    ChartModel empty;
    empty.Range(Axis::Y, lo, hi);
    // Only the order matters here, since equal limits would leave no span to divide by when values
    // are scaled.
    EXPECT_LT(lo, hi);
}

// An automatic axis keeps its data off the frame: a margin of a twentieth of
// the span on each side, and one value (a constant amplitude) in the middle
// of a small range. Fixed axes show exactly their limits.
TEST(ChartModel, AutomaticAxesKeepAMarginAroundTheData)
{
    // A constant has no span, so its margin is a twentieth of its own size: 6 for 120 and 0.1 for
    // -2. Zero has no size either and gets 0.5. The last case spans 4 and so gets 0.2.
    struct Case {
        const char* what;
        std::vector<double> values;
        double lo, hi;
    } cases[] = {
        {"a constant amplitude", {120, 120, 120}, 114.0, 126.0},
        {"a constant negative value", {-2, -2}, -2.1, -1.9},
        {"a constant zero", {0, 0}, -0.5, 0.5},
        {"a spread of values", {-1, 3, 1}, -1.2, 3.2},
    };
    for (const Case& c : cases) {
        ChartModel m;
        m.SetSubsetCount(1);
        m.SetPointCount(static_cast<int>(c.values.size()));
        for (std::size_t i = 0; i < c.values.size(); ++i)
            m.SetCell(0, static_cast<int>(i), static_cast<double>(i), c.values[i]);
        double lo, hi;
        m.Range(Axis::Y, lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.lo) << c.what;
        EXPECT_DOUBLE_EQ(hi, c.hi) << c.what;
        m.yScale = {ScaleMode::Fixed, 120, 130};
        m.Range(Axis::Y, lo, hi);
        EXPECT_EQ(lo, 120.0) << c.what;
        EXPECT_EQ(hi, 130.0) << c.what;
    }
}

TEST(ChartModel, AnnotationsByIndex)
{
    ChartModel m;
    // Asking for index 5 creates the lines up to it. The five before it exist but stay hidden.
    LineAnnotation& marker = m.VerticalLine(5);
    marker.shown = true;
    marker.position = 3.5;
    marker.text = "|HThreshold";
    ASSERT_EQ(m.VerticalLines().size(), 6u);
    EXPECT_FALSE(m.VerticalLines()[0].shown);
    m.HorizontalLine(0) = {true, 1.2, LineType::Dash, 0xFF0000FF, "|RPressure"};
    EXPECT_EQ(m.HorizontalLines()[0].position, 1.2);
    m.cursor = 4.0;
    m.textBlocks = {"Roll: 1.0 deg|Stage: 2.000 m", "Pitch: 0.5 deg"};
    m.ClearAnnotations();
    EXPECT_TRUE(m.VerticalLines().empty());
    EXPECT_TRUE(m.HorizontalLines().empty());
    EXPECT_FALSE(m.cursor);
    EXPECT_TRUE(m.textBlocks.empty());

    struct Case {
        const char* text;
        const char* shown;
        TextAlign align;
    };
    // A bar and the letter after it are removed as a code: c centres, R aligns right, H and B
    // leave the text at the left. A bar with nothing after it, or one inside the text, is ordinary
    // text.
    const Case cases[] = {
        {"|cInsufficient wave data", "Insufficient wave data", TextAlign::Center},
        {"|RStage", "Stage", TextAlign::Right},
        {"|HThreshold", "Threshold", TextAlign::Left},
        {"|B01:00:00", "01:00:00", TextAlign::Left},
        {"Plain", "Plain", TextAlign::Left},
        {"|", "|", TextAlign::Left},
        {"a|b", "a|b", TextAlign::Left},
    };
    for (const Case& c : cases) {
        TextAlign align;
        EXPECT_EQ(StripTextCode(c.text, align), c.shown);
        EXPECT_EQ(align, c.align) << c.text;
    }
}

TEST(ChartModel, ContourStepIsOneSignificantDigitOfALevel)
{
    struct Case {
        double largest, step;
    };
    // The steps fit a division by 39, the number of palette colours: 5.85 / 39 = 0.15 gives 0.2,
    // and 0.05 / 39 = 0.00128 gives 0.001. The large value keeps more digits, as 1234 / 39 = 31.6
    // gives 32. Zero and negative maxima fall back to 0.25.
    const Case cases[] = {{1234, 32}, {0.05, 0.001}, {5.85, 0.2}, {0, 0.25}, {-3, 0.25}, {39, 1}, {390, 10},
                          {3.9e-7, 1e-8}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ContourStep(c.largest), c.step) << c.largest;
}

TEST(ChartModel, ContourPaletteRunsFromDarkBlueToDarkRed)
{
    const std::vector<ChartColor>& p = ContourPalette();
    ASSERT_EQ(p.size(), 39u);
    // The checked entries sit where one ramp ends and the next begins. Blue climbs by 0x20 from
    // entry 0, green from 8, red replaces blue from 16, green fades from 24, and red alone darkens
    // from 32 to 38.
    EXPECT_EQ(p[0], 0xFF0F0000u);
    EXPECT_EQ(p[7], 0xFFEF0000u);
    EXPECT_EQ(p[8], 0xFFFF0F00u);
    EXPECT_EQ(p[16], 0xFFFFFF0Fu);
    EXPECT_EQ(p[17], 0xFFDFFF2Fu);
    EXPECT_EQ(p[23], 0xFF1FFFEFu);
    EXPECT_EQ(p[24], 0xFF00FFFFu);
    EXPECT_EQ(p[31], 0xFF001FFFu);
    EXPECT_EQ(p[32], 0xFF0000FFu);
    EXPECT_EQ(p[38], 0xFF00003Fu);
    EXPECT_EQ(ToRgb(p[0]).blue, 0x0F);
    EXPECT_EQ(ToRgb(p[38]).red, 0x3F);
}

TEST(ChartModel, ContourCellsTakeTheirLevelFromZ)
{
    ChartModel m(GraphKind::Contour);
    m.SetSubsetCount(39);
    m.SetPointCount(3);
    for (int d = 0; d < 39; ++d)
        for (int i = 0; i < 3; ++i) {
            m.SetCell(d, i, 0.05 * (i + 1), 10.0 * d);
            m.SetZ(d, i, d * 0.5 + i);
        }
    // The largest z is 38 * 0.5 + 2 = 21, and 21 / 39 = 0.538 rounds to 0.5.
    m.contourStep = ContourStep(38 * 0.5 + 2);
    EXPECT_DOUBLE_EQ(m.contourStep, 0.5);
    struct Case {
        double z;
        int level;
    };
    // The level is z divided by the step, rounded down: 18.9 / 0.5 = 37.8 gives 37. Values beyond
    // either end are held at 0 or 38, while missing data gets -1, which is no palette index.
    const Case cases[] = {{0, 0}, {0.49, 0}, {0.5, 1}, {18.9, 37}, {19.0, 38}, {500, 38}, {-1, 0}, {kNoData, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(m.ContourLevel(c.z, 39), c.level) << c.z;
    const std::string csv = m.CellsCsv();
    EXPECT_EQ(csv.rfind("Subset,Point,X,Y,Z\r\n", 0), 0u);
    EXPECT_NE(csv.find("39,2,0.15,380,21\r\n"), std::string::npos);
}

TEST(ChartModel, CsvQuotesLabelsWithDelimiters)
{
    ChartModel m;
    m.SetSubsetCount(1);
    m.SetPointCount(1);
    m.SetLabels({"Mean, \"direction\""});
    m.SetCell(0, 0, 0.125, -1.5);
    // The label takes the place of the subset number. It holds a comma, so it is quoted, and the
    // quotes inside it are doubled.
    EXPECT_EQ(m.CellsCsv(), "Subset,Point,X,Y\r\n\"Mean, \"\"direction\"\"\",0,0.125,-1.5\r\n");
}

}  // namespace
