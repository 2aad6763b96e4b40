// Read services of the data file object: the measurement search, reading the
// records and wave bursts of a file, averaging two profiles and the
// near-surface current.
#include <cmath>

#include "files_test_support.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace {

SYSTEMTIME At(int minute, int second = 0) { return MakeSystemTime(2024, 5, 6, 7, minute, second); }

// All cells of all beams carry the same velocity, so a test can give each profile its own value
// and see from m_cell[0] which one was decoded last.
Bytes Profile20(const SYSTEMTIME& t, std::int16_t velocity = 100, DWORD pressure = 0)
{
    testsupport::ProfileFields p;
    p.id = 0x20;
    p.beams = 3;
    p.cells = 4;
    p.sensor.clock = t;
    p.sensor.pressure = pressure;
    p.velocity.assign(3, std::vector<std::int16_t>(4, velocity));
    return testsupport::BuildProfile(p);
}

constexpr int kBurstSamples = 1024;

class ReadTest : public FilesTest {
protected:
    // The sample count goes into the plan before the file is written, to match bursts of 1024
    // samples. The processing parameters are reset once the file is open, so that bursts are
    // processed with the defaults. ASSERT cannot be used in a function that returns a value, hence
    // EXPECT.
    std::string Write(DataFileBuilder& b, CXqFile& f)
    {
        b.Plan().WaveSamples = kBurstSamples;
        std::string path = b.Write(dir.Path().string());
        EXPECT_TRUE(f.OpenDataFile(path, true, false));
        f.m_procPar = ProcessingParameters();
        return path;
    }
};

}  // namespace

TEST_F(ReadTest, MeasurementsAreListedWithTheWaveFollowsFlag)
{
    DataFileBuilder b(HolderSpec(3), 4);
    const Bytes p0 = Profile20(At(0)), p1 = Profile20(At(1)), p2 = Profile20(At(2)), p3 = Profile20(At(3));
    testsupport::SensorStructureFields sensorFields;
    const Bytes sensor = testsupport::BuildSensorStructure(sensorFields);
    b.Add(p0).Add(Burst(At(0, 30), 8))          // profile, then a wave header: wave follows
        .Add(p1).Add(sensor).Add(Burst(At(1, 30), 8))   // a sensor between
        .Stray(5).Add(p2).Add(p3);               // the last profile is the file's last structure
    CXqFile f;
    Write(b, f);

    struct Listed {
        std::uint64_t position;
        double date;
        std::int32_t waveFollows;
    };
    std::vector<Listed> listed;
    std::uint64_t position = 0;
    // The limit ends the loop should the search never return 0; the number found is asserted
    // below.
    for (int guard = 0; guard < 10; ++guard) {
        plat::OleDateTime time;
        std::int32_t follows = -1;
        std::uint64_t from = position;
        // The position goes in as the place to search from and comes back as the start of the
        // profile found: 0 becomes 784. The return value is where to search next, or 0 when there
        // is no further measurement.
        const std::uint64_t next = f.FindNextMeasurement(from, time, follows);
        if (next == 0)
            break;
        listed.push_back({from, time.GetDate(), follows});
        position = next;
    }
    ASSERT_EQ(listed.size(), 4u);
    // A header of 60 bytes and 8 samples of 24 bytes, together 252.
    const std::uint64_t burstSize = 60 + 8 * 24;
    const std::uint64_t expected[] = {784, 784 + p0.size() + burstSize,
                                      784 + 2 * p0.size() + 2 * burstSize + sensor.size() + 5,
                                      784 + 3 * p0.size() + 2 * burstSize + sensor.size() + 5};
    // The first profile alone has a wave header straight after it. The sensor structure ahead of
    // the second burst is enough to leave the flag at 0.
    const std::int32_t follows[] = {1, 0, 0, 0};
    const SYSTEMTIME times[] = {At(0), At(1), At(2), At(3)};
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listed[i].position, expected[i]);
        EXPECT_EQ(listed[i].waveFollows, follows[i]);
        EXPECT_NEAR(listed[i].date, Date(times[i]), 1e-9);
    }
}

// Neither structure counts as a measurement, one being damaged and the other too large, so the
// very first search returns 0.
TEST_F(ReadTest, DamagedOrOversizedProfilesAreNotListed)
{
    DataFileBuilder b(HolderSpec(3, 1000, 4), 128);
    testsupport::ProfileFields big;
    big.id = 0x2A;
    big.beams = 4;
    big.cells = 128;   // 2104 bytes
    big.sensor.clock = At(0);
    b.AddDamaged(Profile20(At(1))).Add(testsupport::BuildProfile(big));
    CXqFile f;
    Write(b, f);
    std::uint64_t position = 0;
    plat::OleDateTime time;
    std::int32_t follows = 0;
    EXPECT_EQ(f.FindNextMeasurement(position, time, follows), 0u);
}

TEST_F(ReadTest, ReadingFromTheStartProcessesEveryBurst)
{
    DataFileBuilder b(HolderSpec(3), 4);
    b.Add(Profile20(At(0), 200, 10000)).Add(Burst(At(0, 30), kBurstSamples, 1)).Add(Profile20(At(1), 300, 10000)).Add(Burst(At(1, 30), kBurstSamples, 2));
    CXqFile f;
    Write(b, f);
    const DWORD before = f.m_wave.m_processedBursts;
    // Position 0 reads the whole file: both bursts are processed, and the second profile, read
    // last, remains in m_current. A start at a profile's own position ends with that measurement
    // instead.
    f.ReadRecordsFrom(0);
    EXPECT_EQ(f.m_wave.m_processedBursts - before, 2u);
    EXPECT_DOUBLE_EQ(f.m_current.m_cell[0].velocity[0], 300 * f.m_velocityScale);

    EXPECT_TRUE(f.m_wave.m_resultsValid);
    EXPECT_GT(f.m_wave.m_wavePar.hm0, 0.5f);
    CWaveDataEx target;
    f.GetWaveResults(target);
    EXPECT_EQ(target.m_wavePar.hm0, f.m_wave.m_wavePar.hm0);
    EXPECT_EQ(target.m_resultsValid, f.m_wave.m_resultsValid);
    EXPECT_EQ(target.m_burstPressure, f.m_wave.m_burstPressure);
    EXPECT_EQ(target.m_currentSpeed, f.m_wave.m_currentSpeed);
    EXPECT_EQ(target.m_lowCount, f.m_wave.m_lowCount);
}

TEST_F(ReadTest, ReadingFromAPositionStopsAfterItsMeasurement)
{
    DataFileBuilder b(HolderSpec(3), 4);
    const Bytes p0 = Profile20(At(0), 200), p1 = Profile20(At(1), 300), p2 = Profile20(At(2), 400);
    b.Add(p0).Add(p1).Add(Burst(At(1, 30), kBurstSamples, 2)).Add(p2).Add(Burst(At(2, 30), kBurstSamples, 3));
    CXqFile f;
    Write(b, f);
    // From the first profile: the next profile of the same id ends the read.
    const DWORD before = f.m_wave.m_processedBursts;
    f.ReadRecordsFrom(784);
    EXPECT_DOUBLE_EQ(f.m_current.m_cell[0].velocity[0], 200 * f.m_velocityScale);
    EXPECT_EQ(f.m_wave.m_processedBursts, before);
    // From the second: its burst is processed, the third profile is not read.
    f.ReadRecordsFrom(784 + p0.size());
    EXPECT_DOUBLE_EQ(f.m_current.m_cell[0].velocity[0], 300 * f.m_velocityScale);
    // The first read processed no burst, so the count taken before it still serves. The value 300
    // above, not 400, shows that the read ended ahead of the third profile.
    EXPECT_EQ(f.m_wave.m_processedBursts - before, 1u);
}

TEST_F(ReadTest, AFileThatCannotBeReadIsAFailure)
{
    DataFileBuilder b(HolderSpec(3), 4);
    b.Add(Profile20(At(0), 77));
    CXqFile f;
    Write(b, f);
    EXPECT_TRUE(f.ReadRecordsFrom(0));
    EXPECT_DOUBLE_EQ(f.m_current.m_cell[0].velocity[0], 77 * f.m_velocityScale);
    // Closed under the reader: nothing can be read, and that is no success.
    f.Close();
    EXPECT_FALSE(f.ReadRecordsFrom(0));
}

TEST_F(ReadTest, HostileSizesDoNotReachTheDecoders)
{
    DataFileBuilder b(HolderSpec(3), 4);
    Bytes huge = {0xA5, 0x20, 0xFF, 0xFF};   // declares 131070 bytes
    // The zeros contain no 0xA5, so a reader that steps over the bad structure next meets the real
    // profile.
    huge.resize(400, 0);
    b.Add(huge).Add(Profile20(At(0), 77));
    CXqFile f;
    Write(b, f);
    f.ReadRecordsFrom(0);
    EXPECT_DOUBLE_EQ(f.m_current.m_cell[0].velocity[0], 77 * f.m_velocityScale);
    EXPECT_FALSE(f.DispatchRecord(Bytes{0xA5, 0x20, 0xFF, 0xFF}));
}

// The mean is written into the first profile, which gets a matching checksum. Means are cut
// towards zero: temperatures 7 and 8 give 7, and velocities -11 and -14 give -12.
TEST_F(ReadTest, AveragingTwoProfiles)
{
    testsupport::ProfileFields p;
    p.id = 0x21;
    p.beams = 3;
    p.cells = 2;
    p.sensor.clock = At(0);
    p.sensor.heading = 3500;
    p.sensor.pitch = -15;
    p.sensor.temperature = 7;
    p.sensor.pressure = 0x010001;
    p.velocity = {{10, -11}, {20, 21}, {-30, 31}};
    p.amplitude = {{10, 11}, {20, 21}, {30, 31}};
    Bytes first = testsupport::BuildProfile(p);
    p.sensor.clock = At(0, 20);
    p.sensor.heading = 300;
    p.sensor.pitch = -20;
    p.sensor.temperature = 8;
    p.sensor.pressure = 0x020000;
    p.velocity = {{13, -14}, {20, 22}, {-31, 30}};
    p.amplitude = {{11, 11}, {20, 22}, {31, 30}};
    const Bytes second = testsupport::BuildProfile(p);

    CXqFile::AverageProfiles(MutableByteView(first), second, 3, 2);
    const ByteView a(first);
    EXPECT_TRUE(IsStructureValid(a));
    BcdClock clock;
    clock.Read(a, 4);
    EXPECT_NEAR(BcdClockToDate(clock), Date(At(0, 10)), 1e-9);
    // Headings are averaged across north: 350 counts as -10, and (-10 + 30) / 2 = 10 degrees,
    // where a plain mean would give 190.
    EXPECT_EQ(a.I16(18), 100);                 // 350 and 30 degrees average to 10
    EXPECT_EQ(a.I16(20), -17);                 // truncated towards zero
    EXPECT_EQ(a.I16(28), 7);
    // The pressure is split into a high byte at 24 and a low word at 26 but has to be averaged as
    // one number: 0x030001 / 2 = 0x018000. The half left over from the high bytes goes into the
    // low word as 0x8000.
    EXPECT_EQ((a.U8(24) << 16) | a.U16(26), 0x018000);
    const std::int16_t velocities[] = {11, -12, 20, 21, -30, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.I16(30 + 2 * i), velocities[i]) << i;
    const BYTE amplitudes[] = {10, 11, 20, 21, 30, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.U8(42 + i), amplitudes[i]) << i;
}

// The instrument is closer to the surface than its blanking distance, and the result is still
// taken from the second cell. Its raw values 300 and 400 differ widely from the 1 and 2 of the
// first cell, so a wrong cell would show.
TEST_F(ReadTest, NearSurfaceCellIsBounded)
{
    DataFileBuilder b(HolderSpec(3), 4);
    testsupport::ProfileFields p;
    p.id = 0x20;
    p.beams = 3;
    p.cells = 4;
    p.sensor.clock = At(0);
    p.sensor.pressure = 100;   // 0.1 dbar, less than the blanking
    p.velocity = {{1, 300, 5, 6}, {2, 400, 7, 8}, {3, 0, 0, 0}};
    b.Add(testsupport::BuildProfile(p));
    CXqFile f;
    Write(b, f);
    f.ReadRecordsFrom(0);
    double pressure = 0, speed = 0, direction = 0;
    f.GetNearSurfaceCurrent(pressure, speed, direction);
    const auto& cell = f.m_current.m_cell[1];
    EXPECT_DOUBLE_EQ(pressure, f.m_current.m_pressure);
    EXPECT_NEAR(speed, std::hypot(cell.velocity[0], cell.velocity[1]), 1e-12);
    // The first component is the sine part, so the angle is counted from the axis of the second.
    // Components of 3 to 4 give 36.87 degrees, and negative angles are moved into 0 to 360.
    double expectedDirection = std::atan2(cell.velocity[0], cell.velocity[1]) * 180 / M_PI;
    if (expectedDirection < 0)
        expectedDirection += 360;
    EXPECT_NEAR(direction, expectedDirection, 1e-9);
    EXPECT_GT(speed, 0.0);
}
