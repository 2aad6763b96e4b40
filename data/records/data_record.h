// Base of the online data records: an optional text log file per record,
// written through the record's formatter and flushed now and then, under the
// record's own lock. Also the tick timer, the tension sample and the scour
// display data.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/utilities.h"
#include "platform/calendar.h"
#include "platform/sync.h"
#include "platform/win_types.h"

// No-data value of decoded quantities and of the text outputs.
constexpr double kNoDataValue = -9.0;

// The last tick value (milliseconds of the process clock, 32-bit wrapping).
class CTickCount {
public:
    CTickCount() = default;
    virtual ~CTickCount() = default;

    // The process clock's tick count cut to 32 bits.
    static DWORD Now();
    void SetNow() { m_tick = Now(); }

    DWORD m_tick = 0;
};

class CDataRecord {
public:
    static constexpr DWORD kFlushThreshold = 2048;   // bytes
    static constexpr DWORD kFlushInterval = 30000;   // ms

    CDataRecord() = default;
    virtual ~CDataRecord();
    // Records copy measured values only; the log part is never copied.
    CDataRecord(const CDataRecord&) = delete;
    CDataRecord& operator=(const CDataRecord&) = delete;

    // Formats the record into the log file; returns the bytes written. The
    // base writes nothing.
    virtual DWORD WriteRecord();

    // Appends the record to its log file (when open) and flushes it after more
    // than the threshold of bytes or more than the interval since the last
    // flush. False when the log is not open or a write failed (the log is then
    // closed).
    bool LogRecord();

    // The owner's side of the log file. Open: append keeps an existing file
    // and writes at its end (online recording), otherwise the file is created
    // empty (conversion). With replace the new file is written under a
    // temporary name and takes the place of the old one only through the
    // pending file that CloseLog gives. On success the path is stored, the
    // header flag, byte counter and write failure cleared and the flush
    // timer started.
    bool OpenLog(const std::string& path, bool append, plat::FileError* error = nullptr, bool replace = false);
    // Closes the log when open (what is buffered is written; a failure to
    // write it closes the file all the same). False when that write failed.
    // A replacing log is stored complete into *pending (dropped without one).
    bool CloseLog(plat::PendingReplace* pending = nullptr);
    bool IsLogOpen();
    // Records a failed write of the log (the first one counts) and closes it.
    void LogWriteFailed(const plat::FileError& error);

    std::string m_logPath;
    CStdioFileExt m_logFile;
    // The first failed write since the log was opened (empty: none).
    plat::FileError m_logError;
    BOOL m_headerWritten = 0;
    DWORD m_flushThreshold = kFlushThreshold;
    DWORD m_bytesSinceFlush = 0;
    DWORD m_flushInterval = kFlushInterval;
    CTickCount m_lastFlush;
    plat::CriticalSection m_lock;
};

// One tension sample of the auxiliary device, filled by the document.
class CTensionData : public CDataRecord {
public:
    CTensionData();

    double m_value = 0.0;
    SYSTEMTIME m_time{};
    std::int32_t m_integer = 0;
};

// Scour-profile display data (no log file).
class CScourData {
public:
    CScourData() = default;
    virtual ~CScourData() = default;

    // Takes sample and beam counts and the fixed-geometry flag, clears the
    // beam values, numbers and angles and the profile.
    void Setup(int samples, int beams, bool fixedGeometry);

    double m_firstRange = 0.1;    // m
    double m_rangeStep = 0.15;    // m
    double m_pitch = 0.0;         // degrees
    double m_roll = 0.0;          // degrees
    double m_pressure = 0.0;      // dbar
    std::int32_t m_samples = 10;
    std::int32_t m_beams = 4;
    BYTE m_fixedGeometry = 0;
    std::array<double, 4> m_beamValues{};
    std::array<double, 12> m_beamNumbersAndAngles{};
    std::array<double, 512> m_profile{};
};
