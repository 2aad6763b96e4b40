/*
 * Checks the conversions between a six-byte BCD clock, SYSTEMTIME and a date held as a double, and
 * the copying of that clock from and to a byte buffer. The four conversion tests run tables of
 * named cases, built with two small helpers, through one function apiece. Impossible clock values
 * turn into the date 0.0, while impossible dates turn into a clock of six 0x99 bytes. The last
 * test covers buffers with too little room.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "config/instrument_clock.h"
#include "support/time_fixtures.h"

namespace {

// The arguments follow the stored byte order, with minute first and month last, so a date written
// in calendar order would land in the wrong fields.
BcdClock Clock(BYTE minute, BYTE second, BYTE day, BYTE hour, BYTE year, BYTE month)
{
    return BcdClock{minute, second, day, hour, year, month};
}

SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return testsupport::MakeSystemTime(y, mo, d, h, mi, s, ms);
}

}  // namespace

TEST(BcdClock, DecodesToCalendarFields)
{
    // Years split at 90: 0x90 gives 1990 and 0x89 gives 2089. A low nibble above 9 is still added,
    // so 0x5A is 5 x 10 + 10 = 60, and bytes above 0x99 stop at 99.
    struct Case {
        const char* name;
        BcdClock clock;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {"example", Clock(0x30, 0x15, 0x25, 0x14, 0x21, 0x09), 2021, 9, 25, 14, 30, 15},
        {"year 95", Clock(0, 0, 0x01, 0, 0x95, 0x01), 1995, 1, 1, 0, 0, 0},
        {"year 89", Clock(0, 0, 0x01, 0, 0x89, 0x01), 2089, 1, 1, 0, 0, 0},
        {"year 90", Clock(0, 0, 0x01, 0, 0x90, 0x01), 1990, 1, 1, 0, 0, 0},
        {"byte above 0x99", Clock(0xA0, 0xFF, 0x01, 0x9A, 0x00, 0x01), 2000, 1, 1, 99, 99, 99},
        {"low nibble above 9", Clock(0x5A, 0, 0x01, 0, 0x00, 0x01), 2000, 1, 1, 0, 60, 0},
    };
    for (const auto& c : cases) {
        SYSTEMTIME st{};
        // The clock carries no day of week, so a preset value shows that the conversion leaves
        // that field alone.
        st.wDayOfWeek = 5;
        BcdClockToSystemTime(123, st, c.clock);
        EXPECT_EQ(st.wYear, c.year) << c.name;
        EXPECT_EQ(st.wMonth, c.month) << c.name;
        EXPECT_EQ(st.wDay, c.day) << c.name;
        EXPECT_EQ(st.wHour, c.hour) << c.name;
        EXPECT_EQ(st.wMinute, c.minute) << c.name;
        EXPECT_EQ(st.wSecond, c.second) << c.name;
        EXPECT_EQ(st.wMilliseconds, 123) << c.name;
        EXPECT_EQ(st.wDayOfWeek, 5) << c.name << ": day of week untouched";
    }
}

TEST(BcdClock, ToDate)
{
    // The first fraction is 14 x 3600 + 30 x 60 + 15 = 52215 seconds of the day.
    struct Case {
        const char* name;
        BcdClock clock;
        double expected;
    } cases[] = {
        {"2021-09-25 14:30:15", Clock(0x30, 0x15, 0x25, 0x14, 0x21, 0x09), 44464.0 + 52215.0 / 86400.0},
        {"1995-01-01", Clock(0, 0, 0x01, 0, 0x95, 0x01), 34700.0},
        {"month 00", Clock(0, 0, 0x01, 0, 0x21, 0x00), 0.0},
        {"month 13", Clock(0, 0, 0x01, 0, 0x21, 0x13), 0.0},
        {"day 32", Clock(0, 0, 0x32, 0, 0x21, 0x01), 0.0},
        {"30 February", Clock(0, 0, 0x30, 0, 0x21, 0x02), 0.0},
        {"second 60", Clock(0, 0x5A, 0x01, 0, 0x21, 0x01), 0.0},
        {"hour 24", Clock(0, 0, 0x01, 0x24, 0x21, 0x01), 0.0},
        {"all 0x99", Clock(0x99, 0x99, 0x99, 0x99, 0x99, 0x99), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BcdClockToDate(c.clock), c.expected, 1e-9) << c.name;
}

TEST(BcdClock, FromSystemTime)
{
    // Milliseconds are dropped, not rounded: 15.999 s stays 0x15. The century is lost too, so 2100
    // is stored as 0x00, which decodes as 2000.
    struct Case {
        const char* name;
        SYSTEMTIME st;
        BcdClock expected;
    } cases[] = {
        {"plain", Time(2021, 9, 25, 14, 30, 15, 999), Clock(0x30, 0x15, 0x25, 0x14, 0x21, 0x09)},
        {"1999", Time(1999, 12, 31, 23, 59, 59), Clock(0x59, 0x59, 0x31, 0x23, 0x99, 0x12)},
        {"year 2100", Time(2100, 1, 2, 3, 4, 5), Clock(0x04, 0x05, 0x02, 0x03, 0x00, 0x01)},
        // Each field is cut to its low byte, then limited to 99.
        {"over 99", Time(2000, 150, 0x1FF, 0x105, 100, 255), Clock(0x99, 0x99, 0x99, 0x05, 0x00, 0x99)},
    };
    for (const auto& c : cases) {
        BcdClock out;
        EXPECT_EQ(SystemTimeToBcdClock(out, c.st), c.expected) << c.name;
    }
}

TEST(BcdClock, FromDate)
{
    const BcdClock invalid = Clock(0x99, 0x99, 0x99, 0x99, 0x99, 0x99);
    const double ex = 44464.0 + 52215.0 / 86400.0;
    // Unlike the SYSTEMTIME path, this one rounds: 0.6 s past second 15 gives 16, and 0.2 s before
    // midnight gives the next day.
    struct Case {
        const char* name;
        double date;
        BcdClock expected;
    } cases[] = {
        {"valid", ex, Clock(0x30, 0x15, 0x25, 0x14, 0x21, 0x09)},
        {"rounds to the nearest second", ex + 0.6 / 86400.0, Clock(0x30, 0x16, 0x25, 0x14, 0x21, 0x09)},
        {"rounding carries into the next day", 44464.0 - 0.2 / 86400.0, Clock(0x00, 0x00, 0x25, 0x00, 0x21, 0x09)},
        {"invalid status", kInvalidDate, invalid},
        {"beyond year 9999", 1e9, invalid},
        {"infinite", INFINITY, invalid},
    };
    for (const auto& c : cases) {
        BcdClock out = Clock(1, 2, 3, 4, 5, 6);
        EXPECT_EQ(DateToBcdClock(out, c.date), c.expected) << c.name;
    }
}

TEST(BcdClock, ReadAndWriteAreBounded)
{
    // Offset 2 leaves exactly the six bytes needed; offset 3 leaves five, and the failed read must
    // not change the clock.
    const std::array<BYTE, 8> bytes{0xEE, 0xEE, 0x30, 0x15, 0x25, 0x14, 0x21, 0x09};
    BcdClock c;
    EXPECT_TRUE(c.Read(ByteView(bytes), 2));
    EXPECT_EQ(c, Clock(0x30, 0x15, 0x25, 0x14, 0x21, 0x09));
    BcdClock untouched = Clock(1, 1, 1, 1, 1, 1);
    EXPECT_FALSE(untouched.Read(ByteView(bytes), 3));
    EXPECT_EQ(untouched, Clock(1, 1, 1, 1, 1, 1));

    // Seven bytes hold the clock at offset 1 but not at offset 2, where nothing may be written,
    // not even the part that fits.
    std::array<BYTE, 7> out{};
    EXPECT_FALSE(c.Write(MutableByteView(out), 2));
    EXPECT_EQ(out, (std::array<BYTE, 7>{}));
    EXPECT_TRUE(c.Write(MutableByteView(out), 1));
    EXPECT_EQ(out, (std::array<BYTE, 7>{0, 0x30, 0x15, 0x25, 0x14, 0x21, 0x09}));
}
