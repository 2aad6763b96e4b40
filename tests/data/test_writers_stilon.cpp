// Lines of the single-point velocimeter: system lines with and without the
// inertial attitude, sample lines of each beam layout, inertial columns of
// each descriptor with the wrapping counter, the probe distance tail, a
// conversion of bursts into ".vhd", ".dat" and ".sen", and the earth
// velocities of "_ENU.dat" for each beam layout, written as no data only
// where a damaged orientation gives a value no rotation can give.
#include <filesystem>
#include <limits>

#include "files_test_support.h"

namespace fs = std::filesystem;

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace {

const SYSTEMTIME kT = MakeSystemTime(2024, 5, 6, 7, 8, 9);

Bytes System(const SYSTEMTIME& t = kT)
{
    testsupport::StilonSystemFields s;
    s.clock = t;
    s.battery = 123;
    s.soundSpeed = 14955;
    s.heading = 1234;
    s.pitch = -56;
    s.roll = 78;
    s.temperature = 1523;
    s.error = 0x05;
    s.status = -128;
    s.analog = 4321;
    return testsupport::BuildStilonSystem(s);
}

Bytes Velocity(int beams = 3, BYTE counter = 4, std::array<std::int16_t, 3> velocity = {1234, -567, 89})
{
    testsupport::StilonVelocityFields v;
    v.beams = beams;
    v.counter = counter;
    v.pressure = 12345;
    v.analog2High = 1;
    v.analog2Low = 2;
    v.analog1 = 1000;
    v.velocity = velocity;
    v.amplitude = {100, 90, 80};
    v.correlation = {95, 85, 75};
    return testsupport::BuildStilonVelocity(v);
}

Bytes Header(const SYSTEMTIME& t, WORD samples)
{
    testsupport::StructureBuilder b(0x12, 42);
    b.Clock(t).U16(10, samples).U8(12, 40).U8(13, 41).U8(14, 42).U8(16, 91).U8(17, 92).U8(18, 93);
    return b.Build();
}

testsupport::ImuFields Imu(BYTE descriptor, BYTE counter)
{
    testsupport::ImuFields m;
    m.descriptor = descriptor;
    m.counter = counter;
    m.first = {0.1f, -0.2f, 1.0f};
    m.second = {0.01f, 0.02f, -0.03f};
    m.third = {0.5f, 0.25f, -0.125f};
    m.orientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    m.timer = 125000;
    return m;
}

class StilonLinesTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        f.m_beams = 3;
        f.m_velocityScale = 0.001;
    }
    CXqFile f;
};

}  // namespace

TEST_F(StilonLinesTest, SystemLineWithAndWithoutTheInertialAttitude)
{
    const Bytes s = System();
    EXPECT_EQ(f.FormatSystemLine(TimeOf(kT), ByteView(s), true),
              "05 06 2024 07 08 09 00000101 10000000  12.3 1495.5 123.4  -5.6   7.8  15.23  4321  0\n");
    f.m_plan.StilonFlag1254 = 1;
    f.m_plan.StilonOutputCode = 3;
    EXPECT_EQ(f.FormatSystemLine(TimeOf(kT), ByteView(s), false),
              "05 06 2024 07 08 09 00000101 10000000  12.3 1495.5  15.23  4321  1\n");
}

TEST_F(StilonLinesTest, SampleLineOfEachBeamLayout)
{
    const std::string tail = "  12.345  1000   258  0";
    EXPECT_EQ(f.FormatSampleLine(ByteView(Velocity()), 2, 4, true, 10.0, true),
              "    2     5   1.2340  -0.5670   0.0890   100    90    80   23.6   19.4   15.0    95    85    75" + tail +
                  "\n");
    f.m_beams = 2;
    EXPECT_EQ(f.FormatSampleLine(ByteView(Velocity(2)), 2, 4, false, 10.0, false),
              "    2     5   1.2340  -0.5670   0.0000   100    90     0   23.6   19.4  -19.4    95    85     0  12.345  "
              "1000   258  1 ");
    // Given velocities fill all three columns; amplitudes and correlations
    // stay those of the layout.
    const std::array<double, 3> enu = {0.5, -0.25, 0.125};
    EXPECT_EQ(f.FormatSampleLine(ByteView(Velocity(2)), 2, 4, true, 10.0, true, &enu),
              "    2     5   0.5000  -0.2500   0.1250   100    90     0   23.6   19.4  -19.4    95    85     0" + tail +
                  "\n");
    f.m_beams = 1;
    EXPECT_EQ(f.FormatSampleLine(ByteView(Velocity(1)), 2, 4, true, 10.0, true),
              "    2     5   1.2340   0.0000   0.0000   100     0     0   23.6  -19.4  -19.4    95     0     0" + tail +
                  "\n");
}

TEST_F(StilonLinesTest, InertialColumnsAndTheirCounter)
{
    const Bytes d2a = testsupport::BuildImu(Imu(0xD2, 250));
    const Bytes d2b = testsupport::BuildImu(Imu(0xD2, 3));
    const std::string values = "      2.000   0.9807  -1.9613   9.8066   0.5730   1.1459  -1.7189   0.5000   0.2500  -0.1250";
    EXPECT_EQ(f.FormatImuLine(ByteView(d2a), true), "  251" + values + "\n");
    EXPECT_EQ(f.FormatImuLine(ByteView(d2b), false), "  260" + values + " ");

    // Counter timing: counter x interval of the rate code.
    f.m_imuPreviousLow = 0;
    f.m_imuWraps = 0;
    f.m_conf.SetHardwareWord(9, 0x4000);
    f.m_plan.SamplingRateCode = 2;
    EXPECT_EQ(f.FormatImuLine(ByteView(testsupport::BuildImu(Imu(0xC3, 3))), true),
              "    4      0.750   5.7296 -11.4592  57.2958   0.09807   0.19613  -0.29420   1.0000   0.0000   0.0000   "
              "0.0000   1.0000   0.0000   0.0000   0.0000   1.0000\n");

    // An unknown descriptor gives only the line end; its counter byte counts as 0.
    testsupport::StructureBuilder other(0x71, 50);
    other.U8(4, 200).U8(5, 0x77);
    EXPECT_EQ(f.FormatImuLine(ByteView(other.Build()), true), "\n");
    EXPECT_EQ(f.m_imuWraps, 1);

    // The wrap count restarts after 255 wraps.
    f.m_imuWraps = 255;
    f.m_imuPreviousLow = 10;
    EXPECT_EQ(f.FormatImuLine(ByteView(d2b), true).substr(0, 5), "    4");
    EXPECT_EQ(f.FormatAttitudeLine(123.45, -1.26, 0.5), "123.5  -1.3   0.5\n");
}

TEST_F(StilonLinesTest, DamagedInertialFloatsPrintNoData)
{
    // A packet whose floats are NaN (all-FF) or too wide: -9 in each column's
    // width; the attitude of such a matrix is no data as well.
    testsupport::ImuFields bad = Imu(0xD2, 7);
    bad.first = {std::nanf(""), 1.0e9f, 0.1f};
    const std::string line = f.FormatImuLine(ByteView(testsupport::BuildImu(bad)), true);
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(line.substr(16, 27), "  -9.0000  -9.0000   0.9807") << line;
    EXPECT_EQ(f.FormatAttitudeLine(std::nan(""), -126.9, INFINITY), " -9.0 -126.9  -9.0\n");
}

TEST_F(StilonLinesTest, DistanceTail)
{
    f.m_probe.firstEcho = {10, 11, 12, 13};
    f.m_probe.firstDistance = 81.25f;
    f.m_probe.firstDifference = -99999.0f;
    f.m_probe.lastEcho = {20, 21, 22, 23};
    f.m_probe.lastDistance = 82.5f;
    f.m_probe.lastDifference = 3.0f;
    EXPECT_EQ(f.FormatDistanceTail(), "    10.0    11.0    12.0    81.2-99999.0    20.0    21.0    22.0    82.5     3.0\n");
}

TEST_F(FilesTest, StilonConversionWritesHeaderLinesSamplesAndSystemLines)
{
    for (const bool burstFiles : {false, true}) {
        SCOPED_TRACE(burstFiles);
        DataFileBuilder b(HolderSpec(1), 1);
        b.Add(Header(kT, 2)).Add(System()).Add(Velocity(3, 0)).Add(Velocity(3, 1));
        b.Add(Header(MakeSystemTime(2024, 5, 6, 7, 9, 0), 5)).AddDamaged(Velocity(3, 0));
        std::string path = b.Write(dir.Path().string(), burstFiles ? "bursts" : "single");
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        ConvertRun run;
        run.options = CXqFile::kOptVelocity | CXqFile::kOptSensors;
        run.burstFiles = burstFiles;
        const std::string out = dir.File(burstFiles ? "b.txt" : "s.txt");
        ASSERT_TRUE(run.Run(f, out));
        const std::string base = out.substr(0, out.size() - 4);
        const std::string zeros = "     0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0\r\n";
        EXPECT_EQ(testsupport::TempDir::Read(base + ".vhd"),
                  "05 06 2024 07 08 09     1     2    40    41    42    91    92    93 " + zeros +
                      "05 06 2024 07 09 00     2     5    40    41    42    91    92    93 " + zeros);
        EXPECT_EQ(testsupport::TempDir::Read(base + ".sen"),
                  "05 06 2024 07 08 09 00000101 10000000  12.3 1495.5 123.4  -5.6   7.8  15.23  4321  0\r\n");
        // The file's velocity scale is 0.1 mm/s; SNR against the header's noise 40, 41, 42.
        ASSERT_EQ(f.m_velocityScale, 0.0001);
        const std::string first = "    1     1   0.1234  -0.0567   0.0089   100    90    80   25.8   21.1   16.3    95    85 "
                                  "   75  12.345  1000   258  0\r\n";
        const std::string second = "    1     2" + first.substr(11);
        // The damaged sample of the second burst is the last one repeated
        // with the next counter (2, printed 3) and marked.
        const std::string repaired = "    2     3" + first.substr(11, first.size() - 15) + " 1\r\n";
        if (burstFiles) {
            EXPECT_EQ(testsupport::TempDir::Read(base + "001.dat"), first + second);
            EXPECT_EQ(testsupport::TempDir::Read(base + "002.dat"), repaired);
        } else {
            EXPECT_EQ(testsupport::TempDir::Read(base + ".dat"), first + second + repaired);
        }
    }
}

TEST_F(FilesTest, StilonConversionWithInertialColumns)
{
    struct Case {
        int outputCode;
        BYTE descriptor;
        bool enu;
    };
    const Case cases[] = {{1, 0xD2, false}, {3, 0xC3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputCode);
        DataFileBuilder b(HolderSpec(1), 1);
        testsupport::StructureBuilder wrongSize(0x71, 86);
        wrongSize.U8(4, 7).U8(5, c.descriptor);
        b.Add(Header(kT, 3)).Add(System()).Add(Velocity(3, 0)).Add(testsupport::BuildImu(Imu(c.descriptor, 250)));
        b.Add(Velocity(3, 1)).Add(wrongSize.Build()).Add(Velocity(3, 2)).Add(testsupport::BuildImu(Imu(c.descriptor, 3)));
        std::string path = b.Write(dir.Path().string(), "imu" + std::to_string(c.outputCode));
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        f.m_plan.StilonFlag1254 = 1;
        f.m_plan.StilonOutputCode = c.outputCode;
        ConvertRun run;
        run.options = CXqFile::kOptVelocity;
        const std::string out = dir.File("imu" + std::to_string(c.outputCode) + ".txt");
        ASSERT_TRUE(run.Run(f, out));
        const std::string base = out.substr(0, out.size() - 4);
        const std::string dat = testsupport::TempDir::Read(base + ".dat");
        std::vector<std::string> lines;
        for (std::size_t p = 0; p < dat.size(); p = dat.find("\r\n", p) + 2)
            lines.push_back(dat.substr(p, dat.find("\r\n", p) - p));
        ASSERT_EQ(lines.size(), 3u) << dat;
        // Sample columns, then the counter of the unit (251, then 260 after its wrap).
        EXPECT_EQ(lines[0].substr(118, 6), "   251");
        EXPECT_EQ(lines[1].size(), 119u);   // the refused packet adds no columns
        EXPECT_EQ(lines[2].substr(118, 6), "   260");
        EXPECT_EQ(fs::exists(base + "_ENU.dat"), c.enu);
        if (c.enu) {
            // Attitude columns end the line; the earth-referenced copy repeats them.
            const std::string enu = testsupport::TempDir::Read(base + "_ENU.dat");
            EXPECT_EQ(std::count(enu.begin(), enu.end(), '\n'), 2);
            EXPECT_EQ(enu.substr(enu.find("\r\n") - 17, 17), lines[0].substr(lines[0].size() - 17));
        }
    }
}

namespace {

// One sample and one orientation packet of a file with the earth-referenced
// output, in instrument coordinates at 0.1 mm/s: what ".dat", "_ENU.dat" and
// the state log hold after the conversion.
class EarthVelocityTest : public FilesTest {
protected:
    struct Output {
        std::string dat, enu, log;
    };

    Output Convert(int beams, std::array<std::int16_t, 3> velocity, const std::array<float, 9>& orientation)
    {
        prompt.Clear();
        testsupport::ImuFields imu = Imu(0xC3, 1);
        imu.orientation = orientation;
        DataFileBuilder b(HolderSpec(1), 1);
        b.UserWord(9, static_cast<WORD>(beams)).UserWord(16, 1);
        b.Add(Header(kT, 1)).Add(System()).Add(Velocity(beams, 0, velocity)).Add(testsupport::BuildImu(imu));
        std::string path = b.Write(dir.Path().string(), "enu");
        CXqFile f;
        EXPECT_TRUE(f.OpenDataFile(path, true, false));
        EXPECT_EQ(f.m_beams, beams);
        EXPECT_EQ(f.m_velocityScale, 0.0001);
        f.m_plan.StilonFlag1254 = 1;
        f.m_plan.StilonOutputCode = 3;
        ConvertRun run;
        run.options = CXqFile::kOptVelocity | CXqFile::kOptStateLog;
        EXPECT_TRUE(run.Run(f, dir.File("enu.txt")));
        return {testsupport::TempDir::Read(dir.File("enu.dat")), testsupport::TempDir::Read(dir.File("enu_ENU.dat")),
                testsupport::TempDir::Read(dir.File("enu.ssl"))};
    }
};

constexpr float kC45 = 0.70710677f;   // cos 45 degrees = sin 45 degrees
constexpr std::array<float, 9> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// 45 degrees about the unit's x axis.
constexpr std::array<float, 9> kTurned = {1, 0, 0, 0, kC45, -kC45, 0, kC45, kC45};

}  // namespace

TEST_F(EarthVelocityTest, EastNorthUpOfEachBeamLayout)
{
    // The velocities come from the sample by its beam layout (a beam it
    // does not have counts 0); "_ENU.dat" is the ".dat" line with east,
    // north and up in the three velocity columns, its amplitudes and
    // correlations untouched. The unit's frame maps x, y, z to up, east,
    // north. Less than a step either way prints 0.0000.
    struct Case {
        int beams;
        std::array<std::int16_t, 3> velocity;
        std::array<float, 9> orientation;
        const char* enu;
    } cases[] = {
        {1, {1234, -567, 89}, kIdentity, "   0.0000   0.0000   0.1234"},
        {2, {1234, -567, 89}, kIdentity, "  -0.0567   0.0000   0.1234"},
        {3, {1234, -567, 89}, kIdentity, "  -0.0567   0.0089   0.1234"},
        {2, {-3, 2, 0}, kTurned, "   0.0003   0.0000   0.0000"},
        {3, {-3, 2, 0}, kTurned, "   0.0003   0.0000   0.0000"},
        {3, {1234, -567, 89}, kTurned, "  -0.1273   0.0089   0.0471"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beams);
        SCOPED_TRACE(c.enu);
        const Output out = Convert(c.beams, c.velocity, c.orientation);
        ASSERT_GT(out.dat.size(), 38u) << out.dat;
        std::string expected = out.dat;
        expected.replace(11, 27, c.enu);
        EXPECT_EQ(out.enu, expected) << out.dat;
        EXPECT_EQ(out.log.find("ENU"), std::string::npos) << out.log;
    }
}

TEST_F(EarthVelocityTest, OnlyComponentsNoRotationGivesAreWrittenAsNoDataAndLogged)
{
    // A rotation keeps the length of the velocity: a component longer than
    // the measured velocity (beyond the rounding of the unit's matrix) or
    // not finite comes from a damaged orientation and is written as no data,
    // with the reason in the state log; any other is a real value, also
    // beyond 16 bits of the velocity scale.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<std::int16_t, 3> kSample = {1234, -567, 89};
    const std::array<std::int16_t, 3> kAlongX = {30000, 0, 0};   // 3 m/s
    struct Case {
        const char* name;
        std::array<std::int16_t, 3> velocity;
        std::array<float, 9> orientation;
        const char* enu;
        std::vector<std::string> logged;
    } cases[] = {
        {"identity", kSample, kIdentity, "  -0.0567   0.0089   0.1234", {}},
        {"beyond 16 bits", {30000, 30000, 30000}, kTurned, "   0.0000   3.0000   4.2426", {}},
        {"at the length", kAlongX, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, "   0.0000   0.0000  -3.0000", {}},
        {"within the rounding", kAlongX, {1, 0, 0, 0, 1, 0, 0, 0, 1.0000099f}, "   0.0000   0.0000   3.0000", {}},
        {"within the rounding, negative", kAlongX, {-1, 0, 0, 0, 1, 0, 0, 0, -1.0000099f},
         "   0.0000   0.0000  -3.0000", {}},
        {"past the rounding", kAlongX, {1, 0, 0, 0, 1, 0, 0, 0, 1.0000102f}, "   0.0000   0.0000  -9.0000",
         {"Warning    ENU up velocity 3.00003 m/s is longer than the measured velocity (3 m/s): written as no data "
          "(-9.0)\r\n"}},
        {"past the rounding, negative", kAlongX, {-1, 0, 0, 0, 1, 0, 0, 0, -1.0000102f},
         "   0.0000   0.0000  -9.0000",
         {"Warning    ENU up velocity -3.00003 m/s is longer than the measured velocity (3 m/s): written as no data "
          "(-9.0)\r\n"}},
        {"huge element", kSample, {1e30f, 0, 0, 0, 1, 0, 0, 0, 1}, "  -0.0567  -9.0000   0.1234",
         {"Warning    ENU north velocity 8.9e+27 m/s is longer than the measured velocity (0.136094 m/s): written as "
          "no data (-9.0)\r\n"}},
        {"not a number", kSample, {nan, 0, 0, 0, 1, 0, 0, 0, 1}, "  -9.0000  -9.0000  -9.0000",
         {"Warning    ENU east velocity is not a number: written as no data (-9.0)\r\n",
          "Warning    ENU north velocity is not a number: written as no data (-9.0)\r\n",
          "Warning    ENU up velocity is not a number: written as no data (-9.0)\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Output out = Convert(3, c.velocity, c.orientation);
        ASSERT_GT(out.enu.size(), 38u) << out.enu;
        EXPECT_EQ(out.enu.substr(11, 27), c.enu) << out.enu;
        for (const std::string& line : c.logged)
            EXPECT_NE(out.log.find(line), std::string::npos) << line << "\n" << out.log;
        if (c.logged.empty()) {
            EXPECT_EQ(out.log.find("ENU"), std::string::npos) << out.log;
        } else {
            // The person is sent to the state log.
            ASSERT_EQ(prompt.Count(), 1u);
            EXPECT_NE(prompt.History()[0].text.find("check the system state (.ssl) file"), std::string::npos);
        }
    }
}
