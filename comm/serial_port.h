// One serial port with its line settings, time-outs and queue sizes, and an
// optional watch thread that hands each arrival to the reading thread
// through two events. Every failing operation keeps a Windows error code in
// m_lastError and returns 0; nothing throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/calendar.h"
#include "platform/message_target.h"
#include "platform/serial_device.h"
#include "platform/sync.h"
#include "platform/win_types.h"

class CSerialPort {
public:
    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the named port (a device path, a bare name under /dev/, or an
    // in-process line) and applies the stored settings.
    BOOL Open(const std::string& portName);
    BOOL Close();
    bool IsOpen() const { return m_device != nullptr; }
    BOOL Configure(DWORD baudRate, BYTE dataBits, BYTE parity, BYTE stopBits, BYTE flowControl,
                   DWORD readConstant, DWORD writeConstant);
    BOOL SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant);
    BOOL SetWriteTimeouts(DWORD multiplier, DWORD constant);

    // Starts the watch thread; returns the data-ready event, or null.
    plat::Event* StartWatch(BYTE wakeMode, BYTE timeStampMode, const BYTE* wakeChars, int wakeCharCount);
    BOOL StopWatch();
    bool IsWatching() const { return m_watchThread.Joinable(); }

    BOOL Read(void* buffer, DWORD count, DWORD& bytesRead);
    BOOL ReadWait(void* buffer, DWORD size, DWORD timeoutMs, DWORD& bytesRead);
    BOOL Write(const void* buffer, DWORD count, DWORD& bytesWritten);
    BOOL ReadString(std::string& text);
    BOOL HoldBreak(DWORD ms);
    BOOL PurgeOutput();
    BOOL PurgeInput();
    void DrainInput(DWORD limitMs);
    // Bytes waiting in the input queue (0 when closed).
    DWORD QueuedBytes() const;
    // Clears the port's error state; the bits land in m_commErrors.
    BOOL ClearError();

    // Sets the latency timer of the USB-serial adapter that carries the port
    // (a port without one is left alone). Returns 1.
    BOOL SetFtdiLatency(DWORD latencyMs);
    // The machine's serial ports as device paths, in natural order. Returns 1.
    BOOL EnumeratePorts(std::vector<std::string>& names);

    // Line settings.
    std::string m_portName = "COM1";
    std::atomic<BOOL> m_utcTimeStamps{0};
    DWORD m_baudRate = 9600;
    BYTE m_dataBits = 8;
    BYTE m_parity = 0;
    BYTE m_stopBits = 0;
    BYTE m_flowControl = 2;
    DWORD m_readInterval = 0;
    DWORD m_readMultiplier = 2;
    DWORD m_readConstant = 1000;
    DWORD m_writeMultiplier = 2;
    DWORD m_writeConstant = 1000;
    DWORD m_inQueueSize = 8192;
    DWORD m_outQueueSize = 8192;
    std::atomic<DWORD> m_lastError{0};
    // The system's error number of the last failure (0: none, or no system error).
    std::atomic<int> m_lastErrno{0};
    std::atomic<BYTE> m_timeStampMode{0};
    BYTE m_wakeMode = 0;
    int m_wakeCharCount = 0;
    BYTE m_wakeChars[16] = {};
    std::atomic<DWORD> m_commErrors{0};
    std::atomic<BOOL> m_watchRunning{0};
    SYSTEMTIME m_timeStamp{};
    plat::Event m_dataReady{true, true};
    plat::Event m_consumed{true, true};
    plat::MessageTarget* m_ownerWnd = nullptr;

    // The time stamp of the last data taken (m_timeStamp, read under its lock).
    SYSTEMTIME TimeStamp() const;

    // A notice the owner gets each time the thread that set it opens, writes,
    // reads or breaks the port: the link is busy on that thread (the program
    // shows its wait cursor). The reader and watch threads never call it.
    void SetActivityNotice(std::function<void()> notice);

protected:
    // Records an errno value as the Windows code and clears the error state.
    BOOL Fail(int err);
    BOOL FailCode(DWORD code);
    SYSTEMTIME StampNow() const;
    plat::SerialDevice* Device() const { return m_device.get(); }

private:
    void WatchLoop();
    plat::ReadTimeouts CurrentReadTimeouts() const;
    void NoteActivity() const;

    std::function<void()> m_activityNotice;
    std::thread::id m_activityThread;

    std::unique_ptr<plat::SerialDevice> m_device;
    plat::JoiningThread m_watchThread;
    mutable std::mutex m_stampMutex;
};

// The port list of the machine (the serial-port map on the original
// platform): device paths from sysfs.
class CEnumerateSerial {
public:
    static BOOL UsingSysfs(std::vector<std::string>& names);
};
