#include <gtest/gtest.h>

#include <cmath>

#include "config/sea_water.h"

// The published check values of the algorithms, and the fresh-water table ends
// that the user configuration's sound-speed table relies on.
TEST(SeaWater, PublishedCheckValues)
{
    struct Case {
        const char* name;
        double value, expected, tolerance;
    } cases[] = {
        {"sound speed S40 T40 P10000", SoundSpeed(40.0, 40.0, 10000.0), 1731.995, 0.0005},
        {"sound speed fresh 0 degC", SoundSpeed(0.0, 0.0, 0.0), 1402.388, 1e-9},
        {"salinity R=1.888091 T40 P10000", Salinity(1.888091 * 42.914, 40.0, 10000.0), 40.0000, 0.00005},
        {"salinity of standard sea water", Salinity(42.914, 15.0, 0.0), 35.0000, 0.00005},
        {"depth P10000 lat30", PressureToDepth(10000.0, 30.0), 9712.653, 0.0005},
        {"depth at the surface", PressureToDepth(0.0, 45.0), 0.0, 1e-12},
        // Table ends: -4.0 and 40.5 degC in fresh water, in register units (m/s x 16384 / 1500).
        {"table first", SoundSpeed(0.0, -4.0, 0.0) * 16384.0 / 1500.0, 15087.35, 0.01},
        {"table last", SoundSpeed(0.0, 40.5, 0.0) * 16384.0 / 1500.0, 16708.23, 0.01},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.name;
}

TEST(SeaWater, DamagedInputsStayFinite)
{
    // A negative salinity enters the square root as its magnitude.
    EXPECT_TRUE(std::isfinite(SoundSpeed(-5.0, 10.0, 0.0)));
    EXPECT_GT(SoundSpeed(-5.0, 10.0, 0.0), 1400.0);
    // A negative conductivity ratio is taken as 0: the salinity of pure water.
    const double zero = Salinity(0.0, 10.0, 0.0);
    EXPECT_DOUBLE_EQ(Salinity(-10.0, 10.0, 0.0), zero);
    EXPECT_NEAR(zero, 0.0080 + (-5.0 / (1.0 - 0.081)) * 0.0005, 1e-12);
}
