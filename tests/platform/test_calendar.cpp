/*
 * Checks the calendar conversions by fixed examples: OLE dates and Unix milliseconds to and from
 * SYSTEMTIME, field validity, month lengths, local time and the replaceable clock. Expected values
 * are written out as literals, and the OLE table is run in both directions so that an error in one
 * conversion cannot hide in the other. Two tests change state of the whole process, the TZ
 * variable and the current clock, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/calendar.h"
#include "support/scripted.h"
#include "support/time_fixtures.h"

namespace {

using testsupport::MakeSystemTime;

// Leaves wDayOfWeek out, so a match says nothing about the weekday; OleDates checks that field
// separately.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

TEST(Calendar, OleDates)
{
    struct Case {
        SYSTEMTIME st;
        double ole;
    };
    // Whole days count from 1899-12-30, the fraction is the time of day. 1900-03-01 is 2 + 31 + 28
    // = 61, since 1900 had no February 29.
    const Case cases[] = {
        {MakeSystemTime(1899, 12, 30), 0.0},
        {MakeSystemTime(2000, 1, 1), 36526.0},
        {MakeSystemTime(2000, 1, 1, 12), 36526.5},
        {MakeSystemTime(2000, 1, 1, 6), 36526.25},
        {MakeSystemTime(1899, 12, 29, 6), -1.25},   // before the epoch the time still counts forward
        {MakeSystemTime(1900, 3, 1), 61.0},
        {MakeSystemTime(2024, 2, 29, 18), 45351.75},
    };
    for (const auto& c : cases) {
        // A value no case expects, so a conversion that returns true without storing a result
        // fails.
        double ole = -99;
        ASSERT_TRUE(plat::SystemTimeToOleDate(c.st, ole));
        EXPECT_DOUBLE_EQ(ole, c.ole);
        SYSTEMTIME back{};
        ASSERT_TRUE(plat::OleDateToSystemTime(c.ole, back));
        EXPECT_TRUE(SameTime(back, c.st)) << c.ole;
    }
    SYSTEMTIME st{};
    ASSERT_TRUE(plat::OleDateToSystemTime(36526.0, st));
    EXPECT_EQ(st.wDayOfWeek, 6);   // 2000-01-01 was a Saturday
}

TEST(Calendar, OleMillisecondRounding)
{
    // 12:00:00.123 and a value a hair short of it both give .123.
    const double base = 36526.0 + (12 * 3600000.0 + 123) / 86400000.0;
    SYSTEMTIME st{};
    // 1e-10 of a day is about 0.009 ms: cutting off instead of rounding would give .122.
    ASSERT_TRUE(plat::OleDateToSystemTime(base - 1e-10, st));
    EXPECT_TRUE(SameTime(st, MakeSystemTime(2000, 1, 1, 12, 0, 0, 123)));
    // Half a millisecond before midnight rounds into the next day.
    ASSERT_TRUE(plat::OleDateToSystemTime(36526.0 + (86400000.0 - 0.4) / 86400000.0, st));
    EXPECT_TRUE(SameTime(st, MakeSystemTime(2000, 1, 2)));
    // About -1.999999995: the whole part -1 names 12-29, and the fraction's size adds nearly a
    // day, so rounding carries to 12-30 (0.0), not to -2.
    ASSERT_TRUE(plat::OleDateToSystemTime(-1.0 - (86400000.0 - 0.4) / 86400000.0, st));
    EXPECT_TRUE(SameTime(st, MakeSystemTime(1899, 12, 30)));   // 1899-12-29 23:59:59.9996 rounds to midnight
    // Out of range and invalid fields fail.
    EXPECT_FALSE(plat::OleDateToSystemTime(1e12, st));
    double ole;
    EXPECT_FALSE(plat::SystemTimeToOleDate(MakeSystemTime(2001, 2, 29), ole));
    EXPECT_FALSE(plat::SystemTimeToOleDate(MakeSystemTime(2001, 13, 1), ole));
}

TEST(Calendar, UnixAndValidity)
{
    EXPECT_EQ(plat::SystemTimeToUnixMs(MakeSystemTime(1970, 1, 1)), 0);
    // 10957 days of 86400 s make 946684800 s; the 1 s and 5 ms come on top.
    EXPECT_EQ(plat::SystemTimeToUnixMs(MakeSystemTime(2000, 1, 1, 0, 0, 1, 5)), 946684801005LL);
    // Negative values must round down to the day before, not towards zero.
    EXPECT_TRUE(SameTime(plat::UnixMsToSystemTime(-1), MakeSystemTime(1969, 12, 31, 23, 59, 59, 999)));
    EXPECT_TRUE(plat::IsValidSystemTime(MakeSystemTime(2024, 2, 29)));
    EXPECT_FALSE(plat::IsValidSystemTime(MakeSystemTime(2023, 2, 29)));
    EXPECT_FALSE(plat::IsValidSystemTime(MakeSystemTime(2023, 1, 1, 24)));
    EXPECT_EQ(plat::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(plat::DaysInMonth(2000, 2), 29);
}

TEST(Calendar, LocalTimeFollowsTimeZoneRules)
{
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells
    // whether TZ was set.
    std::string saved = old ? old : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    SYSTEMTIME local{};
    ASSERT_TRUE(plat::UtcToLocal(MakeSystemTime(2024, 7, 1, 10), local));   // summer: UTC+2
    EXPECT_EQ(local.wHour, 12);
    ASSERT_TRUE(plat::UtcToLocal(MakeSystemTime(2024, 1, 1, 10, 0, 0, 250), local));   // winter: UTC+1
    EXPECT_EQ(local.wHour, 11);
    EXPECT_EQ(local.wMilliseconds, 250);
    SYSTEMTIME utc{};
    ASSERT_TRUE(plat::LocalToUtc(local, utc));
    EXPECT_TRUE(SameTime(utc, MakeSystemTime(2024, 1, 1, 10, 0, 0, 250)));
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(Calendar, InjectableClock)
{
    // Declared outside the inner block so that it outlives the scope that installs it.
    testsupport::ManualClock clock(plat::SystemTimeToUnixMs(MakeSystemTime(2026, 5, 4, 3, 2, 1)));
    {
        testsupport::ClockScope scope(clock);
        EXPECT_TRUE(SameTime(plat::GetClock().UtcNow(), MakeSystemTime(2026, 5, 4, 3, 2, 1)));
        std::uint64_t t0 = plat::GetClock().TickCount();
        plat::GetClock().Sleep(1500);   // returns at once, time moves
        EXPECT_EQ(plat::GetClock().TickCount() - t0, 1500u);
        EXPECT_EQ(clock.TotalSlept(), 1500);
    }
    // The system clock is back.
    EXPECT_GE(plat::GetClock().UtcNow().wYear, 2024);
}

}  // namespace
