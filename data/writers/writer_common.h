// Small helpers shared by the line writers of the conversion.
#pragma once

#include <cmath>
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
