// The serial device layer under the communication classes: one open line
// (a tty, a pseudo-terminal or an in-process line) with line settings, a
// receive queue filled by the line's own I/O (never one system call per
// byte), reads and writes with the Windows time-out model, break, purge,
// error counters and modem lines.
//
// Results are errno values (0 for success); the communication classes turn
// them into the Windows error codes they keep with WinErrorFromErrno.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// Windows error codes that the serial classes report.
constexpr std::uint32_t kErrorInvalidFunction = 1;
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorOutOfMemory = 14;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorOperationAborted = 995;
constexpr std::uint32_t kErrorDeviceNotConnected = 1167;
constexpr std::uint32_t kErrorTimeout = 1460;

std::uint32_t WinErrorFromErrno(int err);

struct LineSettings {
    std::uint32_t baudRate = 9600;
    std::uint8_t dataBits = 8;
    std::uint8_t parity = 0;        // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t stopBits = 0;      // 0 one, 1 one and a half, 2 two
    std::uint8_t flowControl = 2;   // 0 Xon/Xoff, 1 hardware, other none

    bool operator==(const LineSettings&) const = default;
};

// EINVAL for settings no line can take (baud rate 0, 9 data bits, ...).
int CheckLineSettings(const LineSettings& line);

// The Windows read time-out model: a read of n bytes ends when n bytes have
// come, when multiplier * n + constant ms have passed (0 and 0: no total
// limit), or when more than interval ms pass between two bytes after the
// first (0: no interval limit). Interval 0xFFFFFFFF with both others 0
// returns at once with what is there.
struct ReadTimeouts {
    std::uint32_t interval = 0;
    std::uint32_t multiplier = 0;
    std::uint32_t constant = 0;
};

constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

// Communication events (the Windows bit values).
constexpr unsigned kEventRxChar = 0x0001;
constexpr unsigned kEventRxFlag = 0x0002;
constexpr unsigned kEventBreak = 0x0040;
constexpr unsigned kEventError = 0x0080;

// Error bits returned when the error state is cleared.
constexpr std::uint32_t kCommErrorRxOver = 0x0001;
constexpr std::uint32_t kCommErrorOverrun = 0x0002;
constexpr std::uint32_t kCommErrorParity = 0x0004;
constexpr std::uint32_t kCommErrorFrame = 0x0008;
constexpr std::uint32_t kCommErrorBreak = 0x0010;

// The receive side of a line: a bounded ring of bytes that the line's I/O
// pushes into, with condition variables for readers and for the event wait.
class ReceiveQueue {
public:
    explicit ReceiveQueue(std::size_t capacity = 8192);

    void SetCapacity(std::size_t capacity);
    // Adds bytes; what does not fit is dropped and counted as an overflow.
    void Push(const std::uint8_t* data, std::size_t size);
    // A break condition arrived.
    void PushBreak();
    // The line is gone: waiting readers wake, later reads fail with err once
    // the queued bytes are taken.
    void SetFailed(int err);
    int Failed() const;

    // Reads up to size bytes under the time-out model. Returns 0 or an
    // errno value (ECANCELED when Cancel was called); count receives the
    // bytes read (possibly 0 after a time-out).
    int Read(std::uint8_t* buffer, std::size_t size, std::size_t& count, const ReadTimeouts& timeouts);
    std::size_t Queued() const;
    // Free space of the ring.
    std::size_t Room() const;
    void Purge();

    // Wakes every waiting reader and event wait; they return ECANCELED / 0.
    void Cancel();
    // Clears the cancel state (a new open).
    void Reset();

    // Event mask and the event character (wake modes 1 and 2). Changing
    // the mask ends a pending WaitEvent with no events, as on Windows.
    void SetEventMask(unsigned mask, std::uint8_t eventChar);
    unsigned EventMask() const;
    // Waits until an event of the mask occurs (returns its bits and clears
    // them), the mask is changed or the queue cancelled (returns 0). A failed
    // line reports kEventError once, then waits for the mask to change.
    unsigned WaitEvent();

    // Overflow and break counts since the last call; clears them.
    std::uint32_t TakeErrorBits();
    std::uint64_t BreakCount() const;
    std::uint64_t BytesPushed() const;
    // BytesPushed as it stood when the last break arrived: a reader that has
    // taken fewer bytes still has bytes sent before that break to read.
    std::uint64_t PushedBeforeLastBreak() const;

private:
    std::size_t AvailableLocked() const { return size_; }
    std::size_t TakeLocked(std::uint8_t* buffer, std::size_t size);

    mutable std::mutex mutex_;
    std::condition_variable dataCv_;
    std::condition_variable eventCv_;
    std::vector<std::uint8_t> ring_;
    std::size_t head_ = 0;   // first queued byte
    std::size_t size_ = 0;   // queued bytes
    std::chrono::steady_clock::time_point lastArrival_{};
    std::uint64_t arrivals_ = 0;   // pushes that brought bytes
    std::uint64_t bytesPushed_ = 0;
    std::uint64_t breaks_ = 0;
    std::uint64_t pushedBeforeBreak_ = 0;
    bool cancelled_ = false;
    int failed_ = 0;
    bool failureReported_ = false;
    unsigned mask_ = 0;
    std::uint8_t eventChar_ = 0;
    unsigned pending_ = 0;
    std::uint64_t maskGeneration_ = 0;
    std::uint32_t errorBits_ = 0;
};

// One open line.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    virtual const std::string& Name() const = 0;
    virtual int SetLine(const LineSettings& line) = 0;
    virtual LineSettings Line() const = 0;
    // Writes every byte within timeoutMs (0: no limit); written receives what
    // went out. ETIMEDOUT when not all bytes could be written in time.
    virtual int Write(const void* data, std::size_t size, std::size_t& written, unsigned timeoutMs) = 0;
    virtual int SetBreak(bool on) = 0;
    virtual int SetDtr(bool on) = 0;
    virtual int SetRts(bool on) = 0;
    virtual void PurgeInput() = 0;
    virtual void PurgeOutput() = 0;
    // Error bits (kCommError...) that occurred since the last call.
    virtual std::uint32_t ClearErrors() = 0;
    // The baud rate the other end of the line is set to, where the line can
    // tell (the master of a pseudo-terminal, an in-process line); else 0.
    virtual std::uint32_t PeerBaud() const { return 0; }
    // Stops the line's I/O and releases it; the queue is cancelled.
    virtual void Close() = 0;

    ReceiveQueue& Input() { return input_; }

protected:
    ReceiveQueue input_;
};

// Opens the line named by path: an in-process line registered under that
// name, else a terminal device. A bare name ("ttyUSB0") is taken under
// /dev/. The line is opened exclusively and set raw with the given settings.
// err receives 0 or an errno value; the result is null on failure.
std::unique_ptr<SerialDevice> OpenSerialDevice(const std::string& path, const LineSettings& line,
                                               std::size_t inQueueSize, int& err);

// Device path for a port name: "ttyS0" -> "/dev/ttyS0"; a path is kept.
std::string SerialDevicePath(const std::string& name);

}  // namespace plat
