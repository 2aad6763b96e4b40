// Directional results of the array methods for fixed synthesised bursts,
// recorded from the plain form of the estimate (one transfer function and
// one complex product at a time). The tabulated and paired computations
// must give the same numbers to rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "swell_burst.h"
#include "swell_library.h"
#include "support/wave_synth.h"

namespace swelltest {
namespace {

// Runs synthesised wave bursts through the library and compares the outcome with recorded numbers.
// Each case gives a sea and processing settings; the test builds the burst, hands over
// configuration, parameters, header and samples in that order, pre-processes, processes, then
// reads back the burst parameters and the spectrum. All cases share one library instance, so state
// left by one burst is still there when the next begins. A row holds the numbers expected at one
// spectrum index.
struct PinnedRow {
    int index;  // low-grid frequency
    // Direction and spread can be checked against coefE and coefF. In the first row of the first
    // case, atan2(-0.781, -0.409) is 242.36 degrees once brought into 0 to 360. The vector length
    // r is 0.8817, and sqrt(2 (1 - r)) = 0.4863 rad gives the spread of 27.87 degrees.
    float coefE, coefF, coefG, coefH, velocitySpectrum, direction, spread;
};

// The expected directions follow from, not heading: heading 30 with from 240 records a meanDir of
// 240.66. They are results of the estimate, not the true sea: the last case comes from 100
// degrees, yet index 30 records 120.1.
struct PinnedCase {
    const char* name;
    uint32_t method;
    uint32_t spectrumType;
    // A bit mask: 7 sets the three lowest bits, 15 adds the fourth for the case with surface
    // tracking.
    int32_t mask;
    // The first two cases differ in bins, heading and from, yet record identical hm0, tm02 and tp;
    // of the seven burst parameters only the four directional ones move.
    int32_t bins;
    double heading;
    double from;
    // hm0, tm02, tp, dirTp, sprTp, meanDir, unidirectivity
    float par[7];
    // Give exactly seven rows: missing ones would be zero-filled, and the test would then compare
    // index 0 with zeros.
    PinnedRow rows[7];
};

// Single-precision results of double-precision sums: a change in the order
// of rounding moves them by a few units of the last place; a wrong table
// entry, channel pair or bin moves them by far more.
void ExpectClose(float expected, float actual, const char* what)
{
    // The relative part allows roughly 17 to 34 float steps, about 0.0005 at a direction of 240
    // degrees. The absolute part keeps the tolerance above zero when the expected value is 0. A
    // NaN result fails. Directions are compared without wrapping at 360, so a recorded value close
    // to north could fail on a tiny change.
    EXPECT_NEAR(expected, actual, 2e-6 * std::fabs(expected) + 1e-9) << what;
}

TEST(SwellPinned, ArrayMethodsReproduceRecordedResults)
{
    // One library for all bursts, so that a bin count that changes between
    // bursts (90, 45, 90) must rebuild what depends on it.
    const PinnedCase cases[] = {
        {"three beams, pressure spectrum", 3, 0, 7, 90, 30.0, 240.0,
         {1.43178952, 6.3913393, 8.10513115, 239.694992, 21.4897175, 240.65834, 0.997882307},
         {
             {6, -0.409000933, -0.781140924, -0.331007451, 0.465402216, 0.0472920872, 242.363708, 27.8650093},
             {8, -0.498300254, -0.702548981, -0.134601057, 0.491311878, 0.338844091, 234.652878, 30.1744289},
             {10, -0.443000883, -0.830356121, -0.444251567, 0.644093156, 2.43259096, 241.919769, 19.6586876},
             {12, -0.395049155, -0.831515074, -0.467263877, 0.539900541, 1.3741709, 244.587814, 22.8340168},
             {14, -0.404861718, -0.837776959, -0.478089392, 0.577202141, 0.905411959, 244.207504, 21.3652973},
             {20, -0.500173092, -0.792988777, -0.321202308, 0.699620306, 0.195098713, 237.75856, 20.2486343},
             {30, -0.176517949, -0.329100817, -0.448114067, 0.611141324, 0.0228432696, 241.79248, 64.1379395}}},
        {"three beams, 45 bins", 3, 0, 7, 45, 200.0, 300.0,
         {1.43178952, 6.3913393, 8.10513115, 299.603516, 21.6124916, 300.586121, 0.997774005},
         {
             {6, 0.466590583, -0.74821341, -0.248026699, -0.514748156, 0.0472832881, 301.947937, 27.8605213},
             {8, 0.357178599, -0.783197284, -0.359114081, -0.358391732, 0.339284211, 294.515442, 30.2314606},
             {10, 0.49621585, -0.79894942, -0.336506754, -0.703952312, 2.42981935, 301.843811, 19.7640762},
             {12, 0.522644103, -0.759587228, -0.238350064, -0.677735031, 1.36933613, 304.530426, 22.6264324},
             {14, 0.5265733, -0.767967224, -0.257916123, -0.704715908, 0.905555367, 304.437317, 21.260231},
             {20, 0.44082579, -0.827898145, -0.43925187, -0.633716047, 0.194850549, 298.033691, 20.1847057},
             {30, 0.287600219, -0.384682983, -0.318313181, -0.624777436, 0.0230125599, 306.782867, 58.4132042}}},
        {"three beams and surface tracking", 4, 3, 15, 90, 75.0, 20.0,
         {1.43692935, 6.11549377, 8.13782787, 19.2968979, 26.3505821, 20.0074177, 0.997038543},
         {
             {6, 0.83508867, 0.292477816, 0.465242207, 0.36745882, 0.0472080894, 19.3020744, 27.4989185},
             {8, 0.799650311, 0.25581637, 0.357529879, 0.257065296, 0.336622447, 17.7400093, 32.4546204},
             {10, 0.841204703, 0.345751256, 0.508875251, 0.530440032, 2.42064023, 22.3436012, 24.3775215},
             {12, 0.827905118, 0.369558662, 0.432793945, 0.5153988, 1.37577224, 24.0549355, 24.7578182},
             {14, 0.800383329, 0.358575821, 0.411137938, 0.496340215, 0.902584136, 24.1326256, 28.4137611},
             {20, 0.881930113, 0.268268228, 0.607800364, 0.387174308, 0.195328787, 16.9188728, 22.6548233},
             {30, 0.83930409, 0.385038376, 0.458595544, 0.563442647, 0.0219374187, 24.6437206, 22.4245605}}},
        {"three beams, velocity spectrum", 3, 1, 7, 90, 300.0, 100.0,
         {1.42324388, 6.37108183, 8.14865112, 101.073349, 21.7033119, 101.299294, 0.997892201},
         {
             {6, -0.200533837, 0.847561121, -0.469873428, -0.257942379, 0.0468747392, 103.311455, 29.1070061},
             {8, -0.0748249888, 0.845285654, -0.460785449, -0.0580699183, 0.337649703, 95.0586548, 31.5292454},
             {10, -0.208196685, 0.916031122, -0.695692003, -0.351343691, 2.40848804, 102.804733, 19.9480171},
             {12, -0.218056425, 0.896179199, -0.632731438, -0.33867982, 1.36549866, 103.675346, 22.5826416},
             {14, -0.231501371, 0.890981257, -0.607521236, -0.361542553, 0.899964571, 104.564957, 22.8371964},
             {20, -0.12707603, 0.929504216, -0.748861372, -0.191455126, 0.194740549, 97.7848587, 20.1514206},
             {30, -0.253433555, 0.436881185, -0.50262785, -0.257035315, 0.0214978047, 120.117905, 57.0046616}}},
    };
    SwellLibrary lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Error();
    for (const PinnedCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeaState sea;
        sea.headingDeg = c.heading;
        sea.fromDeg = c.from;
        // The last two arguments are the same for every case, so the bursts differ only through
        // heading and from.
        const SynthBurst burst = SynthesiseBurst(sea, 2048, 2);
        XqInstrumentConfig cfg = burst.config;
        lib.XQSetInstrumentConfig(&cfg);
        // Fields not overridden below keep the defaults of the method, so the overrides must come
        // after this call and before XQSetProcPar.
        XqProcPar par = DefaultProcPar(c.method);
        par.spectrumType = c.spectrumType;
        par.channelMask = c.mask;
        par.directionBins = c.bins;
        lib.XQSetProcPar(&par);
        XqWaveHeader h = burst.header;
        lib.XQSetWaveHeader(&h);
        for (XqWaveSample s : burst.samples) lib.XQSetWaveSample(&s);
        // Static storage survives from case to case, hence the memset; the limits are set after it
        // because it would wipe them.
        static XqPreProcessResult pre;
        std::memset(&pre, 0, sizeof pre);
        pre.limitBelow = 1.25f;
        pre.limitAbove = 2.0f;
        lib.XQPreProcess(0, &pre);
        // A failure here ends the whole test, including the remaining cases, so results are not
        // read after failed processing.
        ASSERT_EQ(1, lib.XQProcess());

        XqWavePar p{};
        lib.XQGetWavePar(&p);
        EXPECT_EQ(0u, p.errorCode);
        // Same order as par and names; the three are matched by position alone.
        const float got[7] = {p.hm0, p.tm02, p.tp, p.dirTp, p.sprTp, p.meanDir, p.unidirectivity};
        const char* names[7] = {"hm0", "tm02", "tp", "dirTp", "sprTp", "meanDir", "unidirectivity"};
        for (int i = 0; i < 7; ++i) ExpectClose(c.par[i], got[i], names[i]);

        // Not cleared between cases, so the comparisons rely on the getter filling the entries at
        // the row indices.
        static XqWaveSpectrum s;
        lib.XQGetWaveSpectrum(&s);
        for (const PinnedRow& r : c.rows) {
            SCOPED_TRACE(r.index);
            ExpectClose(r.coefE, s.coefE[r.index], "coefE");
            ExpectClose(r.coefF, s.coefF[r.index], "coefF");
            ExpectClose(r.coefG, s.coefG[r.index], "coefG");
            ExpectClose(r.coefH, s.coefH[r.index], "coefH");
            ExpectClose(r.velocitySpectrum, s.velocitySurfaceSpectrum[r.index], "velocity spectrum");
            ExpectClose(r.direction, s.direction[r.index], "direction");
            ExpectClose(r.spread, s.spread[r.index], "spread");
        }
    }
}

}  // namespace
}  // namespace swelltest
