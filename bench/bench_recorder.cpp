// Recorder download on a pseudo-terminal against the instrument simulator in
// a child process: payload bytes per second of a whole-file retrieval with
// CRC blocks, with the simulator pacing its replies at the line's byte rate
// (115200 and 1200000 baud, ten bits a byte) and unpaced (the program's own
// limit). Efficiency = payload bytes/s over the line's byte rate.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "comm/xq_comm.h"
#include "platform/serial_pty.h"
#include "support/config_builders.h"
#include "support/instrument_simulator.h"

namespace
{

struct Download {
    double seconds = 0.0;
    std::uint64_t payload = 0;
    bool ok = false;
};

Download Retrieve(std::uint32_t baud, std::uint32_t fileBytes, bool paced)
{
    Download d;
    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err))
        return d;
    testsupport::HardwareFields hw;
    hw.recorderSize = 256; // 16 MiB
    hw.firmwareVersion = "1.50";
    const std::string hardware = testsupport::AsString(testsupport::BuildHardwareConfig(hw));
    const pid_t child = fork();
    if (child == 0) {
        testsupport::InstrumentSimulator sim(pty.TakeMaster());
        sim.SetBaudRate(115200); // a pseudo-terminal has no speed: the simulator paces
        sim.SetReplyPacing(paced ? baud / 10 : 0);
        sim.SetConfiguration(hardware, testsupport::AsString(testsupport::BuildHeadConfig()),
                             testsupport::AsString(testsupport::BuildUserConfig()));
        sim.SetRecorderImage(std::string(256 * 65536, '\x5A'));
        sim.SetFileEntry(0, {"BENCH", 0, 2 << 2, 0x7000, 0x7000 + fileBytes});
        sim.Start();
        for (;;)
            pause();
    }
    {
        CXqComm link;
        link.m_showErrors = 0;
        link.m_inQueueSize = 65536;
        link.Open(pty.SlavePath());
        link.Configure(115200, 8, 0, 0, 2, 1000, 1000);
        link.m_state = protocol::kStateCommand;
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        link.m_conf.ClassifyInstrument();
        if (link.ReadFileList() == 1) {
            const std::string path = "/tmp/qumo_bench_recorder.qmr";
            // The progress closing sleeps of the read are the program's: two seconds.
            const auto t0 = std::chrono::steady_clock::now();
            d.ok = link.RetrieveRecorderFile(0, FALSE, FALSE, 0, path, TRUE) == 1;
            d.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::error_code ec;
            d.payload = std::filesystem::file_size(path, ec) - 784;
            std::filesystem::remove(path, ec);
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return d;
}

void Report(benchmark::State& state, const Download& d, std::uint32_t baud)
{
    const double rate = d.seconds > 0 ? d.payload / d.seconds : 0;
    state.counters["ok"] = d.ok ? 1 : 0;
    state.counters["payload_bytes_per_s"] = rate;
    state.counters["line_bytes_per_s"] = baud / 10.0;
    state.counters["efficiency_percent"] = 100.0 * rate / (baud / 10.0);
    // The read ends with two one-second pauses that show the full progress bar.
    const double transfer = d.seconds - 2.0;
    state.counters["efficiency_without_closing_pause_percent"] =
        transfer > 0 ? 100.0 * d.payload / transfer / (baud / 10.0) : 0;
}

static void BM_DownloadAt115200(benchmark::State& state)
{
    Download d;
    for (auto _ : state)
        d = Retrieve(115200, 96 * 1024, true);
    Report(state, d, 115200);
}
BENCHMARK(BM_DownloadAt115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_DownloadAt1200000(benchmark::State& state)
{
    Download d;
    for (auto _ : state)
        d = Retrieve(1200000, 1024 * 1024, true);
    Report(state, d, 1200000);
}
BENCHMARK(BM_DownloadAt1200000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_DownloadUnpaced(benchmark::State& state)
{
    Download d;
    for (auto _ : state)
        d = Retrieve(1200000, 8 * 1024 * 1024, false);
    Report(state, d, 1200000);
}
BENCHMARK(BM_DownloadUnpaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
