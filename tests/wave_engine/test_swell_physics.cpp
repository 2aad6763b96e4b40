// Recovery of a known sea state from synthesised bursts, for every
// processing method, and bursts that must fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "swell_burst.h"
#include "swell_library.h"
#include "support/wave_synth.h"

namespace swelltest {
namespace {

double AngleDiff(double a, double b)
{
    double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
    return std::fabs(d);
}

struct BurstRun {
    int processed;
    XqWavePar par;
    XqPreProcessResult* pre;
};

BurstRun Process(SwellLibrary& lib, const SynthBurst& burst, XqProcPar par)
{
    XqInstrumentConfig cfg = burst.config;
    lib.XQSetInstrumentConfig(&cfg);
    lib.XQSetProcPar(&par);
    XqWaveHeader h = burst.header;
    lib.XQSetWaveHeader(&h);
    for (XqWaveSample s : burst.samples) lib.XQSetWaveSample(&s);
    static XqPreProcessResult pre;
    std::memset(&pre, 0, sizeof pre);
    pre.limitBelow = 1.25f;
    pre.limitAbove = 2.0f;
    lib.XQPreProcess(0, &pre);
    BurstRun r{lib.XQProcess(), {}, &pre};
    lib.XQGetWavePar(&r.par);
    return r;
}

XqProcPar MethodPar(uint32_t method, uint32_t spectrumType, int32_t mask)
{
    XqProcPar p = DefaultProcPar(method);
    p.lowFreqMax = 0.5f;
    p.highFreqMax = 1.0f;
    p.mountingHeight = 0.5f;
    p.spectrumType = spectrumType;
    p.channelMask = mask;
    p.directionBins = 90;
    return p;
}

struct MethodCase {
    const char* name;
    uint32_t method;
    uint32_t spectrumType;
    int32_t mask;
    uint32_t coordinates;
    double heading;
    double from;
    uint32_t typeUsed;
};

// Tolerances. A burst of 2048 samples at 2 Hz with 32-bin smoothing gives
// spectral estimates with about 32 degrees of freedom per frequency (some
// 25 % scatter each); summed over the peak the height scatters by a few
// percent, so 10 % on Hm0 leaves room for the pressure attenuation and the
// tail model. The peak lies between grid points 0.01 Hz apart (8 % of fp),
// interpolated by a parabola: 8 % on Tp. Each frequency carries 16 plane
// waves drawn from the spreading, so the mean direction scatters by a few
// degrees: 10 degrees. The first-order spread of cos-2s with s = 10 is 24
// degrees; at the peak the spread comes from two bins of 32-degree-of-freedom
// data and scatters by a few degrees, and on exact cross-spectra of this
// three-beam array the iterated maximum likelihood estimate comes out about
// 2 degrees narrow: 6 degrees.
TEST(SwellPhysics, KnownSeaStateIsRecoveredByEveryMethod)
{
    const MethodCase cases[] = {
        {"maximum likelihood, beam velocities, pressure spectrum", 3, 0, 7, 2, 30.0, 240.0, 0},
        {"maximum likelihood, velocity spectrum", 3, 1, 7, 2, 300.0, 100.0, 1},
        {"maximum likelihood with surface tracking", 4, 3, 15, 2, 75.0, 20.0, 3},
        {"point method, earth velocities and pressure", 1, 0, 7, 0, 0.0, 240.0, 0},
        {"point method with surface tracking", 2, 3, 7, 0, 0.0, 150.0, 3},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        SwellLibrary lib;
        ASSERT_TRUE(lib.Loaded()) << lib.Error();
        SeaState sea;
        sea.headingDeg = c.heading;
        sea.fromDeg = c.from;
        const SynthBurst burst = SynthesiseBurst(sea, 2048, c.coordinates);
        const BurstRun r = Process(lib, burst, MethodPar(c.method, c.spectrumType, c.mask));
        ASSERT_EQ(1, r.processed);
        const XqWavePar& p = r.par;
        EXPECT_EQ(c.typeUsed, +p.spectrumTypeUsed);
        EXPECT_EQ(0u, p.errorCode & ~0x80u) << std::hex << p.errorCode;
        EXPECT_NEAR(sea.hs, +p.hm0, 0.10 * sea.hs);
        EXPECT_NEAR(sea.tp, +p.tp, 0.08 * sea.tp);
        EXPECT_NEAR(sea.depth - sea.mounting, +p.meanPressure, 0.01);
        EXPECT_LT(AngleDiff(p.meanDir, sea.fromDeg), 10.0) << p.meanDir;
        EXPECT_LT(AngleDiff(p.dirTp, sea.fromDeg), 10.0) << p.dirTp;
        EXPECT_NEAR(SpreadOfCos2s(sea.spreadS), +p.sprTp, 6.0);
        EXPECT_GT(p.unidirectivity, 0.5f);
        EXPECT_LE(p.unidirectivity, 1.0f);

        // Per-frequency directions near the peak agree with the mean.
        XqWaveSpectrum s{};
        lib.XQGetWaveSpectrum(&s);
        const int peak = static_cast<int>(std::lround((1.0 / sea.tp - 0.02) / 0.01));
        EXPECT_LT(AngleDiff(s.direction[peak], sea.fromDeg), 12.0);
        // The coefficients in the record give the same direction back.
        XqWaveSpectrum copy = s;
        lib.XQGetDirectionalSpectrum(&copy);
        EXPECT_NEAR(0.0, AngleDiff(copy.direction[peak], s.direction[peak]), 0.01);

        // The maximum entropy distribution (in compass bins of the direction
        // the waves come from) sums to about 1 and is centred on the mean direction.
        static XqFullDirSpectrum full;
        lib.XQGetFullWaveDirSpectrum(&full);
        double sum = 0.0, ce = 0.0, cn = 0.0;
        for (int j = 0; j < 90; ++j) {
            const double v = full.row[peak][j];
            sum += v;
            ce += v * std::sin(j * 4.0 * M_PI / 180.0);
            cn += v * std::cos(j * 4.0 * M_PI / 180.0);
        }
        EXPECT_NEAR(1.0, sum, 0.05);
        double centre = std::atan2(ce, cn) * 180.0 / M_PI;
        if (centre < 0.0) centre += 360.0;
        EXPECT_LT(AngleDiff(centre, sea.fromDeg), 10.0) << centre;

        XqBandEst band{};
        band.bandFreqMin = 0.05f;
        band.bandFreqMax = 0.3f;
        EXPECT_EQ(0, lib.XQGetBandEst(&band));
        EXPECT_NEAR(sea.hs, +band.hm0, 0.12 * sea.hs);
        EXPECT_LT(AngleDiff(band.meanDir, sea.fromDeg), 10.0);

        // Travel-to directions are the same turned by 180 degrees.
        XqProcPar towards = MethodPar(c.method, c.spectrumType, c.mask);
        towards.directionTowards = 1;
        const BurstRun t = Process(lib, burst, towards);
        EXPECT_NEAR(180.0, AngleDiff(t.par.meanDir, p.meanDir), 0.5);

    }
}

// The sea sampled at each rate the instrument offers comes back with its
// height, period and direction: the rate's code and the pressure sensor's lag
// at that rate reach the library with the samples (a sea synthesised at 2 Hz
// and processed as 1 Hz data comes back with twice its period).
TEST(SwellPhysics, KnownSeaStateIsRecoveredAtEverySamplingRate)
{
    const MethodCase methods[] = {
        {"maximum likelihood, beam velocities, pressure spectrum", 3, 0, 7, 2, 30.0, 240.0, 0},
        {"maximum likelihood with surface tracking", 4, 3, 15, 2, 75.0, 20.0, 3},
    };
    for (double rate : {2.0, 1.0, 0.75}) {
        for (const MethodCase& c : methods) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << c.name);
            SwellLibrary lib;
            ASSERT_TRUE(lib.Loaded()) << lib.Error();
            SeaState sea;
            sea.rate = rate;
            sea.headingDeg = c.heading;
            sea.fromDeg = c.from;
            XqProcPar par = MethodPar(c.method, c.spectrumType, c.mask);
            par.lowFreqMax = static_cast<float>(std::min(0.5, rate / 2.0));
            par.highFreqMax = static_cast<float>(rate);  // surface tracking samples twice a sample
            const BurstRun r = Process(lib, SynthesiseBurst(sea, 2048, c.coordinates), par);
            ASSERT_EQ(1, r.processed);
            EXPECT_EQ(c.typeUsed, +r.par.spectrumTypeUsed);
            EXPECT_NEAR(sea.hs, +r.par.hm0, 0.10 * sea.hs);
            EXPECT_NEAR(sea.tp, +r.par.tp, 0.08 * sea.tp);
            EXPECT_LT(AngleDiff(r.par.meanDir, sea.fromDeg), 10.0) << r.par.meanDir;
        }
    }
}

// The spread at the peak is interpolated from the two bins around the
// peak frequency. Turning the sea and the instrument together leaves the
// data in the instrument's frame unchanged and only turns the coefficients,
// so the spread must stay the same for every compass direction.
TEST(SwellPhysics, SpreadAtThePeakDoesNotDependOnTheCompassDirection)
{
    const MethodCase cases[] = {
        {"maximum likelihood, three beams", 3, 0, 7, 2, 30.0, 240.0, 0},
        {"maximum likelihood with surface tracking", 4, 3, 15, 2, 75.0, 20.0, 3},
        {"point method, earth velocities and pressure", 1, 0, 7, 0, 0.0, 240.0, 0},
        {"point method with surface tracking", 2, 3, 7, 0, 0.0, 150.0, 3},
    };
    const double turns[] = {0.0, 95.0, 200.0, 290.0};
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        SwellLibrary lib;
        ASSERT_TRUE(lib.Loaded()) << lib.Error();
        double low = 1e9, high = -1e9, bandLow = 1e9, bandHigh = -1e9;
        for (double turn : turns) {
            SeaState sea;
            sea.headingDeg = std::fmod(c.heading + turn, 360.0);
            sea.fromDeg = std::fmod(c.from + turn, 360.0);
            const BurstRun r = Process(lib, SynthesiseBurst(sea, 2048, c.coordinates),
                                       MethodPar(c.method, c.spectrumType, c.mask));
            ASSERT_EQ(1, r.processed);
            EXPECT_LT(AngleDiff(r.par.dirTp, sea.fromDeg), 10.0) << "turned by " << turn;
            low = std::min(low, static_cast<double>(r.par.sprTp));
            high = std::max(high, static_cast<double>(r.par.sprTp));
            // The band estimates take direction and spread at the peak the same way.
            XqBandEst band{};
            band.bandFreqMin = 0.05f;
            band.bandFreqMax = 0.3f;
            ASSERT_EQ(0, lib.XQGetBandEst(&band));
            EXPECT_LT(AngleDiff(band.dirTp, sea.fromDeg), 10.0) << "turned by " << turn;
            bandLow = std::min(bandLow, static_cast<double>(band.sprTp));
            bandHigh = std::max(bandHigh, static_cast<double>(band.sprTp));
        }
        EXPECT_LT(high - low, 0.5) << low << " .. " << high;
        EXPECT_NEAR(SpreadOfCos2s(SeaState{}.spreadS), low, 6.0);
        EXPECT_LT(bandHigh - bandLow, 0.5) << bandLow << " .. " << bandHigh;
        EXPECT_NEAR(SpreadOfCos2s(SeaState{}.spreadS), bandLow, 6.0);
    }
}

TEST(SwellPhysics, SurfaceTrackingGivesZeroCrossingWaves)
{
    SwellLibrary lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Error();
    SeaState sea;
    const SynthBurst burst = SynthesiseBurst(sea, 2048, 2);
    const BurstRun r = Process(lib, burst, MethodPar(4, 3, 15));
    ASSERT_EQ(1, r.processed);
    // In a narrow-banded sea the highest third of the waves is close to Hm0
    // (Rayleigh: 0.95 Hm0 in deep water), the mean period below the peak period.
    EXPECT_NEAR(0.95 * sea.hs, +r.par.h3, 0.2 * sea.hs);
    EXPECT_GT(+r.par.waveCount, 100);
    EXPECT_GT(+r.par.tz, 0.5 * sea.tp);
    EXPECT_LT(+r.par.tz, sea.tp);
    EXPECT_GE(+r.par.hmax, +r.par.h10);
    EXPECT_GE(+r.par.h10, +r.par.h3);
    EXPECT_NEAR(sea.depth - sea.mounting, +r.par.meanSurfaceDistance, 0.05);
}

// The point method compares the surface spectrum seen through the
// velocities with the one seen through pressure: in a sea of linear waves
// both give the same surface, so the reported transfer ratio is 1 over the
// energetic bins, while the pressure sensor 11.5 m below the surface in 12 m
// of water sees cosh(k (h - z)) / cosh(k h) = 0.85 of the surface at 0.08 Hz
// and 0.026 at 0.3 Hz. Each bin scatters by some 15 % (32 degrees of freedom).
TEST(SwellPhysics, PointMethodTransferRatioOfLinearWavesIsOne)
{
    SwellLibrary lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Error();
    SeaState sea;
    const SynthBurst burst = SynthesiseBurst(sea, 2048, 0);
    const BurstRun r = Process(lib, burst, MethodPar(1, 0, 7));
    ASSERT_EQ(1, r.processed);
    static XqWaveSpectrum s;
    lib.XQGetWaveSpectrum(&s);
    double sum = 0.0;
    int bins = 0;
    for (int i = 6; i <= 28; ++i) {   // 0.08 .. 0.30 Hz
        EXPECT_NEAR(1.0, s.transferRatio[i], 0.2) << 0.02 + 0.01 * i << " Hz";
        sum += s.transferRatio[i];
        ++bins;
    }
    EXPECT_NEAR(1.0, sum / bins, 0.05);
}

// ------------------------------------------------------------ bad bursts

struct BadCase {
    const char* name;
    void (*damage)(SynthBurst&);
    uint32_t method;
    int processed;
    uint32_t bits;  // bits that must be set
};

TEST(SwellPhysics, BadBurstsGiveErrorBitsAndNoDataNeverNaN)
{
    const BadCase cases[] = {
        {"all samples missing", [](SynthBurst& b) { for (auto& s : b.samples) s.valid = 0; }, 3, 0, 0x20},
        {"constant series", [](SynthBurst& b) {
             for (auto& s : b.samples) { s.pressure = 11.5f; s.velocity1 = s.velocity2 = s.velocity3 = 0.0f; }
         }, 3, 1, 0x10},
        {"NaN samples", [](SynthBurst& b) {
             for (int i = 0; i < 2048; i += 7) b.samples[i].pressure = std::numeric_limits<float>::quiet_NaN();
             b.samples[5].velocity1 = std::numeric_limits<float>::quiet_NaN();
         }, 3, 1, 0x10},
        {"huge values", [](SynthBurst& b) {
             for (auto& s : b.samples) { s.pressure *= 1e30f; s.velocity2 = 3e38f; }
         }, 3, 1, 0x10},
        {"instrument out of water", [](SynthBurst& b) {
             for (auto& s : b.samples) { s.pressure = 0.01f; s.surfaceDistance1 = s.surfaceDistance2 = 0.0f; }
         }, 4, 1, 0x1 | 0x400},
        {"singular beam matrix", [](SynthBurst& b) { for (auto& v : b.config.beamMatrix) v = 0; }, 3, 1, 0x10},
        {"low amplitude", [](SynthBurst& b) { b.samples[100].amplitude[2] = 17; }, 3, 1, 0x4},
        {"tilted instrument", [](SynthBurst& b) { b.header.pitch = 8.0f; b.header.roll = 7.0f; }, 3, 1, 0x800},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SwellLibrary lib;
        ASSERT_TRUE(lib.Loaded()) << lib.Error();
        SynthBurst burst = SynthesiseBurst(SeaState{}, 2048, 2);
        c.damage(burst);
        const BurstRun r = Process(lib, burst, MethodPar(c.method, c.method == 4 ? 3 : 0, c.method == 4 ? 15 : 7));
        EXPECT_EQ(c.processed, r.processed);
        EXPECT_EQ(c.bits, +r.par.errorCode & c.bits) << std::hex << r.par.errorCode;
        const float* f = reinterpret_cast<const float*>(&r.par);
        for (int i = 0; i < 24; ++i) {
            if (i == 15 || i == 16 || i == 17 || i == 18 || i == 22) continue;  // integer fields
            EXPECT_TRUE(std::isfinite(f[i])) << "field " << i;
        }

        static XqWaveSpectrum s;
        lib.XQGetWaveSpectrum(&s);
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(std::isfinite(s.pressureSurfaceSpectrum[i]) && std::isfinite(s.direction[i]) &&
                        std::isfinite(s.coefE[i]) && std::isfinite(s.transferRatio[i]))
                << i;
        }
        static XqFullDirSpectrum full;
        lib.XQGetFullWaveDirSpectrum(&full);
        for (int i = 0; i < s.lowCount; ++i)
            for (int j = 0; j < 90; ++j) ASSERT_TRUE(std::isfinite(full.row[i][j])) << i << "," << j;
        XqBandEst band{};
        band.bandFreqMin = 0.05f;
        band.bandFreqMax = 0.3f;
        lib.XQGetBandEst(&band);
        const float* bf = &band.hm0;
        for (int i = 0; i < 7; ++i) EXPECT_TRUE(std::isfinite(bf[i]));
        XqScaledEnergySpecAll scaled;
        lib.XQGetScaledEnergySpecAllType(&scaled);
    }
}

TEST(SwellPhysics, ReplacedFourierCoefficientsGiveTheirDirectionAndSpread)
{
    SwellLibrary lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Error();
    ASSERT_EQ(1, Process(lib, SynthesiseBurst(SeaState{}, 2048, 2), MethodPar(1, 0, 7)).processed);
    static XqWaveSpectrum original;
    lib.XQGetWaveSpectrum(&original);
    ASSERT_GT(+original.lowCount, 3);

    static XqWaveSpectrum replaced;
    replaced = original;
    replaced.coefE[0] = -9.0f;           // no data: the frequency gets none either
    replaced.coefF[0] = 0.3f;
    replaced.coefE[1] = 0.0f;            // a1 = 1, b1 = 0: no spread at all
    replaced.coefF[1] = -1.0f;
    replaced.coefG[1] = 0.5f;
    replaced.coefH[1] = 0.25f;
    ASSERT_EQ(0, lib.XQSetFourierCoefficientSpectra(&replaced));
    EXPECT_EQ(-9.0f, +replaced.direction[0]);
    EXPECT_EQ(-9.0f, +replaced.spread[0]);
    EXPECT_NEAR(0.0, +replaced.spread[1], 1e-3);

    // Direction and spread agree with those computed from the same coefficients.
    static XqWaveSpectrum recomputed;
    recomputed = replaced;
    lib.XQGetDirectionalSpectrum(&recomputed);
    for (int i = 1; i < replaced.lowCount; ++i) {
        EXPECT_NEAR(+recomputed.direction[i], +replaced.direction[i], 1e-3) << i;
        EXPECT_NEAR(+recomputed.spread[i], +replaced.spread[i], 1e-3) << i;
    }
    // The state now holds the replacement: the getter hands it back.
    static XqWaveSpectrum after;
    lib.XQGetWaveSpectrum(&after);
    // The frequency without data reads back as no data, not negated.
    EXPECT_EQ(-9.0f, +after.coefE[0]);
    EXPECT_EQ(-9.0f, +after.coefF[0]);
    EXPECT_EQ(-9.0f, +after.coefG[0]);
    EXPECT_EQ(-9.0f, +after.coefH[0]);
    EXPECT_EQ(0.0f, +after.coefE[1]);
    EXPECT_EQ(-1.0f, +after.coefF[1]);
    EXPECT_EQ(0.5f, +after.coefG[1]);
    EXPECT_EQ(0.25f, +after.coefH[1]);

    // Counts outside 0..200 are held at the range: nothing is read or written beyond it.
    for (std::int32_t count : {-5, 0, 100000}) {
        static XqWaveSpectrum record;
        record = original;
        record.lowCount = count;
        std::memset(record.direction, 0x7F, sizeof record.direction);
        const float untouched = record.direction[0];
        lib.XQSetFourierCoefficientSpectra(&record);
        for (int i = 0; i < 200; ++i) {
            if (count > 0)
                ASSERT_NE(untouched, +record.direction[i]) << count << " " << i;
            else
                ASSERT_EQ(untouched, +record.direction[i]) << count << " " << i;
        }
    }
}

}  // namespace
}  // namespace swelltest
