// The current-profile record: decoding of every structure id it stores,
// refusal of damaged and oversized structures, ping averaging, and its text
// lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/probe_check.h"
#include "data/records/current_data.h"
#include "support/data_builders.h"
#include "support/locale_scope.h"
#include "support/time_fixtures.h"

namespace {

using namespace testsupport;

// Each decode test sets up a CCurrentData, feeds it structures made by the Build helpers through
// Decode, and compares its public fields with values worked out by hand in physical units. The
// record keeps state from one Decode to the next: noise levels, the sample counter with its wraps,
// and the sums of a burst being averaged. The order of the calls is therefore part of what many
// tests check. The text tests skip decoding: they fill the fields directly and compare the Format
// results character by character, so a changed column width or separator fails them.
const SYSTEMTIME kClock = MakeSystemTime(2024, 3, 5, 14, 7, 9);

// A record set up by its owner: beams, configured cells, noise.
CCurrentData Configured(int beams, int cells, int instrumentType = 3)
{
    // Both cell counts start out equal, so a later difference between m_cells and
    // m_configuredCells can only come from a decoded structure. The noise is zero; tests that
    // depend on the noise put in their own levels afterwards.
    CCurrentData r;
    r.m_instrumentType = instrumentType;
    r.m_beams = beams;
    r.m_configuredCells = cells;
    r.m_cells = cells;
    r.m_noise.fill(0);
    r.m_largestPendingCount = 1;
    return r;
}

// Compares bit patterns for the cells and the measurement time, so even 0.0 against -0.0 counts as
// a change. Noise, status, stage values and averaging state are not compared: a test that relies
// on this for "unchanged" says nothing about those fields.
bool SameBytes(const CCurrentData& a, const CCurrentData& b)
{
    return std::memcmp(&a.m_cell, &b.m_cell, sizeof a.m_cell) == 0 && a.m_pressure == b.m_pressure &&
           a.m_cells == b.m_cells && a.m_decoded == b.m_decoded && a.m_sampleNumber == b.m_sampleNumber &&
           std::memcmp(&a.m_measurementTime, &b.m_measurementTime, sizeof(SYSTEMTIME)) == 0;
}

// Velocity counts are thousandths of a metre per second (100 becomes 0.1), and the pressure is
// scaled by the same factor (100000 becomes 100.0). The sensor error word ends up unscaled in
// m_status.
TEST(CurrentDataDecode, SingleCellVelocityData)
{
    struct Case {
        const char* name;
        BYTE id;
        int beams;
        std::array<double, 4> velocity;
        std::array<WORD, 4> amplitude;
    };
    // Velocities 100, -200, 300 counts and amplitudes 100, 110, 120; beams a
    // structure does not carry are 0.
    const Case cases[] = {
        {"3 beams", 0x01, 3, {0.1, -0.2, 0.3, 0}, {100, 110, 120, 0}},
        {"2 beams", 0x01, 2, {0.1, -0.2, 0, 0}, {100, 110, 0, 0}},
        {"1 beam", 0x70, 1, {0.1, 0, 0, 0}, {100, 0, 0, 0}},
        {"with magnetometer", 0x81, 3, {0.1, -0.2, 0.3, 0}, {100, 110, 120, 0}},
        {"diagnostics", 0x80, 3, {0.1, -0.2, 0.3, 0}, {100, 110, 120, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCurrentData r = Configured(c.beams, 1);
        r.m_noise = {20, 20, 20, 20};
        // Presetting all beams to 9 makes leftovers visible: for the 1-beam case beams 1 and 2
        // must read 0 afterwards, which works only if Decode clears what the structure does not
        // carry.
        r.m_cell[0].velocity = {9, 9, 9, 9};
        r.m_cell[0].amplitude = {9, 9, 9, 9};
        VelocityFields f;
        f.id = c.id;
        f.beams = c.beams;
        f.sensor.clock = kClock;
        f.sensor.error = 0x0102;
        f.sensor.pressure = 100000;
        f.velocity = {100, -200, 300};
        f.amplitude = {100, 110, 120};
        f.sampleNumber = 4711;
        ASSERT_TRUE(r.Decode(nullptr, BuildVelocityData(f)));
        // Covers three beams, the number the builder is given values for; the fourth entry of each
        // expected array is not compared.
        for (int b = 0; b < 3; ++b) {
            EXPECT_NEAR(r.m_cell[0].velocity[b], c.velocity[b], 1e-12) << b;
            EXPECT_EQ(r.m_cell[0].amplitude[b], c.amplitude[b]) << b;
        }
        EXPECT_EQ(r.m_status, 0x0102);
        EXPECT_NEAR(r.m_pressure, 100.0, 1e-9);
        EXPECT_EQ(r.m_measurementTime.wMinute, 7);
        EXPECT_EQ(r.m_receiveTime.wHour, 14);
        EXPECT_EQ(r.m_decoded, 1);
        if (c.id == 0x81) {
            EXPECT_EQ(r.m_sampleNumber, 4711);
        }
    }
}

// The signal is computed while decoding, from the noise already held by the record, so the noise
// has to be set before Decode is called.
TEST(CurrentDataDecode, SignalIsTheAmplitudeAboveNoise)
{
    CCurrentData r = Configured(3, 1);
    r.m_noise = {20, 20, 20, 0};
    VelocityFields f;
    f.amplitude = {100, 110, 120};
    ASSERT_TRUE(r.Decode(nullptr, BuildVelocityData(f)));
    // 0.43 per count above noise: (100 - 20) * 0.43 = 34.4, (110 - 20) * 0.43 = 38.7 and (120 -
    // 20) * 0.43 = 43.0. The means run over the three configured beams: 330 / 3 = 110 and 116.1 /
    // 3 = 38.7.
    EXPECT_NEAR(r.m_cell[0].signal[0], 34.4, 1e-9);
    EXPECT_NEAR(r.m_cell[0].signal[1], 38.7, 1e-9);
    EXPECT_NEAR(r.m_cell[0].signal[2], 43.0, 1e-9);
    EXPECT_EQ(r.m_cell[0].meanAmplitude, 110);
    EXPECT_NEAR(r.m_cell[0].meanSignal, 38.7, 1e-9);
}

// The structure carries its counter in one byte, so the record extends it: the step from 255 to 0
// adds one wrap of 256, giving 0 + 256 = 256 and then 1 + 256 = 257. This needs the same record
// for all four structures.
TEST(CurrentDataDecode, StilonCounterCountsWraps)
{
    CCurrentData r = Configured(3, 1, 1);
    const SYSTEMTIME given = MakeSystemTime(2024, 1, 2, 3, 4, 5);
    const int counters[] = {254, 255, 0, 1};
    const int expected[] = {254, 255, 256, 257};
    for (int i = 0; i < 4; ++i) {
        StilonVelocityFields f;
        f.counter = static_cast<BYTE>(counters[i]);
        f.velocity = {10, 20, 30};
        f.correlation = {90, 80, 70};
        ASSERT_TRUE(r.Decode(&given, BuildStilonVelocity(f)));
        EXPECT_EQ(r.m_sampleNumber, expected[i]);
    }
    EXPECT_EQ(r.m_counterWraps, 1);
    EXPECT_EQ(r.m_cell[0].meanCorrelation, 80);
    // The second of the measurement time, 5, is that of the time handed to Decode as its first
    // argument.
    EXPECT_EQ(r.m_receiveTime.wYear, 2024);
    EXPECT_EQ(r.m_measurementTime.wSecond, 5);

    // A velocity header restarts the count.
    NoiseHeaderFields h;
    h.noise = {5, 6, 7, 8};
    ASSERT_TRUE(r.Decode(nullptr, BuildNoiseHeader(h)));
    EXPECT_EQ(r.m_sampleNumber, 0);
    EXPECT_EQ(r.m_counterWraps, 0);
    // All four noise bytes are stored although this record has three beams.
    EXPECT_EQ(r.m_noise[3], 8);
}

// Checks that the wrap count belongs to one burst. Each burst opens with a noise header, which has
// to put the counter and the wraps back to zero before the first sample arrives.
TEST(CurrentDataDecode, ABurstCountsItsSamplesFromZeroAfterItsHeader)
{
    const SYSTEMTIME given = MakeSystemTime(2024, 1, 2, 3, 4, 5);
    struct Case {
        const char* name;
        int type;
        BYTE header;
        std::function<Bytes(BYTE)> sample;
    } cases[] = {
        {"Stilon", 1, 0x12,
         [](BYTE counter) {
             StilonVelocityFields f;
             f.counter = counter;
             return BuildStilonVelocity(f);
         }},
        {"Pointelo", 6, 0x50,
         [](BYTE counter) {
             PointeloVelocityFields f;
             f.beams = 1;
             f.counter = counter;
             f.velocity = {{5}};
             return BuildPointeloVelocity(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record's beam count has to fit the structures: the Pointelo sample is built with one
        // beam, the Stilon one is read with three.
        CCurrentData r = Configured(c.type == 6 ? 1 : 3, 1, c.type);
        NoiseHeaderFields h;
        h.id = c.header;
        // The first burst, then a second that ran past its counter's wrap.
        const std::vector<std::pair<std::vector<int>, std::vector<int>>> bursts = {
            {{0, 1, 2}, {0, 1, 2}},
            {{0, 1, 255, 0, 1}, {0, 1, 255, 256, 257}},
            {{0, 1, 2}, {0, 1, 2}},
        };
        // The bursts run on one record, so the third shows whether the second left anything
        // behind: with the earlier wrap still counted, its first sample would be numbered 256 or
        // more instead of 0. In the second burst the jump from 1 to 255 is no wrap, while the
        // following 255 to 0 is.
        for (const auto& [counters, numbers] : bursts) {
            ASSERT_TRUE(r.Decode(nullptr, BuildNoiseHeader(h)));
            for (std::size_t i = 0; i < counters.size(); ++i) {
                ASSERT_TRUE(r.Decode(&given, c.sample(static_cast<BYTE>(counters[i]))));
                EXPECT_EQ(r.m_sampleNumber, numbers[i]) << i;
            }
        }
    }
}

// The second analog word arrives as two separate bytes, put together as high * 256 + low: 0x12 and
// 0x34 give 0x1234. With mode 0 both raw values stay 0 even though the structure carries them.
TEST(CurrentDataDecode, StilonAnalogWordsOnlyInRawMode)
{
    StilonVelocityFields f;
    f.analog1 = 1234;
    f.analog2High = 0x12;
    f.analog2Low = 0x34;
    for (int mode : {0, 2}) {
        CCurrentData r = Configured(3, 1, 1);
        r.m_analogInput1Mode = r.m_analogInput2Mode = mode;
        ASSERT_TRUE(r.Decode(nullptr, BuildStilonVelocity(f)));
        EXPECT_EQ(r.m_analogInput1Raw, mode == 2 ? 1234 : 0);
        EXPECT_EQ(r.m_analogInput2Raw, mode == 2 ? 0x1234 : 0);
    }
}

// Noise headers of three ids fill the same m_noise array, byte by byte. Id 0x50 alone lifts a 0 to
// 1, since its levels are logarithms of amplitude over noise and a zero divisor would give no
// finite value.
TEST(CurrentDataDecode, NoiseHeaders)
{
    struct Case {
        BYTE id;
        std::array<BYTE, 4> noise;
        std::array<WORD, 4> expected;
    };
    const Case cases[] = {
        {0x50, {0, 1, 2, 3}, {1, 1, 2, 3}},   // Pointelo: at least 1
        {0x12, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {0x41, {9, 8, 7, 6}, {9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        CCurrentData r = Configured(3, 1);
        NoiseHeaderFields f;
        f.id = c.id;
        f.noise = c.noise;
        ASSERT_TRUE(r.Decode(nullptr, BuildNoiseHeader(f)));
        EXPECT_EQ(r.m_noise, c.expected) << int(c.id);
    }
}

// For this structure the cell count comes from the structure itself: the record is configured for
// one cell and has eight after decoding. m_status keeps byte 2 as it came.
TEST(CurrentDataDecode, PointeloCellsFromTheStructure)
{
    CCurrentData r = Configured(1, 1, 6);
    r.m_noise = {10, 0, 0, 0};
    PointeloVelocityFields f;
    f.beams = 1;
    f.cells = 8;   // byte 2 = 0x1C
    f.velocity = {{1, 2, 3, 4, 5, 6, 7, 8}};
    f.amplitude = {{100, 10, 0, 1, 1, 1, 1, 1}};
    const Bytes s = BuildPointeloVelocity(f);
    ASSERT_EQ(s[2], 0x1C);
    ASSERT_TRUE(r.Decode(nullptr, s));
    EXPECT_EQ(r.m_cells, 8);
    EXPECT_EQ(r.m_status, 0x1C);
    EXPECT_NEAR(r.m_cell[7].velocity[0], 0.008, 1e-12);
    EXPECT_NEAR(r.m_cell[0].signal[0], 20.0, 1e-9);   // 20 log10(100 / 10)
    // Amplitude equal to noise gives 20 log10(10 / 10) = 0. The next cell, with amplitude 0 taken
    // as 1, gives 20 log10(1 / 10) = -20.
    EXPECT_NEAR(r.m_cell[1].signal[0], 0.0, 1e-9);
    // An amplitude of 0 counts as 1: the level stays finite.
    EXPECT_NEAR(r.m_cell[2].signal[0], -20.0, 1e-9);

    // A noise below 2 counts as 1.
    r.m_noise[0] = 1;
    // Decoding the same bytes again recomputes the levels from the changed noise: 20 log10(100 /
    // 1) = 40, where the first pass gave 20.
    ASSERT_TRUE(r.Decode(nullptr, s));
    EXPECT_NEAR(r.m_cell[0].signal[0], 40.0, 1e-9);
}

// One set of field values is sent through six profile ids, so the differences between the ids show
// up as differences in the expected values: velocity scale, presence of correlations, and where
// stage or pressure goes.
TEST(CurrentDataDecode, ProfilesOfEveryForm)
{
    struct Case {
        BYTE id;
        double scale;   // m/s per count the profile uses
        bool correlation;
    };
    const Case cases[] = {{0x20, 0.001, false}, {0x21, 0.001, false}, {0x24, 0.001, false},
                          {0x28, 0.001, false}, {0x40, 0.001, false}, {0x2A, 0.0001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        CCurrentData r = Configured(3, 2);
        // A scale unlike the usual 0.001 tells the two sources apart: 200 counts must come out as
        // 0.2 for the ids with a fixed scale and as 0.02 for 0x2A, which uses the scale held by
        // the record.
        r.m_velocityScale = 0.0001;   // ignored by all but 0x2A
        r.m_noise = {10, 10, 10, 0};
        ProfileFields f;
        f.id = c.id;
        f.cells = 2;
        f.sensor.clock = kClock;
        f.sensor.pressure = 12345;
        f.sensor.error = 0x55;
        f.velocity = {{100, 200}, {-100, -200}, {5, 6}};
        f.amplitude = {{50, 60}, {70, 80}, {90, 100}};
        f.correlation = {{1, 2}, {3, 4}, {5, 6}};
        f.stage = 2500;
        f.stageQuality = 7;
        ASSERT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        EXPECT_EQ(r.m_cells, 2);
        EXPECT_NEAR(r.m_cell[1].velocity[0], 200 * c.scale, 1e-12);
        EXPECT_NEAR(r.m_cell[0].velocity[1], -100 * c.scale, 1e-12);
        EXPECT_EQ(r.m_cell[1].amplitude[2], 100);
        // (100 - 10) counts above noise at 0.43 each, 38.7. The linear rule applies to all the ids
        // here, unlike the logarithm used for Pointelo.
        EXPECT_NEAR(r.m_cell[1].signal[2], 90 * 0.43, 1e-9);
        EXPECT_EQ(r.m_cell[1].meanAmplitude, (80 + 60 + 100) / 3);
        EXPECT_EQ(r.m_cell[1].correlation[1], c.correlation ? 4 : 0);
        // Id 0x28 reports a stage, 2500 thousandths being 2.5, and its pressure reads 0 although
        // the fields given to the builder include one.
        if (c.id == 0x28) {
            EXPECT_EQ(r.m_pressure, 0.0);
            EXPECT_NEAR(r.m_stage, 2.5, 1e-12);
            EXPECT_EQ(r.m_stageQuality, 7);
        } else if (c.id == 0x40) {
            EXPECT_EQ(r.m_status, 0x55);
        } else {
            EXPECT_NEAR(r.m_pressure, 12.345, 1e-9);
        }
        EXPECT_EQ(r.m_measurementTime.wDay, 5);
    }
}

TEST(CurrentDataDecode, AmplitudeProfileWithBeamLevels)
{
    CCurrentData r = Configured(3, 2);
    // This profile form carries amplitudes but no velocities. The old velocity of 1 has to become
    // 0, or values of an earlier structure would be shown beside the new amplitudes.
    r.m_cell[0].velocity = {1, 1, 1, 1};
    ProfileFields f;
    f.id = 0x29;
    f.cells = 2;
    f.amplitude = {{50, 60}, {70, 80}, {90, 100}};
    f.beamLevel = {123, 456, 789, 0};
    f.headerValueA = 1500;
    f.headerValueB = 2500;
    ASSERT_TRUE(r.Decode(nullptr, BuildProfile(f)));
    EXPECT_EQ(r.m_cell[0].velocity[0], 0.0);
    EXPECT_EQ(r.m_cell[1].amplitude[1], 80);
    // Beam levels are in tenths, 789 becoming 78.9, whereas the two header values are in
    // thousandths.
    EXPECT_NEAR(r.m_beamLevels[2], 78.9, 1e-9);
    EXPECT_NEAR(r.m_headerValueA, 1.5, 1e-12);
    EXPECT_NEAR(r.m_headerValueB, 2.5, 1e-12);
}

TEST(CurrentDataDecode, ACellCountOtherThanConfiguredIsReadByItsOwnLayout)
{
    // Profiles of 20 cells where 25 are configured: shown as they are (not
    // as zeros), and the record says that the two differ.
    for (BYTE id : {BYTE(0x20), BYTE(0x21)}) {
        SCOPED_TRACE(int(id));
        CCurrentData r = Configured(3, 25);
        ProfileFields f;
        f.id = id;
        f.cells = 20;
        f.sensor.clock = kClock;
        f.velocity.assign(3, std::vector<std::int16_t>(20, 0));
        f.amplitude.assign(3, std::vector<BYTE>(20, 0));
        // Rising values in one velocity beam and one amplitude beam give every cell its own
        // number. Offsets worked out from the 25 configured cells instead of the 20 present would
        // pick up other bytes. The last cell, 19, must read 100 + 19 = 119 counts, or 0.119, and
        // amplitude 50 + 19 = 69.
        for (int c = 0; c < 20; ++c) {
            f.velocity[1][static_cast<std::size_t>(c)] = static_cast<std::int16_t>(100 + c);
            f.amplitude[2][static_cast<std::size_t>(c)] = static_cast<BYTE>(50 + c);
        }
        EXPECT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        EXPECT_EQ(r.m_cells, 20);
        // A differing cell count is not an error: Decode succeeds and reports the difference
        // through this flag. It describes the latest profile, so the next one of 25 cells has to
        // reset it.
        EXPECT_TRUE(r.m_layoutDiffers);
        EXPECT_EQ(r.m_measurementTime.wYear, 2024);
        EXPECT_EQ(r.m_decoded, 1);
        EXPECT_DOUBLE_EQ(r.m_cell[19].velocity[1], 0.119);
        EXPECT_EQ(r.m_cell[19].amplitude[2], 69);

        // A profile of the configured cells clears the note.
        f.cells = 25;
        f.velocity.assign(3, std::vector<std::int16_t>(25, 0));
        f.amplitude.assign(3, std::vector<BYTE>(25, 0));
        EXPECT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        EXPECT_EQ(r.m_cells, 25);
        EXPECT_FALSE(r.m_layoutDiffers);
    }
}

// With m_vl4rx set, the status bit 0x02 in the structure picks the velocity scale: 1000 counts are
// 0.1 with the bit and 1.0 without it. Cell size and blanking arrive in millimetres and replace
// the values of the record.
TEST(CurrentDataDecode, Vl4rxHighResolutionTakesItsOwnScaleAndGeometry)
{
    for (bool fine : {false, true}) {
        CCurrentData r = Configured(3, 1);
        r.m_vl4rx = 1;
        ProfileFields f;
        f.id = 0x2A;
        f.sensor.status = fine ? 0x02 : 0x00;
        f.velocity = {{1000}};
        f.cellSizeMm = 250;
        f.blankingMm = 400;
        f.milliseconds = 250;
        ASSERT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        EXPECT_NEAR(r.m_cell[0].velocity[0], fine ? 0.1 : 1.0, 1e-12);
        EXPECT_NEAR(r.m_cellSize, 0.25, 1e-12);
        EXPECT_NEAR(r.m_blankingDistance, 0.4, 1e-12);
        EXPECT_EQ(r.m_measurementTime.wMilliseconds, 250);
    }
}

// The second series of this structure lands in the signal field in hundredths, 150 becoming 1.5.
// 0xFFFF marks a value that is absent; it has to become kNoDataValue and not be scaled to 655.35.
TEST(CurrentDataDecode, CellVelocityAndFlags)
{
    CCurrentData r = Configured(2, 3);
    CellFlagsFields f;
    f.beams = 2;
    f.cells = 3;
    f.velocity = {{100, 200, 300}, {-1, -2, -3}};
    f.second = {{0xFFFF, 150, 0}, {1, 2, 3}};
    f.status = {0x01, 0x80, 0x00};
    f.invalid = {0, 1, 0};
    ASSERT_TRUE(r.Decode(nullptr, BuildCellFlags(f)));
    EXPECT_NEAR(r.m_cell[2].velocity[0], 0.3, 1e-12);
    EXPECT_EQ(r.m_cell[0].signal[0], kNoDataValue);
    EXPECT_NEAR(r.m_cell[1].signal[0], 1.5, 1e-12);
    EXPECT_EQ(r.m_cellStatus[1], 0x80);
    EXPECT_EQ(r.m_cellInvalid[1], 1);
    EXPECT_EQ(r.m_cellInvalid[0], 0);
}

// While averaging, the cells hold running sums, not means: two structures of 0.1 leave 0.2, with
// m_validCount saying what to divide by. An invalid cell adds nothing to the sum and raises
// m_flaggedCount instead. Its status is kept, but its invalid mark is not set at this stage.
TEST(CurrentDataDecode, CellFlagsAveragingSumsValidCells)
{
    CCurrentData r = Configured(1, 2);
    r.m_averaging = 1;
    CellFlagsFields f;
    f.beams = 1;
    f.cells = 2;
    f.velocity = {{100, 200}};
    f.second = {{100, 100}};
    f.status = {0x01, 0x02};
    f.invalid = {0, 1};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(r.Decode(nullptr, BuildCellFlags(f)));
    EXPECT_NEAR(r.m_cell[0].velocity[0], 0.2, 1e-12);
    EXPECT_EQ(r.m_cell[1].velocity[0], 0.0);
    EXPECT_EQ(r.m_validCount[0], 2);
    EXPECT_EQ(r.m_flaggedCount[1], 2);
    EXPECT_EQ(r.m_cellStatus[1], 0x02);
    EXPECT_EQ(r.m_cellInvalid[1], 0);
}

// Stage values are signed thousandths, -1200 becoming -1.2. Whether they are taken depends on the
// instrument type of the record, so the same structure is decoded once with type 4 and once with
// type 3.
TEST(CurrentDataDecode, StageAndOtherIds)
{
    StageFields s;
    s.pressure = 5000;
    s.stage = -1200;
    s.stageQuality = 3;
    s.pressureStage = 1300;
    s.pressureStageQuality = 4;
    s.headerValueB = 777;
    {
        CCurrentData r = Configured(3, 1, 4);
        ASSERT_TRUE(r.Decode(nullptr, BuildStage(s)));
        EXPECT_NEAR(r.m_pressure, 5.0, 1e-12);
        EXPECT_NEAR(r.m_stage, -1.2, 1e-12);
        EXPECT_EQ(r.m_stageQuality, 3);
        EXPECT_NEAR(r.m_pressureStage, 1.3, 1e-12);
        EXPECT_EQ(r.m_pressureStageQuality, 4);
        EXPECT_NEAR(r.m_headerValueB, 0.777, 1e-12);
    }
    // Instrument type 3 takes nothing from a stage structure; a Stilon system
    // structure only marks the record decoded.
    for (const Bytes& structure : {BuildStage(s), BuildStilonSystem({})}) {
        CCurrentData r = Configured(3, 1, 3);
        const CCurrentData before = r;
        ASSERT_TRUE(r.Decode(nullptr, structure));
        EXPECT_EQ(r.m_decoded, 1);
        // SameBytes compares m_decoded too, so the one expected change is undone before the rest
        // is compared with the earlier copy.
        r.m_decoded = 0;
        EXPECT_TRUE(SameBytes(r, before));
    }
}

TEST(CurrentDataDecode, ProbeCheckEchoEdge)
{
    // A step from low to high amplitude in each of three beams at the same place.
    std::vector<BYTE> samples;
    // Samples are laid out beam after beam, 40 for each, with the step between samples 19 and 20
    // of every beam.
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 40; ++i)
            samples.push_back(i < 20 ? 10 : 200);
    CCurrentData r = Configured(3, 1);
    ASSERT_TRUE(r.Decode(nullptr, BuildProbeCheck(3, 40, samples)));
    float edges[3];
    // The expected edge comes from FindEchoEdges on the same samples. This checks that Decode
    // passes on the right bytes, beam count and sample count; it does not check the edge search
    // itself.
    EXPECT_FLOAT_EQ(r.m_echoEdge, FindEchoEdges(ByteView(samples), 3, 40, edges));
}

// Decode has to complete its checks before it writes to the record: a refused structure must leave
// the previous measurement as it was, not half replaced.
TEST(CurrentDataDecode, RefusedStructuresLeaveTheRecordAsItWas)
{
    ProfileFields hr;
    hr.id = 0x2A;
    hr.cells = 4;
    Bytes overCount = BuildProfile(hr);
    overCount[35] = 60;   // more cells than the structure holds
    // The checksum is renewed after each patch. Otherwise the structure would be refused for its
    // checksum and the check of the cell count would not be reached.
    FixChecksum(overCount);
    Bytes flagsOver = BuildCellFlags({});
    flagsOver[13] = 200;
    FixChecksum(flagsOver);
    ProfileFields other;
    other.id = 0x2B;
    other.cells = 4;
    Bytes otherOver = BuildProfile(other);
    otherOver[52] = 1;   // 256 more cells
    FixChecksum(otherOver);
    Bytes velocity = BuildVelocityData({});
    Bytes truncated(velocity.begin(), velocity.begin() + 30);

    struct Case {
        const char* name;
        Bytes structure;
        int configuredCells;
    };
    const Case cases[] = {
        {"bad checksum", WithBadChecksum(BuildVelocityData({})), 1},
        {"cut short", truncated, 1},
        {"unknown id 0x27", StructureBuilder(0x27, 40).Build(), 1},
        {"velocity data too short for its beams", StructureBuilder(0x01, 34).Build(), 1},
        {"profile too short for its sensor block", StructureBuilder(0x29, 20).Build(), 0},
        {"high-resolution cell count beyond the bytes", overCount, 60},
        {"cell flags count beyond the bytes", flagsOver, 200},
        {"second form beyond 128 cells", otherOver, 4},
        {"configured cells beyond 128", BuildProfile(hr), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCurrentData r = Configured(3, c.configuredCells);
        // A non-zero velocity makes premature clearing visible; with a cell of zeros, a decoder
        // that wiped the cells before refusing would still pass.
        r.m_cell[0].velocity[0] = 0.5;
        const CCurrentData before = r;
        EXPECT_FALSE(r.Decode(nullptr, c.structure));
        EXPECT_TRUE(SameBytes(r, before));
    }
}

// Beams() replaces an unusable count with the default of the instrument type: 0 and 7 become 3 for
// type 3, and -1 becomes 4 for type 6. A count in range, such as 2, is kept.
TEST(CurrentDataDecode, BeamCountOutsideItsRangeCountsAsTheTypeDefault)
{
    struct Case {
        int beams;
        int type;
        int expected;
    };
    for (const Case& c : {Case{0, 3, 3}, Case{7, 3, 3}, Case{-1, 6, 4}, Case{2, 6, 2}}) {
        CCurrentData r = Configured(c.beams, 1, c.type);
        EXPECT_EQ(r.Beams(), c.expected);
        VelocityFields f;
        f.amplitude = {30, 60, 90};
        ASSERT_TRUE(r.Decode(nullptr, BuildVelocityData(f)));
        // The mean over beams has to divide by the corrected count. With the raw 0 of the first
        // case the division would give no finite number.
        EXPECT_TRUE(std::isfinite(r.m_cell[0].meanSignal));
    }
}

// Second-form high-resolution profiles (id 0x2B) of one cell and one beam
// with a velocity of v counts, amplitude a and sample number n.
Bytes SecondForm(DWORD n, std::int16_t v, BYTE a, DWORD pressure = 1000)
{
    // One cell and one beam keep the averages easy to work out by hand. The correlation is half
    // the amplitude in whole numbers, so amplitude 31 gives 15. The sample number matters most: 1
    // opens a new burst.
    ProfileFields f;
    f.id = 0x2B;
    f.beams = 1;
    f.cells = 1;
    f.sampleNumber = n;
    f.velocity = {{v}};
    f.amplitude = {{a}};
    f.correlation = {{static_cast<BYTE>(a / 2)}};
    f.sensor.pressure = pressure;
    f.sensor.clock = MakeSystemTime(2024, 3, 5, 10, 0, static_cast<int>(n % 60));
    return BuildProfile(f);
}

// Without averaging, each sample is reported at once, with a signal of 0.5 per amplitude count: 80
// * 0.5 = 40.
TEST(CurrentDataDecode, SecondFormWithoutAveragingCountsBursts)
{
    CCurrentData r = Configured(1, 1);
    const DWORD numbers[] = {1, 2, 3, 1, 2};
    for (DWORD n : numbers) {
        ASSERT_TRUE(r.Decode(nullptr, SecondForm(n, 100, 80)));
        EXPECT_EQ(r.m_sampleNumber, static_cast<int>(n));
        EXPECT_NEAR(r.m_cell[0].signal[0], 40.0, 1e-12);
        EXPECT_EQ(r.m_cell[0].correlation[0], 40);
    }
    // The numbers restart once, from 3 to 1. The expected 1 counts that restart and not the two
    // samples numbered 1.
    EXPECT_EQ(r.m_counterByte, 1);
}

// The end of a burst is recognised only when sample 1 of the next one arrives. That call publishes
// the mean of the finished burst and must also keep the new sample for the burst it opens.
TEST(CurrentDataDecode, AveragingReportsEachBurstAndStartsTheNextFromItsFirstSample)
{
    CCurrentData r = Configured(1, 1);
    r.m_averaging = 1;
    // Burst 1: samples 1-3 (velocities 100, 200, 600); burst 2: samples 1-2
    // (velocities 1000, 3000); then sample 1 of burst 3.
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(1, 100, 10, 1000)));
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(2, 200, 20, 2000)));
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(3, 600, 31, 3000)));
    EXPECT_EQ(r.m_pendingCount, 3);
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(1, 1000, 100, 9000)));
    // A pending count of 0 marks a finished average in the cells. The velocity is (0.1 + 0.2 +
    // 0.6) / 3 = 0.3 and the pressure (1 + 2 + 3) / 3 = 2. The amplitude is rounded to a whole
    // number, while the signal keeps its fraction, 30.5 / 3.
    EXPECT_EQ(r.m_pendingCount, 0);
    EXPECT_EQ(r.m_largestPendingCount, 3);
    EXPECT_NEAR(r.m_cell[0].velocity[0], 0.3, 1e-12);
    EXPECT_EQ(r.m_cell[0].amplitude[0], 20);            // 61 / 3 rounded
    EXPECT_NEAR(r.m_cell[0].signal[0], 61 * 0.5 / 3, 1e-12);
    EXPECT_EQ(r.m_cell[0].correlation[0], 10);          // (5 + 10 + 15) / 3
    EXPECT_NEAR(r.m_pressure, 2.0, 1e-12);

    ASSERT_TRUE(r.Decode(nullptr, SecondForm(2, 3000, 100, 1000)));
    // The count goes from 0 straight to 2 because sample 1 of this burst was held back when it
    // completed the burst before. Losing it would leave 3.0 as the mean velocity instead of 2.0.
    EXPECT_EQ(r.m_pendingCount, 2);
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(1, 0, 0)));
    EXPECT_EQ(r.m_pendingCount, 0);
    EXPECT_NEAR(r.m_cell[0].velocity[0], 2.0, 1e-12);   // (1.0 + 3.0) / 2: burst 2 only
    EXPECT_NEAR(r.m_pressure, 5.0, 1e-12);
    // Burst 2 had two samples, so the largest count stays at the 3 of burst 1.
    EXPECT_EQ(r.m_largestPendingCount, 3);
}

// Rounding is applied once, to the mean of the whole burst: cutting off the fraction would turn
// 20.67 into 20 instead of 21. The amplitudes of the third case add up to 764, so the sum needs
// more room than the byte each sample arrives in.
TEST(CurrentDataDecode, AveragedAmplitudesAndCorrelationsRoundHalfAwayFromZero)
{
    struct Case {
        std::vector<BYTE> amplitudes, correlations;
        WORD amplitude, correlation;
    } cases[] = {
        {{10, 20, 32}, {10, 20, 31}, 21, 20},      // 62 / 3 = 20.67, 61 / 3 = 20.33
        {{10, 11}, {0, 1}, 11, 1},                 // exact halves go up
        {{255, 255, 254}, {1, 1, 0}, 255, 1},      // 254.67 and 0.67
        {{40, 40, 40, 41}, {7, 7, 7, 8}, 40, 7},   // 40.25 and 7.25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.amplitudes));
        CCurrentData r = Configured(1, 1);
        r.m_averaging = 1;
        // Runs one step past the last amplitude on purpose: the extra step sends sample 1 of the
        // next burst. Its zeros must not enter the mean being checked.
        for (std::size_t i = 0; i <= c.amplitudes.size(); ++i) {
            // The samples of one burst, then sample 1 of the next completes it.
            const bool next = i == c.amplitudes.size();
            ProfileFields f;
            f.id = 0x2B;
            f.beams = 1;
            f.cells = 1;
            f.sampleNumber = next ? 1 : static_cast<DWORD>(i + 1);
            f.velocity = {{0}};
            f.amplitude = {{next ? BYTE{0} : c.amplitudes[i]}};
            f.correlation = {{next ? BYTE{0} : c.correlations[i]}};
            ASSERT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        }
        EXPECT_EQ(r.m_pendingCount, 0);
        EXPECT_EQ(r.m_cell[0].amplitude[0], c.amplitude);
        EXPECT_EQ(r.m_cell[0].correlation[0], c.correlation);
    }
}

// Averaging belongs to the record that is doing it. After the assignment the target has the cells,
// flags and beam count of the source, but not its averaging switch or pending count, so it does
// not carry on a burst begun elsewhere.
TEST(CurrentDataCopy, CopiesMeasuredValuesOnly)
{
    CCurrentData a = Configured(4, 2);
    a.m_cell[1].velocity[3] = 1.5;
    a.m_cellInvalid[1] = 1;
    a.m_averaging = 1;
    a.m_pendingCount = 5;
    a.m_decoded = 1;
    CCurrentData b;
    // Assigned to an existing object so that the assignment operator runs; an initialisation would
    // call the copy constructor instead.
    b = a;
    EXPECT_EQ(b.m_beams, 4);
    EXPECT_EQ(b.m_cell[1].velocity[3], 1.5);
    EXPECT_EQ(b.m_cellInvalid[1], 1);
    EXPECT_EQ(b.m_decoded, 1);
    EXPECT_EQ(b.m_averaging, 0);
    EXPECT_EQ(b.m_pendingCount, 0);
}

// --- text lines -------------------------------------------------------------

// Two cells of three beams: (0.1, 0.1, -0.02) and (-0.1, 0, 0).
CCurrentData TextRecord()
{
    // With these settings the first cell lies at blanking plus one cell size, 0.3 + 0.5 = 0.8, and
    // the second at 1.3. The velocities are chosen to give easily checked directions of 45 and 270
    // degrees.
    CCurrentData r = Configured(3, 2);
    r.m_cellSize = 0.5;
    r.m_blankingDistance = 0.3;
    r.m_cell[0].velocity = {0.1, 0.1, -0.02, 0};
    r.m_cell[0].amplitude = {100, 110, 120, 0};
    r.m_cell[0].correlation = {90, 80, 70, 0};
    r.m_cell[1].velocity = {-0.1, 0.0, 0.0, 0};
    r.m_cell[1].amplitude = {50, 60, 70, 0};
    r.m_cell[1].correlation = {10, 20, 30, 0};
    return r;
}

// Shared by two tests so that the same expected text is checked under different locales. Speed
// uses the first two components: sqrt(0.01 + 0.01) = 0.141; including the third, -0.02, would
// print 0.143. Direction runs clockwise from the second component, so (-0.1, 0) gives 270.
void ExpectGoldenLines()
{
    CCurrentData r = TextRecord();
    // Setting m_hr adds the three correlation columns and the trailing flag columns to the profile
    // lines.
    r.m_hr = 1;
    EXPECT_EQ(r.FormatProfileBlock(-1, 0),
              "  1   0.80   0.100   0.100  -0.020 100.0 110.0 120.0  90.0  80.0  70.0   0.141   45.00 0 0 0 0 0 0\n"
              "  2   1.30  -0.100   0.000   0.000  50.0  60.0  70.0  10.0  20.0  30.0   0.100  270.00 0 0 0 0 0 0\n");
    // The second argument is a burst index from 0, printed plus one, and the third is the sample
    // number. An index of -1 leaves out both prefix columns, as the amplitude line below shows.
    EXPECT_EQ(r.FormatBeamVelocityLine(0, 0, 5), "    1     5    0.100   -0.100\n");
    EXPECT_EQ(r.FormatBeamAmplitudeLine(2, -1, 3), " 120.0   70.0\n");
    EXPECT_EQ(r.FormatBeamCorrelationLine(1, 2, 7), "    3     7   80.0   20.0\n");
    EXPECT_EQ(r.FormatCsvHeader(";"),
              "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2;"
              "Speed#1(0.800m);Dir#1(0.800m);Speed#2(1.300m);Dir#2(1.300m)\n");
    // The data line holds the speed and direction pairs alone; the nine leading columns named in
    // the header are not part of it.
    EXPECT_EQ(r.FormatCsvLine(";"), "  0.141;  45.00;  0.100; 270.00\n");
}

TEST(CurrentDataText, GoldenLines)
{
    ExpectGoldenLines();
}

// Numbers must keep their decimal point whatever the process locale says, or files written on
// differently configured machines would not read alike.
TEST(CurrentDataText, GoldenLinesUnderACommaLocale)
{
    LocaleScope locale("de_DE.UTF-8");
    // Without this check a machine lacking the locale would run the comparison under its usual
    // one, and the test would pass without having tested anything.
    ASSERT_TRUE(locale.Active()) << "de_DE.UTF-8 locale missing: run the set-up script";
    ExpectGoldenLines();
}

// Four decimals need the fine velocity scale together with a burst index of at least 0 and a
// non-zero sample number. With the index -1 or the sample number 0, the beam line drops its prefix
// and falls back to three decimals.
TEST(CurrentDataText, FineVelocitiesOnlyWithABurstPrefix)
{
    CCurrentData r = TextRecord();
    r.m_velocityScale = 0.0001;
    EXPECT_EQ(r.FormatBeamVelocityLine(0, -1, 5), "   0.100   -0.100\n");
    EXPECT_EQ(r.FormatBeamVelocityLine(0, 0, 0), "   0.100   -0.100\n");
    EXPECT_EQ(r.FormatBeamVelocityLine(0, 0, 1), "    1     1   0.1000  -0.1000\n");
    EXPECT_EQ(r.FormatProfileBlock(0, 1).substr(0, 26), "  1   0.80  0.1000  0.1000");
}

// With m_cellZero set, numbering starts at 0 and the distance is index times cell size, without
// the blanking: 0.00, 0.50, 1.00. The CSV header still numbers its columns from 1 and prints these
// distances with two decimals instead of three.
TEST(CurrentDataText, CellNumbersAndDistances)
{
    CCurrentData r = Configured(1, 3);
    r.m_cellSize = 0.5;
    r.m_blankingDistance = 0.3;
    r.m_cellZero = 1;
    r.m_cellInvalid[0] = 1;   // never missing with the cell-zero flag
    const std::string block = r.FormatProfileBlock(-1, 0);
    EXPECT_EQ(block.substr(0, 10), "  0   0.00");
    EXPECT_NE(block.find("\n  1   0.50"), std::string::npos);
    EXPECT_NE(block.find("\n  2   1.00"), std::string::npos);
    EXPECT_EQ(block.find("-9.0"), std::string::npos);
    EXPECT_NE(r.FormatCsvHeader(",").find("Speed#1(0.00m),Dir#1(0.00m),Speed#2(0.50m)"), std::string::npos);

    r.m_cellZero = 0;
    r.m_cellSize = 1.0;
    r.m_blankingDistance = 0.5;
    // Back to the usual rule: 0.5 blanking + 1.0 cell size = 1.50 for cell 1.
    EXPECT_EQ(r.FormatProfileBlock(-1, 0).substr(0, 10), "  1   1.50");
}

// A missing cell keeps its line, number and distance, and -9 stands in for its measured values and
// for speed and direction, so the columns stay aligned.
TEST(CurrentDataText, MissingCellsAndBeamCoordinates)
{
    CCurrentData r = TextRecord();
    r.m_cellInvalid[1] = 1;
    EXPECT_EQ(r.FormatBeamVelocityLine(0, -1, 0), "   0.100   -9.000\n");
    EXPECT_EQ(r.FormatBeamAmplitudeLine(0, -1, 0), " 100.0   -9.0\n");
    const std::string block = r.FormatProfileBlock(-1, 0);
    EXPECT_EQ(block.substr(block.find('\n') + 1),
              "  2   1.30  -9.000  -9.000  -9.000  -9.0  -9.0  -9.0  -9.000   -9.00\n");

    // With coordinate system 2 the CSV line gives 0 for each speed and direction, even for the
    // first cell, which has non-zero velocities.
    r.m_coordinateSystem = 2;
    EXPECT_EQ(r.FormatCsvLine(";"), "  0.000;   0.00;  0.000;   0.00\n");
    // A separator of several characters is removed whole after the last column.
    EXPECT_EQ(r.FormatCsvLine(", "), "  0.000,    0.00,   0.000,    0.00\n");
}

// Zero cells is a valid state. A beam line shrinks to its prefix, or to a bare line end without
// one, and a profile block to an empty string. The CSV header must also lose the separator after
// AnalogIn2, here tried with one and with three characters.
TEST(CurrentDataText, NoCells)
{
    CCurrentData r = Configured(3, 0);
    r.m_cells = 0;
    EXPECT_EQ(r.FormatBeamVelocityLine(0, 1, 2), "    2     2 \n");
    EXPECT_EQ(r.FormatBeamVelocityLine(0, -1, 2), "\n");
    EXPECT_EQ(r.FormatCsvHeader(";"), "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2\n");
    EXPECT_EQ(r.FormatCsvHeader(" | "),
              "DateTime | Battery | Heading | Pitch | Roll | Pressure | Temperature | AnalogIn1 | AnalogIn2\n");
    EXPECT_EQ(r.FormatProfileBlock(-1, 0), "");
}

}  // namespace
