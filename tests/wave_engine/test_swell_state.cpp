// Getters of the processing state on results at the edge of the float range:
// numbers that do not fit a float are reported as no data, never as inf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "swell_state.h"

namespace {

constexpr float kNoData = SWELLCORE_NO_DATA;

// A state with two low-grid frequencies of results, both inside the cut.
std::unique_ptr<swell::SwellState> StateWithResults()
{
    auto s = std::make_unique<swell::SwellState>();
    s->nLow = 2;
    s->nHigh = 0;
    s->m = 2;
    s->cutIndex = 2;
    s->surfaceValid = 1;
    s->spectrumType = 0;
    s->directionBins = 4;
    return s;
}

float Unpacked(const void* field)
{
    float v;
    std::memcpy(&v, field, sizeof v);
    return v;
}

TEST(SwellState, TransferRatioBeyondTheFloatRangeIsNoData)
{
    struct Case {
        double ratio;
        float expected;
    } cases[] = {
        {1.5, 1.5f},
        {3.0e38, 3.0e38f},
        {1.0e39, kNoData},    // finite as a double, inf as a float
        {-1.0e300, kNoData},
        {INFINITY, kNoData},
        {NAN, kNoData},
    };
    for (const Case& c : cases) {
        auto s = StateWithResults();
        s->transferRatio[0] = c.ratio;
        s->transferRatio[1] = 2.0;
        auto record = std::make_unique<XqWaveSpectrum>();
        s->GetWaveSpectrum(*record);
        EXPECT_EQ(c.expected, Unpacked(&record->transferRatio[0])) << c.ratio;
        EXPECT_EQ(2.0f, Unpacked(&record->transferRatio[1])) << c.ratio;
    }
}

TEST(SwellState, DirectionalEnergyBeyondTheFloatRangeIsNoData)
{
    struct Case {
        float energy;
        float directional;
        float expected;
    } cases[] = {
        {2.0f, 0.25f, 0.5f},
        {3.0e38f, 0.5f, 1.5e38f},
        {3.0e38f, 4.0f, kNoData},      // the product overflows
        {5.6e20f, 5.6e20f, kNoData},
        {1.0f, kNoData, kNoData},
    };
    for (const Case& c : cases) {
        auto s = StateWithResults();
        s->used[0] = c.energy;
        s->used[1] = 1.0f;
        for (int j = 0; j < 4; ++j) {
            s->fullDir[0][j] = c.directional;
            s->fullDir[1][j] = 0.25f;
        }
        std::vector<float> rows(200 * 90, 7.0f);
        s->GetFullDirSpectraWithEnergy(rows.data());
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(c.expected, rows[j]) << c.energy << " x " << c.directional;
            EXPECT_EQ(0.25f, rows[90 + j]);
        }
        EXPECT_EQ(7.0f, rows[4]);   // bins beyond the count stay untouched
    }
}

}  // namespace
