// Single steps of the wave engine on a state of the test's own: the
// zero-crossing statistics of a series whose waves are known, the pressure
// transfer of linear wave theory, and the statistics of the despiking.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "swell_state.h"

namespace {

using swell::SwellState;

std::unique_ptr<SwellState> NewState()
{
    return std::make_unique<SwellState>();   // zero, as the library's state at load
}

// ------------------------------------------------------------ zero crossings

// 29 waves: heights (m) and periods (samples), in the order they pass.
const double kHeights[29] = {3.5,  1.5,  6.0,  2.5, 2.0,  7.0,  0.25, 6.75, 2.25, 6.5,
                             5.5,  3.75, 7.25, 5.75, 4.0, 5.0,  1.75, 4.25, 6.25, 4.75,
                             3.0,  1.0,  4.5,  0.75, 0.5, 5.25, 3.25, 1.25, 2.75};
const int kPeriods[29] = {6, 10, 14, 8, 12, 6, 10, 14, 8, 12, 6, 10, 14, 8, 12,
                          6, 10, 14, 8, 12, 6, 10, 14, 8, 12, 6, 10, 14, 8};

// Half a wave of the given length: its middle sample at sign x height / 2,
// the others at half that, so every half wave's sum cancels its partner's
// and the series mean is exactly 0.
void AppendHalf(std::vector<float>& x, double height, int length, double sign)
{
    for (int j = 0; j < length; ++j)
        x.push_back(static_cast<float>(sign * (j == length / 2 ? height / 2.0 : height / 4.0)));
}

// The 29 waves, then two small ones: a wave's period runs to the start of
// the next, and the last of them opens no wave that is counted.
std::vector<float> WaveSeries(bool troughFirst)
{
    std::vector<float> x;
    const double first = troughFirst ? -1.0 : 1.0;
    for (int w = 0; w < 29; ++w) {
        AppendHalf(x, kHeights[w], kPeriods[w] / 2, first);
        AppendHalf(x, kHeights[w], kPeriods[w] / 2, -first);
    }
    for (int w = 0; w < 2; ++w) {
        AppendHalf(x, 0.125, 2, first);
        AppendHalf(x, 0.125, 2, -first);
    }
    return x;
}

// Worked out from the table at 2 samples per second: 30 zero crossings give
// N3 = 10 and N10 = 3 of the sorted waves.
//   highest ten: 7.25 7.0 6.75 6.5 6.25 6.0 5.75 5.5 5.25 5.0 -> H1/3 6.125 m
//   their periods 14 6 14 12 8 14 8 6 6 6 samples              -> T1/3 4.7 s
//   highest three: 7.25 7.0 6.75 -> H1/10 7.0 m, periods 14 6 14 -> T1/10 5.667 s
//   highest: 7.25 m over 14 samples -> Hmax 7.25 m, Tmax 7 s
//   Tz: 288 samples over 29 waves -> 4.9655 s; mean height 3.75 m
TEST(SwellSteps, ZeroCrossingHeightsOfConstructedWaves)
{
    for (bool troughFirst : {true, false}) {
        SCOPED_TRACE(troughFirst ? "trough first" : "crest first");
        auto s = NewState();
        const std::vector<float> x = WaveSeries(troughFirst);
        s->ZeroCrossingAnalysis(x.data(), static_cast<int>(x.size()), 2.0f);
        EXPECT_EQ(s->waveCount, 30);
        EXPECT_NEAR(s->h3, 6.125, 1e-5);
        EXPECT_NEAR(s->t3, 4.7, 1e-5);
        EXPECT_NEAR(s->h10, 7.0, 1e-5);
        EXPECT_NEAR(s->t10, 17.0 / 3.0, 1e-5);
        EXPECT_NEAR(s->hmax, 7.25, 1e-5);
        EXPECT_NEAR(s->tmax, 7.0, 1e-5);
        EXPECT_NEAR(s->tz, 288.0 / 29.0 / 2.0, 1e-5);
        EXPECT_NEAR(s->meanWaveHeight, 3.75, 1e-5);
    }
}

// Too few crossings for a tenth: H1/3 from the single highest wave, the
// tenth and the maximum not available.
TEST(SwellSteps, ZeroCrossingWithFiveTroughs)
{
    auto s = NewState();
    std::vector<float> x;
    const double heights[5] = {1.0, 3.0, 2.0, 0.5, 0.5};
    for (double h : heights) {
        AppendHalf(x, h, 3, -1.0);
        AppendHalf(x, h, 3, 1.0);
    }
    s->ZeroCrossingAnalysis(x.data(), static_cast<int>(x.size()), 2.0f);
    EXPECT_EQ(s->waveCount, 4);
    EXPECT_NEAR(s->h3, 3.0, 1e-6);
    EXPECT_NEAR(s->t3, 3.0, 1e-6);
    EXPECT_EQ(s->h10, -9.0f);
    EXPECT_EQ(s->t10, -9.0f);
    EXPECT_EQ(s->hmax, -9.0f);
    EXPECT_EQ(s->tmax, -9.0f);
}

// ------------------------------------------------------------ pressure transfer

// Wave number of linear theory, w^2 = g k tanh(k h), by bisection.
double DispersionWaveNumber(double f, double h)
{
    const double w = 2.0 * M_PI * f;
    double lo = 1e-9, hi = 100.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (9.81 * mid * std::tanh(mid * h) < w * w ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// A pressure sensor `height` above the bed in water `depth` deep sees a wave
// of wave number k reduced by cosh(k height) / cosh(k depth); never less
// than exp(-8).
TEST(SwellSteps, PressureTransferFollowsLinearTheory)
{
    struct Case {
        double depth, height, f;
    } cases[] = {
        {10.0, 0.5, 0.05}, {10.0, 0.5, 0.1}, {10.0, 0.5, 0.2}, {10.0, 0.5, 0.3},
        {25.0, 1.2, 0.08}, {25.0, 1.2, 0.15}, {4.0, 0.3, 0.25},
        {30.0, 1.0, 0.5},   // deep water: below the floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " m, " << c.height << " m, " << c.f << " Hz");
        auto s = NewState();
        s->pbar = c.depth - c.height;
        s->depth = c.depth;
        s->nChannels = 1;
        s->pz[0] = s->pbar;
        s->fLow[3] = c.f;
        const double k = DispersionWaveNumber(c.f, c.depth);
        s->k[3] = static_cast<float>(k);
        s->DepthAttenuation(3);
        const double kf = s->k[3];   // the state holds the wave number in single precision
        const double expected = std::max(std::cosh(kf * c.height) / std::cosh(kf * c.depth), std::exp(-8.0));
        EXPECT_NEAR(s->hp[3], expected, 1e-6 * expected);
        EXPECT_LE(s->hp[3], 1.0f);
    }
}

// ------------------------------------------------------------ despiking statistics

// The despiking threshold uses the sample standard deviation (divisor n - 1).
TEST(SwellSteps, SampleStandardDeviation)
{
    struct Case {
        std::vector<float> x;
        double mean, sigma;
    } cases[] = {
        {{1, 2, 3, 4}, 2.5, std::sqrt(5.0 / 3.0)},
        {{2, 4, 4, 4, 5, 5, 7, 9}, 5.0, std::sqrt(32.0 / 7.0)},
        {{-3, 3}, 0.0, std::sqrt(18.0)},
        {{6}, 6.0, 0.0},
    };
    for (const Case& c : cases) {
        float mean = -1.0f, sigma = -1.0f;
        swell::MeanStd(c.x.data(), static_cast<int>(c.x.size()), mean, sigma);
        EXPECT_NEAR(mean, c.mean, 1e-6) << c.x.size();
        EXPECT_NEAR(sigma, c.sigma, 1e-6 * c.sigma + 1e-7) << c.x.size();
    }
}

}  // namespace
