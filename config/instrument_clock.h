// The instrument's clock and time stamp: six BCD bytes (minute, second, day,
// hour, year modulo 100, month), and its conversions to the computer's dates.
//
// Dates are OLE dates (days since 1899-12-30 as a double). A NaN date stands
// for a calendar date-time whose status is invalid.
#pragma once

#include <array>
#include <cmath>
#include <limits>

#include "config/structures.h"
#include "platform/calendar.h"

struct BcdClock {
    BYTE minute = 0;
    BYTE second = 0;
    BYTE day = 0;
    BYTE hour = 0;
    BYTE year = 0;    // modulo 100: 00-89 are 2000-2089, 90-99 are 1990-1999
    BYTE month = 0;

    static constexpr std::size_t kSize = 6;

    // Reads the six bytes at offset; false (clock untouched) when they are not
    // all in the view.
    bool Read(ByteView bytes, std::size_t offset = 0);
    // Writes the six bytes at offset; false when they do not fit.
    bool Write(MutableByteView bytes, std::size_t offset = 0) const;
    std::array<BYTE, kSize> Bytes() const { return {minute, second, day, hour, year, month}; }
    static BcdClock FromBytes(const std::array<BYTE, kSize>& b) { return {b[0], b[1], b[2], b[3], b[4], b[5]}; }

    bool operator==(const BcdClock&) const = default;
};

// An invalid calendar date-time.
constexpr double kInvalidDate = std::numeric_limits<double>::quiet_NaN();

// BCD byte to its value: above 0x99 counts as 0x99; a low nibble above 9 is
// taken as it stands (0x5A reads 60).
int BcdToValue(BYTE bcd);
// Value 0-99 to BCD (tens in the high nibble).
BYTE ValueToBcd(int value);

// The OLE date of the clock; 0.0 when its fields do not form a valid date-time.
double BcdClockToDate(const BcdClock& clock);

// Sets year, month, day, hour, minute, second and the given milliseconds of st
// from the clock; the day of the week is left as it was. Returns st.
SYSTEMTIME& BcdClockToSystemTime(WORD milliseconds, SYSTEMTIME& st, const BcdClock& clock);

// Year modulo 100, month, day, hour, minute, second, each cut to its low byte
// and limited to 99, as BCD. Returns clock.
BcdClock& SystemTimeToBcdClock(BcdClock& clock, const SYSTEMTIME& st);

// As SystemTimeToBcdClock of the date broken down to whole seconds; all six
// bytes 0x99 when the date is invalid or cannot be broken down. Returns clock.
BcdClock& DateToBcdClock(BcdClock& clock, double oleDate);
