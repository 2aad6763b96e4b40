// The data conversion dialog's conversion against tools/convert on the same
// 100 MB profile file (3 beams, 20 cells, one profile a second) with the
// same options: the dialog's default outputs, checksum control and profile
// interpolation. Each run writes its outputs into a folder of its own.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "config/structures.h"
#include "document/data_conversion.h"
#include "platform/calendar.h"
#include "platform/process.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/temp_dir.h"

namespace
{

namespace fs = std::filesystem;

class QuietPrompt : public plat::Prompt
{
public:
    int MessageBox(const std::string&, UINT flags, const std::string&) override { return plat::DefaultAnswer(flags); }
};

struct Source {
    testsupport::TempDir dir;
    std::string path;
    Source()
    {
        testsupport::DataFileBuilder b(testsupport::HolderSpec(3), 20);
        testsupport::ProfileFields p;
        p.id = 0x20;
        p.beams = 3;
        p.cells = 20;
        p.velocity.assign(3, std::vector<std::int16_t>(20));
        p.amplitude.assign(3, std::vector<BYTE>(20));
        const std::size_t per = static_cast<std::size_t>(GetStructureSize(0x20, 3, 20));
        double date = 45000.0;
        for (std::size_t n = 0; n * per < 100u * 1000u * 1000u; ++n, date += 1.0 / 86400.0) {
            plat::OleDateToSystemTime(date, p.sensor.clock);
            for (int beam = 0; beam < 3; ++beam)
                for (int c = 0; c < 20; ++c)
                    p.velocity[beam][c] = static_cast<std::int16_t>((n * 7 + beam * 131 + c * 17) % 4000 - 2000);
            b.Add(testsupport::BuildProfile(p));
        }
        path = b.Write(dir.Path().string(), "big");
    }
    // A copy of the source in a fresh folder (outputs go beside it).
    std::string CopyInto(const std::string& folder) const
    {
        fs::remove_all(dir.Path() / folder);
        fs::create_directory(dir.Path() / folder);
        const fs::path to = dir.Path() / folder / "big.qmr";
        fs::create_symlink(path, to);
        return to.string();
    }
};

Source& File()
{
    static Source s;
    return s;
}

void BM_ConvertTool100MB(benchmark::State& state)
{
    const std::string path = File().CopyInto("tool");
    for (auto _ : state) {
        const plat::ProcessResult r = plat::RunProcess(
            {QUMO_CONVERT_TOOL, "--quiet", "--options", "437F", "--checksum-control", "--interpolate", path});
        state.counters["exit"] = r.exitCode;
    }
    state.counters["source_MB"] = static_cast<double>(fs::file_size(File().path)) / 1e6;
}
BENCHMARK(BM_ConvertTool100MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ConvertDialog100MB(benchmark::State& state)
{
    QuietPrompt prompt;
    plat::Prompt* previous = plat::SetPrompt(&prompt);
    const std::string path = File().CopyInto("dialog");
    NullFileDialogs files;
    NullDocFrame frame;
    DataConversionModel model(files, frame, false, false);
    model.AddFiles({path});
    // The dialog asks whether to stop between structures, as the window does.
    int asked = 0;
    model.m_stopCheck = [&asked] {
        ++asked;
        return false;
    };
    int last = -1;
    for (auto _ : state)
        last = model.Convert({0}, [](int) {});
    plat::SetPrompt(previous);
    state.counters["converted"] = last >= 0 ? 1 : 0;
    state.counters["stop_checks"] = asked;
}
BENCHMARK(BM_ConvertDialog100MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
