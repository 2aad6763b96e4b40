/*
 * Reads the process clock as a date value, or joins the day of one date value with the time of day
 * of another, broken down to whole seconds.
 */
#include "document/clock_time.h"

#include "platform/calendar.h"

double OleNow()
{
    double now = 0.0;
    plat::SystemTimeToOleDate(plat::GetClock().LocalNow(), now);
    return now;
}

double ClockTimeToSet(bool usePcTime, double date, double timeOfDay, double oleNow)
{
    if (usePcTime)
        return oleNow;
    SYSTEMTIME d{}, t{};
    if (!plat::OleDateToSystemTimeSeconds(date, d) || !plat::OleDateToSystemTimeSeconds(timeOfDay, t))
        return 0.0;
    return plat::OleDateTime(d.wYear, d.wMonth, d.wDay, t.wHour, t.wMinute, t.wSecond).GetDate();
}
