// Single-cell velocity, diagnostics and high-resolution lines: the four
// variants, beam layouts, sound-speed correction, serial CT, the sonde tail,
// the magnetometer form and the sub-second stamps of a conversion.
#include <cstring>
#include <sstream>

#include "config/sea_water.h"
#include "files_test_support.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace {

// The moment that the expected lines print, given as a clock and as text in the order month, day,
// year. Several expected strings spell it out again, so changing it here means changing those too.
const SYSTEMTIME kT = MakeSystemTime(2024, 5, 6, 7, 8, 9);
const char* const kTime = "05 06 2024 07 08 09";


// Holds raw counts that the lines print scaled: battery 123 becomes 12.3, heading 1800 becomes
// 180.0, pressure 10500 becomes 10.500, temperature 1234 becomes 12.34. The error word 0x0102 has
// bit 8 set on purpose: the ordinary line shows its low byte, 00000010, while the serial CT form
// tests that bit.
testsupport::VelocityFields Fields(BYTE id = 0x01, int beams = 3)
{
    testsupport::VelocityFields v;
    v.id = id;
    v.beams = beams;
    v.sensor.clock = kT;
    v.sensor.error = 0x0102;
    v.sensor.analog1 = 1234;
    v.sensor.battery = 123;
    v.sensor.soundSpeedOrAnalog2 = 15000;
    v.sensor.heading = 1800;
    v.sensor.pitch = -15;
    v.sensor.roll = 25;
    v.sensor.pressure = 10500;
    v.sensor.status = 0x41;
    v.sensor.temperature = 1234;
    v.velocity = {300, -400, 50};
    v.amplitude = {100, 110, 120};
    return v;
}

// Counts words between blanks, so the date and time alone make six. Two columns run together would
// count as one.
std::size_t ColumnCount(const std::string& line)
{
    std::istringstream in(line);
    std::size_t n = 0;
    for (std::string word; in >> word;)
        ++n;
    return n;
}

class VelocityLinesTest : public FilesTest {
protected:
    // The configuration is set directly, without opening a data file. Coordinate system 0 allows
    // speed and direction, SoundSpeedFixed 0 selects the measured sound speed, and the salinity
    // 35.0 enters the serial CT values.
    void SetUp() override
    {
        FilesTest::SetUp();
        f.m_beams = 3;
        f.m_plan.CoordinateSystem = 0;
        f.m_plan.SoundSpeedFixed = 0;
        f.m_plan.SalinitySetting = 35.0;
    }
    // Writes no terminating zero, so a shorter serial would leave the end of the previous one in
    // place. Those used here have seven characters, and each replaces the one before completely.
    void HeadSerial(const char* serial)
    {
        std::memcpy(f.m_conf.Head().data() + 10, serial, std::strlen(serial));
    }
    std::string Line(const testsupport::VelocityFields& v)
    {
        const Bytes s = testsupport::BuildVelocityData(v);
        return f.FormatVelocityLine(TimeOf(kT), ByteView(s));
    }

    CXqFile f;
};

}  // namespace

TEST_F(VelocityLinesTest, GroupBLineOfEachBeamLayout)
{
    struct Case {
        int beams;
        const char* start;
    };
    // A missing beam keeps its columns and prints zero there. With two beams the third velocity is
    // 0.000 and its amplitude 0, although Fields still supplies 50 and 120.
    const Case cases[] = {
        {3, "05 06 2024 07 08 09 00000010 01000001    0.300   -0.400    0.050   100   110   120"},
        {2, "05 06 2024 07 08 09 00000010 01000001    0.300   -0.400    0.000   100   110     0"},
        {1, "05 06 2024 07 08 09 00000010 01000001    0.300    0.000    0.000   100     0     0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beams);
        f.m_beams = c.beams;
        const std::string line = Line(Fields(0x01, c.beams));
        EXPECT_EQ(line.substr(0, std::strlen(c.start)), c.start);
    }
    f.m_beams = 3;
    // Speed uses the first two components alone: the root of 0.09 + 0.16 is 0.500. Direction runs
    // from the second component towards the first, so 0.300 and -0.400 give 143.13. The 0 before
    // the speed is analog input 2, whose word carries the sound speed here.
    EXPECT_EQ(Line(Fields()),
              "05 06 2024 07 08 09 00000010 01000001    0.300   -0.400    0.050   100   110   120  12.3 1500.0 180.0  "
              "-1.5   2.5  10.500  12.34  1234     0    0.500   143.13\n");
}

TEST_F(VelocityLinesTest, SpeedAndDirection)
{
    struct Case {
        int coordinates;
        std::int16_t v1, v2;
        const char* tail;
    };
    // 300 and 400 give the angle whose tangent is 0.75, 36.87; with -300 it is -36.87, and adding
    // 360 makes 323.13.
    const Case cases[] = {
        {0, 0, 0, "    0.000     0.00\n"},
        {1, 300, 400, "    0.500    36.87\n"},
        {0, -300, 400, "    0.500   323.13\n"},   // negative angle shifted up
        {2, 300, 400, "    0.000     0.00\n"},    // beam coordinates
    };
    for (const Case& c : cases) {
        f.m_plan.CoordinateSystem = c.coordinates;
        auto v = Fields();
        v.velocity = {c.v1, c.v2, 0};
        const std::string line = Line(v);
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.tail)), c.tail) << c.v1 << " " << c.v2;
    }
}

TEST_F(VelocityLinesTest, GroupACorrectsBySoundSpeedAndAddsDepth)
{
    const double depth = PressureToDepth(10.5, 0.0);
    // Fixed sound speed: no correction, the fixed value is the used one.
    HeadSerial("AAL1234");
    // The line still shows the measured 1500.0 next to the fixed 1480.0. Had the velocities been
    // scaled by 1480 / 1500, 0.300 would print as 0.296.
    f.m_plan.SoundSpeedFixed = 1;
    f.m_plan.SoundSpeedSetting = 1480.0;
    EXPECT_EQ(Line(Fields()),
              std::string("05 06 2024 07 08 09 00000010 01000001    0.300   -0.400    0.050   100   110   120  12.3 "
                          "1500.0 1480.0 180.0  -1.5   2.5  10.500 ") +
                  plat::Format("%7.3f", depth) + "  12.34  1234     0    0.500   143.13\n");

    // Measured: velocities and speed scaled by used / measured.
    f.m_plan.SoundSpeedFixed = 0;
    // User word 37 holds salinity in tenths: 300 is the 30.0 used below. The plan's 35.0 from
    // SetUp plays no part in this correction.
    f.m_conf.SetUserWord(37, 300);
    const double used = SoundSpeed(30.0, 12.34, 10.5);
    const double r = used / 1500.0;
    EXPECT_EQ(Line(Fields()),
              std::string(kTime) + " 00000010 01000001 " +
                  plat::Format("%8.3f %8.3f %8.3f", 0.3 * r, -0.4 * r, 0.05 * r) + "   100   110   120  12.3 1500.0 " +
                  plat::Format("%6.1f", used) + " 180.0  -1.5   2.5  10.500 " + plat::Format("%7.3f", depth) +
                  "  12.34  1234     0 " + plat::Format("%8.3f", 0.5 * r) + "   143.13\n");

    // The profiler heads of group A; other heads stay in group B.
    struct Case {
        std::int32_t type;
        const char* serial;
        bool groupA;
    };
    const Case cases[] = {
        {kInstrumentCorvaneProfiler, "K6R0001", true},
        {kInstrumentCorvaneProfiler, "N6R0001", true},
        {kInstrumentCorvaneProfiler, "K4R0001", false},
        {kInstrumentCorvane, "AAX1234", false},
    };
    for (const Case& c : cases) {
        f.m_conf.SetInstrumentType(c.type);
        HeadSerial(c.serial);
        // Group A is recognised by its two extra columns, the used sound speed and the depth: 27
        // words against 25.
        EXPECT_EQ(ColumnCount(Line(Fields())), c.groupA ? 27u : 25u) << c.serial;
    }
}

TEST_F(VelocityLinesTest, SerialCtReadsConductivityWhenFlagged)
{
    f.m_plan.SerialCtSensor = 1;
    auto v = Fields();
    v.sensor.temperature = 22345;   // (22345 - 10000) x 0.001 = 12.345 in the CT form
    const double c = SoundSpeed(35.0, 12.345, 10.5);
    // The word 15000, a sound speed in the ordinary form, is conductivity here. It prints as
    // 1.5000, while Salinity takes it as 15.0. The sound speed column is therefore calculated,
    // from the salinity setting 35.0, the CT temperature and the pressure.
    const double s = Salinity(15.0, 12.345, 10.5);
    // The status has eleven digits in this form: 001 from the high byte of the error word, then
    // 01000001 for status 0x41.
    EXPECT_EQ(Line(v), std::string(kTime) + " 00000010 00101000001    0.300   -0.400    0.050   100   110   120  12.3 " +
                           plat::Format("%6.1f", c) + " 180.0  -1.5   2.5  10.500  12.345  1234   1.5000 " +
                           plat::Format("%8.3f", s) + "    0.500   143.13\n");

    // Bit 8 clear: no conductivity, temperature and sound speed as read.
    v.sensor.error = 0x0002;
    v.sensor.temperature = 1234;
    EXPECT_EQ(Line(v), std::string(kTime) + " 00000010 00001000001    0.300   -0.400    0.050   100   110   120  12.3 "
                                            "1500.0 180.0  -1.5   2.5  10.500  12.340  1234   0.0000 " +
                           plat::Format("%8.3f", Salinity(0.0, 12.34, 10.5)) + "    0.500   143.13\n");

    // Only id 0x01 takes the serial CT form in the velocity line.
    const std::string line70 = Line(Fields(0x70));
    // The 37 characters cover the time, the error byte and the status. Eight status digits instead
    // of eleven show the ordinary form, even with SerialCtSensor still set.
    EXPECT_EQ(line70.substr(0, 37), std::string(kTime) + " 00000010 01000001");
}

TEST_F(VelocityLinesTest, SondeTailOnlyWhenInsideTheStructure)
{
    f.m_conf.SetUserWord(34, 0x1000);
    // A standard-size structure has no room for the sonde block: no tail.
    const std::string plain = Line(Fields());
    EXPECT_EQ(plain.substr(20, 18), "00000010 01000001 ");
    EXPECT_EQ(plain.substr(plain.size() - 9), "  143.13\n");

    // Carries the readings of Fields, placed by offset. The sonde floats start at 42, 48, 54 and
    // 60, and the last ends at byte 64, inside the 66 of this structure.
    testsupport::StructureBuilder b(0x01, 66);
    b.Clock(kT).U16(10, 0x0102).U16(12, 1234).U16(14, 123).U16(16, 15000).U16(18, 1800).I16(20, -15).I16(22, 25);
    b.Pressure(10500).U8(25, 0x41).I16(28, 1234).I16(30, 300).I16(32, -400).I16(34, 50);
    b.U8(36, 100).U8(37, 110).U8(38, 120);
    b.F32(42, 12.5f).F32(48, 8.25f).F32(54, 3.5f).F32(60, 42.125f);
    const Bytes s = b.Build();
    EXPECT_EQ(f.FormatVelocityLine(TimeOf(kT), ByteView(s)),
              std::string(kTime) + " 00000010 0000000101000001    0.300   -0.400    0.050   100   110   120  12.3 1500.0 "
                                   "180.0  -1.5   2.5  10.500  12.34  1234     0    0.500   143.13  12.50  8.25    3.5  "
                                   "42.1250\n");

    // A sonde that answers all-FF bytes (NaN), or values too wide for their
    // columns: each such column prints -9 in its own width.
    struct Case {
        const char* name;
        std::array<DWORD, 4> bits;
        const char* tail;
    } cases[] = {
        {"all FF", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, " -9.00 -9.00   -9.0  -9.0000\n"},
        // 1e6, 100.0 (6 wide in 5), infinity, 2.5
        {"wide and infinite", {0x49742400, 0x42C80000, 0x7F800000, 0x40200000}, " -9.00 -9.00   -9.0   2.5000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so the bit patterns of one case do not remain for the next.
        testsupport::StructureBuilder d = b;
        for (int k = 0; k < 4; ++k)
            d.U32(42 + 6 * static_cast<std::size_t>(k), c.bits[static_cast<std::size_t>(k)]);
        const std::string line = f.FormatVelocityLine(TimeOf(kT), ByteView(d.Build()));
        const std::string tail = c.tail;
        ASSERT_GE(line.size(), tail.size());
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        EXPECT_EQ(line.size(), f.FormatVelocityLine(TimeOf(kT), ByteView(s)).size()) << line; // as a good line
    }
}

TEST_F(VelocityLinesTest, MagnetometerLine)
{
    auto v = Fields(0x81);
    v.sensor.soundSpeedOrAnalog2 = 777;   // analog input 2 in this form
    v.soundSpeed81 = 14900;
    v.sampleNumber = 4;
    Bytes s = testsupport::BuildVelocityData(v);
    // These words are patched after the structure was built, which makes a new checksum necessary.
    // They print unscaled as the last three columns, the first of them signed.
    testsupport::PutWord(s, 34, static_cast<WORD>(-12));
    testsupport::PutWord(s, 36, 34);
    testsupport::PutWord(s, 38, 56);
    testsupport::FixChecksum(s);
    EXPECT_EQ(f.FormatVelocityMagLine(TimeOf(kT), ByteView(s), 2, 5),
              std::string(kTime) + "     2     5 00000010 01000001    0.300   -0.400    0.050   100   110   120  12.3 "
                                   "1490.0 180.0  -1.5   2.5  10.500  12.34  1234   777    0.500   143.13   -12    34    56\n");
}

TEST_F(VelocityLinesTest, HighResolutionLine)
{
    testsupport::StructureBuilder b(0x2A, 60);
    b.Clock(kT).U16(10, 5).I16(36, 1234).I16(38, -56).I16(40, 7);
    for (int k = 0; k < 6; ++k)
        b.U8(42 + k, static_cast<BYTE>(10 + k));
    const Bytes s = b.Build();
    CSystemTime t = TimeOf(kT);
    EXPECT_EQ(f.FormatHighResLine(t, ByteView(s)),
              std::string(kTime) + ".005    1.234   -0.056    0.007    10    11    12    13    14    15\n");
    // Bit 0x10 of user word 29 adds a fourth decimal. The scale is a separate setting, changed to
    // match: 1234 x 0.0001 = 0.1234.
    f.m_conf.SetUserWord(29, 0x10);
    f.m_velocityScale = 0.0001;
    EXPECT_EQ(f.FormatHighResLine(t, ByteView(s)),
              std::string(kTime) + ".005   0.1234  -0.0056   0.0007    10    11    12    13    14    15\n");
}

TEST_F(FilesTest, CorvaneConversionStampsStructuresWithinASecond)
{
    DataFileBuilder b(HolderSpec(0), 1);
    b.UserWord(6, 128);
    // The clock has whole seconds, so the fraction comes from counting structures within one
    // second. With 128 in user word 6 the step is 0.250 s. The fifth structure of second 9 wraps
    // to 09.000, and second 10 starts again at .000.
    const int seconds[] = {9, 9, 9, 9, 9, 10};
    for (int sec : seconds) {
        auto v = Fields();
        v.sensor.clock = MakeSystemTime(2024, 5, 6, 7, 8, sec);
        b.Add(testsupport::BuildVelocityData(v));
    }
    std::string path = b.Write(dir.Path().string());
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    ConvertRun run;
    ASSERT_TRUE(run.Run(f, dir.File("out.txt")));
    const std::string text = testsupport::TempDir::Read(dir.File("out.dat"));
    std::vector<std::string> stamps;
    // The seconds begin 17 characters into the line. The last line must end in a newline as well:
    // find would otherwise return npos, and npos + 1 is 0, the start of the text.
    for (std::size_t p = 0; p < text.size(); p = text.find('\n', p) + 1)
        stamps.push_back(text.substr(p + 17, 6));
    EXPECT_EQ(stamps, (std::vector<std::string>{"09.000", "09.250", "09.500", "09.750", "09.000", "10.000"}));
    EXPECT_EQ(f.m_recordCount, 6u);
}

TEST_F(VelocityLinesTest, AnalogScalingNeedsItsSettings)
{
    const CAnalogInput one{0, 0.0, 5.0, 0.0, 100.0, 0.0};
    f.m_analogInputScaling = true;
    f.m_analog1 = &one;
    // Without the second setting the ordinary form prints both raw.
    const std::string raw = Line(Fields());
    EXPECT_NE(raw.find("  1234     0 "), std::string::npos) << raw;
    // The serial CT form needs only the first.
    f.m_plan.SerialCtSensor = 1;
    // The raw count 1234 is scaled with the structure's temperature, 12.34, and the 35.0 of SetUp.
    // The result must stand between temperature and conductivity in the line.
    const std::string scaled = plat::Format("%5.1lf", ScaleAnalogInput(one, 1234, 12.34, 35.0));
    auto v = Fields();
    v.sensor.error = 0x0002;
    EXPECT_NE(Line(v).find(" 12.340 " + scaled + "   0.0000 "), std::string::npos) << Line(v);
}

TEST_F(FilesTest, HighResolutionProfilesWriteTheirLines)
{
    DataFileBuilder b(HolderSpec(2), 1);
    const WORD stamps[] = {0, 5, 250};
    for (int k = 0; k < 3; ++k) {
        testsupport::ProfileFields p;
        p.id = 0x2A;
        p.cells = 1;
        p.sensor.clock = MakeSystemTime(2024, 5, 6, 7, 8, 9 + k);
        p.milliseconds = stamps[k];
        Bytes s = testsupport::BuildProfile(p);
        // The line's velocities, amplitudes and correlations of beams 1-3.
        testsupport::PutWord(s, 36, 12);
        testsupport::PutWord(s, 38, static_cast<WORD>(-34));
        testsupport::PutWord(s, 40, 56);
        for (int i = 0; i < 6; ++i)
            s[42 + i] = static_cast<BYTE>(i + 1);
        testsupport::FixChecksum(s);
        b.Add(s);
    }
    std::string path = b.Write(dir.Path().string());
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    ConvertRun run;
    ASSERT_TRUE(run.Run(f, dir.File("hr.txt")));
    // The scale is read after the conversion, so the expected values use the one that the opened
    // file left in f. The lines end in CR LF in the file, unlike the formatted strings above.
    const std::string values = plat::Format(" %8.3f %8.3f %8.3f     1     2     3     4     5     6\r\n",
                                            12 * f.m_velocityScale, -34 * f.m_velocityScale, 56 * f.m_velocityScale);
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("hr.hr2")),
              "05 06 2024 07 08 09.000" + values + "05 06 2024 07 08 10.005" + values + "05 06 2024 07 08 11.250" +
                  values);
}
