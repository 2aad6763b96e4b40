/*
 * Runs one worker thread for a link and shares the port and files with it. StartAcquisition and
 * StartPlayback join a finished worker, raise m_running and launch a virtual loop; the loops here
 * return at once, so a subclass supplies the real ones. Such a loop calls WorkerPassAllowed on
 * each pass, where PauseWorker and PausePlayback can hold it through m_paused and two events. The
 * recording file is reached under m_fileLock, while the playback file relies on the worker being
 * paused or joined.
 */
#include "comm/dev_comm.h"

#include <ctime>
#include <filesystem>

#include "platform/format.h"

CDevComm::CDevComm()
{
    m_lastFlush = plat::GetClock().TickCount();
    SetBufferSize(8192, 0, 13);
}

CDevComm::~CDevComm()
{
    // The subclass stops its worker first; whatever still runs is stopped
    // here so that no thread outlives the link.
    StopWorker();
    CloseDataFile();
    m_playbackFile.Close();
}

// FALSE also means that no file is open, whereas WriteData returns TRUE in that case. A failed
// write closes the file, so later lines return FALSE until it is opened again.
BOOL CDevComm::WriteLogLine(const std::string& text)
{
    plat::CriticalSectionLock lock(m_fileLock);
    if (!m_dataFile.IsOpen())
        return FALSE;
    SYSTEMTIME now = StampNow();
    // The date in the user's short date format, then the time to hundredths.
    std::tm tm{};
    // The C calendar structure counts years from 1900 and months from 0: March 2024 is stored as
    // 124 and 2.
    tm.tm_year = now.wYear - 1900;
    tm.tm_mon = now.wMonth - 1;
    tm.tm_mday = now.wDay;
    tm.tm_wday = now.wDayOfWeek;
    char date[64] = {};
    std::strftime(date, sizeof date, "%x", &tm);
    std::string line = "<";
    line += date;
    line += plat::Format(" %2.2d:%2.2d:%2.2d.%2.2d> ", now.wHour, now.wMinute, now.wSecond,
                         now.wMilliseconds / 10);
    line += text;
    line += "\r\n";
    if (!m_dataFile.Write(line)) {
        AbandonDataFileLocked();
        return FALSE;
    }
    return TRUE;
}

int CDevComm::PlaybackStep()
{
    return 0;
}

int CDevComm::AcquisitionLoop()
{
    return 1;
}

int CDevComm::PlaybackLoop()
{
    return 1;
}

void CDevComm::SetBufferSize(DWORD size, BYTE wakeMode, BYTE eventChar)
{
    m_bufferSize = size;
    m_acqWakeMode = wakeMode;
    m_acqEventChar = eventChar;
    m_waitBase = 4000;
    // Ten bytes lie beyond the stated size, so 8192 gives 8202. Assigning clears the contents and
    // can move the storage, so no worker may be using the buffers during this call.
    m_readBuffer.assign(static_cast<std::size_t>(size) + 10, 0);
    m_recordBuffer.assign(static_cast<std::size_t>(size) + 10, 0);
    m_spareBuffer.assign(static_cast<std::size_t>(size) + 10, 0);
}

BOOL CDevComm::StartAcquisition()
{
    if (m_running)
        return TRUE;
    // A worker that ended by itself is joined before a new one starts.
    m_thread.Join();
    m_paused = 0;
    BYTE wake = m_acqEventChar;
    if (StartWatch(m_acqWakeMode, 2, &wake, 1) == nullptr) {
        m_errorText = "EnableCommEvent failed!";
        m_running = 0;
        if (IsOpen())
            StopWatch();
        return FALSE;
    }
    // Raised before the thread starts, because a loop that tests m_running first would otherwise
    // end at once.
    m_running = 1;
    try {
        m_thread.Start([this] { m_workerResult = AcquisitionLoop(); });
    } catch (const std::system_error&) {
        m_errorText = "Unable to start data acquisition thread!";
        m_running = 0;
        StopWatch();
        return FALSE;
    }
    return TRUE;
}

BOOL CDevComm::StartPlayback(bool startPaused)
{
    if (m_running)
        return TRUE;
    m_thread.Join();
    m_pausedEvent.Reset();
    if (startPaused)
        m_resumeEvent.Reset();
    m_paused = startPaused ? 1 : 0;
    m_running = 1;
    try {
        m_thread.Start([this] { m_workerResult = PlaybackLoop(); });
    } catch (const std::system_error&) {
        m_running = 0;
        return FALSE;
    }
    return TRUE;
}

// Returns false even when the resume arrives, so the caller must begin a new pass and test
// m_running and m_paused afresh. A long pause signals m_pausedEvent again about every second.
bool CDevComm::WorkerPassAllowed()
{
    if (!m_paused)
        return true;
    m_pausedEvent.Set();
    m_resumeEvent.Wait(1000);
    return false;
}

CDevComm::PauseResult CDevComm::PauseWorker()
{
    if (m_paused || !m_running)
        return PauseResult::NotNeeded;
    // The resume event is cleared before the pause is raised; a signal left from earlier would let
    // the worker run through its pause point without waiting.
    m_resumeEvent.Reset();
    m_paused = 1;
    m_pausedEvent.Reset();
    // Cut the worker's wait for data short; it finds the pause at once.
    m_dataReady.Set();
    // With the base of 4000 this waits up to 9000 ms.
    if (m_pausedEvent.Wait(m_waitBase + 5000))
        return PauseResult::Paused;
    // The worker did not stop in time: never use the port beside it.
    m_paused = 0;
    m_resumeEvent.Set();
    return PauseResult::TimedOut;
}

// Only the caller that received Paused releases the worker. A nested caller that got NotNeeded
// leaves the outer caller's pause in place.
void CDevComm::ResumeWorker(PauseResult how)
{
    if (how == PauseResult::Paused && m_paused) {
        m_paused = 0;
        m_resumeEvent.Set();
    }
}

void CDevComm::StopWorker()
{
    // Cleared before the events are set, so that a worker woken by them finds the flag down and
    // leaves its loop.
    m_running = 0;
    m_resumeEvent.Set();
    m_dataReady.Set();
    m_thread.Join();
    m_paused = 0;
    m_resumeEvent.Reset();
    if (IsOpen())
        StopWatch();
}

void CDevComm::StopPlayback()
{
    m_running = 0;
    m_resumeEvent.Set();
    m_thread.Join();
    m_paused = 0;
    m_resumeEvent.Reset();
    // Closed only after the join, when no read of the worker can still be under way.
    m_playbackFile.Close();
}

void CDevComm::PausePlayback()
{
    bool waitForWorker = false;
    if (!m_paused && m_running) {
        m_resumeEvent.Reset();
        m_pausedEvent.Reset();
        m_paused = 1;
        m_dataReady.Set();
        // A call made on the worker thread itself must not wait, since the worker could not reach
        // its pause point meanwhile.
        waitForWorker = m_thread.Joinable() && !m_thread.IsCurrent();
    }
    // The position is taken once the worker stands at its pause point, so
    // that it lies between two records and no read of the worker runs beside
    // a step. A worker that does not get there in time, or ends, is not
    // waited for any longer.
    if (waitForWorker) {
        const std::uint64_t limit = static_cast<std::uint64_t>(m_waitBase) + 5000;
        // Short waits of 50 ms, at most 180 of them with a base of 4000, let the loop notice soon
        // that the worker has ended.
        for (std::uint64_t waited = 0; waited < limit && m_running; waited += 50) {
            if (m_pausedEvent.Wait(50))
                break;
        }
    }
    if (m_playbackFile.IsOpen()) {
        std::int64_t pos = m_playbackFile.Position();
        if (pos >= 0)
            m_playbackPos = static_cast<std::uint64_t>(pos);
    }
}

std::uint64_t CDevComm::StepPlayback()
{
    if (!m_playbackFile.IsOpen())
        return m_playbackPos;
    // A worker that plays on unpaused owns the file.
    if (m_running && !m_paused && m_thread.Joinable())
        return m_playbackPos;
    // Seeking first makes the step start at the remembered position, wherever the file stood. A
    // failed position query afterwards keeps the old value.
    m_playbackFile.Seek(static_cast<std::int64_t>(m_playbackPos));
    PlaybackStep();
    std::int64_t pos = m_playbackFile.Position();
    if (pos >= 0)
        m_playbackPos = static_cast<std::uint64_t>(pos);
    return m_playbackPos;
}

// An already open file is kept and TRUE returned, whatever path is given.
BOOL CDevComm::OpenDataFile(const std::string& path, BOOL append)
{
    plat::CriticalSectionLock lock(m_fileLock);
    if (m_dataFile.IsOpen())
        return TRUE;
    if (!m_dataFile.Open(path, append ? plat::BinaryFile::ModeAppend : plat::BinaryFile::ModeWrite))
        return FALSE;
    m_headerDue = 1;
    m_dataFileFailure = plat::FileError{};
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    m_dataFilePath = ec ? path : full.string();
    m_flushPeriod = 10000;
    m_lastFlush = plat::GetClock().TickCount();
    std::int64_t length = m_dataFile.Length();
    m_dataFileLength = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    return TRUE;
}

BOOL CDevComm::WriteData(const void* bytes, DWORD count)
{
    plat::CriticalSectionLock lock(m_fileLock);
    if (!m_dataFile.IsOpen())
        return TRUE;
    if (!m_dataFile.Write(bytes, count)) {
        AbandonDataFileLocked();
        return FALSE;
    }
    std::uint64_t now = plat::GetClock().TickCount();
    // Flushing happens only during a write and only past the period: at 10000 ms nothing is
    // flushed, at 10001 ms it is. m_dataFileLength is refreshed here too, so it lags behind the
    // writes between flushes.
    if (now - m_lastFlush > m_flushPeriod) {
        if (!m_dataFile.Flush()) {
            AbandonDataFileLocked();
            return FALSE;
        }
        m_lastFlush = now;
        std::int64_t length = m_dataFile.Length();
        m_dataFileLength = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    }
    return TRUE;
}

BOOL CDevComm::IsDataFileOpen() const
{
    plat::CriticalSectionLock lock(const_cast<plat::CriticalSection&>(m_fileLock));
    return m_dataFile.IsOpen();
}

void CDevComm::CloseDataFile()
{
    plat::CriticalSectionLock lock(m_fileLock);
    if (m_dataFile.IsOpen()) {
        m_dataFile.Flush();
        m_dataFile.Close();
    }
}

// The caller must hold m_fileLock. The error is read before the file is closed, and m_headerDue is
// raised for the next file.
void CDevComm::AbandonDataFileLocked()
{
    m_dataFileFailure = m_dataFile.LastError();
    m_dataFile.Close();
    m_headerDue = 1;
}
