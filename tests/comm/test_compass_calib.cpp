// The compass and magnetometer calibration collector: the fit on synthetic
// turns with known offsets, axis scales and coupling, the conversion to and
// from the head's calibration words, and degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "comm/compass_calib.h"

namespace {

struct Point {
    double x, y, z;   // counts
};

// A turn about the Z axis as a sensor sees it: offset + (gx H cos a + k V,
// gy H sin a, V), one point every `step` degrees.
std::vector<Point> Turn(Point offset, double h, double v, double gx = 1.0, double gy = 1.0, double k = 0.0,
                        int step = 30)
{
    std::vector<Point> points;
    for (int deg = 0; deg < 360; deg += step) {
        const double a = deg * M_PI / 180.0;
        points.push_back({offset.x + gx * h * std::cos(a) + k * v, offset.y + gy * h * std::sin(a), offset.z + v});
    }
    return points;
}

// Every point eight times, so that each average of the fit is the point itself.
void Feed(CCompassCalib& c, const std::vector<Point>& points, int times = 8)
{
    for (const Point& p : points)
        for (int i = 0; i < times; ++i)
            c.AddSample(static_cast<std::int16_t>(std::lround(p.x)), static_cast<std::int16_t>(std::lround(p.y)),
                        static_cast<std::int16_t>(std::lround(p.z)));
}

const std::array<double, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(CompassCalib, FewerThanFortySamplesKeepTheEarlierResult)
{
    CCompassCalib c;
    c.BeginRun(CCompassCalib::kCompass, FALSE, 0);
    c.m_offset = {1.5, 2.5, 3.5};
    const auto points = Turn({300, -200, 0}, 1000, 400, 1.0, 1.0, 0.0, 90);   // 4 points
    Feed(c, {points[0], points[1], points[2], points[3], points[0]});
    c.m_x.pop_back();
    c.m_y.pop_back();
    c.m_z.pop_back();
    ASSERT_EQ(c.SampleCount(), 39u);
    EXPECT_FALSE(c.Calculate());
    EXPECT_EQ(c.m_offset, (std::array<double, 3>{1.5, 2.5, 3.5}));

    c.AddSample(static_cast<std::int16_t>(points[0].x), static_cast<std::int16_t>(points[0].y),
                static_cast<std::int16_t>(points[0].z));
    ASSERT_TRUE(c.Calculate());   // five averages
    EXPECT_DOUBLE_EQ(c.m_offset[0], 3.0);
    EXPECT_DOUBLE_EQ(c.m_offset[1], -2.0);
    EXPECT_DOUBLE_EQ(c.m_dMaxError, 0.0);
}

TEST(CompassCalib, CompassTurnFindsTheCentreAndTheHeadingError)
{
    struct Case {
        const char* name;
        double gx;          // x scale against y
        BOOL flipped;
        BOOL scaleAxes;
        std::array<double, 3> offset;
        double maxError;
        double m00;
    };
    const Case cases[] = {
        {"circle", 1.0, FALSE, FALSE, {3.0, -2.0, 4.0}, 0.0, 1.0},
        {"x range 1.1 times y", 1.1, FALSE, FALSE, {3.0, -2.0, 4.0}, 26 * 0.1 - 6 * 0.01, 1.0},
        {"flipped", 1.0, TRUE, FALSE, {3.0, 2.0, 4.0}, 0.0, 1.0},
        // The x axis is scaled down to y, and the centre taken through the
        // inverse of that scale.
        {"axes scaled", 1.1, FALSE, TRUE, {3.0 * 1.1, -2.0, 0.0}, 26 * 0.1 - 6 * 0.01, 1.0 / 1.1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCompassCalib c;
        c.BeginRun(CCompassCalib::kCompass, k.scaleAxes, 0);
        c.m_bFlipped = k.flipped;
        Feed(c, Turn({300, -200, 0}, 1000, 400, k.gx));
        ASSERT_TRUE(c.Calculate());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.m_offset[i], k.offset[i], 1e-9) << i;
        EXPECT_NEAR(c.m_dMaxError, k.maxError, 1e-9);
        EXPECT_NEAR(c.m_matrix[0], k.m00, 1e-12);
        EXPECT_EQ(c.m_matrix[4], 1.0);
    }
}

TEST(CompassCalib, TwoStepsRecoverOffsetsScaleAndCoupling)
{
    // Hard-iron offset, a y axis at 0.8 of x, and a tenth of the vertical
    // field leaking into x.
    const Point offset{250, -150, 60};
    const double gy = 0.8, k = 0.1, h = 1000, v = 500;
    CCompassCalib c;
    c.BeginRun(CCompassCalib::kStepDown, FALSE, 0);
    Feed(c, Turn(offset, h, v, 1.0, gy, k));
    ASSERT_TRUE(c.Calculate());
    EXPECT_EQ(c.m_matrix, kIdentity);   // the first step only keeps its data
    EXPECT_DOUBLE_EQ(c.m_step1Extremes[2], (offset.z + v) / 100);

    c.BeginRun(CCompassCalib::kStepUp, FALSE, 0);
    Feed(c, Turn(offset, h, -v, 1.0, gy, k));
    ASSERT_TRUE(c.Calculate());
    const std::array<double, 9> expected{gy, 0, -k, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(c.m_matrix[i], expected[i], 1e-9) << i;
    EXPECT_NEAR(c.m_offset[0], (gy * offset.x - k * offset.z) / 100, 1e-9);
    EXPECT_NEAR(c.m_offset[1], offset.y / 100, 1e-9);
    EXPECT_EQ(c.m_offset[2], 0.0);

    CCompassCalib::Words words{};
    c.StoreToInstrument(words);
    const CCompassCalib::Words stored{26214, 0, -3277, 0, 32767, 0, 0, 0, 32767,
                                      static_cast<std::int16_t>(-std::lround(100 * c.m_offset[0])), 150, 0};
    EXPECT_EQ(words, stored);
}

TEST(CompassCalib, WordsRoundTrip)
{
    CCompassCalib c;
    c.m_nMode = CCompassCalib::kStepUp;
    c.m_matrix = kIdentity;
    c.m_offset = {0.0, 0.0, 0.0};
    CCompassCalib::Words words{};
    c.StoreToInstrument(words);
    EXPECT_EQ(words, (CCompassCalib::Words{32767, 0, 0, 0, 32767, 0, 0, 0, 32767, 0, 0, 0}));
    CCompassCalib back;
    back.LoadFromInstrument(words);
    EXPECT_EQ(back.m_matrix, kIdentity);
    EXPECT_EQ(back.m_offset, (std::array<double, 3>{0.0, 0.0, 0.0}));

    // Halves away from zero; values beyond a word are held at its limits.
    c.m_offset = {0.125, -0.125, 400.0};
    c.m_matrix[1] = std::numeric_limits<double>::quiet_NaN();
    c.m_matrix[2] = -2.0;
    c.StoreToInstrument(words);
    EXPECT_EQ(words[9], -13);
    EXPECT_EQ(words[10], 13);
    EXPECT_EQ(words[11], -32768);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], -32768);
    back.LoadFromInstrument(words);
    EXPECT_DOUBLE_EQ(back.m_offset[0], 0.13);
    EXPECT_DOUBLE_EQ(back.m_offset[1], -0.13);
}

TEST(CompassCalib, CompassStoreAddsItsCorrection)
{
    CCompassCalib c;
    CCompassCalib::Words words{32767, 0, 0, 0, 32767, 0, 0, 0, 32767, -500, 300, 77};
    c.LoadFromInstrument(words);
    c.BeginRun(CCompassCalib::kCompass, FALSE, 0);
    c.m_offset = {2.0, -1.0, 9.0};
    c.m_matrix[0] = 0.5;   // not written without the axis-scale flag
    c.StoreToInstrument(words);
    EXPECT_EQ(words, (CCompassCalib::Words{32767, 0, 0, 0, 32767, 0, 0, 0, 32767, -500 - 400, 300 + 100, 77}));

    // With the flag the matrix is written and the offsets are taken through its inverse.
    c.m_bScaleAxes = TRUE;
    c.m_offset = {2.0, -1.0, 9.0};
    c.StoreToInstrument(words);
    EXPECT_EQ(words[0], 16384);
    EXPECT_EQ(words[9], -900 - 400);
    EXPECT_EQ(words[10], 400 + 100);
    EXPECT_EQ(words[11], 77);

    // A singular matrix: the offsets go in untransformed.
    c.m_matrix = {0, 0, 0, 0, 1, 0, 0, 0, 1};
    c.m_offset = {2.0, -1.0, 0.0};
    double v[3] = {1.0, 2.0, 3.0};
    EXPECT_FALSE(c.TransformOffsets(v));
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[2], 3.0);
    c.StoreToInstrument(words);
    EXPECT_EQ(words[9], -1300 - 200);
    EXPECT_EQ(words[10], 500 + 100);
}

TEST(CompassCalib, DegenerateSamplesAreRefusedAndChangeNothing)
{
    struct Case {
        const char* name;
        int mode;
        BOOL scaleAxes;
        std::vector<Point> points;
    };
    const std::vector<Point> still(6, Point{100, 200, 300});
    const std::vector<Point> line = {{-500, 0, 0}, {0, 0, 0}, {500, 0, 0}, {0, 0, 0}, {-500, 0, 0}};
    const Case cases[] = {
        {"compass, no turn", CCompassCalib::kCompass, FALSE, still},
        {"compass, no y range", CCompassCalib::kCompass, FALSE, line},
        {"axis scale, no turn", CCompassCalib::kCompass, TRUE, still},
        {"second step without a first", CCompassCalib::kStepUp, FALSE, Turn({0, 0, 0}, 1000, -400)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCompassCalib c;
        c.m_offset = {1.0, 2.0, 3.0};
        c.BeginRun(k.mode, k.scaleAxes, 0);
        Feed(c, k.points);
        EXPECT_FALSE(c.Calculate());
        EXPECT_EQ(c.m_matrix, kIdentity);
        EXPECT_EQ(c.m_offset, (std::array<double, 3>{1.0, 2.0, 3.0}));
        EXPECT_EQ(c.m_dMaxError, 0.0);
    }

    // Two steps whose vertical field never changes give no coupling.
    CCompassCalib c;
    c.BeginRun(CCompassCalib::kStepDown, FALSE, 0);
    Feed(c, Turn({0, 0, 0}, 1000, 400));
    ASSERT_TRUE(c.Calculate());
    c.BeginRun(CCompassCalib::kStepUp, FALSE, 0);
    Feed(c, Turn({0, 0, 0}, 1000, 400));
    EXPECT_FALSE(c.Calculate());
    EXPECT_EQ(c.m_matrix, kIdentity);
}

TEST(CompassCalib, HiddenStepsCountSamplesOffTheirPlane)
{
    struct Case {
        int mode;
        std::int16_t x, y, z;
        int bad;
    };
    const Case cases[] = {
        {CCompassCalib::kStepY, 0, 99, 1000, 0},    // y within a tenth of |B|
        {CCompassCalib::kStepY, 0, 120, 1000, 1},
        {CCompassCalib::kStepX, 120, 0, 1000, 1},
        {CCompassCalib::kStepX, 0, 900, 1000, 0},
        {CCompassCalib::kCompass, 900, 900, 0, 0},  // no test in the other modes
    };
    for (const Case& k : cases) {
        CCompassCalib c;
        c.BeginRun(k.mode, FALSE, 0);
        EXPECT_TRUE(c.AddSample(k.x, k.y, k.z));
        EXPECT_EQ(c.m_nBadSamples, k.bad) << k.mode << " " << k.x << " " << k.y;
        EXPECT_EQ(c.SampleCount(), 1u);
    }
    // The arrays grow past the room reserved at the start.
    CCompassCalib c;
    c.BeginRun(CCompassCalib::kCompass, FALSE, 0);
    for (int i = 0; i < 2500; ++i)
        c.AddSample(static_cast<std::int16_t>(i), 0, 0);
    EXPECT_EQ(c.m_x.size(), 2500u);
    EXPECT_EQ(c.m_x.back(), 2499);
}

}  // namespace
