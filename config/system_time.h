// Calendar time with milliseconds: the time stamp of records, recordings and
// data files. Converts between SYSTEMTIME, FILETIME, OLE dates and plain Unix
// time, compares, adds and subtracts in milliseconds or seconds, formats
// itself as text and can set the computer's clock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/calendar.h"

class CSystemTime : public SYSTEMTIME {
public:
    CSystemTime();
    CSystemTime(const CSystemTime& other);
    virtual ~CSystemTime();

    // All fields 0; returns 0.
    virtual int Clear();
    // -1, 0 or 1 over year, month, day, hour, minute, second, milliseconds;
    // the day of week takes no part.
    virtual int Compare(const CSystemTime& other) const;
    virtual bool IsEmpty() const;
    // OLE date of the fields without the milliseconds (0.0 when the fields do
    // not form a date).
    virtual double GetOleDate() const;
    // The same plus the milliseconds.
    virtual double GetOleDateMs() const;

    // A null pointer clears; a failed conversion clears and returns false.
    virtual bool FromFileTime(const FILETIME* ft);
    // Copies all eight fields; a null pointer clears.
    virtual void FromSystemTime(const SYSTEMTIME* st);
    virtual void FromSystemTimeRef(const SYSTEMTIME& st);
    // Not valid: clears. Valid but beyond the calendar: year, month, day,
    // hour, minute and second 0xFFFF, day of week 0xFFFE. Milliseconds 0.
    // True when calendar fields were taken.
    virtual bool FromOleDateTime(const plat::OleDateTime& dt);
    // Local time of t, milliseconds 0. Returns 0.
    virtual int FromCTime(plat::UnixTime t);
    virtual bool FromFileTimeRef(const FILETIME& ft);
    virtual void Copy(const CSystemTime* other);
    // Keeps the milliseconds of the time of day: returns them (1-999) when
    // they were kept, else the result of the breakdown to whole seconds.
    virtual int FromOleDateMs(double date);
    // Whole seconds (rounded to the nearest).
    virtual bool FromOleDate(double date);
    // The fields as local time (daylight saving decided by the time-zone
    // rules); seconds -1 when they do not convert.
    virtual plat::UnixTime GetCTime() const;
    virtual plat::OleDateTime GetOleDateTime() const;
    // The computer's current UTC time (milliseconds included).
    virtual void SetCurrentUtc();
    // Sets the computer's UTC clock to the fields. False when the fields are
    // not a valid time or the process may not set the clock.
    virtual bool SetComputerClock() const;

    virtual CSystemTime& operator=(const plat::OleDateTime& dt);
    virtual CSystemTime& operator=(plat::UnixTime t);
    virtual CSystemTime& operator=(const FILETIME& ft);
    virtual CSystemTime& operator=(const CSystemTime& other);
    virtual bool operator==(const CSystemTime& other) const;
    virtual bool operator!=(const CSystemTime& other) const;
    virtual bool operator>(const CSystemTime& other) const;
    virtual bool operator<(const CSystemTime& other) const;

    // this - other, truncated toward zero. A time that does not convert
    // counts as 1601-01-01 00:00:00.
    virtual std::int64_t DiffMs(const CSystemTime& other) const;
    virtual std::int64_t DiffSeconds(const CSystemTime& other) const;
    // Moves the time; false (fields unchanged) when the fields are not a
    // valid time or the result lies outside the calendar.
    virtual bool AddMs(std::int64_t count);
    virtual bool AddSeconds(std::int64_t count);

    // With a format: strftime-style text of the fields (whole seconds).
    // Without: the user's short date, " %H:%M:%S" and ".%3.3d" milliseconds.
    virtual std::string Format(const char* format = nullptr) const;

private:
    bool AddFileTimeUnits(std::int64_t count, std::int64_t unit);
};
