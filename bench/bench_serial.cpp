// The serial device layer on a pseudo-terminal: bytes per second into the
// port, the round trip of a small exchange through the layer against the
// same round trip on the bare descriptors, and one engine exchange against
// the instrument simulator.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "comm/xq_comm.h"
#include "platform/serial_pty.h"
#include "support/instrument_simulator.h"

namespace {

// Far end that sends blocks as fast as the line takes them.
static void BM_PtyReceiveThroughput(benchmark::State& state)
{
    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    auto far = pty.TakeMaster();
    CSerialPort port;
    port.m_inQueueSize = 65536;
    port.Open(pty.SlavePath());
    port.Configure(1200000, 8, 0, 0, 2, 100, 1000);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        std::string block(4096, 'x');
        while (!stop) {
            std::size_t written = 0;
            far->Write(block.data(), block.size(), written, 100);
        }
    });
    std::vector<char> buffer(65536);
    std::int64_t total = 0;
    for (auto _ : state) {
        DWORD got = 0;
        port.Read(buffer.data(), static_cast<DWORD>(buffer.size()), got);
        total += got;
    }
    stop = true;
    sender.join();
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_PtyReceiveThroughput)->UseRealTime()->MinTime(1.0);

// 4 bytes out, 4 bytes echoed back, on the bare descriptors.
static void BM_RawRoundTrip(benchmark::State& state)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    plat::LineSettings raw;
    {
        // Raw mode through the layer's own device, then let it go.
        int e = 0;
        auto d = plat::OpenSerialDevice(ptsname(master), raw, 4096, e);
    }
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char b[64];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                ssize_t n = ::read(master, b, sizeof b);
                if (n > 0)
                    [[maybe_unused]] ssize_t w = ::write(master, b, static_cast<size_t>(n));
            }
        }
    });
    char in[8];
    for (auto _ : state) {
        [[maybe_unused]] ssize_t w = ::write(slave, "ping", 4);
        int got = 0;
        while (got < 4) {
            pollfd p{slave, POLLIN, 0};
            ::poll(&p, 1, 1000);
            ssize_t n = ::read(slave, in + got, sizeof in - static_cast<size_t>(got));
            if (n > 0)
                got += static_cast<int>(n);
        }
    }
    stop = true;
    echo.join();
    ::close(slave);
    ::close(master);
}
BENCHMARK(BM_RawRoundTrip)->UseRealTime();

// The same round trip through the layer on both ends.
static void BM_LayerRoundTrip(benchmark::State& state)
{
    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    auto far = pty.TakeMaster();
    CSerialPort port;
    port.Open(pty.SlavePath());
    port.Configure(115200, 8, 0, 0, 2, 1000, 1000);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        std::uint8_t b[64];
        while (!stop) {
            std::size_t got = 0, written = 0;
            far->Input().Read(b, sizeof b, got, {plat::kMaxDword, plat::kMaxDword, 50});
            if (got > 0)
                far->Write(b, got, written, 1000);
        }
    });
    char in[8];
    for (auto _ : state) {
        DWORD n = 0;
        port.Write("ping", 4, n);
        port.Read(in, 4, n);
    }
    stop = true;
    echo.join();
}
BENCHMARK(BM_LayerRoundTrip)->UseRealTime();

// One engine exchange ("BV", 2-byte reply) against the simulator.
static void BM_EngineExchange(benchmark::State& state)
{
    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    testsupport::InstrumentSimulator sim(pty.TakeMaster());
    sim.SetBaudRate(115200);
    sim.Start();
    CXqComm link;
    link.Open(pty.SlavePath());
    link.Configure(115200, 8, 0, 0, 2, 1000, 1000);
    link.m_state = 2;
    for (auto _ : state) {
        WORD v = link.GetBattery();
        benchmark::DoNotOptimize(v);
    }
    sim.Stop();
}
BENCHMARK(BM_EngineExchange)->UseRealTime();

}  // namespace
