// The per-burst path of the library allocates nothing once the first burst
// is through. The program's heap functions are replaced by counting ones;
// the loaded library binds to them like every other module of the process.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "swell_burst.h"
#include "swell_library.h"
#include "support/wave_synth.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

#define SWELL_VISIBLE __attribute__((visibility("default")))

// C++ allocations (all forms end in these two).
SWELL_VISIBLE void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
SWELL_VISIBLE void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
SWELL_VISIBLE void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
SWELL_VISIBLE void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept
{
    return ::operator new(size, t);
}
// Kept out of line: inlined into a new-expression's clean-up, the compiler
// would take the free for a mismatch with the new.
#define SWELL_RELEASE SWELL_VISIBLE __attribute__((noinline))
SWELL_RELEASE void operator delete(void* p) noexcept { std::free(p); }
SWELL_RELEASE void operator delete[](void* p) noexcept { std::free(p); }
SWELL_RELEASE void operator delete(void* p, std::size_t) noexcept { std::free(p); }
SWELL_RELEASE void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// C allocations, through the C library's own allocator. Not with the
// address sanitizer, which supplies these itself.
#if !defined(__SANITIZE_ADDRESS__)
#define SWELL_COUNTS_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

SWELL_VISIBLE void* malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
SWELL_VISIBLE void* calloc(std::size_t count, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
SWELL_VISIBLE void* realloc(void* p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
SWELL_VISIBLE void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
SWELL_VISIBLE void* memalign(std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
SWELL_VISIBLE int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace swelltest {
namespace {

struct AllocationCase {
    const char* name;
    uint32_t method;
    uint32_t spectrumType;
    int32_t mask;
    int32_t bins;
    uint32_t coordinates;
};

// One whole burst as the program runs it: header, samples, preprocessing,
// processing and every result getter.
void RunBurst(SwellLibrary& lib, const SynthBurst& burst, XqProcPar par)
{
    static XqInstrumentConfig cfg;
    static XqWaveHeader header;
    static XqWaveSample sample;
    static XqPreProcessResult pre;
    static XqWavePar wave;
    static XqWaveSpectrum spectrum;
    static XqFullDirSpectrum full;
    static float withEnergy[200 * 90];
    static XqBandEst band;
    static XqMeanCurrent current;
    static XqScaledEnergySpecAll scaled;
    cfg = burst.config;
    lib.XQSetInstrumentConfig(&cfg);
    lib.XQSetProcPar(&par);
    header = burst.header;
    lib.XQSetWaveHeader(&header);
    for (const XqWaveSample& s : burst.samples) {
        sample = s;
        lib.XQSetWaveSample(&sample);
    }
    std::memset(&pre, 0, sizeof pre);
    pre.limitBelow = 1.25f;
    pre.limitAbove = 2.0f;
    lib.XQPreProcess(0, &pre);
    lib.XQProcess();
    lib.XQGetWavePar(&wave);
    lib.XQGetWaveSpectrum(&spectrum);
    lib.XQGetFullWaveDirSpectrum(&full);
    lib.XQGetFullDirSpectraWithEnergy(withEnergy);
    lib.XQGetDirectionalSpectrum(&spectrum);
    band.bandFreqMin = 0.05f;
    band.bandFreqMax = 0.3f;
    lib.XQGetBandEst(&band);
    lib.XQGetMeanBurstCurrent(&current);
    lib.XQGetScaledEnergySpecAllType(&scaled);
}

TEST(SwellAllocation, CountingHeapSeesTheLibrary)
{
    // The library's references are bound in the process's global scope
    // first, where the program's definitions come before the run time's.
    void* globalNew = dlsym(RTLD_DEFAULT, "_Znwm");
    ASSERT_EQ(reinterpret_cast<void*>(static_cast<void* (*)(std::size_t)>(&::operator new)), globalNew);
#ifdef SWELL_COUNTS_MALLOC
    ASSERT_EQ(reinterpret_cast<void*>(&malloc), dlsym(RTLD_DEFAULT, "malloc"));
#endif
    // An allocation made inside another shared module (the C++ run time
    // builds the message of an exception there) is counted.
    const long before = g_allocations.load();
    {
        std::runtime_error e("a message long enough to need the heap of the run time");
        EXPECT_NE(nullptr, e.what());
    }
    EXPECT_LT(before, g_allocations.load());
}

TEST(SwellAllocation, BurstsAfterTheFirstAllocateNothing)
{
    const AllocationCase cases[] = {
        {"point method, pressure", 1, 0, 7, 90, 0},
        {"point method, surface tracking", 2, 3, 7, 90, 0},
        {"three beams", 3, 0, 7, 90, 2},
        {"four beams, 45 bins", 3, 1, 15, 45, 2},
        {"three beams and surface tracking", 4, 3, 15, 90, 2},
    };
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        SwellLibrary lib;
        ASSERT_TRUE(lib.Loaded()) << lib.Error();
        SeaState sea;
        const SynthBurst first = SynthesiseBurst(sea, 2048, c.coordinates);
        sea.seed = 2;
        sea.fromDeg = 100.0;
        const SynthBurst second = SynthesiseBurst(sea, 2048, c.coordinates);
        sea.seed = 3;
        const SynthBurst shorter = SynthesiseBurst(sea, 1024, c.coordinates);
        XqProcPar par = DefaultProcPar(c.method);
        par.spectrumType = c.spectrumType;
        par.channelMask = c.mask;
        par.directionBins = c.bins;

        RunBurst(lib, first, par);
        const long before = g_allocations.load();
        RunBurst(lib, second, par);
        RunBurst(lib, shorter, par);
        RunBurst(lib, first, par);
        const long after = g_allocations.load();
        EXPECT_EQ(0, after - before);
    }
}

}  // namespace
}  // namespace swelltest
