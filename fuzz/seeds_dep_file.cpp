// Seeds of fuzz_dep_file: the ".dep" files of plans of every family, and
// files with the values of faults found.
#include <array>

#include "config/dep_file.h"
#include "seed_writer.h"

namespace {

fuzzseeds::Bytes DepSeed(std::uint8_t mode, CConfig& plan)
{
    std::array<std::uint8_t, CConfig::kBlockSize> image{};
    BuildDepImage(plan, image);
    fuzzseeds::Bytes bytes{mode, static_cast<std::uint8_t>(plan.InstrumentType)};
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

CConfig FamilyPlan(int family, double frequency)
{
    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(3, family, 0, frequency);
    plan.Recalculate();
    return plan;
}

}  // namespace

QUMO_FUZZ_SEEDS(dep_file)
{
    std::vector<fuzzseeds::Seed> seeds;
    const double frequencies[] = {2000000.0, 6000000.0, 1000000.0, 1000000.0, 600000.0, 190000.0, 400000.0};
    for (int family = 0; family <= 6; ++family) {
        CConfig plan = FamilyPlan(family, frequencies[family]);
        seeds.emplace_back("family" + std::to_string(family), DepSeed(0, plan));
    }
    // Divisors far too small for a finite quotient passed the load checks.
    CConfig tiny = FamilyPlan(CConfig::kQumo, 1000000.0);
    tiny.Frequency = 1.0e-300;
    seeds.emplace_back("frequency_1e-300", DepSeed(0, tiny));
    CConfig subnormal = FamilyPlan(CConfig::kQumo, 1000000.0);
    subnormal.CellSize = 4.9e-324;
    seeds.emplace_back("subnormal_cell_size", DepSeed(0, subnormal));
    // 65535 beams reached a 16-bit conversion out of range.
    CConfig beams = FamilyPlan(CConfig::kCorvaneMeter, 2000000.0);
    beams.NumberOfBeams = 65535;
    beams.DiagnosticsEnabled = 1;
    seeds.emplace_back("beams_65535", DepSeed(0, beams));
    // A power level at its type's largest value reached an addition that
    // overflowed in the register image of a plan that keeps its registers.
    CConfig power = FamilyPlan(CConfig::kCorvaneProfiler, 1000000.0);
    power.KeepExtraRegisters = 1;
    power.PowerLevel = 2147483647;
    seeds.emplace_back("power_level_max", DepSeed(0, power));
    // The longest assumed duration with a tiny battery: a battery use the
    // loader once refused although the program wrote it.
    CConfig battery = FamilyPlan(CConfig::kQumo, 1000000.0);
    battery.AssumedDuration = 32768.0;
    battery.BatteryCapacity = 0.001;
    battery.Recalculate();
    seeds.emplace_back("battery_use_beyond_1e9", DepSeed(0, battery));
    return seeds;
}
