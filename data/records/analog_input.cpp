#include "data/records/analog_input.h"

#include <cmath>

double ScaleAnalogInput(const CAnalogInput& input, double raw, double temperature, double salinity)
{
    const double lowCounts = input.lowVoltage * 65535.0 / 5.0;
    const double highCounts = input.highVoltage * 65535.0 / 5.0;
    if (std::fabs(highCounts - lowCounts) < 1e-10)
        return raw;
    double value = (raw - lowCounts) * (input.highValue - input.lowValue) / (highCounts - lowCounts) + input.lowValue;
    const double t = temperature + 273.16;
    if (input.kind == 1 && t > 0.0) {
        const double t100 = t / 100.0;
        value = value / 100.0 * 1.4276 *
                std::exp(-173.4292 + 24963.39 / t + 143.3483 * std::log(t100) - 21.8492 * t100 +
                         salinity * (-0.033096 + 0.014259 * t100 - 0.0017 * t100 * t100));
    }
    return value + input.offset;
}
