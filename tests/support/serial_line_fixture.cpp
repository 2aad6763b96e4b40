/*
 * Sets up both ends of a serial line and a clock that passes prescribed sleeps without waiting.
 * TestLine opens the far end and keeps it until TakeFar hands it over; Send and Receive need it
 * still here. FastClock adds two sums, scaled real time and unscaled sleeps, and each reading of
 * the clock moves the first one on. Its mutex covers both sums and the hold, so threads can share
 * it.
 */
#include "support/serial_line_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

namespace {
// Gives each in-process line a name of its own, loop:test0, loop:test1 and so on, even when
// threads create them together.
std::atomic<int> g_lineCounter{0};
}  // namespace


const char* LineKindName(LineKind kind)
{
    return kind == LineKind::Pty ? "Pty" : "InProcess";
}

TestLine::TestLine(LineKind kind) : kind_(kind)
{
    if (kind == LineKind::Pty) {
        pty_ = std::make_unique<plat::PseudoTerminal>();
        int err = 0;
        // far_ stays null here, which is how Ok reports the failure.
        if (!pty_->Open(err))
            return;
        portName_ = pty_->SlavePath();
        far_ = pty_->TakeMaster();
    } else {
        portName_ = "loop:test" + std::to_string(g_lineCounter++);
        loop_ = std::make_unique<plat::LoopbackLine>(portName_);
        far_ = loop_->OpenFar();
    }
}

TestLine::~TestLine()
{
    if (far_)
        far_->Close();
}

void TestLine::Vanish()
{
    if (loop_)
        loop_->Vanish();
    else if (far_)
        far_->Close();
}

std::function<void()> TestLine::VanishForTaker()
{
    if (kind_ != LineKind::InProcess)
        return {};
    // The function refers to this object, which must outlive it. loop_ stays here after TakeFar,
    // so the line can still be cut.
    return [this] { Vanish(); };
}

void TestLine::Send(const std::string& bytes)
{
    std::size_t written = 0;
    far_->Write(bytes.data(), bytes.size(), written, 2000);
}

std::string TestLine::Receive(std::size_t count, unsigned timeoutMs)
{
    std::string out(count, '\0');
    std::size_t got = 0;
    far_->Input().Read(reinterpret_cast<std::uint8_t*>(out.data()), count, got, {0, 0, timeoutMs});
    // A time-out can leave fewer bytes than asked for; the unused zeros are cut off.
    out.resize(got);
    return out;
}

FastClock::FastClock(unsigned scale) : scale_(scale == 0 ? 1 : scale), lastReal_(RealTimeMs()) {}

void FastClock::SetHold(std::function<std::uint64_t()> hold)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = std::move(hold);
    // A new hold gets the full kMaxHoldMs, whatever the one before had used up.
    heldSince_ = 0;
}

SYSTEMTIME FastClock::LocalNow()
{
    return plat::UnixMsToSystemTime(1700000000000LL + static_cast<std::int64_t>(TickCount()));
}

SYSTEMTIME FastClock::UtcNow()
{
    return LocalNow();
}

std::uint64_t FastClock::TickCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t now = RealTimeMs();
    const std::uint64_t last = lastReal_;
    // Moved on even if this reading is held, so held time is dropped and not made up later.
    lastReal_ = now;
    // Runs with mutex_ held: a hold that read this clock would try to lock it a second time.
    const std::uint64_t workEnd = hold_ ? hold_() : 0;
    if (workEnd == kBusy) {
        if (heldSince_ == 0)
            heldSince_ = now;
        if (now - heldSince_ <= kMaxHoldMs)
            return counted_ * scale_ + slept_;
    } else {
        heldSince_ = 0;
    }
    // Only the time since the later of the last reading and the end of the
    // other end's work counts.
    const std::uint64_t from = workEnd == kBusy ? last : std::max(last, std::min(workEnd, now));
    // With scale 10, last = 1000, workEnd = 1030 and now = 1050, only 20 ms count and the clock
    // moves on by 200.
    counted_ += now - from;
    return counted_ * scale_ + slept_;
}

void FastClock::Sleep(unsigned ms)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slept_ += ms;
        sleeps_.push_back(ms);
    }
    std::this_thread::yield();
}

std::vector<unsigned> FastClock::Sleeps() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
}

std::uint64_t FastClock::TotalSlept() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slept_;
}

void FastClock::ClearSleeps()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // slept_ is kept, since TickCount includes it and would otherwise run backwards.
    sleeps_.clear();
}

}  // namespace testsupport
