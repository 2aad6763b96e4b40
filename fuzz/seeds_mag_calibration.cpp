// Seeds of fuzz_mag_calibration: streams of sensor records of a turn of the
// instrument, level and flipped, for each collector mode.
#include <cmath>

#include "seed_writer.h"
#include "support/data_builders.h"

QUMO_FUZZ_SEEDS(mag_calibration)
{
    // Goes round a full circle in 24 headings of 15 degrees and returns the records back to back.
    // The status value follows down, while the Z reading comes from vertical, so the caller picks
    // the two separately.
    auto turn = [](bool down, double vertical) {
        fuzzseeds::Bytes stream;
        for (int deg = 0; deg < 360; deg += 15) {
            const double a = deg * M_PI / 180.0;
            testsupport::SensorStructureFields f;
            f.statusAndPressureHigh = down ? 1 : 0;
            // X and Y trace an ellipse centred on (250, -120) with half-axes 900 and 800, which
            // gives the stream an offset and unequal scales. At 180 degrees X is 250 - 900 = -650,
            // and the cast through int16 stores it as the word 0xFD76.
            const auto x = static_cast<WORD>(static_cast<std::int16_t>(std::lround(250 + 900 * std::cos(a))));
            const auto y = static_cast<WORD>(static_cast<std::int16_t>(std::lround(-120 + 800 * std::sin(a))));
            const auto z = static_cast<WORD>(static_cast<std::int16_t>(std::lround(vertical)));
            const auto record = testsupport::WithWords(testsupport::BuildSensorStructure(f), {{18, x}, {20, y}, {22, z}});
            // Each record goes in twice, which makes 48 records a turn.
            for (int i = 0; i < 2; ++i)
                stream.insert(stream.end(), record.begin(), record.end());
        }
        return stream;
    };
    std::vector<fuzzseeds::Seed> seeds;
    const struct {
        const char* label;
        std::uint8_t setup;
        bool down;
    } kinds[] = {
        {"compass", 0x02, false},
        {"compass_scaled_levelled", 0x0E, false},
        {"step_down", 0x00, true},
        {"step_x", 0x03, false},
    };
    for (const auto& k : kinds) {
        fuzzseeds::Bytes bytes{k.setup};
        const auto stream = turn(k.down, 400);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        seeds.emplace_back(k.label, bytes);
    }
    // Both steps: Z down, then Z up.
    fuzzseeds::Bytes both{0x11};
    const auto down = turn(true, 400);
    const auto up = turn(false, -400);
    both.insert(both.end(), down.begin(), down.end());
    both.insert(both.end(), up.begin(), up.end());
    seeds.emplace_back("two_steps", both);
    return seeds;
}
