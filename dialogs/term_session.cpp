#include "dialogs/term_session.h"

#include <algorithm>
#include <vector>

CTermSession::~CTermSession()
{
    m_running = false;
    m_reader.Join();
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.Close();
}

bool CTermSession::Start(plat::MessageTarget* target)
{
    if (!PortOpen() || m_running)
        return false;
    // A reader that did not end in time earlier is gone by now.
    m_reader.Join();
    m_target = target;
    // What waited before the terminal opened is dropped here, before the
    // reader runs: dropped by the reader, it could take bytes that came
    // after the start.
    m_port->StartWatch(0, 0, nullptr, 0);
    m_port->PurgeInput();
    m_running = true;
    m_finished.Reset();
    m_reader.Start([this] { ReaderLoop(); });
    return true;
}

bool CTermSession::StopReader(unsigned waitMs)
{
    if (!m_reader.Joinable())
        return true;
    m_running = false;
    if (!m_finished.Wait(waitMs))
        return false;
    m_reader.Join();
    return true;
}

void CTermSession::ReaderLoop()
{
    std::vector<BYTE> buffer(kReadSize);
    while (m_running) {
        DWORD got = 0;
        if (!m_port->ReadWait(buffer.data(), kReadSize, kReadWaitMs, got)) {
            // A line that failed (not one that was only quiet) is not read
            // again at once.
            if (m_port->m_lastError != 0)
                plat::GetClock().Sleep(100);
            continue;
        }
        // One arrival may bring more than one read takes: the queue is
        // emptied before the next wait, so the port's input never overflows
        // while the line is busy.
        while (got > 0 && m_running) {
            Take(buffer.data(), got);
            got = 0;
            const DWORD queued = m_port->QueuedBytes();
            if (queued == 0 || !m_port->Read(buffer.data(), std::min(queued, kReadSize), got))
                break;
        }
    }
    m_port->StopWatch();
    CloseLog();
    m_finished.Set();
}

void CTermSession::Take(const BYTE* bytes, DWORD count)
{
    if (m_logging) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        if (m_log.IsOpen())
            m_log.Write(bytes, count);
    }
    bool wasEmpty = false;
    {
        std::lock_guard<std::mutex> lock(m_receivedMutex);
        wasEmpty = m_received.empty();
        m_received.append(reinterpret_cast<const char*>(bytes), count);
    }
    // One message for what waits; the window takes all of it.
    if (wasEmpty && m_target != nullptr)
        m_target->Post(kDataMessage, 0, 0);
}

std::string CTermSession::TakeReceived()
{
    std::lock_guard<std::mutex> lock(m_receivedMutex);
    std::string out;
    out.swap(m_received);
    return out;
}

bool CTermSession::StartLog(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.Close();
    if (!m_log.Open(path, plat::BinaryFile::ModeWrite))
        return false;
    m_logging = true;
    return true;
}

void CTermSession::StopLog()
{
    CloseLog();
}

void CTermSession::CloseLog()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_logging = false;
    m_log.Close();
}

bool CTermSession::Send(const void* bytes, std::size_t count)
{
    if (!PortOpen())
        return false;
    const BYTE* p = static_cast<const BYTE*>(bytes);
    while (count > 0) {
        const DWORD piece = static_cast<DWORD>(std::min(count, kWritePiece));
        DWORD written = 0;
        // A port that takes nothing within its write time-out is stuck.
        if (!m_port->Write(p, piece, written) || written == 0)
            return false;
        p += written;
        count -= written;
    }
    return true;
}

bool CTermSession::SendFile(const std::string& path)
{
    plat::BinaryFile file;
    if (!file.Open(path, plat::BinaryFile::ModeRead))
        return false;
    std::vector<BYTE> piece(kWritePiece);
    for (;;) {
        const std::int64_t got = file.Read(piece.data(), piece.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!Send(piece.data(), static_cast<std::size_t>(got)))
            return false;
    }
}

bool CTermSession::SendBreak()
{
    if (!PortOpen())
        return false;
    m_port->DrainInput(3000);
    if (m_port->m_breakMode == 0)
        return m_port->HoldBreak(500) != 0;
    return m_port->SoftBreak() != 0;
}
