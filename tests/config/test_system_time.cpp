/*
 * Checks a calendar time type against OLE dates, file times, Unix times, local time and formatted
 * text, together with its comparison and arithmetic. Make builds a value from fields, including
 * dates that do not exist, and Text writes out all eight fields, so comparing two texts also
 * compares the day of week. The tests that depend on the clock, the date formatter, the locale or
 * the time zone replace that state for their own run, because it belongs to the whole process.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "config/system_time.h"
#include "support/scripted.h"
#include "support/time_fixtures.h"

namespace {

// The fields are taken as given, so Make(2001, 2, 29) is a way to get a value that does not
// convert. For real dates the day of week is filled in.
CSystemTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME st = testsupport::MakeSystemTime(y, mo, d, h, mi, s, ms);
    CSystemTime t;
    t.FromSystemTimeRef(st);
    return t;
}

// This is stricter than the type's own equality, which ignores the day of week. A 16-bit field has
// at most five digits, so even the error marks of 0xFFFF fit the buffer.
std::string Text(const SYSTEMTIME& t)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return buf;
}

// A date that fails to convert is reported but does not stop the test; the caller then goes on
// with 0.
double OleOf(int y, int mo, int d)
{
    double ole = 0;
    EXPECT_TRUE(plat::SystemTimeToOleDate(Make(y, mo, d), ole));
    return ole;
}

using testsupport::TimeZoneScope;

// Gives a date text that no locale setting can change, with day before month, so the Format test
// can compare whole strings.
class FixedDateFormatter : public plat::DateFormatter {
public:
    std::string ShortDate(const SYSTEMTIME& st) override
    {
        return "D" + std::to_string(st.wDay) + "/" + std::to_string(st.wMonth) + "/" + std::to_string(st.wYear);
    }
};

using testsupport::DateFormatterScope;

TEST(SystemTime, NewValueIsEmptyAndClearEmpties)
{
    CSystemTime t;
    EXPECT_TRUE(t.IsEmpty());
    CSystemTime u = Make(2020, 5, 6, 7, 8, 9, 10);
    EXPECT_FALSE(u.IsEmpty());
    EXPECT_EQ(u.Clear(), 0);
    EXPECT_TRUE(u.IsEmpty());
    // 2020-05-06 was a Wednesday, 3, so a zero here shows that Clear resets this field too.
    EXPECT_EQ(u.wDayOfWeek, 0);
}

TEST(SystemTime, CompareOrdersFieldsAndIgnoresDayOfWeek)
{
    struct Case {
        CSystemTime a, b;
        int expected;
    };
    CSystemTime otherWeekday = Make(2021, 3, 4, 5, 6, 7, 8);
    // Adding 3 modulo 7 gives a different weekday whatever the first one was, while the other
    // seven fields stay equal.
    otherWeekday.wDayOfWeek = static_cast<WORD>((otherWeekday.wDayOfWeek + 3) % 7);
    CSystemTime farYear = Make(2021, 1, 1);
    // As a signed 16-bit number 0xFFFF would be -1 and sort before 2021.
    farYear.wYear = 0xFFFF;   // unsigned comparison: the largest year is the latest
    const Case cases[] = {
        {Make(2021, 3, 4, 5, 6, 7, 8), otherWeekday, 0},
        {Make(2021, 3, 4, 5, 6, 7, 9), Make(2021, 3, 4, 5, 6, 7, 8), 1},
        {Make(2021, 3, 4, 5, 6, 6, 999), Make(2021, 3, 4, 5, 6, 7, 0), -1},
        {Make(2021, 3, 4, 5, 7, 0, 0), Make(2021, 3, 4, 5, 6, 59, 999), 1},
        {Make(2021, 3, 4, 4, 59, 59, 999), Make(2021, 3, 4, 5, 0, 0, 0), -1},
        {Make(2021, 3, 5), Make(2021, 3, 4, 23, 59, 59, 999), 1},
        {Make(2021, 2, 28), Make(2021, 3, 1), -1},
        {Make(2020, 12, 31), Make(2021, 1, 1), -1},
        {farYear, Make(2021, 1, 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.a) + " vs " + Text(c.b));
        EXPECT_EQ(c.a.Compare(c.b), c.expected);
        // Swapping the sides must flip the sign, and the four operators below must agree with
        // Compare. A field compared in the wrong order shows up in one of these.
        EXPECT_EQ(c.b.Compare(c.a), -c.expected);
        EXPECT_EQ(c.a == c.b, c.expected == 0);
        EXPECT_EQ(c.a != c.b, c.expected != 0);
        EXPECT_EQ(c.a > c.b, c.expected > 0);
        EXPECT_EQ(c.a < c.b, c.expected < 0);
    }
}

TEST(SystemTime, CopiesTakeAllEightFields)
{
    // The third member of SYSTEMTIME is the day of week and the fourth is the day, so this is 17
    // November with weekday 3, although that day was a Thursday, 4. A copy that recomputed the
    // weekday would fail.
    SYSTEMTIME st{2022, 11, 3, 17, 23, 59, 58, 997};   // day of week deliberately not matching
    CSystemTime t;
    t.FromSystemTime(&st);
    EXPECT_EQ(Text(t), Text(st));
    CSystemTime copy;
    copy = t;
    EXPECT_EQ(Text(copy), Text(st));
    CSystemTime constructed(t);
    EXPECT_EQ(Text(constructed), Text(st));
    // A null source empties the value instead of leaving the old time in place.
    t.FromSystemTime(nullptr);
    EXPECT_TRUE(t.IsEmpty());
    copy.Copy(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(SystemTime, OleDates)
{
    EXPECT_DOUBLE_EQ(Make(2000, 1, 1).GetOleDate(), 36526.0);
    EXPECT_DOUBLE_EQ(Make(2000, 1, 1, 18).GetOleDate(), 36526.75);
    // The milliseconds are not part of the plain OLE date.
    EXPECT_DOUBLE_EQ(Make(2000, 1, 1, 18, 0, 0, 500).GetOleDate(), 36526.75);
    // Half a second is 0.5 / 86400 of a day.
    EXPECT_DOUBLE_EQ(Make(2000, 1, 1, 18, 0, 0, 500).GetOleDateMs(), 36526.75 + 0.5 / 86400);
    // Fields that are no date give 0.
    EXPECT_EQ(Make(2001, 2, 29).GetOleDate(), 0.0);
    // Zero is also the OLE date of 1899-12-30 at midnight, so the return value alone does not tell
    // a failed conversion from that day.
    EXPECT_EQ(CSystemTime().GetOleDate(), 0.0);
}

TEST(SystemTime, FromOleDateMsKeepsOrRoundsTheMilliseconds)
{
    const double day = OleOf(2021, 6, 15);
    struct Case {
        const char* name;
        double date;
        int result;
        CSystemTime expected;
    };
    // Milliseconds from 999.5 up carry into the next second and those below 0.5 are dropped: 999.6
    // becomes second 1, and 0.4 becomes second 0. In both cases the result is 1; otherwise it is
    // the milliseconds kept. A result of 1 can therefore also mean one millisecond. The last case
    // is a hexadecimal literal because it needs one exact double, which a decimal quotient might
    // miss by a rounding step.
    const Case cases[] = {
        {"just below a second rounds up", day + (12 * 3600 + 0.9996) / 86400, 1, Make(2021, 6, 15, 12, 0, 1, 0)},
        {"just above a second rounds down", day + (12 * 3600 + 0.0004) / 86400, 1, Make(2021, 6, 15, 12, 0, 0, 0)},
        {"a quarter second is kept", day + (12 * 3600 + 0.250) / 86400, 250, Make(2021, 6, 15, 12, 0, 0, 250)},
        {"one millisecond", day + (8 * 3600 + 1800 + 0.001) / 86400, 1, Make(2021, 6, 15, 8, 30, 0, 1)},
        {"last millisecond of the day", day + (86399 + 0.999) / 86400, 999, Make(2021, 6, 15, 23, 59, 59, 999)},
        {"rounding into the next day", day + (86399 + 0.9998) / 86400, 1, Make(2021, 6, 16, 0, 0, 0, 0)},
        // The milliseconds come to exactly 999.5: the time goes to the next
        // second instead of a milliseconds field of 1000.
        {"exactly half a millisecond below a second", 0x1.842ad438aa14p-17, 1, Make(1899, 12, 30, 0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSystemTime t;
        EXPECT_EQ(t.FromOleDateMs(c.date), c.result);
        EXPECT_EQ(Text(t), Text(c.expected));
        // A field of 1000 would be no valid time and would not convert back.
        EXPECT_LT(t.wMilliseconds, 1000);
    }
}

TEST(SystemTime, OleDateMsRoundTripsWithinAMillisecond)
{
    const CSystemTime times[] = {
        Make(2021, 6, 15, 12, 0, 0, 1),   Make(2021, 6, 15, 12, 0, 0, 999), Make(1999, 12, 31, 23, 59, 59, 999),
        Make(2040, 2, 29, 0, 0, 0, 500),  Make(2010, 7, 1, 6, 7, 8, 123),   Make(1970, 1, 1, 0, 0, 0, 7),
    };
    for (const CSystemTime& t : times) {
        SCOPED_TRACE(Text(t));
        CSystemTime back;
        back.FromOleDateMs(t.GetOleDateMs());
        // Near day 44000 neighbouring doubles are about 0.6 microseconds apart, so a date in days
        // can hold milliseconds but not return them exactly. One millisecond of difference is
        // accepted either way.
        EXPECT_LE(std::llabs(back.DiffMs(t)), 1);
        EXPECT_NEAR(back.GetOleDateMs(), t.GetOleDateMs(), 1.0 / 86400000);
    }
}

TEST(SystemTime, FromOleDateTime)
{
    // The value starts filled, so that being emptied by the invalid date is visible.
    CSystemTime t = Make(2020, 1, 2, 3, 4, 5, 6);
    plat::OleDateTime invalid(2020, 2, 30, 0, 0, 0);
    ASSERT_EQ(invalid.GetStatus(), plat::OleDateTime::invalid);
    t = invalid;
    EXPECT_TRUE(t.IsEmpty());

    // Valid but beyond the calendar: every field reads as an error mark.
    t = plat::OleDateTime(1e9);
    // These are -1 stored in an unsigned 16-bit field. The day of week reads 0xFFFE, which is -2:
    // the same mark after the step from a week counted from 1 to one counted from 0.
    EXPECT_EQ(t.wYear, 0xFFFF);
    EXPECT_EQ(t.wMonth, 0xFFFF);
    EXPECT_EQ(t.wDay, 0xFFFF);
    EXPECT_EQ(t.wHour, 0xFFFF);
    EXPECT_EQ(t.wMinute, 0xFFFF);
    EXPECT_EQ(t.wSecond, 0xFFFF);
    EXPECT_EQ(t.wDayOfWeek, 0xFFFE);
    EXPECT_EQ(t.wMilliseconds, 0);

    // Whole seconds, rounded; the day of week is filled in (2021-06-15 is a Tuesday).
    t.FromOleDate(OleOf(2021, 6, 15) + (10 * 3600 + 59.6) / 86400);
    // 59.6 seconds round to 60, which carries into the minute: 10:00:59.6 becomes 10:01:00.
    EXPECT_EQ(Text(t), Text(Make(2021, 6, 15, 10, 1, 0, 0)));
    EXPECT_EQ(t.wDayOfWeek, 2);
    // Round trip through the calendar date-time value.
    CSystemTime u;
    u = Make(2033, 8, 9, 10, 11, 12, 0).GetOleDateTime();
    EXPECT_EQ(Text(u), Text(Make(2033, 8, 9, 10, 11, 12, 0)));
}

TEST(SystemTime, FileTimes)
{
    // 2000-01-01 00:00:00 UTC as a file time.
    const std::uint64_t y2k = 125911584000000000ULL;
    struct Case {
        std::uint64_t value;
        bool ok;
        CSystemTime expected;
    };
    // A file time counts steps of 100 ns, 10000 to the millisecond. Fractions are cut, not
    // rounded, so one step before 2000 reads as 23:59:59.999. Values with the top bit set are
    // refused.
    const Case cases[] = {
        {y2k, true, Make(2000, 1, 1)},
        {y2k + 9999, true, Make(2000, 1, 1)},   // below a millisecond is dropped
        {y2k - 1, true, Make(1999, 12, 31, 23, 59, 59, 999)},
        {0, true, Make(1601, 1, 1)},
        {1ULL << 63, false, CSystemTime()},
        {~0ULL, false, CSystemTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CSystemTime t = Make(2010, 1, 1);
        const FILETIME ft = plat::U64ToFileTime(c.value);
        EXPECT_EQ(t.FromFileTime(&ft), c.ok);
        // A refused value leaves the time empty, not at the 2010 date it held before. The
        // assignment below has no result to report, so emptiness is the sign of failure there.
        EXPECT_EQ(Text(t), Text(c.expected));
        CSystemTime u = Make(2010, 1, 1);
        u = ft;
        EXPECT_EQ(Text(u), Text(c.expected));
    }
    CSystemTime t = Make(2010, 1, 1);
    EXPECT_FALSE(t.FromFileTime(nullptr));
    EXPECT_TRUE(t.IsEmpty());

    FILETIME ft{};
    ASSERT_TRUE(plat::SystemTimeToFileTime(Make(2000, 1, 1, 0, 0, 0, 1), ft));
    EXPECT_EQ(plat::FileTimeToU64(ft), y2k + 10000);
    // File times start at 1601, so the day before cannot be expressed. Hour 24 is refused rather
    // than carried into the next day.
    EXPECT_FALSE(plat::SystemTimeToFileTime(Make(1600, 12, 31), ft));
    EXPECT_FALSE(plat::SystemTimeToFileTime(Make(2000, 1, 1, 24), ft));
}

TEST(SystemTime, Differences)
{
    struct Case {
        CSystemTime a, b;
        std::int64_t ms, seconds;
    };
    // Seconds are the millisecond difference divided by 1000 and cut toward zero, so 2500 gives 2
    // and -2500 gives -2. The span from 28 February to 1 March 2020 holds the whole leap day plus
    // one millisecond: 86400001.
    const Case cases[] = {
        {Make(2020, 1, 1, 0, 0, 1, 0), Make(2020, 1, 1, 0, 0, 0, 999), 1, 0},
        {Make(2020, 1, 1, 0, 0, 0, 999), Make(2020, 1, 1, 0, 0, 1, 0), -1, 0},   // toward zero
        {Make(2020, 1, 1, 0, 0, 2, 500), Make(2020, 1, 1), 2500, 2},
        {Make(2020, 1, 1), Make(2020, 1, 1, 0, 0, 2, 500), -2500, -2},
        {Make(2021, 1, 1), Make(2020, 1, 1), 366LL * 86400000, 366LL * 86400},
        {Make(2020, 3, 1), Make(2020, 2, 28, 23, 59, 59, 999), 86400001, 86400},
        // A time that does not convert counts as 1601-01-01.
        {Make(1601, 1, 1, 0, 0, 1), CSystemTime(), 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.a) + " - " + Text(c.b));
        EXPECT_EQ(c.a.DiffMs(c.b), c.ms);
        EXPECT_EQ(c.a.DiffSeconds(c.b), c.seconds);
    }
}

TEST(SystemTime, Adding)
{
    struct Case {
        const char* name;
        CSystemTime start;
        std::int64_t count;
        bool seconds;
        bool ok;
        CSystemTime expected;
    };
    // This many seconds times 1000 still fits 64 bits, so a check of the millisecond count alone
    // would let it through.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 1000;
    const Case cases[] = {
        {"back over the year", Make(2000, 1, 1), -1, false, true, Make(1999, 12, 31, 23, 59, 59, 999)},
        {"forward over the year", Make(1999, 12, 31, 23, 59, 59, 999), 1, false, true, Make(2000, 1, 1)},
        {"a leap day", Make(2024, 2, 28, 12), 86400, true, true, Make(2024, 2, 29, 12)},
        {"a year of seconds", Make(2023, 3, 1), 366LL * 86400, true, true, Make(2024, 3, 1)},
        {"zero", Make(2023, 3, 1, 1, 2, 3, 4), 0, false, true, Make(2023, 3, 1, 1, 2, 3, 4)},
        {"before the calendar", Make(1601, 1, 1), -1, false, false, Make(1601, 1, 1)},
        {"count overflows", Make(2023, 3, 1), huge, true, false, Make(2023, 3, 1)},
        {"not a time", Make(2023, 2, 29), 1, false, false, Make(2023, 2, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start is copied so that a refused addition can be checked too: the value must then
        // still equal the start in all its fields.
        CSystemTime t = c.start;
        EXPECT_EQ(c.seconds ? t.AddSeconds(c.count) : t.AddMs(c.count), c.ok);
        EXPECT_EQ(Text(t), Text(c.expected));
    }
    // 1999-12-31 was a Friday: the day of week follows the move.
    CSystemTime t = Make(2000, 1, 1);
    ASSERT_TRUE(t.AddMs(-1));
    EXPECT_EQ(t.wDayOfWeek, 5);
}

TEST(SystemTime, Format)
{
    FixedDateFormatter fixed;
    // The scope object is declared after the formatter and so is destroyed before it, which keeps
    // the installed formatter alive for as long as it can be used.
    DateFormatterScope scope(fixed);
    struct Case {
        CSystemTime t;
        const char* format;
        std::string expected;
    };
    // A null format and an empty one differ: null gives the short date, the time and the
    // milliseconds, while an empty string gives nothing. Milliseconds belong to the null form,
    // which is why an impossible date still leaves ".045" there. Day 032 is 31 + 1.
    const Case cases[] = {
        {Make(2021, 2, 1, 9, 5, 3, 45), nullptr, "D1/2/2021 09:05:03.045"},
        {Make(2021, 12, 31, 23, 59, 59, 999), nullptr, "D31/12/2021 23:59:59.999"},
        {Make(2021, 2, 1, 9, 5, 3, 45), "%Y-%m-%d %H:%M:%S", "2021-02-01 09:05:03"},
        {Make(2021, 2, 1, 9, 5, 3, 45), "%j %w", "032 1"},
        {Make(2021, 2, 1, 9, 5, 3, 45), "", ""},
        // Fields that are no date have no date and time text.
        {Make(2021, 2, 30, 9, 5, 3, 45), nullptr, ".045"},
        {Make(2021, 2, 30, 9, 5, 3, 45), "%Y", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.t));
        EXPECT_EQ(c.t.Format(c.format), c.expected);
    }
}

TEST(SystemTime, DefaultShortDateHasFourDigitYears)
{
    const char* old = std::setlocale(LC_TIME, nullptr);
    // The text is copied because a later setlocale call may overwrite the storage that the
    // returned pointer refers to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_TIME, "C");
    plat::LocaleDateFormatter f;
    // The C locale's own short date has a two-digit year, 02/01/21, so the century has to come
    // from the formatter.
    EXPECT_EQ(f.ShortDate(Make(2021, 2, 1)), "02/01/2021");
    EXPECT_EQ(Make(2021, 2, 1, 9, 5, 3, 45).Format(), "02/01/2021 09:05:03.045");
    std::setlocale(LC_TIME, saved.c_str());
}

TEST(SystemTime, LocalTimeValues)
{
    // In this notation the sign is reversed: CET-1 lies one hour ahead of UTC. Summer time adds
    // another hour from the last Sunday of March to the last Sunday of October, so noon UTC is
    // 13:00 in January and 14:00 in July.
    TimeZoneScope tz("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        std::int64_t unix;
        CSystemTime local;
    };
    const Case cases[] = {
        {0, Make(1970, 1, 1, 1)},
        {1625140800, Make(2021, 7, 1, 14)},     // 12:00 UTC in summer time
        {1609502400, Make(2021, 1, 1, 13)},     // 12:00 UTC in winter time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unix);
        // The start has 123 milliseconds, which a conversion from whole seconds must set to 0.
        CSystemTime t = Make(2000, 1, 1, 0, 0, 0, 123);
        EXPECT_EQ(t.FromCTime(plat::UnixTime{c.unix}), 0);
        EXPECT_EQ(Text(t), Text(c.local));
        EXPECT_EQ(c.local.GetCTime().seconds, c.unix);
    }
    CSystemTime withMs = Make(2021, 7, 1, 14, 0, 0, 900);
    // The 900 milliseconds are dropped; rounding would give 1625140801.
    EXPECT_EQ(withMs.GetCTime().seconds, 1625140800);
}

TEST(SystemTime, CurrentTimeComesFromTheProcessClock)
{
    // The clock is set in milliseconds and must come back unchanged, down to the 789.
    testsupport::ManualClock clock(plat::SystemTimeToUnixMs(Make(2026, 5, 4, 3, 2, 1, 789)));
    testsupport::ClockScope scope(clock);
    CSystemTime t;
    t.SetCurrentUtc();
    EXPECT_EQ(Text(t), Text(Make(2026, 5, 4, 3, 2, 1, 789)));
}

TEST(SystemTime, ComputerClockRefusesFieldsThatAreNoTime)
{
    // Only refusals are tried here: a test must never move the machine's clock.
    EXPECT_FALSE(CSystemTime().SetComputerClock());
    // The fields must be refused before the system is asked to change anything. A new case here
    // needs fields that do not convert, or the call could set the real clock.
    EXPECT_FALSE(Make(2023, 2, 29, 12).SetComputerClock());
    EXPECT_FALSE(Make(2023, 1, 1, 12, 60).SetComputerClock());
}

}  // namespace
