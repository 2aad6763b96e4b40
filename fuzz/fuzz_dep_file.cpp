// Deployment files (".dep"): a file is loaded as the program loads it, then
// recalculated, validated and its figures worked out.
//
// Input: mode byte, the planned instrument family (a byte, 0-7), then the
// file. Mode bit 0 repairs the block id and the checksum so that the load
// checks take the file.
//
// Oracle: a loaded plan's fields are ones the program can have written
// (real fields finite, and at most 1e9 in size but for the worked-out
// figures; tiny and subnormal values included), and stay finite after every
// step; the whole numbers the deployment summary and the settings
// take from it are defined, and the settings give back the frequency stored.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/dep_file.h"
#include "config/plan_math.h"
#include "document/deploy_settings.cpp"
#include "config/structures.h"
#include "fuzz_input.h"
#include "fuzz_plan.h"
#include "platform/file.h"

namespace {

// The file every input is written to, removed when the run ends.
const std::string& ScratchPath()
{
    static const std::string* path = [] {
        auto* p = new std::string(
            (std::filesystem::temp_directory_path() / ("qumo_fuzz_" + std::to_string(getpid()) + ".dep")).string());
        std::atexit([] { std::remove(ScratchPath().c_str()); });
        return p;
    }();
    return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzinput::Reader in(data, size);
    const std::uint8_t mode = in.Take<std::uint8_t>();
    const std::int32_t family = in.Take<std::uint8_t>() % 8;
    const auto file = in.Rest();
    std::vector<std::uint8_t> image(file.begin(), file.end());
    if ((mode & 1) != 0 && image.size() >= CConfig::kBlockSize) {
        MutableByteView block(image.data(), image.size());
        block.PutU16(4, CConfig::kBlockId);
        block.PutU16(3472, DepChecksum(std::span<const std::uint8_t>(image.data(), CConfig::kBlockSize)));
    }
    if (!plat::BinaryFile::WriteAll(ScratchPath(), image.data(), image.size(), nullptr))
        return 0;

    CConfig plan;
    plan.SetDefaults();
    const DepLoadStatus status = LoadDepFile(ScratchPath(), plan, family);
    DepLoadMessageId(status);
    if (!IsDepLoaded(status))
        return 0;
    if (!DepFieldProblem(plan).empty())
        __builtin_trap();   // the loader keeps no plan with such numbers
    fuzzplan::RequireFiniteFields(plan, "loading");

    // What the summary and the settings make of the loaded numbers.
    const std::int32_t frequency = planmath::ToInt32(plan.Frequency);
    planmath::ToInt32(plan.SoundSpeedSetting);
    planmath::ToInt32(plan.SalinitySetting);
    plat::MemorySettingsStore store;
    DeploySettings saved;
    saved.frequency = frequency;
    saved.Save(store, "Settings");
    DeploySettings loaded;
    loaded.Load(store, "Settings", "/tmp/", LogFont{});
    // A frequency no instrument has comes back as the default.
    if (loaded.frequency != (frequency > 0 ? frequency : 1000000))
        __builtin_trap();

    fuzzplan::RecalculateAndCheck(plan);
    fuzzplan::RequireFiniteFields(plan, "recalculating a loaded file");
    return 0;
}
