// Test lines for the serial classes: a pseudo-terminal pair (the real
// termios path) or an in-process line (which also carries a break), each
// giving the port name the program opens and the far end the test plays.
// A fast clock makes the protocol's prescribed sleeps instant while real
// waits still count.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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
    // How a simulator that has taken the far end makes the line go away:
    // cutting an in-process line; empty for a pseudo-terminal, whose master
    // the simulator closes itself.
    std::function<void()> VanishForTaker();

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

// Real milliseconds on the steady clock (the time base of FastClock's hold).
inline std::uint64_t RealTimeMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Sleep returns at once and moves the clock on by the time asked; real time
// passes as well (times scale), except while the hold says the other end of
// the line is still working on what it was sent: the time a loaded machine
// takes to schedule the simulated instrument is no waiting time of the
// program, and scaled up it would eat a time-out of a few hundred
// milliseconds. A hold that lasts longer than kMaxHoldMs lets time run again,
// so a stuck hold cannot stop a time-out for good.
class FastClock : public plat::Clock {
public:
    static constexpr std::uint64_t kMaxHoldMs = 5000;
    // What a hold returns while the other end is working.
    static constexpr std::uint64_t kBusy = ~std::uint64_t{0};

    explicit FastClock(unsigned scale = 1);
    // hold: kBusy while real time is not to count, else the real time
    // (RealTimeMs) at which the other end's last work ended (0: never). It is
    // called at every reading, from any thread, so it must be cheap and must
    // not read the clock. Empty: real time always counts.
    void SetHold(std::function<std::uint64_t()> hold);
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
    std::function<std::uint64_t()> hold_;
    std::uint64_t lastReal_;        // real time of the last reading
    std::uint64_t counted_ = 0;     // real ms that have counted
    std::uint64_t heldSince_ = 0;   // real time the current hold began (0: none)
    std::uint64_t slept_ = 0;
    std::vector<unsigned> sleeps_;
};

}  // namespace testsupport
