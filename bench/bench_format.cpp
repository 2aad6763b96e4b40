// The locale-independent formatter against the C library's snprintf.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/format.h"

// Both benchmarks build one std::string per pass from the same format and arguments, and v grows
// by 0.01 so the digits change. Keep the two format strings identical, or the times no longer
// compare.
static void BM_FormatHelper(benchmark::State& state)
{
    double v = 0.45;
    for (auto _ : state) {
        std::string s = plat::Format("%8.2f %5d %s", v, 1234, "cell");
        benchmark::DoNotOptimize(s);
        v += 0.01;
    }
}
BENCHMARK(BM_FormatHelper);

static void BM_Snprintf(benchmark::State& state)
{
    double v = 0.45;
    char buf[64];
    for (auto _ : state) {
        int n = std::snprintf(buf, sizeof buf, "%8.2f %5d %s", v, 1234, "cell");
        std::string s(buf, static_cast<size_t>(n));
        benchmark::DoNotOptimize(s);
        v += 0.01;
    }
}
BENCHMARK(BM_Snprintf);
