// Cost of one call of the companion-service link library: starting the
// companion client and collecting its output, and parsing an "info" answer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "service_link/companion_client.h"
#include "service_link/link_text.h"

namespace {

// A client that prints a fixed answer, in a folder of its own.
class TinyClient {
public:
    explicit TinyClient(std::size_t outputBytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qumo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder_ = pattern;
        std::ofstream(folder_ / "answer") << std::string(outputBytes, 'x');
        std::ofstream(folder_ / "client") << "#!/bin/sh\ncat answer\n";
        std::filesystem::permissions(folder_ / "client", std::filesystem::perms::owner_all);
    }
    ~TinyClient()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string Folder() const { return folder_.string(); }

private:
    std::filesystem::path folder_;
};

void BM_RunCompanionClient(benchmark::State& state)
{
    TinyClient client(static_cast<std::size_t>(state.range(0)));
    std::string output;
    for (auto _ : state) {
        int code = brinemar::RunCompanionClient("client", {"info", "Link A"}, client.Folder(), output);
        benchmark::DoNotOptimize(code);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RunCompanionClient)->Arg(16)->Arg(256 * 1024)->Unit(benchmark::kMillisecond);

void BM_ParseLinkDetails(benchmark::State& state)
{
    const std::string info =
        "Station 1\tTrue\tFalse\tCOM3;115200;8N1;none;DataFolder: C:\\Data\\Station 1;split daily\r\n";
    for (auto _ : state) {
        LinkDetails d = brinemar::ParseLinkDetails(info);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_ParseLinkDetails);

}  // namespace
