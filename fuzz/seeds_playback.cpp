// Seeds of fuzz_playback: a profiler's binary data file with played, skipped
// and damaged structures, a Stilon file, an ".adp" file and ".dvl" lines,
// each after the four leading bytes (kind, beams - 1, cells - 1, buffer size
// / 64 - 1).
#include <string>

#include "seed_writer.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/playback_files.h"

namespace {

using testsupport::Bytes;

fuzzseeds::Bytes Seed(fuzzseeds::Bytes head, const Bytes& file)
{
    head.insert(head.end(), file.begin(), file.end());
    return head;
}

Bytes Profile(BYTE id, int beams, int cells, std::int16_t value)
{
    testsupport::ProfileFields f;
    f.id = id;
    f.beams = beams;
    f.cells = cells;
    // All beams and cells of a profile hold one value, so the profiles of a file can be told apart
    // by it.
    f.velocity.assign(static_cast<std::size_t>(beams), std::vector<std::int16_t>(static_cast<std::size_t>(cells), value));
    return testsupport::BuildProfile(f);
}

}  // namespace

QUMO_FUZZ_SEEDS(playback)
{
    testsupport::DataFileBuilder binary(testsupport::HolderSpec(3, 1000, 3), 4);
    // The calls run in file order, so CutLast comes when the profile of value 400 is already at
    // the end.
    binary.Add(Profile(0x20, 3, 4, 100))
        .Add(Profile(0x21, 3, 4, 200))
        .AddDamaged(Profile(0x20, 3, 4, 1))
        .Stray(3)
        .Add(Profile(0x29, 3, 4, 300))
        .Add(Bytes{0xA5, 0x77, 0, 0})
        .Add(Profile(0x20, 3, 4, 400))
        .CutLast(5);

    testsupport::DataFileBuilder stilon(testsupport::HolderSpec(1, 2000, 3), 1);
    testsupport::StilonVelocityFields velocity;
    velocity.velocity = {1, 2, 3};
    stilon.Add(testsupport::BuildStilonVelocity(velocity)).Add(testsupport::BuildStilonVelocity(velocity));

    Bytes adp = testsupport::BuildAdpSetup(3, 2);
    testsupport::AdpRecordFields record;
    // Three rows of two velocities match the 3 and 2 given to BuildAdpSetup. The loop below
    // changes only the name from record to record.
    record.velocity = {{1, 2}, {3, 4}, {5, 6}};
    for (const char* name : {"DEFAULT", "N1", "XYZ"}) {
        record.name = name;
        const Bytes r = testsupport::BuildAdpRecord(record);
        adp.insert(adp.end(), r.begin(), r.end());
    }

    // The second line carries nan and 1e9 in place of plain velocities. An empty line follows,
    // then a last line with beam number 9 and no line end.
    const std::string dvl =
        "12304500 B1 2.50 -0.125 B2 1.0 -90.0 B3 0.5 0.25 B0 1 1 x 12.5 x 3.5 x 4.5 x 5.5\r\n"
        "12304600 B1 nan 1e9\n\n0  B9 -1 -1";

    // The head has to agree with the file behind it: for the binary file 2 and 3 stand for the 3
    // beams and 4 cells of its profiles, and 127 gives a buffer of (127 + 1) * 64 = 8192.
    return {
        {"binary", Seed({0, 2, 3, 127}, binary.Build())},
        {"stilon", Seed({0, 2, 0, 127}, stilon.Build())},
        {"adp", Seed({1, 2, 1, 127}, adp)},
        {"dvl", Seed({2, 3, 0, 127}, fuzzseeds::FromText(dvl))},
    };
}
