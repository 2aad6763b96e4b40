// Seeds of fuzz_config_records: the records of an instrument of every family
// and option, as the plan fixtures make them, and the inputs of faults found.
#include "config/xq_conf.h"
#include "seed_writer.h"
#include "support/plan_fixtures.h"

namespace {

fuzzseeds::Bytes RecordsSeed(std::uint8_t mode, const CXqConf& conf)
{
    fuzzseeds::Bytes bytes{mode};
    bytes.insert(bytes.end(), conf.Hardware().begin(), conf.Hardware().end());
    bytes.insert(bytes.end(), conf.Head().begin(), conf.Head().end());
    bytes.insert(bytes.end(), conf.ExtHead().begin(), conf.ExtHead().end());
    bytes.insert(bytes.end(), conf.User().begin(), conf.User().end());
    return bytes;
}

}  // namespace

QUMO_FUZZ_SEEDS(config_records)
{
    struct Variant {
        const char* label;
        std::uint8_t mode;
        testsupport::HolderSpec spec;
    } variants[] = {
        {"family0", 0, {0}},
        {"family1", 0, {1}},
        {"family2_high_resolution", 0, {2, 1000, 3, kFirmwareOptionHighResolution}},
        {"family3", 0, {3}},
        {"family3_zlr_following_registers", 4, {3, 1000, 3, kFirmwareOptionZlr}},
        {"family4", 0, {4}},
        {"family5_alternative", 0, {5, 1000, 3, kFirmwareOptionMeridaneAlternative}},
        {"family6_as_they_stand", 2, {6}},
    };
    std::vector<fuzzseeds::Seed> seeds;
    for (const Variant& v : variants) {
        CXqConf conf = testsupport::MakeHolderFor(v.spec);
        conf.UpdateUserChecksum();
        seeds.emplace_back(v.label, RecordsSeed(v.mode, conf));
    }
    // A user record with 65535 beams and a valid checksum reached a 16-bit
    // conversion of a double out of its range in the performance figures.
    for (int family : {0, 2}) {
        CXqConf conf = testsupport::MakeHolderFor({family});
        conf.SetUserWord(9, 65535);
        conf.SetUserWord(33, 10);
        conf.UpdateUserChecksum();
        seeds.emplace_back(family == 0 ? "beams_65535_family0" : "beams_65535_family2", RecordsSeed(0, conf));
    }
    return seeds;
}
