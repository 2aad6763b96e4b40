// The online reader on a pseudo-terminal against the instrument simulator,
// which runs in a child process so that the CPU time of this process is the
// program's alone (its reader, watch and line threads):
// - unpaced: the simulator writes as fast as the line takes it; structures
//   decoded per second and bytes lost (streamed minus recorded);
// - paced at 1.2 Mbaud (120000 bytes/s): CPU time of the program per second
//   of streaming.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "comm/xq_comm.h"
#include "platform/messages.h"
#include "platform/serial_pty.h"
#include "support/data_builders.h"
#include "support/instrument_simulator.h"

namespace
{

using SteadyClock = std::chrono::steady_clock;

// A 3-beam, 20-cell profile (300 bytes) whose velocities carry its number.
std::string Profile(int number)
{
    testsupport::ProfileFields f;
    f.id = 0x20;
    f.beams = 3;
    f.cells = 20;
    f.velocity.assign(3, std::vector<std::int16_t>(20, static_cast<std::int16_t>(number)));
    f.amplitude.assign(3, std::vector<BYTE>(20, 60));
    const auto b = testsupport::BuildProfile(f);
    return std::string(b.begin(), b.end());
}

// Takes the place of the link's owner window: it counts the errors posted and accepts everything
// else. The counters are atomic because the link runs threads of its own.
class CountingTarget : public plat::MessageTarget
{
public:
    bool Post(UINT msg, WPARAM, LPARAM lParam) override
    {
        // An lParam of 1 counts as a checksum error, any other value as an overflow.
        if (msg == WM_COMM_ERROR)
            ++(lParam == 1 ? checksumErrors : overflows);
        return true;
    }
    bool Send(UINT, WPARAM, LPARAM, unsigned, LRESULT*) override { return true; }
    std::atomic<int> checksumErrors{0};
    std::atomic<int> overflows{0};
};

// User plus system time over all threads of this process. RUSAGE_SELF leaves out the child, so the
// simulator's work is not included.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

// CPU time of each thread of this process (nanoseconds on a processor).
std::map<long, std::uint64_t> ThreadCpu()
{
    std::map<long, std::uint64_t> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        // The first field of schedstat is the time spent on a processor, in nanoseconds.
        FILE* f = std::fopen((e.path() / "schedstat").c_str(), "r");
        // A thread may end between the listing and the open; it is then left out.
        if (f == nullptr)
            continue;
        unsigned long long ns = 0;
        if (std::fscanf(f, "%llu", &ns) == 1)
            out[std::stol(e.path().filename().string())] = ns;
        std::fclose(f);
    }
    return out;
}

// The defaults are what a run returns when no pseudo-terminal could be opened: complete stays
// false and every count is zero.
struct Run {
    double seconds = 0.0;
    double cpuSeconds = 0.0;        // the whole process
    double threadsCpuSeconds = 0.0; // the link's threads: line, watch and reader
    double readerCpuSeconds = 0.0;  // the reader (the newest thread)
    long newestThread = 0;
    std::int64_t recordedBytes = 0;
    int checksumErrors = 0;
    int overflows = 0;
    bool complete = false;
};

// Streams count profiles at bytesPerSecond (0: unpaced) and reads them.
Run StreamOnce(int count, std::uint32_t bytesPerSecond, const std::string& recording)
{
    Run run;
    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err))
        return run;
    std::vector<std::string> items;
    // The remainder keeps the number within 16 signed bits. With 20000 profiles or fewer no number
    // repeats, so the last profile can be told from all earlier ones.
    for (int i = 0; i < count; ++i)
        items.push_back(Profile(i % 30000));
    const std::string last = items.back();

    // Forked before the link is opened: only the calling thread survives in a child, so a fork
    // after the link's threads had started could copy locks that nobody would release.
    const pid_t child = fork();
    if (child == 0) {
        testsupport::InstrumentSimulator sim(pty.TakeMaster());
        sim.SetBaudRate(115200); // a pseudo-terminal has no speed: the stream is paced by the simulator
        sim.SetStream({items, 1, 0.0, bytesPerSecond, false});
        sim.Start();
        // The child stays here until it is killed and so never runs the parent's code below.
        for (;;)
            pause();
    }

    // Declared outside the block so that it outlives the link, which holds a pointer to it, and so
    // that its counters can be read afterwards.
    CountingTarget owner;
    {
        CXqComm link;
        link.m_showErrors = 0;
        link.m_inQueueSize = 65536;
        link.Open(pty.SlavePath());
        link.Configure(115200, 8, 0, 0, 2, 5, 1000);
        link.m_ownerWnd = &owner;
        // The link's state is set by hand here. The beam and cell counts have to match what
        // Profile() builds.
        link.m_state = protocol::kStateCommand;
        link.m_instrumentType = kInstrumentQumo;
        link.m_beamCount = 3;
        link.m_cellCount = 20;
        link.m_currentData.m_configuredCells = 20;
        link.OpenOnlineFiles(recording, FALSE, FALSE, FALSE);

        const double cpu0 = ProcessCpuSeconds();
        const long mainThread = static_cast<long>(gettid());
        // Threads already running have used time before the measurement, so their readings are
        // subtracted later; a thread that starts afterwards counts from zero.
        const auto before = ThreadCpu();
        const auto t0 = SteadyClock::now();
        if (link.StartMeasurement(kStartSerialOutput)) {
            const auto deadline = t0 + std::chrono::seconds(60);
            while (SteadyClock::now() < deadline) {
                {
                    // The record buffer is shared with the reader, so the comparison holds the
                    // lock. The inner block releases it before the sleep, or the reader would be
                    // held up.
                    plat::CriticalSectionLock lock(link.m_dataLock);
                    // Only the last profile ends the wait early. If it is lost or damaged, the
                    // loop runs to the 60 s deadline and complete stays false.
                    if (std::memcmp(last.data(), link.m_latestRecord.data(), last.size()) == 0) {
                        run.complete = true;
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // Read before StopWorker(), because a thread that has ended is gone from /proc/self/task
        // and its time with it.
        const auto after = ThreadCpu();
        for (const auto& [tid, ns] : after) {
            // The main thread only polls, so its time counts towards the process but not the link.
            if (tid == mainThread)
                continue;
            const auto was = before.find(tid);
            // From 2000000 to 5000000 ns is 0.003 s.
            const double used = (ns - (was != before.end() ? was->second : 0)) * 1e-9;
            run.threadsCpuSeconds += used;
            // Takes the highest id as the newest thread, which holds while the system hands out
            // ids in rising order.
            if (tid > run.newestThread) {
                run.newestThread = tid;
                run.readerCpuSeconds = used;
            }
        }
        run.seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
        run.cpuSeconds = ProcessCpuSeconds() - cpu0;
        link.StopWorker();
        // Closed before the size is read below, so the file is complete on disk.
        link.CloseDataFiles();
    }
    // The child has no way out of its pause loop, hence the kill; waitpid then collects it so that
    // no zombie remains.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::error_code ec;
    run.recordedBytes = static_cast<std::int64_t>(std::filesystem::file_size(recording + ".qmr", ec)) - 784;
    run.checksumErrors = owner.checksumErrors;
    run.overflows = owner.overflows;
    std::filesystem::remove(recording + ".qmr", ec);
    return run;
}

void Report(benchmark::State& state, const Run& run, int count)
{
    const std::int64_t streamed = static_cast<std::int64_t>(count) * 300;
    state.counters["complete"] = run.complete ? 1 : 0;
    // Divides the number asked for, not the number received, so it is a decoding rate only when
    // complete is 1.
    state.counters["structures_per_s"] = run.seconds > 0 ? count / run.seconds : 0;
    state.counters["bytes_lost"] = static_cast<double>(streamed - run.recordedBytes);
    state.counters["checksum_errors"] = run.checksumErrors;
    state.counters["overflows"] = run.overflows;
    state.counters["process_cpu_percent"] = run.seconds > 0 ? 100.0 * run.cpuSeconds / run.seconds : 0;
    state.counters["link_threads_cpu_percent"] = run.seconds > 0 ? 100.0 * run.threadsCpuSeconds / run.seconds : 0;
    state.counters["reader_cpu_percent"] = run.seconds > 0 ? 100.0 * run.readerCpuSeconds / run.seconds : 0;
}

static void BM_OnlineReaderUnpaced(benchmark::State& state)
{
    const int count = 20000; // 6 MB
    Run run;
    for (auto _ : state)
        run = StreamOnce(count, 0, "/tmp/qumo_bench_online_unpaced");
    Report(state, run, count);
}
// Real time is used because the work is done in other threads while this one mostly sleeps.
BENCHMARK(BM_OnlineReaderUnpaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The 5 s of streaming lie well inside the 60 s deadline of StreamOnce(); a much larger count
// would run into it.
static void BM_OnlineReaderAt1200000Baud(benchmark::State& state)
{
    const int count = 2000; // 600000 bytes: 5 s at 120000 bytes/s
    Run run;
    for (auto _ : state)
        run = StreamOnce(count, 120000, "/tmp/qumo_bench_online_paced");
    Report(state, run, count);
}
BENCHMARK(BM_OnlineReaderAt1200000Baud)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
