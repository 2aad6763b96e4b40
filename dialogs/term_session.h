// The terminal's link work without a screen: the reader thread that takes
// everything arriving on the port, keeps it for the window and writes it to
// the log file; sending command lines, raw files in pieces and a break.
//
// The reader never touches the window: it queues what arrived and posts one
// message to the target when the queue was empty, and the window takes the
// whole queue on its own thread. The log file has one owner, this object: it
// is opened, written and closed under one lock, so a log started while the
// reader still closes the previous one cannot be lost or left open.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "comm/xq_comm.h"
#include "platform/file.h"
#include "platform/message_target.h"
#include "platform/sync.h"

class CTermSession {
public:
    // The message posted to the target when received bytes wait.
    static constexpr UINT kDataMessage = 0x0400 + 120;
    // Bytes read at once, the wait of one read, and the pieces files go out in.
    static constexpr DWORD kReadSize = 1024;
    static constexpr DWORD kReadWaitMs = 1000;
    static constexpr std::size_t kWritePiece = 4096;

    explicit CTermSession(CXqComm* port) : m_port(port) {}
    ~CTermSession();
    CTermSession(const CTermSession&) = delete;
    CTermSession& operator=(const CTermSession&) = delete;

    // Starts the port's watch thread (any received character) and the
    // reader; false when the port is not open.
    bool Start(plat::MessageTarget* target);
    // Stops the reader and waits up to waitMs for it; true when it has ended
    // (or never ran). A reader that has not ended is joined by a later call
    // or by the destructor.
    bool StopReader(unsigned waitMs = 2000);
    bool Running() const { return m_running; }

    // Everything received since the last call, in order.
    std::string TakeReceived();

    // Logging of received bytes: the file is created (an existing one is
    // truncated); false when it cannot be.
    bool StartLog(const std::string& path);
    void StopLog();
    bool Logging() const { return m_logging; }

    bool PortOpen() const { return m_port != nullptr && m_port->IsOpen(); }
    // Writes all bytes, in pieces as the port takes them; false when the
    // port is closed or a write fails or stalls.
    bool Send(const void* bytes, std::size_t count);
    // Sends a file raw, read and written in pieces; false when it cannot be
    // read or a write fails.
    bool SendFile(const std::string& path);
    // Drains the input for up to 3 s, then a hardware break of 500 ms (break
    // mode 0) or the soft-break sequence; false when the port failed.
    bool SendBreak();

private:
    void ReaderLoop();
    // Received bytes to the log and the window's queue.
    void Take(const BYTE* bytes, DWORD count);
    void CloseLog();

    CXqComm* m_port;
    plat::MessageTarget* m_target = nullptr;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_logging{false};
    plat::Event m_finished{true, true};
    plat::JoiningThread m_reader;

    std::mutex m_receivedMutex;
    std::string m_received;

    std::mutex m_logMutex;
    plat::BinaryFile m_log;
};
