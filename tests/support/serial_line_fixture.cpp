#include "support/serial_line_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

namespace {
std::atomic<int> g_lineCounter{0};

std::uint64_t RealMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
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
    out.resize(got);
    return out;
}

FastClock::FastClock(unsigned scale) : scale_(scale == 0 ? 1 : scale), startReal_(RealMs()) {}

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
    return (RealMs() - startReal_) * scale_ + slept_;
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
    sleeps_.clear();
}

}  // namespace testsupport
