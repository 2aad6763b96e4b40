// make_fuzz_seeds <corpus folder>: writes every registered seed as
// <corpus folder>/<target>/<label>, replacing a seed of the same name and
// leaving other files (inputs kept from earlier findings) alone. The same
// sources give the same seeds.
#include "seed_writer.h"

#include "support/scripted.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fuzzseeds {
namespace {

std::map<std::string, Maker>& Registry()
{
    static std::map<std::string, Maker> registry;
    return registry;
}

}  // namespace

Registration::Registration(const char* target, Maker maker)
{
    Registry()[target] = maker;
}

}  // namespace fuzzseeds

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // A clock that stands still: seeds that carry "now" come out the same on every run.
    testsupport::ManualClock clock;
    testsupport::ClockScope clockScope(clock);
    const std::filesystem::path root = argv[1];
    for (const auto& [target, maker] : fuzzseeds::Registry()) {
        const std::filesystem::path folder = root / target;
        std::filesystem::create_directories(folder);
        int count = 0;
        for (const auto& [label, bytes] : maker()) {
            std::ofstream out(folder / label, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", (folder / label).c_str());
                return 1;
            }
            ++count;
        }
        std::printf("%s: %d seeds\n", target.c_str(), count);
    }
    return 0;
}
