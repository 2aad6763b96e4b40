// Seeds of fuzz_structures: framed structures of several ids made by the
// record builders, one after the other as in a stream, and the records.
#include "seed_writer.h"
#include "support/config_builders.h"

QUMO_FUZZ_SEEDS(structures)
{
    using namespace testsupport;
    std::vector<fuzzseeds::Seed> seeds;
    seeds.emplace_back("hardware_record", BuildHardwareConfig());
    seeds.emplace_back("head_record", BuildHeadConfig());
    seeds.emplace_back("user_record", BuildUserConfig());
    Bytes stream;
    for (BYTE id : {BYTE{0x01}, BYTE{0x10}, BYTE{0x21}, BYTE{0x35}, BYTE{0x36}, BYTE{0x51}, BYTE{0x90}}) {
        const Bytes s = MakeStructureOfLength(id, 24, id);
        stream.insert(stream.end(), s.begin(), s.end());
    }
    seeds.emplace_back("stream_of_ids", stream);
    BcdClock start{0x30, 0x15, 0x17, 0x12, 0x26, 0x12};
    const auto clockBytes = start.Bytes();
    Bytes clock(clockBytes.begin(), clockBytes.end());
    seeds.emplace_back("clock", clock);
    seeds.emplace_back("nmea", fuzzseeds::FromText("$PQMO,1,2,3"));
    return seeds;
}
