// A computed value put into a signed 16-bit word of a record the instrument
// takes: rounded half away from zero, held within the word's range, and 0
// for a value that is not a number.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

inline std::int16_t RoundToWord(double v)
{
    if (std::isnan(v))
        return 0;
    v = std::round(v);
    if (v > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    if (v < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(v);
}
