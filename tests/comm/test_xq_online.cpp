// The online reader's cutting, checks and announcements (driven without its
// thread), its ASCII lines and its recording files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "comm/xq_comm.h"
#include "data/files/xq_file.h"
#include "platform/file.h"
#include "platform/messages.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/file_size_limit.h"
#include "support/scripted.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"

using testsupport::Bytes;
using testsupport::QueueMessageTarget;

namespace
{

SYSTEMTIME When()
{
    return testsupport::MakeSystemTime(2024, 5, 6, 7, 8, 9);
}

Bytes Profile(int cells = 2, BYTE id = 0x20)
{
    testsupport::ProfileFields f;
    f.id = id;
    f.beams = 3;
    f.cells = cells;
    f.sensor.clock = When();
    f.velocity.assign(3, std::vector<std::int16_t>(static_cast<std::size_t>(cells), 100));
    f.amplitude.assign(3, std::vector<BYTE>(static_cast<std::size_t>(cells), 50));
    return testsupport::BuildProfile(f);
}

Bytes WaveHeader(WORD samples)
{
    testsupport::WaveHeaderFields f;
    f.clock = When();
    f.samples = samples;
    return testsupport::BuildWaveHeader(f);
}

Bytes WaveSample()
{
    return testsupport::BuildWaveSample({});
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class Reader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.m_ownerWnd = &owner;
        link.m_instrumentType = kInstrumentQumo;
        link.m_beamCount = 3;
        link.m_cellCount = 2;
        link.m_currentData.m_configuredCells = 2;
        link.m_currentData.m_beams = 3;
        link.ResetReader();
    }

    void Feed(const Bytes& bytes)
    {
        SYSTEMTIME t = When();
        link.ReaderInput(bytes.data(), static_cast<DWORD>(bytes.size()), &t);
    }

    // The messages posted so far as (msg, wParam) pairs.
    std::vector<std::pair<UINT, WPARAM>> Posted()
    {
        std::vector<std::pair<UINT, WPARAM>> out;
        for (const auto& m : owner.Drain())
            out.emplace_back(m.msg, m.wParam);
        return out;
    }

    std::size_t Count(const std::vector<std::pair<UINT, WPARAM>>& posted, UINT msg, WPARAM w)
    {
        return static_cast<std::size_t>(std::count(posted.begin(), posted.end(), std::make_pair(msg, w)));
    }

    testsupport::ManualClock clock;
    testsupport::ClockScope clockScope{clock};
    QueueMessageTarget owner;
    CXqComm link;
};

using Msg = std::pair<UINT, WPARAM>;

TEST_F(Reader, CuttingTheStream)
{
    const Bytes p = Profile();
    struct Case {
        const char* name;
        std::vector<Bytes> reads; // one chunk per read, the clock moves 200 ms between reads
        std::size_t decoded;      // structures handled (announced, as each read is 200 ms apart)
        std::size_t checksumErrors;
    } cases[] = {
        {"whole", {p}, 1, 0},
        {"starts in the middle of one", {Join({Bytes(p.begin() + 7, p.end()), p})}, 1, 0},
        {"split over two reads", {Bytes(p.begin(), p.begin() + 50), Bytes(p.begin() + 50, p.end())}, 1, 0},
        {"garbage between", {Join({Bytes{0x11, 0x22, 0x33}, p, Bytes{0x44, 0x55}})}, 1, 0},
        {"head record id is not data", {Join({Bytes{0xA5, 0x04, 0x70, 0x00}, p})}, 1, 0},
        {"size field too small", {Join({Bytes{0xA5, 0x20, 0x00, 0x00, 0xA5, 0x21, 0x02, 0x00}, p})}, 1, 0},
        {"checksum error", {testsupport::WithBadChecksum(p), p}, 1, 1},
        // The cut one is taken with the start of the next: one checksum error.
        {"cut structure then a whole one", {Bytes(p.begin(), p.begin() + 30), p}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.ResetReader();
        owner.Drain();
        for (const Bytes& read : c.reads) {
            clock.Advance(200);
            Feed(read);
        }
        const auto posted = Posted();
        EXPECT_EQ(Count(posted, WM_NEW_RECORD, 0x20), c.decoded);
        EXPECT_EQ(Count(posted, WM_COMM_ERROR, 1), c.checksumErrors);
    }
}

TEST_F(Reader, AnnouncementsAreThrottledExceptForStilonAndPointelo)
{
    const Bytes two = Join({Profile(), Profile()});
    struct Case {
        int type;
        std::size_t announced;
    } cases[] = {
        {kInstrumentQumo, 1}, {kInstrumentCorvaneProfiler, 1}, {kInstrumentStilon, 2}, {kInstrumentPointelo, 2}};
    for (const Case& c : cases) {
        link.m_instrumentType = c.type;
        link.ResetReader();
        owner.Drain();
        clock.Advance(500);
        Feed(two);
        EXPECT_EQ(Posted().size(), c.announced) << c.type;
    }
    // After 100 ms the next one is announced again.
    link.m_instrumentType = kInstrumentQumo;
    link.ResetReader();
    clock.Advance(500);
    Feed(Profile());
    owner.Drain();
    clock.Advance(99);
    Feed(Profile());
    EXPECT_TRUE(Posted().empty());
    clock.Advance(1);
    Feed(Profile());
    EXPECT_EQ(Posted().size(), 1u);
}

TEST_F(Reader, WaveBurstsAreAnnouncedWhenComplete)
{
    struct Case {
        const char* name;
        std::vector<Bytes> structures;
        std::size_t bursts; // WM_NEW_RECORD with 0x34
    } cases[] = {
        {"three of three", {WaveHeader(3), WaveSample(), WaveSample(), WaveSample()}, 1},
        {"profile after two of four", {WaveHeader(4), WaveSample(), WaveSample(), Profile()}, 1},
        {"header of no samples", {WaveHeader(0), WaveSample(), WaveSample(), WaveSample()}, 0},
        {"two of three", {WaveHeader(3), WaveSample(), WaveSample()}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.ResetReader();
        owner.Drain();
        clock.Advance(1000);
        // All within one read, well inside 100 ms.
        Bytes all;
        for (const Bytes& s : c.structures)
            all.insert(all.end(), s.begin(), s.end());
        Feed(all);
        EXPECT_EQ(Count(Posted(), WM_NEW_RECORD, 0x34), c.bursts);
        EXPECT_GT(link.m_waveData.m_sampleIndex, 0); // the samples reached the burst record
    }
}

TEST_F(Reader, OverflowAndNoiseThatLooksLikeAStructure)
{
    link.SetBufferSize(1024, 2, 0xA5);
    link.ResetReader();
    // A false sync byte with a size a profile can have (1000 bytes) holds the
    // stream until the buffer is full; then everything pending is dropped and
    // reported.
    Bytes noise{0xA5, 0x20, 0xF4, 0x01};
    noise.resize(600, 0x11);
    Feed(noise);
    EXPECT_TRUE(Posted().empty());
    Feed(Bytes(424, 0x22)); // pending + read == buffer size: an overflow
    const auto posted = owner.Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, WM_COMM_ERROR);
    EXPECT_EQ(posted[0].wParam, 1u);
    EXPECT_EQ(posted[0].lParam, 2);
    // The reader is in step again.
    clock.Advance(200);
    Feed(Profile());
    EXPECT_EQ(Count(Posted(), WM_NEW_RECORD, 0x20), 1u);
}

TEST_F(Reader, SuvWaveSamplesAreCutByTheirFixedLength)
{
    // Bytes 2-3 of an SUV sample are its first value (x 0.1), not a size: 120
    // would read as 240 bytes, -5 as 131062.
    const std::int16_t firsts[] = {120, -5, 30};
    Bytes stream = WaveHeader(4);
    for (std::int16_t first : firsts) {
        testsupport::WaveSampleFields f;
        f.suvFirst = first;
        f.pressure = 2500;
        const Bytes sample = testsupport::BuildSuvWaveSample(f);
        ASSERT_EQ(sample.size(), 24u);
        stream.insert(stream.end(), sample.begin(), sample.end());
    }
    const Bytes profile = Profile();
    stream.insert(stream.end(), profile.begin(), profile.end());
    link.m_instrumentType = kInstrumentStilon; // every record announced
    // Read by read as the port delivers them.
    for (std::size_t at = 0; at < stream.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, stream.size() - at);
        Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
    const auto posted = Posted();
    EXPECT_EQ(Count(posted, WM_NEW_RECORD, 0x36), 3u);
    EXPECT_EQ(Count(posted, WM_NEW_RECORD, 0x20), 1u);
    EXPECT_EQ(Count(posted, WM_COMM_ERROR, 1), 0u);
    ASSERT_EQ(link.m_waveData.m_sampleIndex, 3);
    const double expected[] = {12.0, -0.5, 3.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(link.m_waveData.m_samples[static_cast<std::size_t>(i)].suvFirst, expected[i]) << i;
        EXPECT_DOUBLE_EQ(link.m_waveData.m_samples[static_cast<std::size_t>(i)].pressure, 2.5) << i;
    }
}

TEST_F(Reader, AFalseSyncInADamagedSampleLosesNothingBehindIt)
{
    // A wave sample damaged on the line so that bytes 10-13 read as the start
    // of a structure: sync, an accepted id and a size.
    struct Case {
        const char* name;
        Bytes falseStart;
        std::size_t checksumErrors; // the damaged sample, and a false start that was waited for
    } cases[] = {
        {"profile of 8160 bytes (longer than any profile)", {0xA5, 0x20, 0xF0, 0x0F}, 1},
        {"wave header of its own length", {0xA5, 0x31, 0x1E, 0x00}, 2},
        {"stage structure past its largest", {0xA5, 0x42, 0x00, 0x08}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.ResetReader();
        owner.Drain();
        Bytes damaged = WaveSample();
        std::copy(c.falseStart.begin(), c.falseStart.end(), damaged.begin() + 10);
        Bytes stream = Join({WaveHeader(1024), damaged});
        constexpr int kGood = 400; // 9600 bytes: more than the 8 KiB buffer
        for (int i = 0; i < kGood; ++i) {
            testsupport::WaveSampleFields f;
            f.pressure = static_cast<WORD>(1000 + i);
            const Bytes sample = testsupport::BuildWaveSample(f);
            stream.insert(stream.end(), sample.begin(), sample.end());
        }
        for (std::size_t at = 0; at < stream.size(); at += 512) {
            const std::size_t n = std::min<std::size_t>(512, stream.size() - at);
            Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() + static_cast<std::ptrdiff_t>(at + n)));
        }
        // Checksum errors only, no overflow.
        std::vector<std::pair<WPARAM, LPARAM>> errors;
        for (const auto& m : owner.Drain())
            if (m.msg == WM_COMM_ERROR)
                errors.emplace_back(m.wParam, m.lParam);
        EXPECT_EQ(errors, (std::vector<std::pair<WPARAM, LPARAM>>(c.checksumErrors, {1, 1})));
        // The damaged sample keeps its slot as a missing one; all others arrive.
        EXPECT_EQ(link.m_waveData.m_sampleIndex, kGood + 1);
        EXPECT_EQ(link.m_waveData.m_missing, 1);
        EXPECT_DOUBLE_EQ(link.m_waveData.m_samples[kGood].pressure, 1.399);
    }
}

TEST_F(Reader, MagnetometerSamplesOfADownLookingInstrument)
{
    // y and z are turned for a down-looking instrument (status bit 0) in and
    // outside a calibration; only a calibration collects the samples.
    struct Case {
        BYTE status;
        bool calibrating;
        std::array<std::int16_t, 3> shown;
        BOOL down;
        std::size_t collected;
    } cases[] = {
        {0x00, false, {100, 200, -300}, 0, 0},
        {0x01, false, {100, -200, 300}, 1, 0},
        {0x01, true, {100, -200, 300}, 1, 1},
        {0x00, true, {100, 200, -300}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << int(c.status) << (c.calibrating ? " calibrating" : ""));
        link.m_compassCalib.BeginRun(CCompassCalib::kCompass, FALSE, 0);
        link.m_calibrationMode = c.calibrating ? 1 : 0;
        link.m_orientationDown = c.down ? 0 : 1; // the opposite of what the sample says
        testsupport::SensorStructureFields f;
        f.statusAndPressureHigh = c.status;
        const Bytes sensor = testsupport::WithWords(testsupport::BuildSensorStructure(f),
                                                    {{18, 100}, {20, 200}, {22, static_cast<WORD>(-300)}});
        ASSERT_TRUE(link.ProcessRecord(nullptr, ByteView(sensor)));
        EXPECT_EQ(link.m_sensorData.m_magX, c.shown[0]);
        EXPECT_EQ(link.m_sensorData.m_magY, c.shown[1]);
        EXPECT_EQ(link.m_sensorData.m_magZ, c.shown[2]);
        EXPECT_EQ(link.m_orientationDown, c.down);
        EXPECT_EQ(link.m_compassCalib.SampleCount(), c.collected);
    }
}

TEST_F(Reader, InertialAttitudeReplacesTheCompassOfAStilonWithTheUnit)
{
    // Orientation: 36.87 degrees about z, then 20 degrees about x (as floats).
    testsupport::ImuFields imu;
    imu.orientation = {0.8f, 0.5638156f, 0.2052121f, -0.6f, 0.7517541f, 0.2736161f, 0.0f, -0.3420202f, 0.9396926f};
    testsupport::StilonSystemFields system;
    system.clock = When();
    system.heading = 1234; // 123.4 degrees
    system.pitch = 56;
    system.roll = -78;
    struct Case {
        bool unit;
        double heading, pitch, roll; // after the inertial packet and after the next system structure
        std::array<double, 3> velocity;
    } cases[] = {
        {true, 24.463769344860083, 34.32008438722787, -126.86989864435091, {0.35369751453399656, 0.12, -0.022317585349082944}},
        {false, 123.4, 5.6, -7.8, {0.1, 0.2, 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit ? "with the unit" : "without");
        link.m_instrumentType = kInstrumentStilon;
        link.m_conf.SetHeadWord(2, c.unit ? 0x0107 : 0x0007);
        link.m_insData.Reset();
        ASSERT_TRUE(link.ProcessRecord(nullptr, ByteView(testsupport::BuildStilonSystem(system))));
        // No packet yet: the compass stays.
        EXPECT_DOUBLE_EQ(link.m_sensorData.m_heading, 123.4);
        link.m_currentData.m_cell[0].velocity = {0.1, 0.2, 0.3, 0.0};
        ASSERT_TRUE(link.ProcessRecord(nullptr, ByteView(testsupport::BuildImu(imu))));
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(link.m_currentData.m_cell[0].velocity[k], c.velocity[k], 1e-7) << k;
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "inertial packet" : "next system structure");
            EXPECT_NEAR(link.m_sensorData.m_heading, c.heading, 1e-5);
            EXPECT_NEAR(link.m_sensorData.m_pitch, c.pitch, 1e-5);
            EXPECT_NEAR(link.m_sensorData.m_roll, c.roll, 1e-5);
            ASSERT_TRUE(link.ProcessRecord(nullptr, ByteView(testsupport::BuildStilonSystem(system))));
        }
    }
}

TEST_F(Reader, RecordHandlerChecks)
{
    // Probe check with checksum word 0: taken whatever it holds; id 0x03 is
    // never tested and gives the ensemble its arrival time.
    Bytes probe = testsupport::BuildProbeCheck(3, 2, {1, 2, 3, 4, 5, 6});
    probe[probe.size() - 1] = probe[probe.size() - 2] = 0;
    probe[8] ^= 0xFF;
    EXPECT_TRUE(link.ProcessRecord(nullptr, ByteView(probe)));
    EXPECT_EQ(link.m_latestProbeCheck[8], probe[8]);

    Bytes time = testsupport::StructureBuilder(0x03, 12).Build();
    time[10] ^= 0x55; // a wrong checksum
    SYSTEMTIME arrival = When();
    arrival.wSecond = 42;
    EXPECT_TRUE(link.ProcessRecord(&arrival, ByteView(time)));
    EXPECT_EQ(link.m_currentData.m_measurementTime.wSecond, 42);

    // A wave sample with a checksum error is refused after its report.
    owner.Drain();
    EXPECT_FALSE(link.ProcessRecord(nullptr, ByteView(testsupport::WithBadChecksum(WaveSample()))));
    EXPECT_EQ(Posted(), (std::vector<Msg>{{WM_COMM_ERROR, 1}}));

    // Longer than any structure: refused without a report.
    Bytes huge = testsupport::StructureBuilder(0x22, 8194).Build();
    EXPECT_FALSE(link.ProcessRecord(nullptr, ByteView(huge)));
    EXPECT_TRUE(Posted().empty());

    // A damaged structure whose size passes its checksum is not copied into
    // an area too small for it.
    Bytes longPointelo = testsupport::StructureBuilder(0x50, 60).U8(20, 0x77).Build();
    EXPECT_TRUE(link.ProcessRecord(nullptr, ByteView(longPointelo)));
    EXPECT_NE(link.m_latest50[0], kStructureSync);
    EXPECT_EQ(link.m_latestRecord[20], 0x77);
}

// ---------------------------------------------------------------------------
// ASCII lines

class Ascii : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.m_beamCount = 3;
        link.m_cellCount = 2;
        CCurrentData& cur = link.m_currentData;
        cur.m_measurementTime = When();
        cur.m_pressure = 10.123;
        cur.m_stage = 1.5;
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 3; ++b) {
                cur.m_cell[c].velocity[b] = 0.1 * (b + 1) * (c == 0 ? 1 : -1);
                cur.m_cell[c].amplitude[b] = static_cast<WORD>(100 + 10 * c + b);
                cur.m_cell[c].correlation[b] = static_cast<WORD>(90 - b);
            }
        CSensorData& sen = link.m_sensorData;
        sen.m_error = 0x0102;
        sen.m_status = 0x0003;
        sen.m_battery = 12.5;
        sen.m_soundSpeed = 1500.0;
        sen.m_heading = 90.0;
        sen.m_pitch = 1.5;
        sen.m_roll = -2.0;
        sen.m_temperature = 15.25;
        sen.m_analogInput1 = 100;
        sen.m_analogInput2 = 200;
    }
    CXqComm link;
};

TEST_F(Ascii, GoldenLines)
{
    const std::string sensor =
        "05 06 2024 07 08 09    2    3  12.5 1500.0  90.0   1.5  -2.0  10.123  15.25   100   200 3   2\n";
    EXPECT_EQ(link.AsciiText(0x20), sensor + "  1    0.100    0.200    0.300 100 101 102\n"
                                             "  2   -0.100   -0.200   -0.300 110 111 112\n");
    EXPECT_EQ(link.AsciiText(0x29), sensor + "  1 100 101 102\n"
                                             "  2 110 111 112\n");
    // Distance 1 in the pressure column.
    EXPECT_EQ(link.AsciiText(0x28).substr(0, sensor.size()),
              "05 06 2024 07 08 09    2    3  12.5 1500.0  90.0   1.5  -2.0   1.500  15.25   100   200 3   2\n");

    // The high-resolution firmware adds the correlations.
    link.m_conf.SetHardwareWord(15, kFirmwareOptionHighResolution);
    EXPECT_EQ(link.AsciiText(0x20), sensor + "  1    0.100    0.200    0.300 100 101 102  90  89  88\n"
                                             "  2   -0.100   -0.200   -0.300 110 111 112  90  89  88\n");
}

TEST_F(Ascii, SingleCellSpeedAndDirection)
{
    link.m_currentData.m_cell[0].velocity = {0.3, 0.4, 0.0, 0.0};
    const std::string start = "05 06 2024 07 08 09    2    3   0.300   0.400   0.000 100 101 102  12.5 1500.0  90.0"
                              "   1.5  -2.0  10.123  15.25   100   200";
    EXPECT_EQ(link.AsciiText(0x01), start + "   0.500    36.9\n");
    link.m_conf.SetUserWord(16, 2); // beam coordinates
    EXPECT_EQ(link.AsciiText(0x01), start + "   0.000     0.0\n");
}

TEST_F(Ascii, PointeloLineAndIdsWithoutText)
{
    link.m_beamCount = 1;
    link.m_cellCount = 1;
    link.m_fileMarkCount = 2;
    link.m_currentData.m_sampleNumber = 10;
    link.m_currentData.m_status = 0x05;
    link.m_currentData.m_noise = {0, 0, 0, 0}; // divides by 1
    link.m_conf.SetUserWord(8, 2000);
    link.m_instrumentType = kInstrumentPointelo;
    testsupport::TempDir dir;
    link.m_binaryOutput = 0;
    ASSERT_TRUE(link.OpenOnlineFiles(dir.File("p"), FALSE, FALSE, TRUE)); // sets the sample interval
    EXPECT_EQ(link.AsciiText(0x51), "    2     0.400       10 00000101   0.1000   100   40.0    90\n");
    for (int id : {0x02, 0x03, 0x07, 0x30, 0x31, 0x36})
        EXPECT_EQ(link.AsciiText(id), "") << id;
}

TEST_F(Ascii, PointeloTimeColumnStartsAtZeroAfterEachHeader)
{
    // 25 samples a second (user word 8 = 50000 / 25): the time column is the
    // sample number times 0.04 s, counted from the burst's header.
    link.m_beamCount = 1;
    link.m_cellCount = 1;
    link.m_fileMarkCount = 0;
    link.m_conf.SetUserWord(8, 2000);
    link.m_instrumentType = kInstrumentPointelo;
    CCurrentData& cur = link.m_currentData;
    cur.m_instrumentType = kInstrumentPointelo;
    cur.m_beams = 1;
    cur.m_configuredCells = 1;
    testsupport::TempDir dir;
    link.m_binaryOutput = 0;
    ASSERT_TRUE(link.OpenOnlineFiles(dir.File("p"), FALSE, FALSE, TRUE)); // sets the sample interval

    testsupport::NoiseHeaderFields header;
    header.id = 0x50;
    testsupport::PointeloVelocityFields sample;
    sample.beams = 1;
    sample.velocity = {{100}};
    auto columns = [&](int counter) {
        sample.counter = static_cast<BYTE>(counter);
        EXPECT_TRUE(link.ProcessRecord(nullptr, ByteView(testsupport::BuildPointeloVelocity(sample))));
        return link.AsciiText(0x51).substr(0, 24);
    };
    for (int burst = 0; burst < 2; ++burst) {
        SCOPED_TRACE(burst);
        ASSERT_TRUE(link.ProcessRecord(nullptr, ByteView(testsupport::BuildNoiseHeader(header))));
        EXPECT_EQ(columns(0), "    0     0.000        0");
        EXPECT_EQ(columns(1), "    0     0.040        1");
        EXPECT_EQ(columns(2), "    0     0.080        2");
        // The counter's byte wraps within the burst.
        EXPECT_EQ(columns(255), "    0    10.200      255");
        EXPECT_EQ(columns(0), "    0    10.240      256");
    }
}

// ---------------------------------------------------------------------------
// Recording files

// The binary file as a list: "H" configuration header, "T:<text>" text
// records, "D<n>" data chunks of the test (n = first byte).
std::vector<std::string> Parse(const std::vector<std::uint8_t>& file)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at >= 784 && file[at] == 0xA5 && file[at + 1] == 0x05) {
            out.push_back("H");
            at += 784;
        } else if (file.size() - at >= 16 && file[at] == 0xA5 && file[at + 1] == 0x0F) {
            const char* start = reinterpret_cast<const char*>(file.data() + at + 10);
            std::string text(start, strnlen(start, file.size() - at - 10));
            out.push_back("T:" + text);
            at += text.size() + 16;
        } else {
            out.push_back("D" + std::to_string(file[at]));
            at += 8; // every test chunk is 8 bytes
        }
    }
    return out;
}

TEST(Recording, TextRecordLayout)
{
    struct Case {
        std::string text;
        WORD words;
        std::size_t bytes;
    } cases[] = {{"File info:", 13, 26}, {"File mark: 1", 14, 28}, {"abc", 9, 19}};
    for (const Case& c : cases) {
        const auto r = CXqComm::BuildTextRecord(c.text, When());
        EXPECT_EQ(r.size(), c.bytes) << c.text;
        EXPECT_EQ(r[2] | (r[3] << 8), c.words) << c.text;
        EXPECT_EQ(r[0], 0xA5);
        EXPECT_EQ(r[1], 0x0F);
        EXPECT_EQ(r[4], 0x08); // minute, BCD
        EXPECT_EQ(r[8], 0x24); // year
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 10), c.text.size()), c.text);
        EXPECT_TRUE(IsStructureValid(ByteView(r.data(), 2u * c.words))) << c.text;
    }
}

TEST(Recording, HeaderMarkAndTextOverStartStopAndSplit)
{
    testsupport::TempDir dir;
    CXqComm link;
    link.m_instrumentType = kInstrumentQumo;
    const Bytes hw = testsupport::BuildHardwareConfig();
    std::copy(hw.begin(), hw.end(), link.m_conf.Hardware().begin());
    const std::string base = dir.File("run");
    auto chunk = [&](BYTE first) {
        Bytes c(8, first);
        EXPECT_TRUE(link.SaveRecord(c.data(), 8));
    };
    auto file = [&](const std::string& path) {
        std::vector<std::uint8_t> data;
        plat::BinaryFile::ReadAll(path, data);
        return Parse(data);
    };
    // Opening steps of the document and the link's start and stop.
    struct Step {
        enum Kind { Open, OpenKeep, OpenAppend, Chunk, Text, Start, Stop, Close } kind;
        BYTE value = 0;
    };
    using K = Step::Kind;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"fresh file", {{K::Start}, {K::Open}, {K::Chunk, 1}, {K::Chunk, 2}}, {"H", "D1", "D2"}},
        {"user text", {{K::Start}, {K::Open}, {K::Chunk, 1}, {K::Text}, {K::Chunk, 2}}, {"H", "D1", "T:note", "D2"}},
        {"later run into the same file",
         {{K::Start}, {K::Open}, {K::Chunk, 1}, {K::Stop}, {K::Start}, {K::Chunk, 2}},
         {"H", "D1", "T:File mark: 1", "D2"}},
        {"split: each part starts with the header",
         {{K::Start},
          {K::Open},
          {K::Chunk, 1},
          {K::Close},
          {K::OpenKeep},
          {K::Chunk, 2},
          {K::Close},
          {K::OpenKeep},
          {K::Chunk, 3},
          {K::Close},
          {K::OpenKeep},
          {K::Chunk, 4}},
         // The last part (the name is the same without time stamps).
         {"H", "T:File mark: 3", "D4"}},
        {"append keeps what was there",
         {{K::Start}, {K::Open}, {K::Chunk, 1}, {K::Close}, {K::OpenAppend}, {K::Chunk, 2}},
         {"H", "D1", "H", "T:File mark: 1", "D2"}},
        {"nothing before opening, nothing after closing",
         {{K::Start}, {K::Chunk, 9}, {K::Open}, {K::Chunk, 1}, {K::Close}, {K::Chunk, 8}},
         {"H", "D1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.CloseDataFiles();
        std::remove((base + ".qmr").c_str());
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case K::Open:
                ASSERT_TRUE(link.OpenOnlineFiles(base, FALSE, FALSE, FALSE));
                break;
            case K::OpenKeep:
                ASSERT_TRUE(link.OpenOnlineFiles(base, FALSE, FALSE, TRUE));
                break;
            case K::OpenAppend:
                ASSERT_TRUE(link.OpenOnlineFiles(base, FALSE, TRUE, TRUE));
                break;
            case K::Chunk:
                chunk(s.value);
                break;
            case K::Text:
                EXPECT_TRUE(link.WriteTextRecord("note"));
                break;
            case K::Start:
                link.m_fileMarkCount = 0;
                break; // what a start does
            case K::Stop:
                link.m_fileMarkWritten = 0;
                break; // what a stop does before it closes
            case K::Close:
                link.CloseDataFiles();
                break;
            }
        }
        link.CloseDataFiles();
        EXPECT_EQ(file(base + ".qmr"), c.expected);
    }
}

// A write that fails stops the recording: both files are closed, the file
// and the system's reason are kept for the owner window, which is told once,
// and what was written before the failure stays in the file. A recording
// handed over to the companion service is not written, and nothing is said.
TEST(Recording, AFailedWriteStopsTheRecordingAndSaysWhy)
{
    struct Case {
        const char* name;
        bool ascii;          // the ASCII file is recorded (binary off), else the binary file
        std::uint64_t limit; // file-size limit in bytes; 0: the disk is full for the file
        bool mark;           // the user's text mark comes before the chunks
        bool handedOver;
        int code;            // the error kept; 0: nothing failed
        std::vector<std::string> kept; // the binary file afterwards (limit cases)
    } cases[] = {
        {"disk full at the header", false, 0, false, false, ENOSPC, {}},
        {"file-size limit inside the third chunk", false, 784 + 20, false, false, EFBIG, {"H", "D1", "D2", "D3"}},
        {"text mark on a full disk", false, 0, true, false, ENOSPC, {}},
        {"ASCII file on a full disk", true, 0, false, false, ENOSPC, {}},
        {"handed over to the companion service", false, 0, false, true, 0, {}},
    };
    const Bytes hw = testsupport::BuildHardwareConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        QueueMessageTarget owner;
        CXqComm link;
        link.m_ownerWnd = &owner;
        link.m_instrumentType = kInstrumentQumo;
        std::copy(hw.begin(), hw.end(), link.m_conf.Hardware().begin());
        link.m_binaryOutput = c.ascii ? 0 : 1;
        link.m_asciiOutput = c.ascii ? 1 : 0;
        const std::string path = dir.File(c.ascii ? "run.qma" : "run.qmr");
        std::optional<testsupport::FullDisk> full;
        if (c.limit == 0)
            full.emplace(path);
        ASSERT_TRUE(link.OpenOnlineFiles(dir.File("run"), FALSE, FALSE, FALSE));
        link.m_handedOver = c.handedOver ? 1 : 0;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.limit != 0)
                limit.emplace(c.limit);
            if (c.mark)
                link.WriteTextRecord("note");
            for (BYTE n = 1; n <= 4; ++n) {
                const Bytes chunk(8, n);
                link.SaveRecord(chunk.data(), 8);
                link.WriteAsciiRecord(ByteView(Profile()));
            }
        }
        const plat::FileError failure = link.TakeRecordingFailure();
        EXPECT_EQ(owner.CountOf(WM_RECORDING_FAILED), c.code != 0 ? 1u : 0u);
        EXPECT_EQ(failure.code, c.code) << failure.Text();
        if (c.code != 0) {
            EXPECT_EQ(failure.path, path);
            EXPECT_FALSE(link.m_filesOpen);
            EXPECT_FALSE(link.IsDataFileOpen());
            EXPECT_FALSE(link.TakeRecordingFailure().IsSet()); // taken once
        }
        if (c.limit != 0) {
            std::vector<std::uint8_t> data;
            ASSERT_TRUE(plat::BinaryFile::ReadAll(path, data));
            EXPECT_EQ(data.size(), c.limit);
            EXPECT_EQ(Parse(data), c.kept);
        }
    }
}

TEST(Recording, BinaryOffAndAsciiFileNames)
{
    testsupport::TempDir dir;
    CXqComm link;
    struct Case {
        int type;
        const char* extension;
    } cases[] = {{kInstrumentStilon, ".sta"}, {kInstrumentCorvaneProfiler, ".pra"}, {kInstrumentQumo, ".qma"},
                 {kInstrumentRavik, ".rva"},  {kInstrumentMeridane, ".mda"},        {kInstrumentPointelo, ".pta"},
                 {kInstrumentCorvane, ".cra"}};
    link.m_asciiOutput = 1;
    link.m_binaryOutput = 0;
    for (const Case& c : cases) {
        link.m_instrumentType = c.type;
        ASSERT_TRUE(link.OpenOnlineFiles(dir.File("a"), FALSE, FALSE, FALSE));
        Bytes chunk(8, 1);
        EXPECT_TRUE(link.SaveRecord(chunk.data(), 8));
        EXPECT_TRUE(link.WriteTextRecord("x"));
        link.CloseDataFiles();
        EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("a") + c.extension))) << c.extension;
        EXPECT_FALSE(std::filesystem::exists(dir.File("a.qmr")));
    }
    // An ASCII file that cannot be opened: nothing is open afterwards.
    link.m_binaryOutput = 1;
    EXPECT_FALSE(link.OpenOnlineFiles(dir.File("no/such/folder/a"), FALSE, FALSE, FALSE));
    EXPECT_FALSE(link.m_filesOpen);
    EXPECT_FALSE(link.IsDataFileOpen());
    // A binary file that cannot be made fails the opening and closes the
    // ASCII file opened before it.
    link.m_asciiOutput = 1;
    std::filesystem::create_directory(dir.File("b.qmr"));
    link.m_instrumentType = kInstrumentQumo;
    EXPECT_FALSE(link.OpenOnlineFiles(dir.File("b"), FALSE, FALSE, FALSE));
    EXPECT_FALSE(link.m_filesOpen);
    EXPECT_FALSE(link.IsDataFileOpen());
    // Reopen mode without a path writes nothing and succeeds.
    link.m_asciiReopen = 1;
    link.m_asciiFilePath.clear();
    EXPECT_TRUE(link.WriteAsciiRecord(ByteView(Profile())));
}

// A Pointelo recording gets its "File info:" record before a chunk that
// starts a velocity sample where the last structure ended; a chunk is
// whatever one read returned, so one can start inside a sample whose data
// hold the sync byte and the sample's id there. The recorded bytes after
// the configuration are the stream with the record between two structures,
// and every sample converts.
TEST(Recording, PointeloFileInfoGoesBetweenStructures)
{
    testsupport::DataFileBuilder holder(testsupport::HolderSpec(6, 1000, 4), 1);
    const Bytes configuration = holder.Configuration();
    ASSERT_EQ(configuration.size(), 784u);
    // A noise header, then ten samples whose first velocity is the word
    // 0x51A5: bytes 4 and 5 of each are the sync byte and id 0x51.
    testsupport::NoiseHeaderFields noise;
    noise.id = 0x50;
    Bytes stream = testsupport::BuildNoiseHeader(noise);
    const std::size_t firstSample = stream.size();
    testsupport::PointeloVelocityFields v;
    v.beams = 4;
    v.velocity = {{0x51A5}, {100}, {-100}, {50}};
    const std::size_t samples = 10;
    std::size_t sampleSize = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        v.counter = static_cast<BYTE>(i);
        const Bytes sample = testsupport::BuildPointeloVelocity(v);
        sampleSize = sample.size();
        stream.insert(stream.end(), sample.begin(), sample.end());
    }
    auto sampleAt = [&](std::size_t i, std::size_t byte = 0) { return firstSample + i * sampleSize + byte; };
    struct Case {
        const char* name;
        std::vector<std::size_t> cuts;   // where a read ends and the next begins
        std::size_t infoAt;              // stream offset the record goes before
    } cases[] = {
        {"a read starts inside a sample at the sync byte and id in its data",
         {sampleAt(3, 4), sampleAt(5)}, sampleAt(5)},
        {"the reads follow the structures", {firstSample, sampleAt(1)}, firstSample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        CXqComm link;
        link.m_instrumentType = kInstrumentPointelo;
        link.m_beamCount = 4;
        link.m_cellCount = 1;
        std::copy_n(configuration.begin(), 48, link.m_conf.Hardware().begin());
        std::copy_n(configuration.begin() + 48, 224, link.m_conf.Head().begin());
        std::copy_n(configuration.begin() + 272, 512, link.m_conf.User().begin());
        link.ResetReader();
        ASSERT_TRUE(link.OpenOnlineFiles(dir.File("run"), FALSE, FALSE, FALSE));
        std::size_t from = 0;
        std::vector<std::size_t> cuts = c.cuts;
        cuts.push_back(stream.size());
        for (std::size_t to : cuts) {
            link.ReaderInput(stream.data() + from, static_cast<DWORD>(to - from), nullptr);
            from = to;
        }
        link.CloseDataFiles();

        std::string path = dir.File("run.qmr");
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(plat::BinaryFile::ReadAll(path, file));
        ASSERT_EQ(file.size(), 784u + 26u + stream.size());
        EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(c.infoAt),
                               file.begin() + 784));
        EXPECT_EQ(Parse({file.begin() + 784 + static_cast<std::ptrdiff_t>(c.infoAt), file.end()}).front(),
                  "T:File info:");
        EXPECT_TRUE(std::equal(stream.begin() + static_cast<std::ptrdiff_t>(c.infoAt), stream.end(),
                               file.begin() + 784 + 26 + static_cast<std::ptrdiff_t>(c.infoAt)));

        CXqFile converted;
        ASSERT_TRUE(converted.OpenDataFile(path, true, false));
        plat::OleDateTime none;
        none.SetStatus(plat::OleDateTime::invalid);
        plat::OleDateTime start = none, end = none;
        ASSERT_TRUE(converted.Convert(dir.File("out.txt"), 0, start, end, CXqFile::kOptVelocity, false, true, false,
                                      false, 0, false, false, false, ";", nullptr));
        EXPECT_EQ(converted.m_recordCount, samples);
        EXPECT_EQ(converted.m_checksumErrors, 0u);
    }
}

} // namespace
