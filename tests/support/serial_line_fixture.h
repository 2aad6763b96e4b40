// Test lines for the serial classes: a pseudo-terminal pair (the real
// termios path) or an in-process line (which also carries a break), each
// giving the port name the program opens and the far end the test plays.
// A fast clock makes the protocol's prescribed sleeps instant while real
// waits still count.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/serial_device.h"
#include "platform/serial_loopback.h"
#include "platform/serial_pty.h"

namespace testsupport {

enum class LineKind { Pty, InProcess };
const char* LineKindName(LineKind kind);

class TestLine {
public:
    explicit TestLine(LineKind kind);
    ~TestLine();

    LineKind Kind() const { return kind_; }
    bool Ok() const { return far_ != nullptr; }
    // What CSerialPort::Open takes.
    const std::string& PortName() const { return portName_; }
    plat::SerialDevice& Far() { return *far_; }
    std::unique_ptr<plat::SerialDevice> TakeFar() { return std::move(far_); }
    // The other end goes away: the master is closed, or the line is cut.
    void Vanish();

    // Writes bytes from the far end.
    void Send(const std::string& bytes);
    // Collects up to count bytes at the far end, waiting up to timeoutMs.
    std::string Receive(std::size_t count, unsigned timeoutMs = 2000);

private:
    LineKind kind_;
    std::string portName_;
    std::unique_ptr<plat::PseudoTerminal> pty_;
    std::unique_ptr<plat::LoopbackLine> loop_;
    std::unique_ptr<plat::SerialDevice> far_;
};

// Sleep returns at once and moves the clock on by the time asked; real time
// passes as well (times scale).
class FastClock : public plat::Clock {
public:
    explicit FastClock(unsigned scale = 1);
    SYSTEMTIME LocalNow() override;
    SYSTEMTIME UtcNow() override;
    std::uint64_t TickCount() override;
    void Sleep(unsigned ms) override;

    std::vector<unsigned> Sleeps() const;
    std::uint64_t TotalSlept() const;
    void ClearSleeps();

private:
    mutable std::mutex mutex_;
    unsigned scale_;
    std::uint64_t startReal_;
    std::uint64_t slept_ = 0;
    std::vector<unsigned> sleeps_;
};

}  // namespace testsupport
