// Planning model: one whole-plan recalculation per family (what every edit in
// the planning sheet costs), and a store into and load from the records.
#include <benchmark/benchmark.h>

#include "config/cconfig.h"
#include "config/xq_conf.h"

namespace {

void BM_Recalculate(benchmark::State& state)
{
    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(3, static_cast<int>(state.range(0)), 0, 600000.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(plan.Recalculate());
}
BENCHMARK(BM_Recalculate)->DenseRange(0, 6);

void BM_StoreAndLoad(benchmark::State& state)
{
    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(3, CConfig::kQumo, 0, 600000.0);
    CXqConf conf;
    CConfig loaded;
    loaded.SetDefaults();
    for (auto _ : state) {
        plan.StoreToConf(conf);
        loaded.LoadFromConf(conf, 0);
        benchmark::DoNotOptimize(loaded.NumberOfPings);
    }
}
BENCHMARK(BM_StoreAndLoad);

void BM_SetDefaults(benchmark::State& state)
{
    CConfig plan;
    for (auto _ : state) {
        plan.SetDefaults();
        benchmark::DoNotOptimize(plan.InstrumentType);
    }
}
BENCHMARK(BM_SetDefaults);

}  // namespace
