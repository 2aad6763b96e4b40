// Seeds of fuzz_sd_card_directory: card directories of the test builder, one
// with a few files (a clock holding 06 06, a size above 4 GB) and an empty one.
#include "seed_writer.h"
#include "support/recorder_files.h"

QUMO_FUZZ_SEEDS(sd_card_directory)
{
    const std::string files = testsupport::BuildCardDirectory(
        {{"C00001", 5000000000ULL, {0x06, 0x06, 0x15, 0x09, 0x24, 0x03}, 0x0105}, {"D00001", 4096, {}, 0x0001}});
    const std::string empty = testsupport::BuildCardDirectory({});
    fuzzseeds::Bytes a{0};
    a.insert(a.end(), files.begin(), files.end());
    fuzzseeds::Bytes b{0};
    b.insert(b.end(), empty.begin(), empty.end());
    return {{"two_files", a}, {"empty", b}};
}
