// Calendar values for tests.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/calendar.h"
#include "platform/format.h"

namespace testsupport {

// A SYSTEMTIME from its fields; the day of the week is filled in when the date exists.
inline SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                 int ms = 0)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(ms);
    if (month >= 1 && month <= 12 && day >= 1 && day <= plat::DaysInMonth(year, month))
        st.wDayOfWeek = static_cast<WORD>(plat::DayOfWeek(year, month, day));
    return st;
}

// The user's date as year-month-day, so time texts have one width.
class IsoDateFormatter : public plat::DateFormatter {
public:
    std::string ShortDate(const SYSTEMTIME& st) override
    {
        return plat::Format("%4.4d-%2.2d-%2.2d", st.wYear, st.wMonth, st.wDay);
    }
};

// Installs a date formatter for the life of the object.
class DateFormatterScope {
public:
    explicit DateFormatterScope(plat::DateFormatter& f) : previous_(plat::SetDateFormatter(&f)) {}
    ~DateFormatterScope() { plat::SetDateFormatter(previous_); }
    DateFormatterScope(const DateFormatterScope&) = delete;
    DateFormatterScope& operator=(const DateFormatterScope&) = delete;

private:
    plat::DateFormatter* previous_;
};

// Pins the time zone (a TZ value) for the life of the object and restores
// the one before.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZoneScope()
    {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool had_;
    std::string saved_;
};

}  // namespace testsupport
