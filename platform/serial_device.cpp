/*
 * Checks line settings, chooses how a line is opened, and carries received bytes and events from
 * the line's I/O to the code that reads them. Push, PushBreak and SetFailed feed the queue; Read
 * takes bytes out under the time-out rules and WaitEvent takes event bits, each sleeping on its
 * own condition variable. One mutex guards the queue's state, and both waits test that state again
 * after each wake-up. After Cancel, event waits and reads of one or more bytes return at once
 * until Reset.
 */
#include "platform/serial_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/serial_loopback.h"
#include "platform/serial_termios.h"

namespace plat {

std::uint32_t WinErrorFromErrno(int err)
{
    switch (err) {
    case 0: return 0;
    case ENOENT: case ENOTDIR: return kErrorFileNotFound;
    case EACCES: case EPERM: case EBUSY: case EWOULDBLOCK: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorOutOfMemory;
    case EINVAL: return kErrorInvalidParameter;
    case ENOTTY: case ENOSYS: case EOPNOTSUPP: return kErrorInvalidFunction;
    case ECANCELED: return kErrorOperationAborted;
    case EIO: case ENXIO: case ENODEV: case EPIPE: case EHOSTDOWN: return kErrorDeviceNotConnected;
    case ETIMEDOUT: return kErrorTimeout;
    default: return kErrorGenFailure;
    }
}

int CheckLineSettings(const LineSettings& line)
{
    if (line.baudRate == 0 || line.baudRate > 20000000u)
        return EINVAL;
    if (line.dataBits < 5 || line.dataBits > 8)
        return EINVAL;
    if (line.parity > 4 || line.stopBits > 2)
        return EINVAL;
    return 0;
}

// ---------------------------------------------------------------------------

ReceiveQueue::ReceiveQueue(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 16)) {}

void ReceiveQueue::SetCapacity(std::size_t capacity)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The minimum keeps the ring from being empty, since the index arithmetic takes remainders by
    // its size.
    capacity = std::max<std::size_t>(capacity, 16);
    if (capacity == ring_.size())
        return;
    std::vector<std::uint8_t> fresh(capacity);
    std::size_t keep = std::min(size_, capacity);
    // Unrolls the ring so the oldest byte lands at index 0. With 16 slots, head_ 14 and 4 bytes
    // queued, slots 14, 15, 0 and 1 go to 0 to 3. A smaller ring keeps the oldest bytes and loses
    // the newest.
    for (std::size_t i = 0; i < keep; ++i)
        fresh[i] = ring_[(head_ + i) % ring_.size()];
    ring_.swap(fresh);
    head_ = 0;
    size_ = keep;
}

void ReceiveQueue::Push(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t room = ring_.size() - size_;
        std::size_t take = std::min(room, size);
        if (take < size)
            errorBits_ |= kCommErrorRxOver;
        // The free space may wrap round the end, so the copy has two parts. With 16 slots, head_
        // 10 and size_ 4, a push of 5 bytes puts 2 at slot 14 and 3 at slot 0.
        std::size_t tail = (head_ + size_) % ring_.size();
        std::size_t first = std::min(take, ring_.size() - tail);
        std::memcpy(ring_.data() + tail, data, first);
        std::memcpy(ring_.data(), data + first, take - first);
        size_ += take;
        bytesPushed_ += take;
        // Arrival time and events count even when a full ring took none of the bytes, and the
        // event character is looked for among dropped bytes too.
        ++arrivals_;
        lastArrival_ = std::chrono::steady_clock::now();
        pending_ |= kEventRxChar;
        if (std::memchr(data, eventChar_, size) != nullptr)
            pending_ |= kEventRxFlag;
    }
    dataCv_.notify_all();
    eventCv_.notify_all();
}

void ReceiveQueue::PushBreak()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++breaks_;
        pushedBeforeBreak_ = bytesPushed_;
        errorBits_ |= kCommErrorBreak;
        pending_ |= kEventBreak;
    }
    eventCv_.notify_all();
}

void ReceiveQueue::SetFailed(int err)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first failure stays; 0 becomes EIO because 0 in failed_ means the line works.
        if (failed_ == 0)
            failed_ = err ? err : EIO;
    }
    dataCv_.notify_all();
    eventCv_.notify_all();
}

int ReceiveQueue::Failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

std::size_t ReceiveQueue::TakeLocked(std::uint8_t* buffer, std::size_t size)
{
    std::size_t take = std::min(size, size_);
    std::size_t first = std::min(take, ring_.size() - head_);
    std::memcpy(buffer, ring_.data() + head_, first);
    std::memcpy(buffer + first, ring_.data(), take - first);
    head_ = (head_ + take) % ring_.size();
    size_ -= take;
    return take;
}

int ReceiveQueue::Read(std::uint8_t* buffer, std::size_t size, std::size_t& count, const ReadTimeouts& t)
{
    using Clock = std::chrono::steady_clock;
    count = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    if (size == 0)
        return failed_;

    const bool immediate = t.interval == kMaxDword && t.multiplier == 0 && t.constant == 0;
    // Interval and multiplier at their maximum: wait up to the constant for
    // the first byte only.
    const bool firstByteOnly = t.interval == kMaxDword && t.multiplier == kMaxDword && t.constant > 0 &&
                               t.constant < kMaxDword;
    const bool useInterval = t.interval != 0 && t.interval != kMaxDword;

    const Clock::time_point start = Clock::now();
    bool haveTotal = false;
    Clock::time_point totalDeadline{};
    if (!immediate && !firstByteOnly && (t.multiplier != 0 || t.constant != 0)) {
        // Widened to 64 bits so the product does not wrap at 32. A read of 10 bytes with
        // multiplier 2 and constant 50 gets 70 ms.
        std::uint64_t ms = static_cast<std::uint64_t>(t.multiplier) * size + t.constant;
        haveTotal = true;
        totalDeadline = start + std::chrono::milliseconds(ms);
    } else if (firstByteOnly) {
        haveTotal = true;
        totalDeadline = start + std::chrono::milliseconds(t.constant);
    }

    const std::uint64_t arrivalsAtStart = arrivals_;
    for (;;) {
        // The order of these tests matters: cancelling wins over queued bytes, and a failed line
        // still hands out what is queued before it reports its error.
        if (cancelled_)
            return ECANCELED;
        if (size_ >= size) {
            count = TakeLocked(buffer, size);
            return 0;
        }
        if (size_ > 0 && (immediate || firstByteOnly)) {
            count = TakeLocked(buffer, size);
            return 0;
        }
        if (failed_ != 0) {
            count = TakeLocked(buffer, size);
            return count > 0 ? 0 : failed_;
        }
        if (immediate)
            return 0;

        Clock::time_point deadline = Clock::time_point::max();
        if (haveTotal)
            deadline = totalDeadline;
        // The gap runs from the last arrival and only while bytes are queued, so the wait for a
        // first byte has just the total limit. With interval 20 and a total of 70 ms, a lone byte
        // at 40 ms ends the read at 60 ms.
        if (useInterval && size_ > 0 && arrivals_ != arrivalsAtStart) {
            Clock::time_point gapEnd = lastArrival_ + std::chrono::milliseconds(t.interval);
            deadline = std::min(deadline, gapEnd);
        } else if (useInterval && size_ > 0) {
            // Bytes were queued before the read began: the gap counts from now.
            deadline = std::min(deadline, start + std::chrono::milliseconds(t.interval));
        }
        if (deadline == Clock::time_point::max()) {
            dataCv_.wait(lock);
            continue;
        }
        // A time-out is no error: the read returns 0 with the bytes so far, perhaps none.
        if (Clock::now() >= deadline) {
            count = TakeLocked(buffer, size);
            return 0;
        }
        dataCv_.wait_until(lock, deadline);
    }
}

std::size_t ReceiveQueue::Queued() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

std::size_t ReceiveQueue::Room() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ring_.size() - size_;
}

void ReceiveQueue::Purge()
{
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = 0;
    size_ = 0;
    pending_ &= ~(kEventRxChar | kEventRxFlag);
}

void ReceiveQueue::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        ++maskGeneration_;
    }
    dataCv_.notify_all();
    eventCv_.notify_all();
}

void ReceiveQueue::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The event mask and the running byte and break counts are kept across a reset.
    cancelled_ = false;
    failed_ = 0;
    failureReported_ = false;
    head_ = 0;
    size_ = 0;
    pending_ = 0;
    errorBits_ = 0;
}

void ReceiveQueue::SetEventMask(unsigned mask, std::uint8_t eventChar)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mask_ = mask;
        eventChar_ = eventChar;
        pending_ = 0;
        ++maskGeneration_;
    }
    eventCv_.notify_all();
}

unsigned ReceiveQueue::EventMask() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return mask_;
}

unsigned ReceiveQueue::WaitEvent()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Comparing generations rather than masks also ends the wait when the same mask is set again.
    const std::uint64_t generation = maskGeneration_;
    for (;;) {
        if (cancelled_ || maskGeneration_ != generation || mask_ == 0)
            return 0;
        // A failure is reported whatever bits the mask holds, as long as it is not 0; other events
        // are held back while the line stays failed.
        if (failed_ != 0 && !failureReported_) {
            failureReported_ = true;
            return kEventError;
        }
        unsigned hit = pending_ & mask_;
        if (hit != 0 && failed_ == 0) {
            // Bits outside the mask stay pending: with 0x41 pending and mask 0x40, 0x40 is
            // returned and 0x01 remains.
            pending_ &= ~hit;
            return hit;
        }
        eventCv_.wait(lock);
    }
}

std::uint32_t ReceiveQueue::TakeErrorBits()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint32_t bits = errorBits_;
    errorBits_ = 0;
    return bits;
}

std::uint64_t ReceiveQueue::BreakCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return breaks_;
}

std::uint64_t ReceiveQueue::BytesPushed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytesPushed_;
}

std::uint64_t ReceiveQueue::PushedBeforeLastBreak() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pushedBeforeBreak_;
}

// ---------------------------------------------------------------------------

std::string SerialDevicePath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    return "/dev/" + name;
}

std::unique_ptr<SerialDevice> OpenSerialDevice(const std::string& path, const LineSettings& line,
                                               std::size_t inQueueSize, int& err)
{
    err = CheckLineSettings(line);
    if (err != 0)
        return nullptr;
    // Null with err 0 means no usable in-process line has that name, so a terminal is tried. Null
    // with an error means the line exists but is taken, and a device of the same name must not be
    // opened in its place.
    if (auto device = OpenLoopbackByName(path, line, inQueueSize, err))
        return device;
    if (err != 0)
        return nullptr;
    return OpenTerminalDevice(SerialDevicePath(path), line, inQueueSize, err);
}

}  // namespace plat
