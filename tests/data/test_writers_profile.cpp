// The profile writers through the conversion: golden sensor, profile, per-beam,
// CSV and sentence files of a small three-beam, two-cell file; interpolation
// of a missing profile; the CSV column titles; sensor-line and cell-line
// variants (distance measurements, analog input 2, high resolution, first
// cell at the transducer, beam coordinates, amplitude-only structures) and
// the record form of the sentences.
#include <filesystem>
#include <iterator>
#include <sstream>

#include "files_test_support.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;
using testsupport::ProfileFields;

namespace {

// One conversion with this mask writes the .v, .a, .sen, .dat, .csv and .nmea files, so a test can
// compare the same profile across them.
constexpr std::uint32_t kAllProfileOutputs = CXqFile::kOptVelocity | CXqFile::kOptAmplitude |
                                             CXqFile::kOptSensors | CXqFile::kOptProfile |
                                             CXqFile::kOptProfileCsv | CXqFile::kOptSentences;

// Gives a neutral profile: zero velocity, amplitude 60 and correlation 90 in every cell. The outer
// index is the beam and the inner one the cell, and tests that replace these vectors must keep
// that shape to match beams and cells.
ProfileFields Fields(BYTE id, int beams, int cells, const SYSTEMTIME& t)
{
    ProfileFields p;
    p.id = id;
    p.beams = beams;
    p.cells = cells;
    p.sensor.clock = t;
    p.velocity.assign(beams, std::vector<std::int16_t>(cells, 0));
    p.amplitude.assign(beams, std::vector<BYTE>(cells, 60));
    p.correlation.assign(beams, std::vector<BYTE>(cells, 90));
    return p;
}

// The two profiles of the golden file.
Bytes FirstProfile()
{
    ProfileFields p = Fields(0x20, 3, 2, MakeSystemTime(2024, 5, 6, 7, 8, 9));
    // Wider than the eight bits shown in the sensor line: 0x0142 prints there as 01000010, its low
    // byte, while the sentence prints 142.
    p.sensor.error = 0x0142;
    // The field is a signed byte, so 0x80 is negative. The sensor line shows its bits as 10000000,
    // but the sentence prints it sign-extended as FFFFFF80.
    p.sensor.status = static_cast<std::int8_t>(0x80);
    p.sensor.battery = 123;
    p.sensor.soundSpeedOrAnalog2 = 15012;
    p.sensor.heading = 1234;
    p.sensor.pitch = -56;
    p.sensor.roll = 78;
    p.sensor.pressure = 12345;
    p.sensor.temperature = 1234;
    p.sensor.analog1 = 321;
    // Raw velocities are thousandths of a metre per second, so 100 prints as 0.100. Cell 2 takes
    // the second number of each beam: -200, 300 and -5.
    p.velocity = {{100, -200}, {0, 300}, {50, -5}};
    p.amplitude = {{80, 81}, {90, 91}, {100, 101}};
    return testsupport::BuildProfile(p);
}

Bytes SecondProfile()
{
    ProfileFields p = Fields(0x20, 3, 2, MakeSystemTime(2024, 5, 6, 7, 9, 9));
    p.sensor.status = 0x21;
    p.sensor.battery = 120;
    p.sensor.soundSpeedOrAnalog2 = 15000;
    // More than 16 bits can hold (65535), so a pressure cut to its low word would print 4.464
    // instead of 70.000.
    p.sensor.pressure = 70000;
    p.sensor.temperature = -150;
    // A single southward value in cell 2 gives speed 0.100 and direction 180.00, while cell 1
    // stays at rest and reads 0.000 and 0.00.
    p.velocity = {{0, 0}, {0, -100}, {0, 0}};
    return testsupport::BuildProfile(p);
}

// Tests either run a whole conversion and read the files back, or open a file and call a formatter
// directly. In the second case they set the beam and cell counts themselves.
class ProfileWritersTest : public FilesTest {
protected:
    // Opens the file with the plan's distances and coordinate system and the
    // head serial text "AB 12 34".
    void Open(DataFileBuilder& b, CXqFile& f, double blankingCm = 50, double cellSize = 1.0, int coordinates = 0)
    {
        std::string path = b.Write(dir.Path().string(), "data");
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        f.m_plan.BlankingDistance = blankingCm;
        f.m_plan.CellSize = cellSize;
        f.m_plan.CoordinateSystem = coordinates;
        // The sentences print this serial without its spaces, as AB1234.
        CopyToField(f.m_conf.Head().data() + 10, "AB 12 34", 12);   // the head serial field
    }
    // Outputs share the base name "out" and differ in extension, which is what Read appends.
    bool Convert(CXqFile& f, std::uint32_t options, bool interpolate = false)
    {
        ConvertRun run;
        run.options = options;
        run.interpolate = interpolate;
        return run.Run(f, dir.File("out.txt"));
    }
    std::string Read(const std::string& ext) const { return testsupport::TempDir::Read(dir.File("out" + ext)); }
    // Counts matches that do not overlap, as the search resumes after the whole match. The text
    // sought must not be empty, or the position would never move on.
    static std::size_t Count(const std::string& text, const std::string& what)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++n;
        return n;
    }

    // Must stay declared before the scope that refers to it: members are built in declaration
    // order and destroyed in reverse, so the formatter outlives its user.
    IsoDateFormatter iso;
    DateFormatterScope dates{iso};
};

}  // namespace

TEST_F(ProfileWritersTest, GoldenOutputsOfASmallThreeBeamFile)
{
    // Vertical blanking 0.50 m x cos 25 = 0.45, cell size 1.00 m x cos 25 = 0.91:
    // cells at 1.36 and 2.27 m.
    DataFileBuilder b(HolderSpec(3), 2);
    b.Add(FirstProfile()).Add(SecondProfile());
    CXqFile f;
    Open(b, f);
    ASSERT_TRUE(Convert(f, kAllProfileOutputs));

    // Shared by the .sen and .dat expectations: the profile record starts with the same sensor
    // text and adds the beam and cell counts, " 3   2".
    const std::string sensor1 =
        "05 06 2024 07 08 09 01000010 10000000  12.3 1501.2 123.4  -5.6   7.8  12.345  12.34   321     0";
    const std::string sensor2 =
        "05 06 2024 07 09 09 00000000 00100001  12.0 1500.0   0.0   0.0   0.0  70.000  -1.50     0     0";
    // Speed and direction come from the first two components. Cell 2 of the first profile has
    // -0.200 east and 0.300 north, so the speed is sqrt(0.04 + 0.09) = 0.361 and the direction is
    // -33.69 degrees, brought into range as 326.31. The sentences round the same values to 0.36
    // and 326.3, and -0.005 to -0.01.
    const struct {
        const char* ext;
        std::string expected;
    } golden[] = {
        {".sen", sensor1 + "\r\n" + sensor2 + "\r\n"},
        {".dat", sensor1 + " 3   2\r\n"
                           "  1   1.36   0.100   0.000   0.050  80.0  90.0 100.0   0.100   90.00\r\n"
                           "  2   2.27  -0.200   0.300  -0.005  81.0  91.0 101.0   0.361  326.31\r\n" +
                     sensor2 + " 3   2\r\n"
                               "  1   1.36   0.000   0.000   0.000  60.0  60.0  60.0   0.000    0.00\r\n"
                               "  2   2.27   0.000  -0.100   0.000  60.0  60.0  60.0   0.100  180.00\r\n"},
        {".v1", "   0.100   -0.200\r\n   0.000    0.000\r\n"},
        {".v2", "   0.000    0.300\r\n   0.000   -0.100\r\n"},
        {".v3", "   0.050   -0.005\r\n   0.000    0.000\r\n"},
        {".a1", "  80.0   81.0\r\n  60.0   60.0\r\n"},
        {".a2", "  90.0   91.0\r\n  60.0   60.0\r\n"},
        {".a3", " 100.0  101.0\r\n  60.0   60.0\r\n"},
        {".csv", "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2;Speed#1(1.36m);"
                 "Dir#1(1.36m);Speed#2(2.27m);Dir#2(2.27m)\r\n"
                 "2024-05-06 07:08:09; 12.3;123.4; -5.6;  7.8; 12.345; 12.34;  321;    0;  0.100;  90.00;  0.361; "
                 "326.31\r\n"
                 "2024-05-06 07:09:09; 12.0;  0.0;  0.0;  0.0; 70.000; -1.50;    0;    0;  0.000;   0.00;  0.100; "
                 "180.00\r\n"},
        {".nmea", "$PVLMI,3,AB1234,3,2,0.45,0.91,0*6E\r\n"
                  "$PVLMS,050624,070809,142,FFFFFF80,12.3,1501.2,123.4,-5.6,7.8,12.345,12.34,321,0*7D\r\n"
                  "$PVLMC,050624,070809,1,0.10,0.00,0.05,0.10,90.0,C,80,90,100,,,*3B\r\n"
                  "$PVLMC,050624,070809,2,-0.20,0.30,-0.01,0.36,326.3,C,81,91,101,,,*04\r\n"
                  "$PVLMI,3,AB1234,3,2,0.45,0.91,0*6E\r\n"
                  "$PVLMS,050624,070909,00,21,12.0,1500.0,0.0,0.0,0.0,70.000,-1.50,0,0*7E\r\n"
                  "$PVLMC,050624,070909,1,0.00,0.00,0.00,0.00,0.0,C,60,60,60,,,*30\r\n"
                  "$PVLMC,050624,070909,2,0.00,-0.10,0.00,0.10,180.0,C,60,60,60,,,*17\r\n"},
    };
    for (const auto& g : golden)
        EXPECT_EQ(Read(g.ext), g.expected) << g.ext;
    // Three beams give three velocity files, so a fourth must not appear.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.v4")));
    // These flags record that an output has been written. For the CSV, the flag is also what keeps
    // the titles from being repeated.
    for (int w : {CXqFile::kWrSensors, CXqFile::kWrVelocity, CXqFile::kWrProfileCsv, CXqFile::kWrSentences})
        EXPECT_TRUE(f.m_written[w]) << w;
}

TEST_F(ProfileWritersTest, AGapOfOneToThreeIntervalsInsertsOneAverageInEveryOutput)
{
    struct Case {
        int gapSeconds;
        std::size_t records;
    };
    // With an interval of 60 s the gap must be longer than one interval and shorter than three. So
    // 120 and 179 insert a profile, while 60, 180 and 240 leave the three stored ones alone.
    for (const Case c : {Case{120, 4}, Case{179, 4}, Case{180, 3}, Case{240, 3}, Case{60, 3}}) {
        SCOPED_TRACE(c.gapSeconds);
        DataFileBuilder b(HolderSpec(3), 2);
        // The first gap is always one interval and inserts nothing, so just the second one varies.
        for (const int at : {0, 60, 60 + c.gapSeconds}) {
            // Splits seconds into minutes and seconds: a gap of 179 puts the last profile at 239
            // s, which is 07:03:59.
            ProfileFields p = Fields(0x20, 3, 2, MakeSystemTime(2024, 5, 6, 7, at / 60, at % 60));
            // The inserted profile lies between the second and third, so its east velocity is (200
            // + 300) / 2 = 250, printed as 0.250. Neither neighbour has that value, so finding it
            // proves the insertion.
            p.velocity[0].assign(2, static_cast<std::int16_t>(at == 0 ? 100 : at == 60 ? 200 : 300));
            b.Add(testsupport::BuildProfile(p));
        }
        CXqFile f;
        Open(b, f);
        // Set after Open, as the gap is measured against the plan's interval.
        f.m_plan.ProfileInterval = 60;
        ASSERT_TRUE(Convert(f, kAllProfileOutputs, true));
        // Each record has one such sentence, so counting them counts the profiles, stored or
        // inserted.
        EXPECT_EQ(Count(Read(".nmea"), "$PVLMI"), c.records);
        // The beam and cell counts end the heading line of a record and so mark it once.
        EXPECT_EQ(Count(Read(".dat"), " 3   2\r\n"), c.records);
        EXPECT_EQ(Count(Read(".sen"), "\r\n"), c.records);
        EXPECT_EQ(Count(Read(".csv"), "\r\n"), c.records + 1);   // with the titles
        // The inserted profile is the average of its neighbours: 0.250 m/s east.
        const bool inserted = c.records == 4;
        EXPECT_EQ(Read(".dat").find("   0.250   0.000   0.000") != std::string::npos, inserted);
        EXPECT_EQ(Read(".nmea").find(",0.25,0.00,0.00,0.25,90.0,") != std::string::npos, inserted);
    }
}

TEST_F(ProfileWritersTest, CsvTitlesWithCellDistances)
{
    struct Case {
        const char* name;
        BYTE id;
        // User word 34, written into the file before it is opened. Bit 0x8000 puts the first cell
        // at the transducer.
        WORD word34;
        std::string delimiter;
        std::string expected;
    };
    // The fixed titles, which do not depend on the cells. The case with a longer delimiter spells
    // them out again, because the delimiter stands between these titles too.
    const std::string head = "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2;";
    const Case cases[] = {
        {"standard", 0x21, 0, ";", head + "Speed#1(1.40m);Dir#1(1.40m);Speed#2(2.40m);Dir#2(2.40m)\n"},
        {"first cell at the transducer: number from 1, distance from 0", 0x21, 0x8000, ";",
         head + "Speed#1(0.00m);Dir#1(0.00m);Speed#2(1.00m);Dir#2(1.00m)\n"},
        {"high resolution: three decimals", 0x2A, 0, ";",
         head + "Speed#1(1.400m);Dir#1(1.400m);Speed#2(2.400m);Dir#2(2.400m)\n"},
        {"a delimiter of several characters goes whole", 0x21, 0, " | ",
         "DateTime | Battery | Heading | Pitch | Roll | Pressure | Temperature | AnalogIn1 | AnalogIn2 | "
         "Speed#1(1.40m) | Dir#1(1.40m) | Speed#2(2.40m) | Dir#2(2.40m)\n"},
        {"an empty delimiter counts as a semicolon", 0x21, 0, "",
         head + "Speed#1(1.40m);Dir#1(1.40m);Speed#2(2.40m);Dir#2(2.40m)\n"},
    };
    for (const Case& c : cases) {
        DataFileBuilder b(HolderSpec(2), 2);
        // Must come before Open, which writes the builder's content to disk and reads it back.
        b.UserWord(34, c.word34);
        CXqFile f;
        Open(b, f, 40, 1.0);
        // A beam angle of 0 (opening set the file's) keeps the plan's
        // distances vertical: blanking 0.40 m and cell size 1.00 m.
        SetGlobalBeamAngle(0.0);
        // No conversion runs here, so the counts a conversion would need are supplied by hand.
        f.m_beams = 3;
        f.m_cells = 2;
        f.m_csvDelimiter = c.delimiter;
        const Bytes s = testsupport::BuildProfile(Fields(c.id, 3, 2, MakeSystemTime(2024, 5, 6, 7, 8, 9)));
        // On the first call the titles and the data line come back as one text, and the part up to
        // the first line break is the titles.
        const std::string text = f.FormatProfileCsvLine(SYSTEMTIME{}, ByteView(s), 0, 0);
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.expected) << c.name;
        // Once a CSV line was written the titles are not repeated.
        f.m_written[CXqFile::kWrProfileCsv] = true;
        // rfind with position 0 tests for a prefix. The time argument is all zeros, so the date in
        // the line must come from the structure's own clock.
        EXPECT_EQ(f.FormatProfileCsvLine(SYSTEMTIME{}, ByteView(s), 0, 0).rfind("2024-05-06 07:08:09", 0), 0u)
            << c.name;
    }
}

TEST_F(ProfileWritersTest, SensorLineVariants)
{
    const SYSTEMTIME t = MakeSystemTime(2026, 12, 14, 9, 30, 7);
    // Common starting point of the variants. Each case changes a few fields, so a difference from
    // the plain line points to the rule under test.
    auto sensor = [&](BYTE id) {
        ProfileFields p = Fields(id, 3, 2, t);
        p.sensor.error = 0x0142;
        p.sensor.status = static_cast<std::int8_t>(0x80);
        p.sensor.battery = 120;
        p.sensor.pressure = 12345;
        p.sensor.temperature = 1000;
        p.sensor.analog1 = 5;
        return p;
    };
    struct Case {
        const char* name;
        // Runs on the builder before the file is written, whereas adjust runs on the opened
        // object. A plan setting made in configure's place would be replaced on opening.
        std::function<void(DataFileBuilder&)> configure;
        std::function<void(CXqFile&)> adjust;
        Bytes structure;
        std::int32_t burst, sample;
        std::string expected;
    };
    ProfileFields distance = sensor(0x21);
    // With distance measurements the pressure's 32 bits hold two values: quality 57 in the high
    // word and distance 2345 in the low word, printed as 2.345 and 57.
    distance.sensor.pressure = 57 * 65536 + 2345;
    ProfileFields analog2 = sensor(0x21);
    // One word serves as sound speed or as analog input 2. Once assigned to the input, 4321 is
    // printed as a count in the last column and the sound speed has to come from the plan.
    analog2.sensor.soundSpeedOrAnalog2 = 4321;
    ProfileFields highRes = sensor(0x2A);
    highRes.milliseconds = 250;
    highRes.sensor.heading = 3600;
    highRes.sensor.pitch = -56;
    // This form has its own analog fields: the line shows 7 and 8, not the 5 set by the lambda.
    highRes.analog1HighRes = 7;
    highRes.analog2HighRes = 8;
    ProfileFields second = sensor(0x2B);
    // Hundredths here, tenths in the first high-resolution form: 12340 prints as 123.4 and -560 as
    // -5.6, the same pitch that -56 gives there.
    second.sensor.heading = 12340;
    second.sensor.pitch = -560;
    ProfileFields raw = sensor(0x20);
    raw.bridgeOut = 1000;
    raw.bridgeReference = 2000;
    raw.pressureRaw = 3000;
    raw.pressureTemperature = 1234;
    // The line of the unchanged sensor data. Cases that add columns append to it, and the case
    // without the prod flag expects exactly this text.
    const std::string plain = "12 14 2026 09 30 07 01000010 10000000  12.0 1500.0   0.0   0.0   0.0  12.345  10.00     5     0";
    // The burst column is one above the argument, while the sample is printed as passed: 0 and 12
    // give 1 and 12, and 2 and 3 give 3 and 3. In the extension block, 70000 is split into low
    // word 4464 and high word 1 and must come back whole. The word at 40 prints unscaled, -3 as
    // -3.0, but those at 42 to 48 are tenths, so 10 gives 1.0.
    const Case cases[] = {
        {"distance measurements: distance and quality in the pressure's place",
         [](DataFileBuilder& b) { b.UserWord(34, 0x100); }, [](CXqFile&) {}, testsupport::BuildProfile(distance), 0, 0,
         "12 14 2026 09 30 07 01000010 10000000  12.0 1500.0   0.0   0.0   0.0   2.345    57  10.00     5     0"},
        {"analog input 2 assigned: its count, and the plan's sound speed",
         [](DataFileBuilder& b) { b.UserWord(35, 0x002); },
         [](CXqFile& f) {
             f.m_plan.SoundSpeedFixed = 1;
             f.m_plan.SoundSpeedSetting = 1490.0;
         },
         testsupport::BuildProfile(analog2), 0, 0,
         "12 14 2026 09 30 07 01000010 10000000  12.0 1490.0   0.0   0.0   0.0  12.345  10.00     5  4321"},
        {"high resolution: milliseconds, burst and sample, unsigned heading", [](DataFileBuilder&) {},
         [](CXqFile&) {}, testsupport::BuildProfile(highRes), 0, 12,
         "12 14 2026 09 30 07.250     1    12 01000010 10000000  12.0 1500.0 360.0  -5.6   0.0  12.345  10.00     7     8"},
        {"second high-resolution form: attitude in hundredths", [](DataFileBuilder&) {}, [](CXqFile&) {},
         testsupport::BuildProfile(second), 2, 3,
         "12 14 2026 09 30 07.000     3     3 01000010 10000000  12.0 1500.0 123.4  -5.6   0.0  12.345  10.00     0     0"},
        {"pressure raw data needs the head bit and the prod flag", [](DataFileBuilder&) {},
         [](CXqFile& f) {
             // Sets one of the two conditions. The next case repeats it without the flag and must
             // get no extra columns.
             f.m_conf.SetHeadWord(2, 0x400);
             f.m_prod = true;
         },
         testsupport::BuildProfile(raw), 0, 0, plain + "     1000      2000      3000     12.34"},
        {"pressure raw data without the prod flag", [](DataFileBuilder&) {},
         [](CXqFile& f) { f.m_conf.SetHeadWord(2, 0x400); }, testsupport::BuildProfile(raw), 0, 0, plain},
        {"extension block of marker 1", [](DataFileBuilder&) {}, [](CXqFile&) {},
         testsupport::WithWords(testsupport::BuildProfile(sensor(0x20)),
                 {{30, 1}, {32, 70000 & 0xFFFF}, {34, 70000 >> 16}, {36, 5}, {40, static_cast<WORD>(-3)}, {42, 10},
                  {44, 20}, {46, static_cast<WORD>(-30)}, {48, 40}, {50, 1234}}),
         0, 0, plain + "    70000         5   -3.0    1.0    2.0   -3.0    4.0  12.34"},
    };
    for (const Case& c : cases) {
        DataFileBuilder b(HolderSpec(2), 2);
        // Order matters: configure, then Open, then the counts and adjust, so that nothing set by
        // hand is overwritten by loading.
        c.configure(b);
        CXqFile f;
        Open(b, f);
        f.m_beams = 3;
        f.m_cells = 2;
        c.adjust(f);
        EXPECT_EQ(f.FormatProfileSensorLine(t, ByteView(c.structure), c.burst, c.sample), c.expected) << c.name;
    }
}

TEST_F(ProfileWritersTest, CellNumbersAndDistancesOfTheProfileRecord)
{
    // Cell size 0.5 m, blanking 0.4 m (beam angle 0).
    for (const bool cellZero : {false, true}) {
        DataFileBuilder b(HolderSpec(2), 3);
        // With the bit set, numbering starts at 0 and the blanking distance drops out: 0.00, 0.50,
        // 1.00. Without it, the first cell lies at 0.40 + 0.50 = 0.90. The CSV titles differ, as
        // they number from 1 in both modes.
        b.UserWord(34, cellZero ? 0x8000 : 0);
        CXqFile f;
        Open(b, f, 40, 0.5);
        SetGlobalBeamAngle(0.0);
        f.m_beams = 3;
        f.m_cells = 3;
        const Bytes s = testsupport::BuildProfile(Fields(0x21, 3, 3, MakeSystemTime(2024, 5, 6, 7, 8, 9)));
        const std::string text = f.FormatProfileDataLine(SYSTEMTIME{}, ByteView(s), 0, 0);
        const std::vector<std::string> expected =
            cellZero ? std::vector<std::string>{"  0   0.00", "  1   0.50", "  2   1.00"}
                     : std::vector<std::string>{"  1   0.90", "  2   1.40", "  3   1.90"};
        // Skips the record's heading line, so that the position stands on the first cell.
        std::size_t at = text.find('\n') + 1;
        for (const std::string& head : expected) {
            EXPECT_EQ(text.substr(at, head.size()), head) << cellZero;
            at = text.find('\n', at) + 1;
        }
        // After the last expected cell the position must be the end of the text, which rules out a
        // further line.
        EXPECT_EQ(at, text.size());
    }
}

TEST_F(ProfileWritersTest, BeamCoordinatesAmplitudeOnlyAndHighResolutionRecords)
{
    // Beam coordinates: no speed and direction. Amplitude-only structures: no
    // velocities, so every velocity, speed and direction column is no data and
    // the sentences leave those fields empty. High resolution: correlations,
    // three-decimal distances and six flag columns.
    DataFileBuilder b(HolderSpec(2), 2);
    CXqFile f;
    Open(b, f, 50, 1.0, 2);
    f.m_beams = 3;
    f.m_cells = 2;
    ProfileFields moving = Fields(0x21, 3, 2, MakeSystemTime(2024, 5, 6, 7, 8, 9));
    // In earth coordinates 0.100 and 0.200 would give speed 0.224 and direction 26.57, so the
    // zeros expected below show that neither is worked out for beam coordinates.
    moving.velocity = {{100, 100}, {200, 200}, {0, 0}};
    const Bytes beam = testsupport::BuildProfile(moving);
    const std::string dat = f.FormatProfileDataLine(SYSTEMTIME{}, ByteView(beam), 0, 0);
    EXPECT_NE(dat.find("   0.100   0.200   0.000  60.0  60.0  60.0   0.000    0.00\n"), std::string::npos) << dat;
    EXPECT_NE(f.FormatProfileCsvLine(SYSTEMTIME{}, ByteView(beam), 0, 0).find(";  0.000;   0.00;  0.000;   0.00\n"),
              std::string::npos);
    EXPECT_NE(f.FormatProfileSentences(SYSTEMTIME{}, ByteView(beam), 0, 0).find(",1,0.10,0.20,0.00,0.00,0.0,C,"),
              std::string::npos);

    ProfileFields amplitudes = Fields(0x29, 3, 2, MakeSystemTime(2024, 5, 6, 7, 8, 9));
    amplitudes.amplitude = {{10, 11}, {20, 21}, {30, 31}};
    const Bytes only = testsupport::BuildProfile(amplitudes);
    // Back from beam coordinates, so the no-data speed and direction below follow from the absent
    // velocities and not from the coordinate system.
    f.m_plan.CoordinateSystem = 0;
    const std::string record = f.FormatProfileDataLine(SYSTEMTIME{}, ByteView(only), 0, 0);
    EXPECT_NE(record.find("  -9.000  -9.000  -9.000  11.0  21.0  31.0  -9.000   -9.00\n"), std::string::npos)
        << record;
    // Marks the titles as written, leaving the data line alone in the text.
    f.m_written[CXqFile::kWrProfileCsv] = true;
    const std::string csv = f.FormatProfileCsvLine(SYSTEMTIME{}, ByteView(only), 0, 0);
    EXPECT_TRUE(csv.ends_with("; -9.000;  -9.00; -9.000;  -9.00\n")) << csv;
    const std::string nmea = f.FormatProfileSentences(SYSTEMTIME{}, ByteView(only), 0, 0);
    // The six commas after the cell number enclose five empty fields: three velocities, speed and
    // direction. The amplitudes still follow.
    EXPECT_NE(nmea.find("$PVLMC,050624,070809,2,,,,,,C,11,21,31,,,*"), std::string::npos) << nmea;

    // A separate file and object, because this part needs the high-resolution firmware option and
    // 20 cells.
    DataFileBuilder hb(HolderSpec(2, 1000, 3, kFirmwareOptionHighResolution), 20);
    CXqFile hf;
    Open(hb, hf);
    hf.m_beams = 3;
    hf.m_cells = 20;
    const Bytes hr = testsupport::BuildProfile(Fields(0x2A, 3, 20, MakeSystemTime(2024, 5, 6, 7, 8, 9)));
    const std::string lines = hf.FormatProfileDataLine(SYSTEMTIME{}, ByteView(hr), 0, 1);
    // One heading line plus 20 cell lines.
    ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 21);
    std::size_t at = lines.find('\n') + 1;
    for (int cell = 0; cell < 20; ++cell) {
        const std::string line = lines.substr(at, lines.find('\n', at) - at);
        std::istringstream columns(line);
        // Counts the columns by splitting at white space: number and distance, three each of
        // velocity, amplitude and correlation, speed and direction, and six flags make 19. Two
        // columns running together would lower the count.
        EXPECT_EQ(std::distance(std::istream_iterator<std::string>(columns), std::istream_iterator<std::string>()),
                  19)
            << line;
        at = lines.find('\n', at) + 1;
    }
}

TEST_F(ProfileWritersTest, RecordFormSentencesOfTheSecondHighResolutionForm)
{
    DataFileBuilder b(HolderSpec(2, 1000, 3, kFirmwareOptionHighResolution), 2);
    ProfileFields p = Fields(0x2B, 3, 2, MakeSystemTime(2024, 5, 6, 7, 8, 9));
    p.sensor.error = 0x0142;
    p.sensor.battery = 120;
    b.Add(testsupport::BuildProfile(p));
    CXqFile f;
    Open(b, f);
    ASSERT_TRUE(Convert(f, CXqFile::kOptSentences));
    const std::string nmea = Read(".nmea");
    std::vector<std::string> sentences;
    // Splits the file at its line ends. The position is advanced in the body, and a last sentence
    // without a line end fails the test.
    for (std::size_t at = 0; at < nmea.size();) {
        const std::size_t end = nmea.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        sentences.push_back(nmea.substr(at, end - at));
        at = end + 2;
    }
    // One information sentence, one sensor sentence and one for each of the two cells.
    ASSERT_EQ(sentences.size(), 4u) << nmea;
    // The record form writes the time as one ISO field and the error and status as bits. The
    // golden file has separate date and time fields and hexadecimal codes.
    const char* starts[] = {"$PVLMI,2,AB1234,3,2,", "$PVLMS,2024-05-06 07:08:09,01000010,00000000,12.0,",
                            "$PVLMC,2024-05-06 07:08:09,1,", "$PVLMC,2024-05-06 07:08:09,2,"};
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        EXPECT_EQ(sentences[i].rfind(starts[i], 0), 0u) << sentences[i];
        // Every sentence carries its own checksum.
        const std::string body = sentences[i].substr(0, sentences[i].size() - 3);
        EXPECT_EQ(AppendNmeaChecksum(body), sentences[i] + "\n");
    }
    EXPECT_TRUE(f.m_written[CXqFile::kWrSentences]);
}

TEST_F(ProfileWritersTest, HighResolutionBurstsGoIntoNumberedFilesWithTheirCounters)
{
    DataFileBuilder b(HolderSpec(2, 1000, 3, kFirmwareOptionHighResolution), 2);
    // Four profiles one second apart with two samples to a burst make two bursts, so each numbered
    // file gets two records.
    for (int second = 0; second < 4; ++second)
        b.Add(testsupport::BuildProfile(Fields(0x2A, 3, 2, MakeSystemTime(2024, 5, 6, 7, 8, second))));
    CXqFile f;
    Open(b, f);
    // The plan values must follow Open. The burst length set here decides where one file ends and
    // the next begins.
    f.m_plan.BurstMode = 1;
    f.m_plan.BurstSamples = 2;
    f.m_plan.ProfileInterval = 600;
    ConvertRun run;
    run.options = kAllProfileOutputs;
    run.burstFiles = true;
    ASSERT_TRUE(run.Run(f, dir.File("out.txt")));
    // The number goes between base name and extension, as in out001.dat.
    for (const char* file : {"001", "002"}) {
        SCOPED_TRACE(file);
        const std::string dat = Read(std::string(file) + ".dat");
        EXPECT_EQ(Count(dat, " 3   2\r\n"), 2u);
        EXPECT_EQ(Count(Read(std::string(file) + ".nmea"), "$PVLMI"), 2u);
        EXPECT_EQ(Count(Read(std::string(file) + ".sen"), "\r\n"), 2u);
        // Burst number (from 1) and sample number follow the time columns.
        const std::string burst = std::string(file) == "001" ? "    1" : "    2";
        EXPECT_NE(dat.find(".000 " + burst + "     1 "), std::string::npos) << dat;
        // The sample number starts again at 1 in the second file, while the burst number goes on
        // to 2.
        EXPECT_NE(dat.find(".000 " + burst + "     2 "), std::string::npos) << dat;
    }
    // With numbered files, no unnumbered one is left beside them.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.dat")));
}

TEST_F(ProfileWritersTest, CsvPressureColumnWithAndWithoutDistanceMeasurements)
{
    for (const bool distance : {false, true}) {
        DataFileBuilder b(HolderSpec(2), 2);
        // The same stored pressure is read in two ways, depending on this bit.
        b.UserWord(34, distance ? 0x100 : 0);
        CXqFile f;
        Open(b, f);
        f.m_beams = 3;
        f.m_cells = 2;
        f.m_written[CXqFile::kWrProfileCsv] = true;
        ProfileFields p = Fields(0x21, 3, 2, MakeSystemTime(2024, 5, 6, 7, 8, 9));
        // As one number this is 3737897, printed as 3737.897. Read as distance measurements, the
        // low word alone gives 2.345.
        p.sensor.pressure = 57 * 65536 + 2345;
        const Bytes s = testsupport::BuildProfile(p);
        const std::string line = f.FormatProfileCsvLine(SYSTEMTIME{}, ByteView(s), 0, 0);
        EXPECT_NE(line.find(distance ? ";  2.345;" : ";3737.897;"), std::string::npos) << line;
    }
}
