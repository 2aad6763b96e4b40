/*
 * Converts the six-byte BCD clock to and from SYSTEMTIME and OLE dates. Decoding goes through
 * BcdToValue and YearOf into a SYSTEMTIME and from there to a date; encoding breaks the date down,
 * rounds it to whole seconds and packs each field with Encode. Failure shows in the result: 0.0
 * for a date, 0x99 in each byte for a clock.
 */
#include "config/instrument_clock.h"

bool BcdClock::Read(ByteView bytes, std::size_t offset)
{
    if (!bytes.Has(offset, kSize))
        return false;
    const BYTE* p = bytes.data() + offset;
    *this = BcdClock{p[0], p[1], p[2], p[3], p[4], p[5]};
    return true;
}

bool BcdClock::Write(MutableByteView bytes, std::size_t offset) const
{
    const auto b = Bytes();
    return bytes.PutBytes(offset, ByteView(b));
}

int BcdToValue(BYTE bcd)
{
    if (bcd > 0x99)
        bcd = 0x99;
    return 10 * (bcd >> 4) + (bcd & 0x0F);
}

BYTE ValueToBcd(int value)
{
    return static_cast<BYTE>(((value / 10) << 4) | (value % 10));
}

namespace {

WORD YearOf(BYTE bcd)
{
    const int v = BcdToValue(bcd);
    // 0x89 gives 2089 and 0x90 gives 1990.
    return static_cast<WORD>(v < 90 ? 2000 + v : 1900 + v);
}

BYTE Encode(unsigned value)
{
    // The cut comes before the limit: 300 becomes 44 and is stored as 0x44, while 200 becomes 99.
    unsigned v = value & 0xFF;
    if (v > 99)
        v = 99;
    return ValueToBcd(static_cast<int>(v));
}

}  // namespace

double BcdClockToDate(const BcdClock& clock)
{
    SYSTEMTIME st{};
    BcdClockToSystemTime(0, st, clock);
    double date = 0.0;
    if (!plat::SystemTimeToOleDate(st, date))
        return 0.0;
    return date;
}

SYSTEMTIME& BcdClockToSystemTime(WORD milliseconds, SYSTEMTIME& st, const BcdClock& clock)
{
    st.wYear = YearOf(clock.year);
    st.wMonth = static_cast<WORD>(BcdToValue(clock.month));
    st.wDay = static_cast<WORD>(BcdToValue(clock.day));
    st.wHour = static_cast<WORD>(BcdToValue(clock.hour));
    st.wMinute = static_cast<WORD>(BcdToValue(clock.minute));
    st.wSecond = static_cast<WORD>(BcdToValue(clock.second));
    st.wMilliseconds = milliseconds;
    return st;
}

BcdClock& SystemTimeToBcdClock(BcdClock& clock, const SYSTEMTIME& st)
{
    clock.year = Encode(st.wYear % 100u);
    clock.month = Encode(st.wMonth);
    clock.day = Encode(st.wDay);
    clock.hour = Encode(st.wHour);
    clock.minute = Encode(st.wMinute);
    clock.second = Encode(st.wSecond);
    return clock;
}

BcdClock& DateToBcdClock(BcdClock& clock, double oleDate)
{
    SYSTEMTIME st{};
    if (std::isnan(oleDate) || !plat::OleDateToSystemTime(oleDate, st)) {
        // These bytes decode to month 99 and day 99, so they cannot be mistaken for a real date.
        clock = BcdClock{0x99, 0x99, 0x99, 0x99, 0x99, 0x99};
        return clock;
    }
    // The calendar breakdown works in whole seconds, rounding to the nearest.
    if (st.wMilliseconds >= 500) {
        // Going through a millisecond count lets the carry reach every field: 10:59:59.600 becomes
        // 11:00:00, and the last second of a year can move into the next.
        const std::int64_t ms = plat::SystemTimeToUnixMs(st) - st.wMilliseconds + 1000;
        st = plat::UnixMsToSystemTime(ms);
    }
    st.wMilliseconds = 0;
    return SystemTimeToBcdClock(clock, st);
}
