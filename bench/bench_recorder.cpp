// Recorder download on a pseudo-terminal against the instrument simulator in
// a child process: payload bytes per second of a whole-file retrieval with
// CRC blocks, with the simulator pacing its replies at the line's byte rate
// (115200 and 1200000 baud, ten bits a byte) and unpaced (the program's own
// limit). Efficiency = payload bytes/s over the line's byte rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench_simulated_link.h"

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
    WithSimulatedLink(
        paced ? baud : 0, 256 * 65536,  // 16 MiB
        [&](testsupport::InstrumentSimulator& sim) { sim.SetFileEntry(0, {"BENCH", 0, 2 << 2, 0x7000, 0x7000 + fileBytes}); },
        [&](CXqComm& link) {
            if (link.ReadFileList() != 1)
                return;
            const std::string path = "/tmp/qumo_bench_recorder.qmr";
            // The progress closing sleeps of the read are the program's: two seconds.
            const auto t0 = std::chrono::steady_clock::now();
            d.ok = link.RetrieveRecorderFile(0, FALSE, FALSE, 0, path, TRUE) == 1;
            d.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::error_code ec;
            d.payload = std::filesystem::file_size(path, ec) - 784;
            std::filesystem::remove(path, ec);
        });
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
