// termios2 is used for every line setting so that any baud rate can be set;
// its kernel header cannot be mixed with <termios.h>, so this file uses the
// ioctl forms only.
#include <algorithm>
#include "platform/serial_termios.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace plat {
namespace {

// Starts from the terminal's current settings and changes what a raw line needs. Returns 0 or an
// errno value; settings that fail the check leave the terminal untouched.
int ApplyLine(int fd, const LineSettings& line)
{
    int err = CheckLineSettings(line);
    if (err != 0)
        return err;
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    // Raw: no input or output processing, no echo, no signals.
    t.c_iflag = IGNBRK;
    t.c_oflag = 0;
    t.c_lflag = 0;
    // Everything chosen below is cleared first because it is OR-ed in. CS5 has no bits set, so an
    // old CS8 would otherwise survive a request for 5 data bits.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    // BOTHER makes the kernel take the rate from the numeric speed fields, and the shifted copy
    // does the same for input. CLOCAL ignores the carrier line.
    t.c_cflag |= CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = line.baudRate;
    t.c_ospeed = line.baudRate;
    switch (line.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    // 1 is odd, 2 even, 3 mark and 4 space. CMSPAR makes the parity bit constant, and PARODD then
    // selects 1 instead of 0.
    switch (line.parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // One and a half stop bits do not exist here; two are the nearest.
    if (line.stopBits != 0)
        t.c_cflag |= CSTOPB;
    // 0 is XON/XOFF and 1 is RTS/CTS. Other values leave both off, as the flags were cleared
    // above.
    if (line.flowControl == 0) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    } else if (line.flowControl == 1) {
        t.c_cflag |= CRTSCTS;
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &t) != 0)
        return errno;
    return 0;
}

// Owns the descriptor and one thread that moves received bytes into input_, while writes go
// straight to the descriptor on the caller's thread. mutex_ guards fd_ and line_ for callers; the
// I/O thread reads fd_ without it, which holds because Close joins that thread before changing
// fd_.
class TerminalDevice final : public SerialDevice {
public:
    TerminalDevice(int fd, std::string name, bool ptyMaster, std::size_t queueSize)
        : fd_(fd), name_(std::move(name)), ptyMaster_(ptyMaster)
    {
        // The capacity and the wake descriptor must be in place before the thread starts, since
        // IoLoop uses both at once.
        input_.SetCapacity(queueSize);
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { IoLoop(); });
    }

    ~TerminalDevice() override { Close(); }

    const std::string& Name() const override { return name_; }

    int SetLine(const LineSettings& line) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0)
            return EBADF;
        // The lock is held across the call so that Close cannot close the descriptor in between.
        // Only accepted settings are remembered.
        int err = ApplyLine(fd_, line);
        if (err == 0)
            line_ = line;
        return err;
    }

    LineSettings Line() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return line_;
    }

    // Returns 0 once all bytes are written, else an errno value with written holding the part that
    // went out. A timeout of 0 waits without limit.
    int Write(const void* data, std::size_t size, std::size_t& written, unsigned timeoutMs) override
    {
        written = 0;
        int fd = Fd();
        if (fd < 0)
            return EBADF;
        const auto* p = static_cast<const std::uint8_t*>(data);
        const auto start = std::chrono::steady_clock::now();
        while (written < size) {
            ssize_t n = ::write(fd, p + written, size - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return errno;
            int waitMs = -1;
            if (timeoutMs != 0) {
                auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start).count();
                // The timeout covers the whole call, not each wait: with 500 ms allowed and 180 ms
                // spent, the next poll gets 320 ms.
                if (spent >= timeoutMs)
                    return ETIMEDOUT;
                waitMs = static_cast<int>(timeoutMs - spent);
            }
            struct pollfd pfd { fd, POLLOUT, 0 };
            int r = ::poll(&pfd, 1, waitMs);
            if (r < 0 && errno != EINTR)
                return errno;
            // An error reported together with POLLOUT is left to the next write, which returns the
            // precise errno.
            if (r > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (pfd.revents & POLLOUT) == 0)
                return EIO;
        }
        return 0;
    }

    int SetBreak(bool on) override { return Ioctl(on ? TIOCSBRK : TIOCCBRK); }

    int SetDtr(bool on) override { return ModemBit(TIOCM_DTR, on); }
    int SetRts(bool on) override { return ModemBit(TIOCM_RTS, on); }

    void PurgeInput() override
    {
        int fd = Fd();
        // The kernel's buffer goes first; if the queue were emptied first, the I/O thread could
        // refill it with old bytes.
        if (fd >= 0 && !ptyMaster_)
            ::ioctl(fd, TCFLSH, TCIFLUSH);
        input_.Purge();
    }

    void PurgeOutput() override
    {
        int fd = Fd();
        if (fd >= 0 && !ptyMaster_)
            ::ioctl(fd, TCFLSH, TCOFLUSH);
    }

    std::uint32_t ClearErrors() override
    {
        std::uint32_t bits = input_.TakeErrorBits();
        int fd = Fd();
        struct serial_icounter_struct ic {};
        // The driver's counters are running totals, so an error shows as a change since the last
        // call. A frame count going from 3 to 5 sets the bit once; the next call compares 5 with 5
        // and leaves it clear.
        if (fd >= 0 && ::ioctl(fd, TIOCGICOUNT, &ic) == 0) {
            if (ic.frame != lastCount_.frame)
                bits |= kCommErrorFrame;
            if (ic.overrun != lastCount_.overrun || ic.buf_overrun != lastCount_.buf_overrun)
                bits |= kCommErrorOverrun;
            if (ic.parity != lastCount_.parity)
                bits |= kCommErrorParity;
            if (ic.brk != lastCount_.brk)
                bits |= kCommErrorBreak;
            lastCount_ = ic;
        }
        return bits;
    }

    std::uint32_t PeerBaud() const override
    {
        if (!ptyMaster_)
            return 0;
        // On a pseudo-terminal's master this ioctl reads the settings of the terminal side, so it
        // shows the rate the program chose there.
        int fd = Fd();
        struct termios2 t {};
        if (fd < 0 || ::ioctl(fd, TCGETS2, &t) != 0)
            return 0;
        return t.c_ospeed;
    }

    // The order matters: wake and join the thread, cancel the queue, then close the descriptors.
    // Closing earlier would let the thread poll a number that another open may have received. A
    // repeated call, such as the destructor's, finds no thread and no descriptors left.
    void Close() override
    {
        if (thread_.joinable()) {
            // An eventfd takes writes of exactly eight bytes.
            std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
            thread_.join();
        }
        input_.Cancel();
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ >= 0) {
            // Let the next open in, also where the terminal stays open elsewhere.
            if (!ptyMaster_)
                ::ioctl(fd_, TIOCNXCL);
            ::close(fd_);
            fd_ = -1;
        }
        if (wakeFd_ >= 0) {
            ::close(wakeFd_);
            wakeFd_ = -1;
        }
    }

private:
    int Fd() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fd_;
    }

    int Ioctl(unsigned long request)
    {
        int fd = Fd();
        if (fd < 0)
            return EBADF;
        return ::ioctl(fd, request) == 0 ? 0 : errno;
    }

    int ModemBit(int bit, bool on)
    {
        int fd = Fd();
        if (fd < 0)
            return EBADF;
        return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : errno;
    }

    // Reads whatever the line brings in chunks into the receive queue until
    // Close wakes it. A terminal that hangs up fails the queue; the master
    // of a pseudo-terminal waits for its terminal to be opened again.
    void IoLoop()
    {
        std::uint8_t chunk[4096];
        bool lineUsable = true;
        for (;;) {
            // The wake descriptor comes first so that a count of 1 leaves the line out of the
            // poll.
            struct pollfd pfd[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
            int count = lineUsable ? 2 : 1;
            // While the line is out, the poll sleeps 20 ms at a time. A hung-up master would
            // report its state at once on each poll and keep the loop spinning.
            int r = ::poll(pfd, static_cast<nfds_t>(count), lineUsable ? -1 : 20);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                input_.SetFailed(errno);
                return;
            }
            if (pfd[0].revents != 0)
                return;
            if (!lineUsable) {
                if (ptyMaster_)
                    lineUsable = true;   // look again whether the terminal is back
                continue;
            }
            if (pfd[1].revents == 0)
                continue;
            // A full receive queue leaves the bytes with the line (the
            // kernel's buffer, and for a pseudo-terminal its writer) until the
            // program has taken some, instead of dropping them.
            const std::size_t room = input_.Room();
            if (room == 0) {
                // Only the wake descriptor is polled here, because the line still has bytes
                // waiting and would end the wait at once.
                struct pollfd wake = {wakeFd_, POLLIN, 0};
                if (::poll(&wake, 1, 2) > 0)
                    return;
                continue;
            }
            // With room for 100 bytes at most 100 are read, even though the chunk holds 4096.
            ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, room));
            if (n > 0) {
                input_.Push(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // End of file or an error: the other end is gone.
            if (ptyMaster_) {
                lineUsable = false;
                continue;
            }
            input_.SetFailed(n == 0 ? EIO : errno);
            // The thread stops reading but stays in the loop until Close wakes it.
            lineUsable = false;
        }
    }

    mutable std::mutex mutex_;
    int fd_ = -1;
    int wakeFd_ = -1;
    std::string name_;
    bool ptyMaster_ = false;
    LineSettings line_;
    // Counter values at the last ClearErrors, the base for its comparison.
    struct serial_icounter_struct lastCount_ {};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<SerialDevice> OpenTerminalDevice(const std::string& path, const LineSettings& line,
                                                 std::size_t inQueueSize, int& err)
{
    err = 0;
    // Non-blocking, so the open does not wait for a carrier and Write and IoLoop get EAGAIN
    // instead of hanging in a call.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    struct termios2 probe {};
    // Only a terminal answers this, so other files are turned away before anything is locked or
    // changed.
    if (::ioctl(fd, TCGETS2, &probe) != 0) {
        err = ENOTTY;
        ::close(fd);
        return nullptr;
    }
    // Exclusive: one open per line, also between processes of the program.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means that another open holds the lock, which callers see as a busy port.
        err = (errno == EWOULDBLOCK) ? EBUSY : errno;
        ::close(fd);
        return nullptr;
    }
    ::ioctl(fd, TIOCEXCL);
    err = ApplyLine(fd, line);
    if (err != 0) {
        ::close(fd);
        return nullptr;
    }
    ::ioctl(fd, TCFLSH, TCIOFLUSH);
    // Creating the device starts its thread, so this follows the settings and the flush; bytes
    // received under the old settings would otherwise reach the queue.
    auto device = std::make_unique<TerminalDevice>(fd, path, false, inQueueSize);
    // ApplyLine worked on the bare descriptor; this call also records the settings for Line().
    device->SetLine(line);
    return device;
}

std::unique_ptr<SerialDevice> AdoptPseudoTerminalMaster(int fd, const std::string& name, std::size_t inQueueSize)
{
    return std::make_unique<TerminalDevice>(fd, name, true, inQueueSize);
}

}  // namespace plat
