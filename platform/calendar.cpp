/*
 * Converts calendar fields to and from day counts, Unix milliseconds, OLE dates and file times,
 * and turns dates into text. The two civil-day functions do the calendar arithmetic, and the other
 * conversions build on them, apart from the local-time ones, which also ask the C library for the
 * zone rules. Conversions that can fail return false and leave their output alone. The date
 * formatter and the clock are process-wide atomic pointers that start at built-in objects; an
 * installed object is not owned here and must outlive its use.
 */
#include "calendar.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <atomic>
#include <langinfo.h>

namespace plat {

// Counts years from March, so that the leap day is the last day of the year and month lengths
// follow one formula. For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306, so doe is 135080 and
// the result is 584388 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day)
{
    // Howard Hinnant's days_from_civil.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Integer division truncates toward zero, so negative years are shifted by 399 to round down.
    // Year -1 then falls in era -1 with yoe 399, and yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    // With March as month 0, (153 * mp + 2) / 5 is the number of days before month mp: 31 for
    // April, 306 for January.
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, unsigned& month, unsigned& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: for doe 146096 it gives 145999 / 365 = 399, where 146000 would give year 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next civil year.
    year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index in range. The 0 also makes the field checks below refuse any day of
    // such a month.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int DayOfWeek(int year, int month, int day)
{
    std::int64_t d = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // 1970-01-01 was a Thursday (4).
    std::int64_t w = (d + 4) % 7;
    // The remainder is negative for days before 1969-12-28, so it is moved back into 0 to 6. For
    // 1969-12-27, d is -5, w is -1 and the result is 6, a Saturday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

bool IsValidSystemTime(const SYSTEMTIME& st)
{
    return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 &&
           st.wSecond < 60 && st.wMilliseconds < 1000;
}

namespace {

constexpr std::int64_t kOleEpochDays = -25569;   // 1899-12-30 relative to 1970-01-01
constexpr std::int64_t kMsPerDay = 86400000;

// The year limits are parameters because OLE dates begin at year 100, well before the 1601 of
// IsValidSystemTime.
bool ValidDateFields(const SYSTEMTIME& st, int minYear, int maxYear)
{
    return st.wYear >= minYear && st.wYear <= maxYear && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
           st.wMilliseconds < 1000;
}

}  // namespace

bool SystemTimeToOleDate(const SYSTEMTIME& st, double& oleDate)
{
    if (!ValidDateFields(st, 100, 9999))
        return false;
    // Subtracting the negative epoch adds 25569, so 1970-01-01 becomes day 25569.
    const std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kOleEpochDays;
    const double fraction =
        (st.wHour * 3600000.0 + st.wMinute * 60000.0 + st.wSecond * 1000.0 + st.wMilliseconds) / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight but the
    // whole part is negative: -1.25 is 1899-12-29 06:00.
    oleDate = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return true;
}

bool OleDateToSystemTime(double oleDate, SYSTEMTIME& st)
{
    // Years 100 to 9999.
    if (!std::isfinite(oleDate) || oleDate < -657434.0 || oleDate >= 2958466.0)
        return false;
    // Splitting toward zero and dropping the sign undoes the encoding of SystemTimeToOleDate:
    // -1.25 gives day -1 and 0.25, which is 06:00 on 1899-12-29.
    double whole = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - whole);
    std::int64_t ms = static_cast<std::int64_t>(std::llround(fraction * kMsPerDay));
    std::int64_t days = static_cast<std::int64_t>(whole);
    if (ms >= kMsPerDay) {   // rounding reached the next midnight
        ms -= kMsPerDay;
        ++days;   // the time of day always counts forward, also before 1899-12-30
    }
    int y;
    unsigned m, d;
    CivilFromDays(days + kOleEpochDays, y, m, d);
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wDayOfWeek = static_cast<WORD>(DayOfWeek(y, static_cast<int>(m), static_cast<int>(d)));
    st.wHour = static_cast<WORD>(ms / 3600000);
    st.wMinute = static_cast<WORD>(ms / 60000 % 60);
    st.wSecond = static_cast<WORD>(ms / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(ms % 1000);
    return true;
}

// Checks no fields, so a caller that needs a real date tests it first, as SystemTimeToFileTime
// does. Times before 1970 come out negative.
std::int64_t SystemTimeToUnixMs(const SYSTEMTIME& st)
{
    return DaysFromCivil(st.wYear, st.wMonth, st.wDay) * kMsPerDay + st.wHour * 3600000LL +
           st.wMinute * 60000LL + st.wSecond * 1000LL + st.wMilliseconds;
}

SYSTEMTIME UnixMsToSystemTime(std::int64_t ms)
{
    std::int64_t days = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    // Before 1970 the remainder is negative, so a day is borrowed to keep the time of day
    // positive. For -1 ms, rest becomes 86399999 and days -1, which is 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wDayOfWeek = static_cast<WORD>(DayOfWeek(y, static_cast<int>(m), static_cast<int>(d)));
    st.wHour = static_cast<WORD>(rest / 3600000);
    st.wMinute = static_cast<WORD>(rest / 60000 % 60);
    st.wSecond = static_cast<WORD>(rest / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(rest % 1000);
    return st;
}

bool LocalToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc)
{
    std::tm tm{};
    tm.tm_year = local.wYear - 1900;
    tm.tm_mon = local.wMonth - 1;
    tm.tm_mday = local.wDay;
    tm.tm_hour = local.wHour;
    tm.tm_min = local.wMinute;
    tm.tm_sec = local.wSecond;
    // A negative value lets mktime decide whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31))
        return false;
    // time_t holds whole seconds here, so the milliseconds are added back separately.
    utc = UnixMsToSystemTime(static_cast<std::int64_t>(t) * 1000 + local.wMilliseconds);
    return true;
}

bool UtcToLocal(const SYSTEMTIME& utc, SYSTEMTIME& local)
{
    std::int64_t ms = SystemTimeToUnixMs(utc);
    // Rounds down for times before 1970, so that the milliseconds left over stay within 0 to 999:
    // -1 ms gives second -1 and 999 ms.
    std::int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return false;
    local.wYear = static_cast<WORD>(tm.tm_year + 1900);
    local.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    local.wDay = static_cast<WORD>(tm.tm_mday);
    local.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    local.wHour = static_cast<WORD>(tm.tm_hour);
    local.wMinute = static_cast<WORD>(tm.tm_min);
    local.wSecond = static_cast<WORD>(tm.tm_sec);
    local.wMilliseconds = static_cast<WORD>(ms - secs * 1000);
    return true;
}

namespace {

// 1601-01-01 to 1970-01-01 in milliseconds.
constexpr std::int64_t kFileTimeEpochMs = 11644473600000LL;
constexpr std::uint64_t kFileTimeLimit = 1ULL << 63;

std::tm TmFromFields(const SYSTEMTIME& st)
{
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    // The weekday and the day of the year are worked out from the date, because strftime reads
    // them for some formats and wDayOfWeek may be unset. tm_yday counts from 0, so 1 February is
    // 31.
    tm.tm_wday = DayOfWeek(st.wYear, st.wMonth, st.wDay);
    tm.tm_yday = static_cast<int>(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - DaysFromCivil(st.wYear, 1, 1));
    tm.tm_isdst = 0;
    return tm;
}

// strftime into a growing buffer; empty when the text stays empty or would
// exceed 64 KiB.
std::string FormatTm(const char* format, const std::tm& tm)
{
    if (!format || !*format)
        return {};
    std::string out(128, '\0');
    // strftime returns 0 both for a buffer that is too small and for a text that is empty, so the
    // size limit is what ends the loop. It tries ten sizes, from 128 to 65536.
    while (out.size() <= 65536) {
        const std::size_t n = std::strftime(out.data(), out.size(), format, &tm);
        if (n > 0) {
            out.resize(n);
            return out;
        }
        out.resize(out.size() * 2);
    }
    return {};
}

}  // namespace

std::uint64_t FileTimeToU64(const FILETIME& ft)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME U64ToFileTime(std::uint64_t value)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& ft)
{
    if (!IsValidSystemTime(st))
        return false;
    // The check above admits no year before 1601, so the sum is not negative and can go to
    // unsigned. Each millisecond is 10000 file-time units.
    const std::int64_t ms = SystemTimeToUnixMs(st) + kFileTimeEpochMs;
    ft = U64ToFileTime(static_cast<std::uint64_t>(ms) * 10000u);
    return true;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& st)
{
    const std::uint64_t value = FileTimeToU64(ft);
    if (value >= kFileTimeLimit)
        return false;
    st = UnixMsToSystemTime(static_cast<std::int64_t>(value / 10000u) - kFileTimeEpochMs);
    return true;
}

bool OleDateToSystemTimeSeconds(double oleDate, SYSTEMTIME& st)
{
    if (!std::isfinite(oleDate) || oleDate < -657434.0 || oleDate >= 2958466.0)
        return false;
    const double whole = std::trunc(oleDate);
    const double fraction = std::fabs(oleDate - whole);
    // Rounding happens on whole seconds before the fields are split, so 0.999999 (86399.9 seconds)
    // carries into midnight of the next day instead of yielding a 60th second.
    std::int64_t secs = static_cast<std::int64_t>(std::llround(fraction * 86400.0));
    std::int64_t days = static_cast<std::int64_t>(whole);
    if (secs >= 86400) {   // rounding reached the next midnight
        secs -= 86400;
        ++days;
    }
    st = UnixMsToSystemTime((days + kOleEpochDays) * kMsPerDay + secs * 1000);
    return true;
}

OleDateTime::OleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME st{};
    // The range test comes before the casts to WORD, which would wrap: year 67560 would turn into
    // 2024 and pass as valid.
    const bool inRange = year >= 0 && year <= 0xFFFF && month >= 0 && month <= 0xFFFF && day >= 0 &&
                         day <= 0xFFFF && hour >= 0 && hour <= 0xFFFF && minute >= 0 && minute <= 0xFFFF &&
                         second >= 0 && second <= 0xFFFF;
    if (inRange) {
        st.wYear = static_cast<WORD>(year);
        st.wMonth = static_cast<WORD>(month);
        st.wDay = static_cast<WORD>(day);
        st.wHour = static_cast<WORD>(hour);
        st.wMinute = static_cast<WORD>(minute);
        st.wSecond = static_cast<WORD>(second);
    }
    if (!inRange || !SystemTimeToOleDate(st, date_)) {
        date_ = 0.0;
        status_ = invalid;
    }
}

bool OleDateTime::BreakDown(SYSTEMTIME& st) const
{
    // Does not look at the status; Format tests that itself before it calls here.
    return OleDateToSystemTimeSeconds(date_, st);
}

std::string OleDateTime::Format(const char* format) const
{
    SYSTEMTIME st{};
    if (status_ != valid || !BreakDown(st))
        return {};
    return FormatTm(format, TmFromFields(st));
}

std::string LocaleDateFormatter::ShortDate(const SYSTEMTIME& st)
{
    // The text belongs to the C library, so it is copied before the edit. In the "C" locale
    // %m/%d/%y becomes %m/%d/%Y.
    std::string format = nl_langinfo(D_FMT);
    // Two-digit years are ambiguous in logs and files.
    for (std::size_t pos = format.find("%y"); pos != std::string::npos; pos = format.find("%y", pos + 2))
        format[pos + 1] = 'Y';
    return FormatTm(format.c_str(), TmFromFields(st));
}

namespace {
LocaleDateFormatter g_localeDateFormatter;
std::atomic<DateFormatter*> g_dateFormatter{&g_localeDateFormatter};
}  // namespace

DateFormatter& GetDateFormatter()
{
    return *g_dateFormatter.load();
}

DateFormatter* SetDateFormatter(DateFormatter* formatter)
{
    // A null argument is replaced by the default, so the pointer is never null and
    // GetDateFormatter can dereference it untested. The exchange swaps and reads the old pointer
    // in one step; a test can hand that back later to restore it.
    return g_dateFormatter.exchange(formatter ? formatter : &g_localeDateFormatter);
}

SYSTEMTIME SystemClock::UtcNow()
{
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return UnixMsToSystemTime(static_cast<std::int64_t>(ms));
}

SYSTEMTIME SystemClock::LocalNow()
{
    SYSTEMTIME utc = UtcNow();
    SYSTEMTIME local{};
    // Falls back to UTC when the C library cannot convert, so the caller gets a usable time in
    // either case.
    return UtcToLocal(utc, local) ? local : utc;
}

std::uint64_t SystemClock::TickCount()
{
    // The steady clock does not jump when the wall clock is set, so differences between two ticks
    // remain valid; a single tick says nothing about the date.
    auto now = std::chrono::steady_clock::now();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

void SystemClock::Sleep(unsigned ms)
{
    // The wait may last longer than asked, depending on the scheduler.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};
}  // namespace

Clock& GetClock()
{
    return *g_clock.load();
}

Clock* SetClock(Clock* clock)
{
    // Works as SetDateFormatter does: null selects the system clock, so GetClock has an object to
    // return.
    return g_clock.exchange(clock ? clock : &g_systemClock);
}

}  // namespace plat
