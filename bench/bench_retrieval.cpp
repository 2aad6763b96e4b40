// Recorder retrieval through the retrieval dialog's model, on a
// pseudo-terminal against the instrument simulator in a child process that
// paces its replies at the line's byte rate (ten bits a byte): the payload
// rate of a file download at 115200 and 1200000 baud, the time to list a
// recorder with all 31 directory entries in use, and the time to list an SD
// card of 1000 files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "bench_simulated_link.h"
#include "document/recorder_dialogs.h"
#include "support/recorder_files.h"

namespace
{

// Each benchmark hands WithSimulatedLink two steps: one fills the simulator's directory or card in
// the child before it starts, the other drives a dialog model over the link in the parent. Prompts
// and file dialogs are answered in code, so no run waits for a person. A separate stopwatch covers
// just the download or listing, and its results leave the callbacks through variables captured by
// reference, which stay zero if the work never runs. The recorder size has to remain a whole
// number of 64 KiB blocks, since the hardware configuration stores it as a block count, here 256.
constexpr std::uint32_t kRecorderBytes = 256 * 65536;

// Answers every message box with its default, silently.
class QuietPrompt : public plat::Prompt
{
public:
    int MessageBox(const std::string&, UINT flags, const std::string&) override
    {
        // The low four bits of the flags hold the button set; any set other than plain Yes/No, one
        // with Cancel included, gets IDOK.
        return (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
};

// Accepts a save at once under the path fixed at construction, which lets the benchmark find the
// file afterwards to measure and delete it. Opening a file is declined, and browsing returns the
// initial folder unchanged.
class SaveTo : public FileDialogs
{
public:
    explicit SaveTo(std::string path) : path_(std::move(path)) {}
    bool OpenFile(const std::string&, const std::string&, const std::string&, std::string&) override { return false; }
    std::string BrowseForFolder(const std::string&, const std::string& initial) override { return initial; }
    bool SaveFile(const std::string&, const std::string&, const std::string&, const std::string&,
                  std::string& path) override
    {
        path = path_;
        return true;
    }

private:
    std::string path_;
};

// Uses the steady clock, so a change of the system time during a long transfer can't distort the
// result.
double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Download(benchmark::State& state, std::uint32_t baud, std::uint32_t fileBytes)
{
    QuietPrompt prompt;
    // The prompt lives on this function's stack, so the previous one must be put back before
    // returning, or the global pointer would dangle.
    plat::Prompt* previous = plat::SetPrompt(&prompt);
    const std::string path = "/tmp/qumo_bench_retrieval.qmr";
    double seconds = 0.0;
    std::uintmax_t payload = 0;
    for (auto _ : state) {
        WithSimulatedLink(
            baud, kRecorderBytes, [&](testsupport::InstrumentSimulator& sim) { sim.SetFileEntry(0, {"BENCH", 0, 2 << 2, 0x7000, 0x7000 + fileBytes}); },
            [&](CXqComm& link) {
                SaveTo files(path);
                NullDocFrame frame;
                DataRetrievalModel model(link, files, frame, false);
                // Both rates equal the one WithSimulatedLink configures on the port. The
                // benchmark's own baud reaches only the simulator's pacing: 1200000 gives 120000
                // bytes per second.
                model.m_linkBaud = model.m_retrievalBaud = 115200;
                // The file list is read before the stopwatch starts. Any result but 1 leaves
                // seconds and payload at 0, and the rate is then reported as 0.
                if (model.ReadFileList() != 1)
                    return;
                seconds = Seconds([&] { model.RetrieveSelectedFile(0); });
                std::error_code ec;
                // Takes a fixed 784 bytes off the saved file's size so that they don't count as
                // payload; the size has to be read before the file is removed.
                payload = std::filesystem::file_size(path, ec) - 784;
                std::filesystem::remove(path, ec);
            });
    }
    plat::SetPrompt(previous);
    const double rate = seconds > 0 ? static_cast<double>(payload) / seconds : 0.0;
    state.counters["payload_bytes"] = static_cast<double>(payload);
    state.counters["payload_bytes_per_s"] = rate;
    state.counters["line_bytes_per_s"] = baud / 10.0;
    state.counters["efficiency_percent"] = 100.0 * rate / (baud / 10.0);
}

static void BM_DialogDownloadAt115200(benchmark::State& state)
{
    Download(state, 115200, 192 * 1024);
}
BENCHMARK(BM_DialogDownloadAt115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_DialogDownloadAt1200000(benchmark::State& state)
{
    // At the full line rate 2 MiB takes about 17.5 s, close to the 17.1 s of 192 KiB at 115200
    // baud, so fixed delays weigh about equally in both efficiencies.
    Download(state, 1200000, 2 * 1024 * 1024);
}
BENCHMARK(BM_DialogDownloadAt1200000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Times a listing; list gives the number of rows shown.
void Listing(benchmark::State& state, const std::function<void(testsupport::InstrumentSimulator&)>& setup,
             const std::function<std::size_t(CXqComm&)>& list)
{
    QuietPrompt prompt;
    plat::Prompt* previous = plat::SetPrompt(&prompt);
    double seconds = 0.0;
    std::size_t rows = 0;
    for (auto _ : state)
        WithSimulatedLink(115200, kRecorderBytes, setup, [&](CXqComm& link) { seconds = Seconds([&] { rows = list(link); }); });
    plat::SetPrompt(previous);
    state.counters["files"] = static_cast<double>(rows);
    // The benchmark's own real time also includes forking the child and connecting the link; this
    // counter holds the listing alone.
    state.counters["seconds"] = seconds;
}

// The recorder directory holds at most 31 files: all of them in use.
static void BM_ListFullRecorderAt115200(benchmark::State& state)
{
    Listing(
        state,
        [](testsupport::InstrumentSimulator& sim) {
            // Lays the files back to back, 64 KiB each: file 0 ends at 0x17000, where file 1
            // starts. The last one ends at 0x7000 + 31 * 65536 = 2060288, well within the 16 MiB
            // recorder.
            for (int i = 0; i < 31; ++i)
                sim.SetFileEntry(i, {"F" + std::to_string(i), 0, 2 << 2, 0x7000u + 65536u * i, 0x7000u + 65536u * (i + 1)});
        },
        [](CXqComm& link) {
            NullFileDialogs files;
            NullDocFrame frame;
            DataRetrievalModel model(link, files, frame, false);
            model.ReadFileList();
            return model.m_rows.size();
        });
}
BENCHMARK(BM_ListFullRecorderAt115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_ListSdCardOf1000FilesAt115200(benchmark::State& state)
{
    Listing(
        state,
        [](testsupport::InstrumentSimulator& sim) {
            std::vector<testsupport::CardFileSpec> files;
            // Starting at 10000 keeps every name six characters long, F10000 to F10999, and the
            // sizes differ by one byte from file to file.
            for (int i = 0; i < 1000; ++i)
                files.push_back({"F" + std::to_string(10000 + i), 1000000u + static_cast<unsigned>(i),
                                 {0x00, 0x00, 0x15, 0x09, 0x24, 0x03}, 1});
            // Runs in the child as part of the setup, so building the directory is not in the
            // listing time.
            testsupport::InstallCardDirectory(sim, testsupport::BuildCardDirectory(files));
        },
        [](CXqComm& link) {
            NullDocFrame frame;
            SdCardModel model(link, frame);
            model.ReadCardDirectory();
            return model.m_rows.size();
        });
}
BENCHMARK(BM_ListSdCardOf1000FilesAt115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
