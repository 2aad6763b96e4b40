#include "data/records/analog_input.h"

#include <cmath>

double ScaleAnalogInput(const CAnalogInput& input, double raw, double temperature, double salinity)
{
    const double lowCounts = input.lowVoltage * 65535.0 / 5.0;
    const double highCounts = input.highVoltage * 65535.0 / 5.0;
    const double span = highCounts - lowCounts;
    if (std::fabs(span) < 1e-10)
        return raw;
    double value = (input.highValue - input.lowValue) / span * (raw - lowCounts) + input.lowValue;
    if (input.kind == 1) {
        // Oxygen saturation in percent to mg/l: the solubility of oxygen in
        // sea water (ml/l) at the absolute temperature, times 1.4276 mg per
        // ml. No absolute temperature above zero: no oxygen, the offset alone.
        const double t = temperature + 273.16;
        if (t <= 0.0) {
            value = 0.0;
        } else {
            const double x = t * 0.01;
            const double l = 143.3483 * std::log(x) + 24963.39 / t - 173.4292 - 21.8492 * x +
                             salinity * (0.014259 * x - 0.033096 - 0.0017 * x * x);
            value = value / 100.0 * std::exp(l) * 1.4276;
        }
    }
    return value + input.offset;
}
