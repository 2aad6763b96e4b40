// Seeds of fuzz_data_file: data files of each family made by the data-file
// builder, clean and damaged. The first byte picks the extension.
#include "seed_writer.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/time_fixtures.h"

namespace {

// Extension index of the fuzz target by family.
std::uint8_t ExtensionIndex(int family)
{
    // Family 3 goes through the default, as would any number outside 0 to 6. The values must keep
    // to the extension order of the fuzz target.
    switch (family) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    default: return 3;
    }
}

fuzzseeds::Bytes Seed(std::uint8_t first, testsupport::DataFileBuilder& b)
{
    fuzzseeds::Bytes out{first};
    const testsupport::Bytes file = b.Build();
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

}  // namespace

QUMO_FUZZ_SEEDS(data_file)
{
    std::vector<fuzzseeds::Seed> seeds;
    for (int family = 0; family <= 6; ++family) {
        testsupport::DataFileBuilder b(testsupport::HolderSpec(family), 4);
        testsupport::ProfileFields p;
        p.id = family == 2 ? 0x21 : 0x20;
        p.cells = 4;
        // A fixed time, shared with the wave header below, keeps the seed bytes the same on every
        // run.
        p.sensor.clock = testsupport::MakeSystemTime(2024, 5, 6, 7, 8, 9);
        b.Add(testsupport::BuildProfile(p));
        testsupport::WaveHeaderFields h;
        h.samples = 4;
        h.clock = p.sensor.clock;
        b.Add(testsupport::BuildWaveHeader(h));
        // As many samples as the header announces.
        for (int i = 0; i < 4; ++i)
            b.Add(testsupport::BuildWaveSample({}));
        // The damage comes after the whole structures, so a reader meets intact ones first.
        b.Stray(3).AddDamaged(testsupport::BuildProfile(p)).CutLast(5);
        // The extension index stays in the low bits beside bit 0x40: family 5 starts with 0x45.
        seeds.push_back({"family" + std::to_string(family), Seed(ExtensionIndex(family) | 0x40, b)});
    }
    // Holds no structures, and its first byte leaves bit 0x40 clear.
    testsupport::DataFileBuilder raw(testsupport::HolderSpec(3), 4);
    raw.ConfigurationAt(300).WithoutHead();
    seeds.push_back({"raw_dump", Seed(3, raw)});
    return seeds;
}
