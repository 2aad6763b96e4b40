// Velocity precision of a deployment plan and, for the families that have
// one, its velocity range along the beam and horizontally.
//
// Zero divisors from a damaged plan count as 1 (plan_math.h); a negative
// pings × time product gives a root of 0.
#include <algorithm>
#include <cmath>

#include "config/cconfig.h"
#include "config/plan_figures.h"
#include "config/plan_math.h"

using planmath::Div;
using planmath::ToStep;

namespace {

// Precision factor of families 2 and 3 by frequency class.
double ProfilerClassFactor(double f)
{
    if (f < planfig::kClass410)
        return 5.0;
    if (f < planfig::kClass610)
        return 3.33;
    if (f < planfig::kClass1010)
        return 2.0;
    return 1.0;
}

constexpr double kPrecisionConstant = 843.75;

}  // namespace

void CConfig::CalcVelocityPrecision()
{
    const double a = std::max<double>(AverageInterval, 1.0);
    const double d = std::max(TransmitCm(static_cast<std::int16_t>(T1)), 1.0);

    // Averaging time: a high-resolution burst averages over its samples.
    double n = a;
    if (HighResolution != 0 && BurstMode == 1)
        n = T5 * (1.0 / 512.0) * BurstSamples;

    const double product = static_cast<std::int16_t>(NumberOfPings) * n;
    const double p = product > 0.0 ? std::sqrt(product) : 0.0;
    const double base = Div(kPrecisionConstant, p * d);

    switch (InstrumentType) {
    case kCorvaneMeter:
        if (AltHeadType != 0) {
            HorizontalPrecision = base * 0.9 / std::sqrt(2.0);
            VerticalPrecision = base * 1.37 / std::sqrt(2.0);
        } else {
            HorizontalPrecision = base;
            VerticalPrecision = base * 1.7;
        }
        break;
    case kStilon:
        // The precision figures stay as they are; only the ranges follow the lag.
        BeamVelocityRange = Div(1500.0, RegisterA * 24000000.0 / 480000.0);
        HorizontalVelocityRange = BeamVelocityRange * 3.5;
        break;
    case kCorvaneProfiler:
    case kQumo: {
        const double k = ProfilerClassFactor(Frequency);
        HorizontalPrecision = base * 1.93 * k;
        VerticalPrecision = base * 0.64 * k;
        break;
    }
    case kMeridane: {
        const double m = Frequency < planfig::kClass210 ? 2.5 : 1.0;
        HorizontalPrecision = base * 1.93 * 4.0 * m;
        VerticalPrecision = base * 0.64 * 4.0 * m;
        break;
    }
    case kPointelo:
        BeamVelocityRange = Div(1500.0, RegisterA * 40000000.0 / 1000000.0);
        HorizontalVelocityRange = BeamVelocityRange * 3.5;
        break;
    default:
        // Family 4 and types the model does not know show no precision.
        HorizontalPrecision = 0.0;
        VerticalPrecision = 0.0;
        break;
    }

    if (InstrumentType == kCorvaneProfiler || InstrumentType == kQumo) {
        ZCellPrecision = ToStep(Div(kPrecisionConstant, ZCellSize * 100.0 * p), 1);
        if (HighResolution != 0) {
            const bool high = Frequency >= planfig::kClass1010;
            const double fs = high ? 2000000.0 : 1000000.0;
            const double bigF = high ? 2000000.0 / 18.0 : 1000000.0 / 18.0;
            const double lag = ExtendedVelocityRange != 0 ? RegisterB : RegisterA;
            BeamVelocityRange = Div(bigF * 750.0 * 0.5, lag * fs);
            // The horizontal range uses the nominal 25° beam, not the configurable angle.
            HorizontalVelocityRange = BeamVelocityRange / std::sin(25.0 * M_PI / 180.0);
        }
    }

    HorizontalPrecision = ToStep(HorizontalPrecision, 1);
    VerticalPrecision = ToStep(VerticalPrecision, 1);
    BeamVelocityRange = ToStep(BeamVelocityRange, 2);
    HorizontalVelocityRange = ToStep(HorizontalVelocityRange, 2);
}
