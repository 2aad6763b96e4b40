/*
 * Runs one serial port through a device object and turns its errno results into Windows codes that
 * callers read after a FALSE return. Open creates the device and hands it to Configure, and reads
 * and writes then use the time-outs stored in the members. An optional watch thread waits for line
 * events and passes each arrival to ReadWait through two events: m_dataReady says that input is
 * there, m_consumed that the reader has taken the last signal. The watch has to end before the
 * device goes, so Close stops it first.
 */
#include "comm/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/serial_ports.h"

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    Close();
}

// Returns FALSE so that callers can return the call itself. The errno is stored after FailCode,
// because FailCode sets m_lastErrno to 0.
BOOL CSerialPort::Fail(int err)
{
    const BOOL result = FailCode(plat::WinErrorFromErrno(err));
    m_lastErrno = err;
    return result;
}

BOOL CSerialPort::FailCode(DWORD code)
{
    m_lastError = code;
    m_lastErrno = 0;
    // Clear the error state so that the next operation can run.
    if (m_device)
        m_commErrors = m_device->ClearErrors();
    return FALSE;
}

SYSTEMTIME CSerialPort::StampNow() const
{
    return m_utcTimeStamps ? plat::GetClock().UtcNow() : plat::GetClock().LocalNow();
}

// The watch thread or the reader may be writing the stamp, and a SYSTEMTIME is several fields, so
// it is copied out under the lock.
SYSTEMTIME CSerialPort::TimeStamp() const
{
    std::lock_guard<std::mutex> lock(m_stampMutex);
    return m_timeStamp;
}

// The calling thread is remembered along with the notice, and NoteActivity stays silent on other
// threads.
void CSerialPort::SetActivityNotice(std::function<void()> notice)
{
    m_activityNotice = std::move(notice);
    m_activityThread = std::this_thread::get_id();
}

void CSerialPort::NoteActivity() const
{
    if (m_activityNotice && std::this_thread::get_id() == m_activityThread)
        m_activityNotice();
}

plat::ReadTimeouts CSerialPort::CurrentReadTimeouts() const
{
    return plat::ReadTimeouts{m_readInterval, m_readMultiplier, m_readConstant};
}

// A port that is already open is closed first, which also ends a running watch. If the settings
// are refused, the new device is dropped again and the port is left closed.
BOOL CSerialPort::Open(const std::string& portName)
{
    NoteActivity();
    m_lastError = 0;
    Close();
    if (m_device)
        return FailCode(plat::kErrorInvalidHandle);
    m_portName = portName;
    plat::LineSettings line{m_baudRate, m_dataBits, m_parity, m_stopBits, m_flowControl};
    int err = 0;
    // A line nobody could set is refused before the device is touched.
    std::unique_ptr<plat::SerialDevice> device =
        plat::OpenSerialDevice(portName, line, std::max<DWORD>(m_inQueueSize, 16), err);
    // A null device without an error number is reported as ENODEV, so that a failure does not
    // carry the code for success.
    if (!device)
        return Fail(err ? err : ENODEV);
    device->Input().SetEventMask(plat::kEventRxChar, 0);
    m_device = std::move(device);
    if (!Configure(m_baudRate, m_dataBits, m_parity, m_stopBits, m_flowControl, m_readConstant, m_writeConstant)) {
        DWORD keep = m_lastError;
        m_device->Close();
        m_device.reset();
        m_lastError = keep;
        return FALSE;
    }
    return TRUE;
}

// Closing a closed port succeeds. The watch thread works on a bare pointer to the device, so it is
// joined before the device is purged and destroyed.
BOOL CSerialPort::Close()
{
    m_lastError = 0;
    if (!m_device)
        return TRUE;
    StopWatch();
    m_device->SetDtr(false);   // a line without modem lines has nothing to drop
    m_device->PurgeOutput();
    m_device->PurgeInput();
    m_device->Close();
    m_device.reset();
    m_lastError = 0;
    return TRUE;
}

// The members change only after the device has accepted the line, so a refused call leaves the
// earlier settings in place for the next Open.
BOOL CSerialPort::Configure(DWORD baudRate, BYTE dataBits, BYTE parity, BYTE stopBits, BYTE flowControl,
                            DWORD readConstant, DWORD writeConstant)
{
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    m_commErrors = m_device->ClearErrors();
    plat::LineSettings line{baudRate, dataBits, parity, stopBits, flowControl};
    // A rate of 0 would also divide by zero below.
    if (int err = plat::CheckLineSettings(line); err != 0)
        return Fail(err);
    if (int err = m_device->SetLine(line); err != 0)
        return Fail(err);
    m_baudRate = baudRate;
    m_dataBits = dataBits;
    m_parity = parity;
    m_stopBits = stopBits;
    m_flowControl = flowControl;
    // One character of ten bits, rounded up by one millisecond.
    DWORD perChar = 10000 / baudRate + 1;
    // At 9600 baud this gives 10000 / 9600 + 1 = 2 ms for a character, at 300 baud 34 ms.
    // Multipliers set earlier through SetReadTimeouts or SetWriteTimeouts are replaced here, while
    // the read interval is kept.
    m_readMultiplier = perChar;
    m_writeMultiplier = perChar;
    m_readConstant = readConstant;
    m_writeConstant = writeConstant;
    m_device->SetDtr(true);
    return TRUE;
}

// The values are picked up by the next Read, which builds its time-outs from the members at each
// call.
BOOL CSerialPort::SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant)
{
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    m_readInterval = interval;
    m_readMultiplier = multiplier;
    m_readConstant = constant;
    return TRUE;
}

BOOL CSerialPort::SetWriteTimeouts(DWORD multiplier, DWORD constant)
{
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    m_writeMultiplier = multiplier;
    m_writeConstant = constant;
    return TRUE;
}

// Restarting is allowed: a running watch is stopped first. The event returned is a member of this
// object, so the caller must not delete it or use it after the port object is gone.
plat::Event* CSerialPort::StartWatch(BYTE wakeMode, BYTE timeStampMode, const BYTE* wakeChars, int wakeCharCount)
{
    m_lastError = 0;
    if (!m_device) {
        FailCode(plat::kErrorInvalidHandle);
        return nullptr;
    }
    if (wakeMode > 3) {
        FailCode(plat::kErrorInvalidParameter);
        return nullptr;
    }
    StopWatch();
    m_timeStampMode = timeStampMode;
    m_wakeMode = wakeMode;
    unsigned mask = plat::kEventRxChar;
    BYTE eventChar = 0;
    // Modes 1 and 2 let the input queue look for a single character, a line feed or the first wake
    // character. Mode 3 has a set of up to 16 characters, so it takes the plain arrival event and
    // WatchLoop compares the bytes itself.
    switch (wakeMode) {
    case 1:
        eventChar = 0x0A;
        mask = plat::kEventRxFlag;
        break;
    case 2:
        eventChar = (wakeChars != nullptr && wakeCharCount > 0) ? wakeChars[0] : 0;
        mask = plat::kEventRxFlag;
        break;
    case 3:
        m_wakeCharCount = std::clamp(wakeCharCount, 0, 16);
        if (wakeChars != nullptr && m_wakeCharCount > 0)
            std::memcpy(m_wakeChars, wakeChars, static_cast<std::size_t>(m_wakeCharCount));
        else
            m_wakeCharCount = 0;
        break;
    default:
        break;
    }
    if (wakeMode != 3) {
        m_wakeCharCount = (wakeChars != nullptr) ? std::clamp(wakeCharCount, 0, 16) : 0;
        if (m_wakeCharCount > 0)
            std::memcpy(m_wakeChars, wakeChars, static_cast<std::size_t>(m_wakeCharCount));
    }
    m_device->Input().SetEventMask(mask, eventChar);
    m_watchRunning = 1;
    if (int err = m_device->SetDtr(true); err != 0)
        m_lastError = plat::WinErrorFromErrno(err);   // recorded only
    // Input that arrived before the watch is dropped; output already written
    // is left to go out. A start command written without waiting for its
    // acknowledge (the sensors-only start) comes just before the watch
    // starts, and discarding it would leave the instrument idle while the
    // program reports a collection.
    m_device->PurgeInput();
    // The handshake begins with nothing ready and the last signal counted as consumed, so the
    // first arrival passes at once. This has to be settled before the thread starts.
    m_dataReady.Reset();
    m_consumed.Set();
    m_watchThread.Start([this] { WatchLoop(); });
    return &m_dataReady;
}

// Each wait on m_consumed is followed by a look at m_watchRunning, because StopWatch sets the
// event merely to release this thread.
void CSerialPort::WatchLoop()
{
    plat::SerialDevice* device = m_device.get();
    while (m_watchRunning) {
        unsigned events = device->Input().WaitEvent();
        if (!m_watchRunning)
            break;
        if (events == 0)
            continue;   // the mask changed; look at the flag again
        if (m_wakeMode != 0 && m_timeStampMode == 1) {
            std::lock_guard<std::mutex> lock(m_stampMutex);
            m_timeStamp = StampNow();
        }
        bool signal = false;
        if ((events & plat::kEventError) != 0) {
            // Wake the reader once so that it meets the failed line.
            signal = true;
        } else if ((events & plat::kEventRxFlag) != 0 && (m_wakeMode == 1 || m_wakeMode == 2)) {
            signal = true;
        } else if ((events & plat::kEventRxChar) != 0) {
            if (m_wakeMode == 0) {
                signal = true;
            } else if (m_wakeMode == 3) {
                // The bytes are taken out of the queue here, so the loop first waits until the
                // reader has finished with the previous signal. The wake character itself is taken
                // too and does not reach the reader.
                m_consumed.Wait();
                if (!m_watchRunning)
                    break;
                m_consumed.Reset();
                // Take wake characters one by one until one of them arrives.
                std::uint8_t byte = 0;
                std::size_t got = 0;
                while (m_watchRunning &&
                       device->Input().Read(&byte, 1, got, {plat::kMaxDword, 0, 0}) == 0 && got == 1) {
                    if (std::find(m_wakeChars, m_wakeChars + m_wakeCharCount, byte) != m_wakeChars + m_wakeCharCount) {
                        m_dataReady.Set();
                        break;
                    }
                }
                // Without a wake character no reader is woken, so nobody else would set m_consumed
                // and the next wait would block. The turn is given back here.
                if (!m_dataReady.IsSet())
                    m_consumed.Set();
                continue;
            }
        }
        if (!signal)
            continue;
        // One signal is outstanding at a time. Input that arrives meanwhile stays queued, and
        // ReadWait takes whatever has gathered.
        m_consumed.Wait();
        if (!m_watchRunning)
            break;
        m_consumed.Reset();
        m_dataReady.Set();
    }
}

BOOL CSerialPort::StopWatch()
{
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    if (!m_watchThread.Joinable())
        return TRUE;
    // The flag must fall before the two wake-ups below. The thread may be in the event wait or
    // waiting for m_consumed; released from either, it has to find the flag at 0, or it could wait
    // again and the join would hang.
    m_watchRunning = 0;
    m_timeStampMode = 0;
    m_device->Input().SetEventMask(0, 0);   // ends the pending event wait
    m_consumed.Set();
    m_watchThread.Join();
    m_device->Input().SetEventMask(plat::kEventRxChar, 0);
    return TRUE;
}

// A time-out is not a failure: the call returns TRUE with fewer bytes than asked for, possibly
// none, so callers must check bytesRead.
BOOL CSerialPort::Read(void* buffer, DWORD count, DWORD& bytesRead)
{
    NoteActivity();
    bytesRead = 0;
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    std::size_t got = 0;
    int err = m_device->Input().Read(static_cast<std::uint8_t*>(buffer), count, got, CurrentReadTimeouts());
    bytesRead = static_cast<DWORD>(got);
    if (err != 0)
        return Fail(err);
    return TRUE;
}

// Without a watch this returns what is queued and does not wait for more. With one it waits up to
// timeoutMs for the signal. FALSE with m_lastError at 0 means a time-out, and TRUE with 0 bytes
// means a signal whose input was already gone.
BOOL CSerialPort::ReadWait(void* buffer, DWORD size, DWORD timeoutMs, DWORD& bytesRead)
{
    NoteActivity();
    bytesRead = 0;
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    // A line that has gone away fails every read at once; the watch thread
    // wakes a reader for the failure only once.
    if (m_device->Input().Queued() == 0) {
        if (int failed = m_device->Input().Failed(); failed != 0)
            return Fail(failed);
    }
    if (m_watchThread.Joinable()) {
        bool woken = m_dataReady.Wait(timeoutMs);
        // The reset has to come before m_consumed is set. The other way round, the watch thread
        // could signal a new arrival in between and the reset would wipe it out.
        m_dataReady.Reset();
        if (!woken) {
            m_consumed.Set();
            return FALSE;   // a time-out leaves m_lastError at 0
        }
        if (m_timeStampMode == 2) {
            std::lock_guard<std::mutex> lock(m_stampMutex);
            m_timeStamp = StampNow();
        }
        m_consumed.Set();
    }
    std::size_t queued = m_device->Input().Queued();
    if (queued == 0) {
        if (int failed = m_device->Input().Failed(); failed != 0) {
            // PurgeInput sets m_lastError to 0, so the failure is recorded after it.
            PurgeInput();
            return Fail(failed);
        }
        return TRUE;
    }
    // Asking for no more than is queued keeps the read from waiting out its time-outs for a full
    // buffer.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(queued, size));
    if (!Read(buffer, want, bytesRead)) {
        DWORD keep = m_lastError;
        PurgeInput();
        m_lastError = keep;
        return FALSE;
    }
    return TRUE;
}

// On a failure bytesWritten stays 0, even if part of the data went out.
BOOL CSerialPort::Write(const void* buffer, DWORD count, DWORD& bytesWritten)
{
    NoteActivity();
    bytesWritten = 0;
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    // With a multiplier of 2 and a constant of 1000, ten bytes get 1020 ms. The product is formed
    // in 64 bits so that a long write cannot wrap to a short limit.
    std::uint64_t limit = static_cast<std::uint64_t>(m_writeMultiplier) * count + m_writeConstant;
    std::size_t written = 0;
    int err = m_device->Write(buffer, count, written,
                              static_cast<unsigned>(std::min<std::uint64_t>(limit, 0x7FFFFFFF)));
    if (err != 0)
        return Fail(err);
    bytesWritten = static_cast<DWORD>(written);
    return TRUE;
}

// Takes at most 512 bytes, leaving one for the terminator. The length is given to assign, so zero
// bytes inside the data are kept.
BOOL CSerialPort::ReadString(std::string& text)
{
    text.clear();
    char buffer[513];
    DWORD got = 0;
    if (!Read(buffer, 512, got))
        return FALSE;
    buffer[got] = 0;
    text.assign(buffer, got);
    return TRUE;
}

// Blocks the calling thread for the whole break.
BOOL CSerialPort::HoldBreak(DWORD ms)
{
    NoteActivity();
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    if (int err = m_device->SetBreak(true); err != 0)
        return Fail(err);
    plat::GetClock().Sleep(ms);
    if (int err = m_device->SetBreak(false); err != 0)
        return Fail(err);
    return TRUE;
}

BOOL CSerialPort::PurgeOutput()
{
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    m_device->PurgeOutput();
    return TRUE;
}

BOOL CSerialPort::PurgeInput()
{
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    m_device->PurgeInput();
    m_commErrors = m_device->ClearErrors();
    return TRUE;
}

DWORD CSerialPort::QueuedBytes() const
{
    return m_device ? static_cast<DWORD>(m_device->Input().Queued()) : 0;
}

BOOL CSerialPort::ClearError()
{
    m_lastError = 0;
    if (!m_device)
        return FailCode(plat::kErrorInvalidHandle);
    m_commErrors = m_device->ClearErrors();
    return TRUE;
}

// Empties the input until a 100 ms slice brings nothing or the limit has passed. The count is
// taken before the purge, which would otherwise hide that bytes were still arriving. At least one
// slice is waited, even with a limit of 0.
void CSerialPort::DrainInput(DWORD limitMs)
{
    plat::Clock& clock = plat::GetClock();
    const std::uint64_t start = clock.TickCount();
    for (;;) {
        clock.Sleep(100);
        DWORD queued = QueuedBytes();
        PurgeInput();
        if (clock.TickCount() - start > limitMs || queued == 0)
            break;
    }
}

// Reopening ends a running watch and does not start it again. The result is TRUE whether or not
// the reopening worked; m_lastError tells.
BOOL CSerialPort::SetFtdiLatency(DWORD latencyMs)
{
    m_lastError = 0;
    plat::SetSerialLatency(m_portName, latencyMs);
    // The adapter takes the new value at once here; an open port is opened
    // again all the same so that it starts afresh with it.
    if (m_device)
        Open(m_portName);
    return TRUE;
}

BOOL CSerialPort::EnumeratePorts(std::vector<std::string>& names)
{
    m_lastError = 0;
    return CEnumerateSerial::UsingSysfs(names);
}

BOOL CEnumerateSerial::UsingSysfs(std::vector<std::string>& names)
{
    names = plat::ListSerialPorts();
    return TRUE;
}
