// Calendar core: the 16-byte SYSTEMTIME layout, OLE dates (days since
// 1899-12-30 as a double, the fraction being the time of day), conversions
// between them and Unix time, and an injectable clock so tests control "now".
#pragma once

#include <cstdint>

#include "win_types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;        // 1-12
    WORD wDayOfWeek;    // 0 = Sunday
    WORD wDay;          // 1-31
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is 16 bytes");

namespace plat {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day);
void CivilFromDays(std::int64_t days, int& year, unsigned& month, unsigned& day);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 0 = Sunday.
int DayOfWeek(int year, int month, int day);

// True when the fields name an existing date and time (year 1601-30827).
bool IsValidSystemTime(const SYSTEMTIME& st);

// OLE date <-> SYSTEMTIME, rounded to the nearest millisecond. The OLE range
// is years 100-9999; outside it the conversion fails.
bool SystemTimeToOleDate(const SYSTEMTIME& st, double& oleDate);
bool OleDateToSystemTime(double oleDate, SYSTEMTIME& st);

// Milliseconds since 1970-01-01 00:00:00 <-> SYSTEMTIME (no time zone).
std::int64_t SystemTimeToUnixMs(const SYSTEMTIME& st);
SYSTEMTIME UnixMsToSystemTime(std::int64_t ms);

// Local time <-> UTC with the C library's time-zone rules.
bool LocalToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc);
bool UtcToLocal(const SYSTEMTIME& utc, SYSTEMTIME& local);

// The source of "now", ticks and sleeping. Tests install a manual one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual SYSTEMTIME LocalNow() = 0;
    virtual SYSTEMTIME UtcNow() = 0;
    // Milliseconds since an arbitrary start, monotonic.
    virtual std::uint64_t TickCount() = 0;
    virtual void Sleep(unsigned ms) = 0;
};

class SystemClock final : public Clock {
public:
    SYSTEMTIME LocalNow() override;
    SYSTEMTIME UtcNow() override;
    std::uint64_t TickCount() override;
    void Sleep(unsigned ms) override;
};

// The process's clock (the system clock unless a test installed another).
Clock& GetClock();
// Installs a clock; nullptr restores the system clock. Returns the previous one.
Clock* SetClock(Clock* clock);

}  // namespace plat
