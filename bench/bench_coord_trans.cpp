// One 128-cell, 4-beam ensemble from beam to earth coordinates: the rotation
// is rebuilt once for the ensemble and every cell's first three velocities
// are transformed. Heap allocations inside the timed loop are counted and
// reported as "allocs/ensemble" (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "config/coord_trans.h"
#include "config/matrix.h"

namespace {

// Two benchmarks carry out the same transformation, one through CCoordTrans and one spelled out
// with math::matrix, from the same head matrix and starting ensemble. The replaced global operator
// new counts its calls in g_allocations; each benchmark reads the counter just before and after
// its loop, so set-up stays out. Results are written back into the ensemble, so each pass
// transforms the output of the one before.
std::atomic<std::uint64_t> g_allocations{0};

constexpr int kCells = 128;
constexpr int kBeams = 4;
// Row by row, scaled by 4096: 6461 stands for about 1.577.
const std::int16_t kHead[9] = {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506};

struct Ensemble {
    double velocity[kCells][kBeams];
};

Ensemble MakeEnsemble()
{
    Ensemble e{};
    // Gives values from -0.200 to 0.199; cell 10, beam 1 is 83 - 200, so -0.117.
    for (int c = 0; c < kCells; ++c)
        for (int b = 0; b < kBeams; ++b)
            e.velocity[c][b] = 0.001 * ((c * 7 + b * 13) % 400 - 200);
    return e;
}

}  // namespace

// The counting allocator pairs malloc with free; the compiler cannot see
// that the replaced operator new is that malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++g_allocations;
    // malloc(0) may return null, which would be taken for a failure, so a request for zero bytes
    // asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

// The compiler may call this sized form instead, so it has to release to the same heap.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

static void BM_BeamToEarthEnsemble(benchmark::State& state)
{
    CCoordTrans trans;
    if (!trans.SetTransformationMatrix(CCoordTrans::BEAM, CCoordTrans::ENU, kHead, false)) {
        state.SkipWithError("head matrix refused");
        return;
    }
    Ensemble e = MakeEnsemble();
    double heading = 0.0;
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        // A new heading each pass forces a new rotation: 1, 2, up to 359, then 0.5, 1.5, up to
        // 359.5 and back to 0.5.
        heading = heading >= 359.0 ? 0.5 : heading + 1.0;
        trans.Update(heading, 3.5, -2.0);
        for (int c = 0; c < kCells; ++c)
            trans.Transform(e.velocity[c], e.velocity[c]);
        benchmark::DoNotOptimize(e);
        benchmark::ClobberMemory();
    }
    const double allocs = static_cast<double>(g_allocations.load() - before);
    state.counters["allocs/ensemble"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_BeamToEarthEnsemble);

// The same work with the general matrix class, for comparison.
static void BM_BeamToEarthEnsembleGeneralMatrix(benchmark::State& state)
{
    math::matrix<double> t(3, 3);
    for (std::size_t i = 0; i < 9; ++i)
        t(i / 3, i % 3) = kHead[i] / 4096.0;
    Ensemble e = MakeEnsemble();
    double heading = 0.0;
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        heading = heading >= 359.0 ? 0.5 : heading + 1.0;
        // Degrees to radians with 90 taken off first: a heading of 90 gives h = 0 and makes hv the
        // identity.
        const double h = (heading - 90.0) / 57.29577951308232;
        const double p = 3.5 / 57.29577951308232, r = -2.0 / 57.29577951308232;
        const double cp = std::cos(p), sp = std::sin(p), cr = std::cos(r), sr = std::sin(r);
        const double hv[9] = {std::cos(h), std::sin(h), 0, -std::sin(h), std::cos(h), 0, 0, 0, 1};
        const double pv[9] = {cp, -sp * sr, -cr * sp, 0, cr, -sr, sp, sr * cp, cr * cp};
        math::matrix<double> w(3, 3, hv);
        // Vectors stand on the right, so the head matrix acts first, then pitch and roll, then
        // heading. Swapping the products changes the result.
        w *= math::matrix<double>(3, 3, pv);
        w *= t;
        for (int c = 0; c < kCells; ++c) {
            math::matrix<double> column(3, 1, e.velocity[c]);
            // The product overwrites its left operand, so each cell needs its own copy of w.
            math::matrix<double> out = w;
            out *= column;
            for (std::size_t i = 0; i < 3; ++i)
                e.velocity[c][i] = out(i, 0);
        }
        benchmark::DoNotOptimize(e);
        benchmark::ClobberMemory();
    }
    const double allocs = static_cast<double>(g_allocations.load() - before);
    state.counters["allocs/ensemble"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_BeamToEarthEnsembleGeneralMatrix);
