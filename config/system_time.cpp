/*
 * Holds one calendar time as SYSTEMTIME fields and converts it to and from the other time forms,
 * with the inherited fields as the only state. Shifts and differences go through FILETIME, a
 * linear count of 100 ns ticks, while comparison works on the fields themselves. The OLE paths
 * work in whole seconds, so milliseconds are split off before a conversion and put back after it.
 * The fields carry no time zone: FromCTime and GetCTime treat them as local time, SetCurrentUtc
 * and SetComputerClock as UTC, so the caller must know which one an object holds.
 */
#include "config/system_time.h"

#include <cmath>
#include <ctime>

#include "platform/format.h"

namespace {

// One second in days.
constexpr double kSecondInDays = 1.1574074074074073e-5;
constexpr std::int64_t kFileTimePerMs = 10000;
constexpr std::int64_t kFileTimePerSecond = 10000000;

// A time that does not convert counts as file time 0.
std::int64_t FileTimeOf(const SYSTEMTIME& st)
{
    FILETIME ft;
    if (!plat::SystemTimeToFileTime(st, ft))
        return 0;
    // Signed, so that subtracting a later time from an earlier one gives a negative difference
    // instead of wrapping.
    return static_cast<std::int64_t>(plat::FileTimeToU64(ft));
}

int CompareField(WORD a, WORD b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

CSystemTime::CSystemTime() : SYSTEMTIME{}
{
}

CSystemTime::CSystemTime(const CSystemTime& other) : SYSTEMTIME(other)
{
}

CSystemTime::~CSystemTime()
{
    Clear();
}

int CSystemTime::Clear()
{
    // The cast picks the plain SYSTEMTIME assignment, which replaces all eight fields and bypasses
    // the class's own virtual assignment operators.
    static_cast<SYSTEMTIME&>(*this) = SYSTEMTIME{};
    return 0;
}

int CSystemTime::Compare(const CSystemTime& other) const
{
    // Most significant field first, so the first difference decides. 1 March against 29 February
    // of the same year differs at the month and gives 1; the days are never looked at.
    const WORD mine[7] = {wYear, wMonth, wDay, wHour, wMinute, wSecond, wMilliseconds};
    const WORD theirs[7] = {other.wYear, other.wMonth, other.wDay, other.wHour,
                            other.wMinute, other.wSecond, other.wMilliseconds};
    for (int i = 0; i < 7; ++i) {
        if (int c = CompareField(mine[i], theirs[i]))
            return c;
    }
    return 0;
}

bool CSystemTime::IsEmpty() const
{
    // Compare skips the day of week, so an object with just that field set still counts as empty.
    return Compare(CSystemTime()) == 0;
}

double CSystemTime::GetOleDate() const
{
    return GetOleDateTime().GetDate();
}

double CSystemTime::GetOleDateMs() const
{
    return GetOleDate() + wMilliseconds * kSecondInDays / 1000;
}

bool CSystemTime::FromFileTime(const FILETIME* ft)
{
    if (!ft) {
        Clear();
        return false;
    }
    return FromFileTimeRef(*ft);
}

void CSystemTime::FromSystemTime(const SYSTEMTIME* st)
{
    if (!st)
        Clear();
    else
        static_cast<SYSTEMTIME&>(*this) = *st;
}

void CSystemTime::FromSystemTimeRef(const SYSTEMTIME& st)
{
    FromSystemTime(&st);
}

bool CSystemTime::FromOleDateTime(const plat::OleDateTime& dt)
{
    if (dt.GetStatus() != plat::OleDateTime::valid) {
        Clear();
        return false;
    }
    SYSTEMTIME st{};
    if (!dt.BreakDown(st)) {
        // The value names no calendar date: every field reads as "error".
        wYear = wMonth = wDay = wHour = wMinute = wSecond = 0xFFFF;
        wDayOfWeek = 0xFFFE;
        wMilliseconds = 0;
        return false;
    }
    wYear = st.wYear;
    wMonth = st.wMonth;
    wDay = st.wDay;
    wDayOfWeek = st.wDayOfWeek;
    wHour = st.wHour;
    wMinute = st.wMinute;
    wSecond = st.wSecond;
    // FromOleDateMs relies on this order: it calls here first and stores its own milliseconds
    // afterwards.
    wMilliseconds = 0;
    return true;
}

int CSystemTime::FromCTime(plat::UnixTime t)
{
    const std::time_t tt = static_cast<std::time_t>(t.seconds);
    std::tm tm{};
    // tm_year counts from 1900, so these limits keep the stored year within 0 to 65535, the range
    // of a WORD.
    if (!localtime_r(&tt, &tm) || tm.tm_year < -1900 || tm.tm_year > 0xFFFF - 1900) {
        // The return value is 0 on this path too, so a failed conversion shows in the fields
        // alone: a zero date with 0xFFFF in the time fields.
        wYear = wMonth = wDay = 0;
        wDayOfWeek = wHour = wMinute = wSecond = 0xFFFF;
        wMilliseconds = 0;
        return 0;
    }
    wYear = static_cast<WORD>(tm.tm_year + 1900);
    // tm_mon runs from 0 to 11, SYSTEMTIME months from 1 to 12.
    wMonth = static_cast<WORD>(tm.tm_mon + 1);
    wDay = static_cast<WORD>(tm.tm_mday);
    wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    wHour = static_cast<WORD>(tm.tm_hour);
    wMinute = static_cast<WORD>(tm.tm_min);
    wSecond = static_cast<WORD>(tm.tm_sec);
    wMilliseconds = 0;
    return 0;
}

bool CSystemTime::FromFileTimeRef(const FILETIME& ft)
{
    SYSTEMTIME st{};
    if (!plat::FileTimeToSystemTime(ft, st)) {
        Clear();
        return false;
    }
    static_cast<SYSTEMTIME&>(*this) = st;
    return true;
}

void CSystemTime::Copy(const CSystemTime* other)
{
    FromSystemTime(other);
}

int CSystemTime::FromOleDateMs(double date)
{
    // The time of day's milliseconds, taken apart hour by minute by second.
    double whole;
    // Each step keeps the fraction and scales it to the next smaller unit. For noon plus 250 ms
    // the fraction 0.5000029 leaves 0.25 of a second after the last step, so ms is 250 and r is
    // 250.5, stored as 250.
    double f = std::modf(date, &whole);
    f = std::modf(f * 24, &whole);
    f = std::modf(f * 60, &whole);
    f = std::modf(f * 60, &whole);
    const double ms = f * 1000;
    const double r = ms + 0.5;
    // r reaching 1000 rounds to the next second; the breakdown below does
    // that, and the milliseconds field never reads 1000.
    if (r >= 1.0 && r < 1000.0) {
        // The milliseconds are taken off first because the breakdown rounds to the nearest second:
        // 12:00:00.700 would otherwise become 12:00:01 and then get 700 ms on top.
        FromOleDateTime(plat::OleDateTime(date - ms * kSecondInDays / 1000));
        wMilliseconds = static_cast<WORD>(r);
        return static_cast<int>(r);
    }
    // Here 1 means success, while above it can also mean that one millisecond was kept.
    return FromOleDate(date) ? 1 : 0;
}

bool CSystemTime::FromOleDate(double date)
{
    return FromOleDateTime(plat::OleDateTime(date));
}

plat::UnixTime CSystemTime::GetCTime() const
{
    SYSTEMTIME local = *this;
    // With the milliseconds gone the division by 1000 below is exact, also for times before 1970,
    // where truncation would otherwise move the result up a second.
    local.wMilliseconds = 0;
    SYSTEMTIME utc{};
    if (!plat::LocalToUtc(local, utc))
        return plat::UnixTime{-1};
    return plat::UnixTime{plat::SystemTimeToUnixMs(utc) / 1000};
}

plat::OleDateTime CSystemTime::GetOleDateTime() const
{
    return plat::OleDateTime(wYear, wMonth, wDay, wHour, wMinute, wSecond);
}

void CSystemTime::SetCurrentUtc()
{
    static_cast<SYSTEMTIME&>(*this) = plat::GetClock().UtcNow();
}

bool CSystemTime::SetComputerClock() const
{
    FILETIME ft;
    // Serves just as a validity check; the converted value is not used.
    if (!plat::SystemTimeToFileTime(*this, ft))
        return false;
    const std::int64_t ms = plat::SystemTimeToUnixMs(*this);
    std::timespec ts{};
    ts.tv_sec = static_cast<std::time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // timespec needs nanoseconds from 0 to 999999999, but times before 1970 give a negative
    // remainder. For -1500 ms the division gives -1 s and -500000000 ns, which becomes -2 s and
    // 500000000 ns.
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000L;
        --ts.tv_sec;
    }
    // Without the right to set the clock the call fails (EPERM); the program
    // never tries to gain that right.
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

CSystemTime& CSystemTime::operator=(const plat::OleDateTime& dt)
{
    // The conversion's result is dropped, so a caller that must detect failure should call
    // FromOleDateTime directly.
    FromOleDateTime(dt);
    return *this;
}

CSystemTime& CSystemTime::operator=(plat::UnixTime t)
{
    FromCTime(t);
    return *this;
}

CSystemTime& CSystemTime::operator=(const FILETIME& ft)
{
    FromFileTimeRef(ft);
    return *this;
}

CSystemTime& CSystemTime::operator=(const CSystemTime& other)
{
    Copy(&other);
    return *this;
}

bool CSystemTime::operator==(const CSystemTime& other) const
{
    return Compare(other) == 0;
}

bool CSystemTime::operator!=(const CSystemTime& other) const
{
    return Compare(other) != 0;
}

bool CSystemTime::operator>(const CSystemTime& other) const
{
    return Compare(other) > 0;
}

bool CSystemTime::operator<(const CSystemTime& other) const
{
    return Compare(other) < 0;
}

std::int64_t CSystemTime::DiffMs(const CSystemTime& other) const
{
    return (FileTimeOf(*this) - FileTimeOf(other)) / kFileTimePerMs;
}

std::int64_t CSystemTime::DiffSeconds(const CSystemTime& other) const
{
    // Whole ticks are subtracted before dividing, so times 1999 ms apart give 1 and times 999 ms
    // apart give 0, whichever second boundaries lie between them.
    return (FileTimeOf(*this) - FileTimeOf(other)) / kFileTimePerSecond;
}

bool CSystemTime::AddFileTimeUnits(std::int64_t count, std::int64_t unit)
{
    FILETIME ft;
    if (!plat::SystemTimeToFileTime(*this, ft))
        return false;
    std::int64_t delta;
    std::int64_t moved;
    // The product is tested first, so delta is used only when it did not overflow. A negative sum
    // would lie before 1601, where file time starts.
    if (__builtin_mul_overflow(count, unit, &delta) ||
        __builtin_add_overflow(static_cast<std::int64_t>(plat::FileTimeToU64(ft)), delta, &moved) || moved < 0)
        return false;
    SYSTEMTIME st{};
    if (!plat::FileTimeToSystemTime(plat::U64ToFileTime(static_cast<std::uint64_t>(moved)), st))
        return false;
    // Fields change only after every step has succeeded. The conversion carries across all of
    // them: AddMs(1500) on 23:59:59.000 gives 00:00:00.500 on the next day, with its day of week.
    static_cast<SYSTEMTIME&>(*this) = st;
    return true;
}

bool CSystemTime::AddMs(std::int64_t count)
{
    return AddFileTimeUnits(count, kFileTimePerMs);
}

bool CSystemTime::AddSeconds(std::int64_t count)
{
    return AddFileTimeUnits(count, kFileTimePerSecond);
}

std::string CSystemTime::Format(const char* format) const
{
    const plat::OleDateTime dt = GetOleDateTime();
    if (format)
        return dt.Format(format);
    std::string text;
    SYSTEMTIME st{};
    if (dt.GetStatus() == plat::OleDateTime::valid && dt.BreakDown(st)) {
        text = plat::GetDateFormatter().ShortDate(st);
        text += dt.Format(" %H:%M:%S");
    }
    // Added even when the fields form no date, so the text may be this part alone, such as ".007"
    // for 7 ms.
    plat::AppendFormat(text, ".%3.3d", wMilliseconds);
    return text;
}
