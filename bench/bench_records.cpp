// Decoding a 128-cell, 4-beam high-resolution profile into the current and
// sensor records, and formatting its text lines, per structure: the work the
// conversion does for each profile of a data file.
#include <benchmark/benchmark.h>

#include "data/records/current_data.h"
#include "data/records/sensor_data.h"
#include "support/data_builders.h"

namespace {

// Builds one synthetic structure and times two separate stages on it: turning its bytes into
// records, and turning records into text. The current record is given its beam and cell settings
// before it decodes, and these match the structure's 4 beams and 128 cells, so the two have to
// change together. The formatting benchmark decodes outside its timed loop, and each pass then
// reads the same filled records.
testsupport::Bytes Profile()
{
    testsupport::ProfileFields f;
    f.id = 0x2B;
    f.beams = 4;
    f.cells = 128;
    f.sampleNumber = 3;
    f.velocity.assign(4, std::vector<std::int16_t>(128));
    f.amplitude.assign(4, std::vector<BYTE>(128));
    f.correlation.assign(4, std::vector<BYTE>(128));
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 128; ++c) {
            // Gives each beam its own slope through zero at cell 64: beam 0 starts at 1 * -64 * 7
            // = -448 and beam 3 runs from -1792 to 1764, well inside 16 bits, so the formatted
            // numbers vary in sign and width.
            f.velocity[b][c] = static_cast<std::int16_t>((b + 1) * (c - 64) * 7);
            // Falls from 200 to 73 over the 128 cells, so the byte never wraps; the correlation
            // likewise falls from 100 to 37.
            f.amplitude[b][c] = static_cast<BYTE>(200 - c);
            f.correlation[b][c] = static_cast<BYTE>(100 - c / 2);
        }
    f.sensor.pressure = 12345;
    f.sensor.heading = 12000;
    return testsupport::BuildProfile(f);
}

CCurrentData ConfiguredRecord()
{
    CCurrentData r;
    r.m_instrumentType = 2;
    r.m_beams = 4;
    r.m_configuredCells = 128;
    r.m_cells = 128;
    r.m_hr = 1;
    r.m_cellSize = 0.25;
    r.m_blankingDistance = 0.5;
    return r;
}

void BM_DecodeProfile(benchmark::State& state)
{
    const testsupport::Bytes structure = Profile();
    CCurrentData current = ConfiguredRecord();
    CSensorData sensor;
    for (auto _ : state) {
        benchmark::DoNotOptimize(current.Decode(nullptr, structure));
        benchmark::DoNotOptimize(sensor.Decode(nullptr, structure));
    }
    // Counts the structure once per pass, although both records decode it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * structure.size()));
}
BENCHMARK(BM_DecodeProfile);

void BM_FormatProfileLines(benchmark::State& state)
{
    CCurrentData current = ConfiguredRecord();
    current.Decode(nullptr, Profile());
    CSensorData sensor;
    sensor.Decode(nullptr, Profile());
    const CAnalogInput analog;
    std::size_t characters = 0;
    for (auto _ : state) {
        std::string text = sensor.FormatSensorLine(analog, analog, false, 0, 3);
        for (int b = 0; b < 4; ++b) {
            text += current.FormatBeamVelocityLine(b, 0, 3);
            text += current.FormatBeamAmplitudeLine(b, 0, 3);
            text += current.FormatBeamCorrelationLine(b, 0, 3);
        }
        text += current.FormatProfileBlock(0, 3);
        text += sensor.FormatCsvFields(";", analog, analog);
        text += current.FormatCsvLine(";");
        // Overwritten on each pass, so the counter gives the length of one profile's text and not
        // a running total.
        characters = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_FormatProfileLines);

}  // namespace
