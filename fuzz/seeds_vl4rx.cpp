// Seeds of fuzz_vl4rx: VL4RX structures of three and four beams framed by
// the structure builder.
#include "seed_writer.h"
#include "support/config_builders.h"

namespace {

// Payload words 2-31 of the structure (word n at payload byte 2n - 4).
fuzzseeds::Bytes Vl4rxSeed(WORD beams, WORD frequencyKHz)
{
    testsupport::Bytes payload(60, 0);
    auto put = [&](int word, WORD value) { testsupport::PutWord(payload, 2u * word - 4u, value); };
    put(2, frequencyKHz);
    testsupport::PutText(payload, 2, "VLX1234", 12);
    for (int i = 0; i < 16; ++i)
        put(9 + i, static_cast<WORD>(i % 5 == 0 ? 4096 : 0));
    put(25, 1);      // coordinate system
    put(26, 600);    // profile interval
    put(27, 60);     // average interval
    put(28, beams);
    put(29, 20);     // cells
    put(30, 5);      // blanking, 0.1 m
    put(31, 10);     // cell size, 0.1 m
    const testsupport::Bytes s = testsupport::MakeStructure(0xB0, payload);
    fuzzseeds::Bytes bytes{1};
    bytes.insert(bytes.end(), s.begin(), s.end());
    return bytes;
}

}  // namespace

QUMO_FUZZ_SEEDS(vl4rx)
{
    return {{"three_beams", Vl4rxSeed(3, 1000)}, {"four_beams", Vl4rxSeed(4, 600)}};
}
