// Calendar core: the 16-byte SYSTEMTIME layout, OLE dates (days since
// 1899-12-30 as a double, the fraction being the time of day), conversions
// between them and Unix time, and an injectable clock so tests control "now".
#pragma once

#include <cstdint>
#include <string>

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

// 100-nanosecond intervals since 1601-01-01 00:00:00, split in two halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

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

// FILETIME <-> SYSTEMTIME. The fields must form a valid time (years
// 1601-30827; the day of week is ignored); a file time from 2^63 on does not
// convert. The way back truncates to the millisecond and sets the day of week.
std::uint64_t FileTimeToU64(const FILETIME& ft);
FILETIME U64ToFileTime(std::uint64_t value);
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& ft);
bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& st);

// OLE date -> SYSTEMTIME rounded to the nearest whole second (milliseconds
// 0), years 100-9999.
bool OleDateToSystemTimeSeconds(double oleDate, SYSTEMTIME& st);

// An OLE date with a status, the calendar date-time value of the program.
class OleDateTime {
public:
    enum Status { valid = 0, invalid = 1, null = 2 };

    OleDateTime() = default;
    // Any number is accepted as valid; whether it breaks down into calendar
    // fields shows in BreakDown.
    explicit OleDateTime(double date) : date_(date) {}
    // Invalid (date 0) when the fields do not form a time in years 100-9999.
    OleDateTime(int year, int month, int day, int hour, int minute, int second);

    double GetDate() const { return date_; }
    Status GetStatus() const { return status_; }
    void SetStatus(Status status) { status_ = status; }

    // Calendar fields rounded to the nearest second (milliseconds 0); false
    // when the date lies outside years 100-9999 or is not a number.
    bool BreakDown(SYSTEMTIME& st) const;
    // strftime-style text of the broken-down date; empty when the value is
    // not valid, does not break down or the format is empty.
    std::string Format(const char* format) const;

private:
    double date_ = 0.0;
    Status status_ = valid;
};

// Seconds since 1970-01-01 00:00:00 UTC, the program's plain time value.
struct UnixTime {
    std::int64_t seconds = 0;
};

// The user's short date ("the locale's date") as text. Installed once by the
// program; tests install a fixed one.
class DateFormatter {
public:
    virtual ~DateFormatter() = default;
    virtual std::string ShortDate(const SYSTEMTIME& st) = 0;
};

// The default: the C library locale's date format, always with a four-digit
// year.
class LocaleDateFormatter final : public DateFormatter {
public:
    std::string ShortDate(const SYSTEMTIME& st) override;
};

DateFormatter& GetDateFormatter();
// Installs a formatter; nullptr restores the default. Returns the previous one.
DateFormatter* SetDateFormatter(DateFormatter* formatter);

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
