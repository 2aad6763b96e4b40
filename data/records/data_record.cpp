/*
 * Appends records to a text log under the record's lock and flushes it by byte count or elapsed
 * time. OpenLog must succeed first; LogRecord then calls the virtual WriteRecord and adds the size
 * it returns to the unflushed bytes. The time limit is checked only when a record is logged, so a
 * quiet log stays unflushed until the next record or CloseLog. A failed write keeps the first
 * error and aborts the file.
 */
#include "data/records/data_record.h"

#include <algorithm>

DWORD CTickCount::Now()
{
    return static_cast<DWORD>(plat::GetClock().TickCount() & 0xFFFFFFFFu);
}

CDataRecord::~CDataRecord()
{
    CloseLog();
}

DWORD CDataRecord::WriteRecord()
{
    return 0;
}

bool CDataRecord::LogRecord()
{
    if (!IsLogOpen())
        return false;
    plat::CriticalSectionLock lock(m_lock);
    try {
        m_bytesSinceFlush += WriteRecord();
        bool flush = m_bytesSinceFlush > m_flushThreshold;
        if (!flush) {
            const DWORD now = CTickCount::Now();
            // The unsigned 32-bit difference stays right when the tick wraps: from 0xFFFFFF00 to
            // 0x00000100 it is 0x200, or 512 ms.
            flush = static_cast<DWORD>(now - m_lastFlush.m_tick) > m_flushInterval;
        }
        if (flush) {
            m_logFile.Flush();
            m_lastFlush.SetNow();
            m_bytesSinceFlush = 0;
        }
    } catch (const plat::FileException& e) {
        // A failed write closes the log; what was flushed before stays in
        // the file. Later calls report false until the owner opens it again.
        LogWriteFailed(e.Error());
        return false;
    }
    return true;
}

void CDataRecord::LogWriteFailed(const plat::FileError& error)
{
    // LogRecord calls this while it still holds m_lock, so the lock must let the same thread enter
    // again.
    plat::CriticalSectionLock lock(m_lock);
    if (!m_logError.IsSet())
        m_logError = error;
    m_logFile.Abort();
}

bool CDataRecord::OpenLog(const std::string& path, bool append, plat::FileError* error, bool replace)
{
    plat::CriticalSectionLock lock(m_lock);
    // A log still open is ended by Abort, not Close; call CloseLog first to have its buffered text
    // written.
    m_logFile.Abort();
    m_logError = plat::FileError{};
    unsigned flags = CStdioFileExt::modeWrite | CStdioFileExt::modeCreate;
    // Append wins when both append and replace are asked for.
    if (append)
        flags |= CStdioFileExt::modeNoTruncate;
    else if (replace)
        flags |= CStdioFileExt::modeReplace;
    if (!m_logFile.Open(path, flags, error))
        return false;
    if (append) {
        try {
            m_logFile.SeekToEnd();
        } catch (const plat::FileException& e) {
            if (error)
                *error = e.Error();
            m_logFile.Abort();
            return false;
        }
    }
    m_logPath = path;
    m_headerWritten = 0;
    m_bytesSinceFlush = 0;
    m_lastFlush.SetNow();
    return true;
}

bool CDataRecord::CloseLog(plat::PendingReplace* pending)
{
    plat::CriticalSectionLock lock(m_lock);
    if (!m_logFile.IsOpen())
        return true;
    try {
        if (pending != nullptr && m_logFile.IsReplacing())
            m_logFile.Complete(*pending);
        else
            m_logFile.Close();
    } catch (const plat::FileException& e) {
        if (!m_logError.IsSet())
            m_logError = e.Error();
        m_logFile.Abort();
        return false;
    }
    return true;
}

bool CDataRecord::IsLogOpen()
{
    plat::CriticalSectionLock lock(m_lock);
    return m_logFile.IsOpen();
}

CTensionData::CTensionData() = default;

// The range, pitch, roll and pressure fields keep their values.
void CScourData::Setup(int samples, int beams, bool fixedGeometry)
{
    m_samples = samples;
    m_beams = beams;
    m_fixedGeometry = fixedGeometry ? 1 : 0;
    m_beamValues.fill(0.0);
    m_beamNumbersAndAngles.fill(0.0);
    m_profile.fill(0.0);
}
