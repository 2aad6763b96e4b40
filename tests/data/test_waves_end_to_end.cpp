// A burst of a known sea state, sent as instrument structures, processed by
// the wave library, written into the daily result and spectrum files and
// read back by the wave history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "data/waves/wave_data_ex.h"
#include "data/waves/wave_history.h"
#include "support/data_builders.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"
#include "support/wave_synth.h"

namespace {

using namespace testsupport;

// Turns a physical value into whole thousandths, the counts the wave sample carries for pressure
// and distance. Rounding to the nearest count matters because a cast alone would cut 9.8996 to
// 9899 instead of 9900. The result must lie between 0 and 65.535, so signed velocities don't go
// through here.
WORD Millis(double value)
{
    return static_cast<WORD>(std::lround(value * 1000.0));
}

// Smallest angle between two directions in degrees, from 0 to 180, so that values on either side
// of north compare as close. For 350 and 10: 340 + 540 = 880, modulo 360 is 160, less 180 is -20,
// hence 20. The 540 keeps the argument of fmod positive for directions between 0 and 360.
double AngleDiff(double a, double b)
{
    return std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0);
}

TEST(WaveBurstEndToEnd, KnownSeaStateThroughTheDailyFiles)
{
    swelltest::SeaState sea;
    sea.headingDeg = 30.0;
    sea.fromDeg = 240.0;
    const swelltest::SynthBurst synth = swelltest::SynthesiseBurst(sea, 2048, 2);

    auto burst = std::make_unique<CWaveDataEx>();
    burst->m_instrumentType = 3;
    burst->m_samplingRateCode = 2;
    burst->m_expectedSamples = 2048;
    burst->m_acousticFrequency = 1.0e6;
    burst->m_beamAngle = 25.0;
    burst->m_waveModeCode = 2;   // beam velocities
    burst->m_blankingCount = synth.config.blankingCount;
    // The burst needs the same beam geometry the samples were synthesised with, otherwise the
    // directions computed from the beam velocities would not come back to sea.fromDeg.
    std::memcpy(burst->m_headGeometry.data(), synth.config.beamMatrix, 32);
    alignas(8) XqProcPar par{};
    par.method = 3;
    par.lowFreqMin = 0.02f;
    par.lowFreqMax = 0.5f;
    par.highFreqMin = 0.02f;
    par.highFreqMax = 1.0f;
    par.freqStep = 0.01f;
    par.mountingHeight = 0.5f;
    par.crossSmoothing = 32;
    par.autoSmoothing = 32;
    par.spectrumType = 0;
    par.channelMask = 7;
    par.directionBins = 90;
    // Comes after the instrument fields above, because it passes them to the library as its
    // configuration.
    burst->SetupProcessing(par);
    // (0.5 - 0.02) / 0.01 gives 48 steps, and counting both ends makes 49 frequencies.
    EXPECT_EQ(burst->m_lowCount, 49);

    const SYSTEMTIME start = MakeSystemTime(2024, 3, 5, 7, 8, 9);
    WaveHeaderFields h;
    h.clock = start;
    h.samples = 2048;
    h.blanking = static_cast<WORD>(synth.header.cellDistanceCount);
    h.cellSize = static_cast<WORD>(synth.header.cellSizeCount);
    // The header counts the heading in tenths of a degree, so 30.0 is sent as 300.
    h.heading = static_cast<WORD>(std::lround(sea.headingDeg * 10.0));
    h.soundSpeed = 15000;
    ASSERT_TRUE(burst->Decode(nullptr, BuildWaveHeader(h), true));
    for (const XqWaveSample& s : synth.samples) {
        WaveSampleFields f;
        f.pressure = Millis(s.pressure);
        f.distance1 = Millis(s.surfaceDistance1);
        f.velocity = {static_cast<std::int16_t>(std::lround(s.velocity1 * 1000.0)),
                      static_cast<std::int16_t>(std::lround(s.velocity2 * 1000.0)),
                      static_cast<std::int16_t>(std::lround(s.velocity3 * 1000.0))};
        f.amplitude = {120, 120, 120, 120};
        ASSERT_TRUE(burst->Decode(nullptr, BuildWaveSample(f), true));
    }
    // No FinishBurst call is needed: the 2048th sample completes the burst the header announced.
    ASSERT_TRUE(burst->m_finished && burst->m_valid);
    burst->ProcessBurst(0);
    ASSERT_TRUE(burst->m_resultsValid);
    EXPECT_EQ(burst->m_samplesHandedOver, 2048);
    EXPECT_EQ(burst->m_processedBursts, 1u);
    const XqWavePar& p = burst->m_wavePar;
    EXPECT_NEAR(p.hm0, sea.hs, 0.10 * sea.hs);
    EXPECT_NEAR(p.tp, sea.tp, 0.08 * sea.tp);
    EXPECT_LT(AngleDiff(p.meanDir, sea.fromDeg), 10.0) << p.meanDir;
    EXPECT_EQ(p.spectrumTypeUsed, 0u);

    // The day before and after get the same result under their own dates.
    TempDir dir;
    const int days[] = {4, 5, 7};
    for (int day : days) {
        // The log line, the spectrum block and the later lookup all take their date from this
        // time, so it has to change before anything is written.
        burst->m_receiveTime = MakeSystemTime(2024, 3, day, 7, 8, 9);
        const std::string name = "site_2024_03_0" + std::to_string(day);
        ASSERT_TRUE(burst->OpenLog(dir.File(name + ".wap"), true));
        ASSERT_TRUE(burst->m_spectrumLog.OpenLog(dir.File(name + ".wds"), true));
        ASSERT_TRUE(burst->LogRecord());
        // 49 rows of 90 values, each at least nine characters long ("0.0000000"); separators and
        // the heading line push the block above that product.
        EXPECT_GT(burst->WriteDirSpectrum(), 49u * 90u * 9u);
        burst->CloseLog();
        burst->m_spectrumLog.CloseLog();
    }
    const std::string wds = TempDir::Read(dir.File("site_2024_03_05.wds"));
    EXPECT_EQ(wds.substr(0, 29), "03 05 2024 07 08 09  49  90\r\n");

    CWaveHistory history;
    history.m_folder = dir.Path().string();
    // Only the file of the 5th falls within these two days, so a single result proves that its
    // neighbours were left out.
    ASSERT_EQ(history.LoadHistory(plat::OleDateTime(2024, 3, 5, 0, 0, 0).GetDate(),
                                  plat::OleDateTime(2024, 3, 6, 0, 0, 0).GetDate()),
              1);
    const CWaveRes& r = history.m_results.front();
    EXPECT_DOUBLE_EQ(r.m_date, plat::OleDateTime(2024, 3, 5, 7, 8, 9).GetDate());
    // The line carries these values with two decimals, so half of the last digit, 0.005, is the
    // most that rounding can take away. The indexes follow the order of the columns after the
    // date.
    EXPECT_NEAR(r.m_values[0], p.hm0, 0.005);
    EXPECT_NEAR(r.m_values[5], p.tp, 0.005);
    EXPECT_NEAR(r.m_values[9], p.meanDir, 0.005);
    EXPECT_EQ(r.m_errorCode, static_cast<int>(p.errorCode));
}

}  // namespace
