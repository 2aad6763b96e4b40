// Quantities shared by the performance, power and memory figures of a
// deployment plan (config_precision.cpp, config_power.cpp,
// config_memory.cpp). Internal to the planning model.
#pragma once

#include <cmath>
#include <cstdint>

#include "config/cconfig.h"
#include "config/plan_math.h"

namespace planfig {

// Families 2 to 4 split the head frequency at these values; family 5 at 210000 Hz.
constexpr double kClass410 = 410000.0;
constexpr double kClass610 = 610000.0;
constexpr double kClass1010 = 1010000.0;
constexpr double kClass210 = 210000.0;

// The plan's seconds over its assumed duration.
inline double DurationSeconds(const CConfig& plan) { return plan.AssumedDuration * 86400.0; }

// An interval field that divides: at least 1.
inline double AtLeastOne(double value) { return value < 1.0 ? 1.0 : value; }

// Wave samples per second: 0.75 for family 3 below 410000 Hz, otherwise by
// the wave sampling-rate code (0 → 1, 1 → 2, 2 → 0.75, other codes 1).
inline double WaveSamplingRate(const CConfig& plan)
{
    if (plan.InstrumentType == CConfig::kQumo && plan.Frequency < kClass410)
        return 0.75;
    switch (plan.WaveSamplingRateCode) {
    case 1:
        return 2.0;
    case 2:
        return 0.75;
    default:
        return 1.0;
    }
}

// A byte count rounded up to even.
inline std::int64_t EvenUp(std::int64_t bytes) { return (bytes % 2 != 0) ? bytes + 1 : bytes; }

// Bytes of one profile record: (beams × cells + 40) × 3, rounded up to even.
inline std::int64_t ProfileRecordBytes(const CConfig& plan)
{
    return EvenUp((static_cast<std::int64_t>(plan.NumberOfBeams) * plan.NumberOfCells + 40) * 3);
}

// Bytes of one ZLR sample: trunc(window size / 0.0239 + 34) with surface
// tracking, else 0.
inline double ZlrSampleBytes(const CConfig& plan)
{
    if (plan.ZlrCapable == 0)
        return 0.0;
    return std::trunc(plan.WaveZlrWindowSize / 0.0239 + 34.0);
}

// Counts of frequency bins of the onboard processing outputs: i over
// [start, end], j over the doubled range (both half away from zero).
inline double WpBinsI(const CConfig& plan)
{
    return planmath::HalfAway(planmath::Div(plan.WpEndFrequency - plan.WpStartFrequency, plan.WpFrequencyStep));
}
inline double WpBinsJ(const CConfig& plan)
{
    return planmath::HalfAway(planmath::Div(2.0 * plan.WpEndFrequency + plan.WpFrequencyStep - plan.WpStartFrequency,
                                            plan.WpFrequencyStep));
}

}  // namespace planfig
