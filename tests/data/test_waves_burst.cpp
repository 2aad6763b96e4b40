// The wave burst record: header values, sample slots, completeness, damaged
// and out-of-place samples.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "data/waves/wave_data.h"
#include "support/data_builders.h"
#include "support/time_fixtures.h"

namespace {

using namespace testsupport;

// One fixed header time for the bursts here. Its second (9) and minute (8) are read back later, so
// changing it means changing those expectations too.
const SYSTEMTIME kClock = MakeSystemTime(2024, 3, 5, 7, 8, 9);

// A burst set up for a 1 MHz head at 25 degrees.
std::unique_ptr<CWaveData> Configured()
{
    auto w = std::make_unique<CWaveData>();
    // These settings come from the owner and must be in place before the header is decoded: the
    // header's cell size is worked out from the frequency, and its cell position from the cosine
    // of the beam angle.
    w->m_instrumentType = 3;
    w->m_acousticFrequency = 1.0e6;
    w->m_beamAngle = 25.0;
    return w;
}

// Builds a header with a good checksum; fields not set here keep the builder's defaults. Flag bit
// 0x01 selects the SUV velocity scale 0.2, 0x04 adds 65.535 to the minimum pressure and 0x40 marks
// a cell size given directly.
Bytes Header(WORD samples, BYTE flags = 0)
{
    WaveHeaderFields f;
    f.clock = kClock;
    f.samples = samples;
    f.flags = flags;
    return BuildWaveHeader(f);
}

// The raw pressure counts thousandths, so 3000 reads back as 3.0. Giving samples different
// pressures shows which slot each one landed in.
Bytes Sample(WORD pressure = 10000)
{
    WaveSampleFields f;
    f.pressure = pressure;
    return BuildWaveSample(f);
}

// Counts of 512 and more drop to the nearest of 512, 1024 and 2048 below or equal: 700 gives 512
// and 2047 gives 1024. Smaller counts stay as announced, so 300 is not cut to 256. The expected
// count must follow the rounded value, because the end of the burst and the missing samples are
// measured against it.
TEST(WaveDataHeader, SampleCountIsRounded)
{
    struct Case {
        WORD announced;
        int count;
    };
    for (const Case c : {Case{1500, 1024}, Case{3000, 2048}, Case{2400, 2048}, Case{512, 512}, Case{1024, 1024},
                         Case{2048, 2048}, Case{300, 300}, Case{700, 512}, Case{2047, 1024}}) {
        auto wHolder = Configured();
        CWaveData& w = *wHolder;
        ASSERT_TRUE(w.Decode(nullptr, Header(c.announced), true));
        EXPECT_EQ(w.m_sampleCount, c.count) << c.announced;
        EXPECT_EQ(w.m_expectedSamples, c.count) << c.announced;
    }
}

TEST(WaveDataHeader, Values)
{
    WaveHeaderFields f;
    f.clock = kClock;
    f.blanking = 1000;
    f.battery = 125;
    f.soundSpeed = 15012;
    f.heading = 3599;
    f.pitch = -15;
    f.roll = 20;
    f.minPressure = 1000;
    f.maxPressure = 2000;
    f.temperature = -125;
    f.cellSize = 5000;
    f.noise = {11, 12, 13, 14};
    f.zlrWindowClipped = 100;
    f.zlrWindowSize = 200;
    f.zlrOffset = 150;
    f.flags = 0x04 | 0x01;   // minimum pressure above 65.535 dbar, SUV scale 0.2
    auto wHolder = Configured();
    CWaveData& w = *wHolder;
    w.m_blankingCorrection = 0.5;
    // The receive time is 21 s after the instrument's clock, so a mix-up of the two would show.
    // The other tests pass no receive time.
    const SYSTEMTIME received = MakeSystemTime(2024, 3, 5, 7, 8, 30);
    ASSERT_TRUE(w.Decode(&received, BuildWaveHeader(f), true));
    EXPECT_EQ(w.m_receiveTime.wSecond, 30);
    EXPECT_EQ(w.m_instrumentTime.wSecond, 9);
    // The same raw 1000 is kept twice: in hundredths with the owner's correction taken off
    // (2288.82 - 0.5 = 2288.32), and as a plain distance of 22.89 without it. The cell position is
    // that distance along the vertical, about 20.74.
    EXPECT_NEAR(w.m_blanking, 1000 * 100 * 750.0 / 32768 - 0.5, 1e-9);
    EXPECT_NEAR(w.m_blankingDistance, 1000 * 750.0 / 32768, 1e-12);
    EXPECT_NEAR(w.m_cellPosition, 1000 * 750.0 / 32768 * std::cos(25.0 * M_PI / 180.0), 1e-12);
    EXPECT_NEAR(w.m_battery, 12.5, 1e-12);
    EXPECT_NEAR(w.m_soundSpeed, 1501.2, 1e-9);
    EXPECT_NEAR(w.m_heading, 359.9, 1e-9);
    EXPECT_NEAR(w.m_pitch, -1.5, 1e-12);
    // Raw 1000 is 1.000, and flag 0x04 adds 65.535 to give 66.535. The maximum has no such
    // addition here: 2000 stays 2.0.
    EXPECT_NEAR(w.m_minPressure, 66.535, 1e-9);
    EXPECT_NEAR(w.m_maxPressure, 2.0, 1e-12);
    EXPECT_NEAR(w.m_temperature, -1.25, 1e-12);
    EXPECT_NEAR(w.m_cellSize, 750.0 / (1.0e6 * 4.0 / 255.0) * 5000 / 256.0, 1e-9);
    EXPECT_EQ(w.m_noise[3], 14);
    EXPECT_NEAR(w.m_zlrWindowSize, 200 * 0.02390625, 1e-12);
    EXPECT_NEAR(w.m_zlrOffset, 1.5, 1e-12);
    EXPECT_EQ(w.m_suvVelocityScale, 0.2);
}

TEST(WaveDataHeader, CellSizeForms)
{
    struct Case {
        const char* name;
        BYTE flags;
        bool zlr;
        double frequency;
        double expected;
    };
    // 750 / 15686.27 is 0.0478125; times 5000 / 256 that makes about 0.934. The surface tracking
    // case multiplies it by cos 25 degrees, giving about 0.846.
    const double plain = 750.0 / (1.0e6 * 4.0 / 255.0) * 5000 / 256.0;
    const Case cases[] = {
        {"direct, whatever the frequency", 0x40, true, 0.0, 5.0},
        {"from the frequency", 0, false, 1.0e6, plain},
        {"vertical for surface tracking", 0, true, 1.0e6, plain * std::cos(25.0 * M_PI / 180.0)},
        {"unknown frequency", 0, false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        auto wHolder = Configured();
        CWaveData& w = *wHolder;
        w.m_zlr = c.zlr;
        w.m_acousticFrequency = c.frequency;
        WaveHeaderFields f;
        f.cellSize = 5000;
        f.blanking = 30;
        f.flags = c.flags;
        ASSERT_TRUE(w.Decode(nullptr, BuildWaveHeader(f), true));
        EXPECT_NEAR(w.m_cellSize, c.expected, 1e-9) << c.name;
        // The frequency is a divisor, so a frequency of 0 must give a size of 0 and not infinity.
        EXPECT_TRUE(std::isfinite(w.m_cellSize)) << c.name;
        // The direct form changes the blanking as well: raw 30 becomes 3.0 with no sound speed
        // factor.
        if (c.flags & 0x40) {
            EXPECT_NEAR(w.m_blanking, 3.0, 1e-12);
        }
    }
}

TEST(WaveDataSamples, FieldsOfBothSampleKinds)
{
    auto wHolder = Configured();
    CWaveData& w = *wHolder;
    w.m_analogInput2Mode = 3;
    WaveHeaderFields h;
    h.samples = 4;
    // The offset is added to the pressure and to both distances: 12.345 + 1 = 13.345, 4 + 1 = 5
    // and 65.336 + 1 = 66.336. Velocities do not get it.
    h.zlrOffset = 100;   // 1 m
    h.flags = 0x01;
    ASSERT_TRUE(w.Decode(nullptr, BuildWaveHeader(h), true));

    WaveSampleFields f;
    f.pressure = 12345;
    f.distance1 = 4000;
    f.analog = 777;
    f.velocity = {100, -200, 300};
    f.fourth = 0xFF38;   // 65336 mm as a distance, -200 mm/s as a velocity
    f.amplitude = {10, 20, 30, 40};
    f.suvFirst = -15;
    f.suv1 = -5;
    f.suv2 = 7;
    ASSERT_TRUE(w.Decode(nullptr, BuildWaveSample(f), true));
    ASSERT_TRUE(w.Decode(nullptr, BuildSuvWaveSample(f), true));
    const CWaveData::Sample& a = w.m_samples[0];
    EXPECT_NEAR(a.pressure, 13.345, 1e-9);
    EXPECT_NEAR(a.distance1, 5.0, 1e-12);
    EXPECT_NEAR(a.distance2, 66.336, 1e-9);
    EXPECT_NEAR(a.fourth, -0.2, 1e-12);
    EXPECT_NEAR(a.velocity[1], -0.2, 1e-12);
    EXPECT_EQ(a.amplitude[3], 40);
    // The fourth amplitude is also the quality of the surface track, so both read 40.
    EXPECT_EQ(a.zlrQuality, 40);
    EXPECT_EQ(a.analogInput, 777);
    EXPECT_EQ(a.present, 1);
    const CWaveData::Sample& s = w.m_samples[1];
    // The header's scale of 0.2 applies to these two: -5 gives -1.0 and 7 gives 1.4. The first SUV
    // value keeps a step of 0.1, so -15 gives -1.5.
    EXPECT_NEAR(s.suvVelocity1, -1.0, 1e-12);
    EXPECT_NEAR(s.suvVelocity2, 1.4, 1e-12);
    EXPECT_NEAR(s.suvFirst, -1.5, 1e-12);
    EXPECT_EQ(s.analogInput, 0);
    EXPECT_EQ(w.m_sampleIndex, 2);

    // The analog word is kept only for modes 2 and 3.
    auto noAnalogHolder = Configured();
    CWaveData& noAnalog = *noAnalogHolder;
    noAnalog.m_analogInput1Mode = 1;
    ASSERT_TRUE(noAnalog.Decode(nullptr, BuildWaveHeader(h), true));
    ASSERT_TRUE(noAnalog.Decode(nullptr, BuildWaveSample(f), true));
    EXPECT_EQ(noAnalog.m_samples[0].analogInput, 0);
}

TEST(WaveDataSamples, BurstEndsAtItsCountAndDropsLaterSamples)
{
    auto wHolder = Configured();
    CWaveData& w = *wHolder;
    ASSERT_TRUE(w.Decode(nullptr, Header(1500), true));
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(w.Decode(nullptr, Sample(static_cast<WORD>(i)), true));
    EXPECT_TRUE(w.m_finished);
    EXPECT_TRUE(w.m_valid);
    EXPECT_EQ(w.m_missing, 0);
    // A late sample is accepted without an error but stored nowhere: the index stays at 1024 and
    // slot 1024 stays zero.
    EXPECT_TRUE(w.Decode(nullptr, Sample(60000), true));
    EXPECT_EQ(w.m_sampleIndex, 1024);
    EXPECT_NEAR(w.m_samples[1023].pressure, 1.023, 1e-12);
    EXPECT_EQ(w.m_samples[1024].pressure, 0.0);

    // The next header starts a fresh burst.
    ASSERT_TRUE(w.Decode(nullptr, Header(300), true));
    EXPECT_FALSE(w.m_finished);
    EXPECT_EQ(w.m_sampleIndex, 0);
    EXPECT_EQ(w.m_samples[0].pressure, 0.0);
}

TEST(WaveDataSamples, OwnerFinishesAShortBurst)
{
    struct Case {
        int received;
        int missing;
    };
    for (const Case c : {Case{980, 44}, Case{512, 512}}) {
        auto wHolder = Configured();
        CWaveData& w = *wHolder;
        ASSERT_TRUE(w.Decode(nullptr, Header(1024), true));
        for (int i = 0; i < c.received; ++i)
            ASSERT_TRUE(w.Decode(nullptr, Sample(), true));
        EXPECT_FALSE(w.m_finished);
        // A burst that stops early does not finish by itself; the owner has to close it. The
        // missing count is then the expected count less the received one, 1024 - 980 = 44, and the
        // burst still counts as valid.
        w.FinishBurst();
        EXPECT_TRUE(w.m_valid);
        EXPECT_EQ(w.m_missing, c.missing);
        EXPECT_EQ(w.m_samples[c.received].present, 0);
        EXPECT_EQ(w.m_samples[1023].pressure, 0.0);
        w.FinishBurst();   // a second call changes nothing
        EXPECT_EQ(w.m_missing, c.missing);
    }
}

TEST(WaveDataSamples, DamagedSampleKeepsItsSlot)
{
    auto wHolder = Configured();
    CWaveData& w = *wHolder;
    ASSERT_TRUE(w.Decode(nullptr, Header(4), true));
    ASSERT_TRUE(w.Decode(nullptr, Sample(1000), true));
    // The damaged sample is refused but still uses up slot 1, so the next one lands in slot 2 and
    // the later samples keep their places in time.
    EXPECT_FALSE(w.Decode(nullptr, WithBadChecksum(Sample(2000)), false));
    ASSERT_TRUE(w.Decode(nullptr, Sample(3000), true));
    // A sample the reader found damaged is counted missing too.
    ASSERT_TRUE(w.Decode(nullptr, Sample(4000), false));
    EXPECT_TRUE(w.m_finished);
    EXPECT_EQ(w.m_missing, 2);
    EXPECT_EQ(w.m_samples[1].present, 0);
    EXPECT_EQ(w.m_samples[1].pressure, 0.0);
    EXPECT_NEAR(w.m_samples[2].pressure, 3.0, 1e-12);
    EXPECT_EQ(w.m_samples[3].present, 0);

    // A damaged header or an unframed piece takes no slot.
    auto otherHolder = Configured();
    CWaveData& other = *otherHolder;
    ASSERT_TRUE(other.Decode(nullptr, Header(4), true));
    Bytes cut = Sample();
    cut.resize(20);
    EXPECT_FALSE(other.Decode(nullptr, cut, false));
    // The header's own checksum decides here, although the reader called it good. The running
    // burst keeps its count of 4 instead of taking 8.
    EXPECT_FALSE(other.Decode(nullptr, WithBadChecksum(Header(8)), true));
    EXPECT_EQ(other.m_sampleIndex, 0);
    EXPECT_EQ(other.m_sampleCount, 4);
}

TEST(WaveDataSamples, OtherIdsTakeNoSlot)
{
    auto wHolder = Configured();
    CWaveData& w = *wHolder;
    ASSERT_TRUE(w.Decode(nullptr, Header(4), true));
    // A profile inside a burst (id 0x39) and any other structure change nothing.
    ASSERT_TRUE(w.Decode(nullptr, StructureBuilder(0x39, 4 * 3 * 2 + 40).Build(), true));
    ASSERT_TRUE(w.Decode(nullptr, BuildVelocityData({}), true));
    EXPECT_EQ(w.m_sampleIndex, 0);
}

TEST(WaveDataSamples, SamplesWithoutAUsableHeaderStayInTheSlots)
{
    // Before any header: slot 0 is filled and the burst ends at once.
    auto wHolder = Configured();
    CWaveData& w = *wHolder;
    ASSERT_TRUE(w.Decode(nullptr, Sample(1000), true));
    EXPECT_TRUE(w.m_finished);
    EXPECT_EQ(w.m_sampleIndex, 1);

    // A header announcing 0 samples: the first sample ends the burst.
    auto zeroHolder = Configured();
    CWaveData& zero = *zeroHolder;
    ASSERT_TRUE(zero.Decode(nullptr, Header(0), true));
    // The first sample finishes the burst and the other 2999 are dropped, so a count of 0 cannot
    // drive the index past the slots.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(zero.Decode(nullptr, Sample(), true));
    EXPECT_EQ(zero.m_sampleIndex, 1);
    EXPECT_TRUE(zero.m_finished);
}

TEST(WaveDataCopy, CopiesTheBurstButNotTheSuvScale)
{
    auto aHolder = Configured();
    CWaveData& a = *aHolder;
    // Flag 0x01 sets the source's scale to 0.2. The copy still shows its own 0.1 at the end, so
    // SUV samples decoded into a copy use that scale until a header sets another.
    ASSERT_TRUE(a.Decode(nullptr, Header(2, 0x01), true));
    ASSERT_TRUE(a.Decode(nullptr, Sample(5000), true));
    a.m_zlr = 1;
    auto bHolder = std::make_unique<CWaveData>();
    CWaveData& b = *bHolder;
    b.Copy(a);
    EXPECT_EQ(b.m_instrumentType, 3);
    EXPECT_EQ(b.m_zlr, 1);
    EXPECT_EQ(b.m_sampleIndex, 1);
    EXPECT_NEAR(b.m_samples[0].pressure, 5.0, 1e-12);
    EXPECT_EQ(b.m_instrumentTime.wMinute, 8);
    EXPECT_EQ(b.m_suvVelocityScale, 0.1);
}

}  // namespace
