// Small helpers shared by the line writers of the conversion.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

#include "config/instrument_clock.h"
#include "config/structures.h"
#include "config/system_time.h"
#include "platform/format.h"

namespace writers {

// The structure's BCD clock at bytes 4-9 (or from offset) with the given milliseconds; an
// empty time when the clock cannot be read.
inline CSystemTime ClockOf(ByteView s, WORD milliseconds = 0, std::size_t offset = 4)
{
    BcdClock clock;
    CSystemTime t;
    if (clock.Read(s, offset))
        BcdClockToSystemTime(milliseconds, t, clock);
    return t;
}

// Month, day, year, hour, minute and second as six columns.
inline void AppendDateTime(std::string& out, const CSystemTime& t, const char* sep)
{
    plat::AppendFormat(out, "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d", t.wMonth, sep, t.wDay, sep, t.wYear, sep,
                       t.wHour, sep, t.wMinute, sep, t.wSecond);
}

// Appends sep and value in the fixed-width format (one "%W.Pf"). A value
// that is not finite, or (with boundWidth) too wide for its column, prints
// the column's no-data value -9 instead, so a damaged float never puts
// "nan" into a line or shifts the columns.
inline void AppendFloatColumn(std::string& out, const char* sep, const char* format, double value,
                              bool boundWidth = true)
{
    const std::string text = plat::Format(format, value);
    const long width = std::strtol(format + 1, nullptr, 10);
    const bool fits = !boundWidth || static_cast<long>(text.size()) <= width;
    out += sep;
    out += std::isfinite(value) && fits ? text : plat::Format(format, -9.0);
}

// Direction (degrees, 0-360) of a velocity from its east and north parts; 0
// when both are exactly 0.
inline double DirectionOf(double east, double north)
{
    if (east == 0.0 && north == 0.0)
        return 0.0;
    double d = std::atan2(east, north) * 180.0 / M_PI;
    return d < 0 ? d + 360.0 : d;
}

}  // namespace writers
