// Lines of the profiling velocimeter (header text, samples), the stage
// instrument's profile, stage structures, probe checks and range
// structures; conversions into ".dat", ".stg", ".pck" and ".ra1"-".ra4".
#include "files_test_support.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace {

// Both constants name one moment, month before day, so 6 May 2024 reads "05 06 2024". Change them
// together, or the expected lines built from kTime stop matching.
const SYSTEMTIME kT = MakeSystemTime(2024, 5, 6, 7, 8, 9);
const std::string kTime = "05 06 2024 07 08 09";

// Paired with noise of 40, 1 and 0, the amplitudes 100, 50 and 0 give an ordinary ratio, a divisor
// of 1 and a zero on both sides. The counter is a parameter so that two samples can lie on either
// side of its byte's wrap.
Bytes PointeloSample(BYTE counter = 9)
{
    testsupport::PointeloVelocityFields p;
    p.counter = counter;
    p.velocity = {{1234}, {-567}, {89}};
    p.amplitude = {{100}, {50}, {0}};
    p.correlation = {{90}, {80}, {70}};
    return testsupport::BuildPointeloVelocity(p);
}

Bytes Range()
{
    testsupport::StructureBuilder b(0x41, 46);
    b.Clock(kT).U16(10, 4).U16(12, 1500).U8(14, 20).U8(15, 21).U8(16, 22).U8(17, 23);
    // Four rows of three bytes start at offset 32, and the value encodes its place: row 2, byte 1
    // lies at 32 + 6 + 1 = 39 and holds 21. A mixed-up row or column therefore shows in the
    // printed number.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            b.U8(32 + 3 * r + k, static_cast<BYTE>(10 * r + k));
    return b.Build();
}

Bytes Stage(std::size_t length)
{
    testsupport::StructureBuilder b(0x42, length);
    // Raw integers in differing units: 1234 prints as 1.234, -15 as -1.5 and 14900 as 1490.0. The
    // printed order is not the storage order, as the word at 16 comes out after those at 18 and
    // 20.
    b.U16(4, 1234).I16(6, -15).I16(8, 25).U16(10, 10500).I16(12, -250).U16(14, 77).U16(16, 14900).I16(18, 3456);
    b.U16(20, 88).I16(22, 1).I16(24, -2).I16(26, 3).I16(28, 4).I16(30, 5);
    // Cell bytes count up from 1 and stop before the last two bytes. Length 38 gives the four
    // cells 1 to 4, while length 34 gives none.
    for (std::size_t i = 32; i + 2 < length; ++i)
        b.U8(i, static_cast<BYTE>(i - 31));
    return b.Build();
}

class AmplitudeLinesTest : public FilesTest {
protected:
    // Built anew for each test with no file opened, so a test sets by hand the members its
    // formatter reads.
    CXqFile f;
};

}  // namespace

TEST_F(AmplitudeLinesTest, PointeloHeaderTextAndSampleLine)
{
    testsupport::NoiseHeaderFields h;
    h.id = 0x50;
    h.noise = {10, 11, 12, 13};
    h.distance = 12345;
    h.quality = 77;
    h.temperature = 1523;
    h.soundSpeed = 14955;
    EXPECT_EQ(f.FormatProbeHeaderText(ByteView(testsupport::BuildNoiseHeader(h))),
              "Distance                              1.2345 m\n"
              "Quality                               77 counts\n"
              "Lag1 & Lag2 used                      0 0 counts\n"
              "Noise amplitude (beam1-4)             10 11 12 13 counts\n"
              "Noise correlation (beam1-4)           0 0 0 0 %\n"
              "Temperature                           15.23 degrees C\n"
              "Soundspeed                            1495.5 m/s\n");

    // The signal-to-noise columns fit 20 * log10(amplitude / noise): 100 over 40 gives 8.0, 50
    // over 1 gives 34.0, and 0 over 0 becomes 1 over 1, which is 0.0.
    f.m_beams = 3;
    f.m_cells = 1;
    f.m_velocityScale = 0.001;
    f.m_noise = {40, 1, 0, 0};   // noise below 2 counts as 1; amplitude 0 as 1
    f.m_includeVelocityTime = true;
    f.m_sampleInterval = 0.125;
    const std::string columns = "       10 00000010   1.2340  -0.5670   0.0890   100    50     0    8.0   34.0    0.0    90"
                                "    80    70\n";
    // The time is 9 * 0.125 = 1.125 s, and the counter 9 is shown one higher, as 10.
    EXPECT_EQ(f.FormatProfileSampleLine(ByteView(PointeloSample()), 9, 0), "    1.125" + columns);
    f.m_includeVelocityTime = false;
    // Without the time column the line also loses the space that separated it from the counter,
    // hence substr(1).
    EXPECT_EQ(f.FormatProfileSampleLine(ByteView(PointeloSample()), 9, 0), columns.substr(1));
}

TEST_F(AmplitudeLinesTest, RavikProfileLineHasTwoSeparatorsBeforeTheValues)
{
    f.m_beams = 3;
    testsupport::StructureBuilder b(0x40, 48);
    b.Clock(kT).U16(10, 0x0103).I16(12, -150).U16(14, 118).U16(16, 14800).U8(19, 1).U16(20, 500).U16(22, 600);
    const std::int16_t vel[] = {100, -200, 300, 400, 5, 6};
    const BYTE amp[] = {11, 12, 21, 22, 31, 32};
    // Values are stored beam by beam, two cells to a beam, but printed cell by cell. The first
    // group is thus 100, 300, 5 with amplitudes 11, 21, 31, and the second takes the other element
    // of each pair.
    for (int i = 0; i < 6; ++i) {
        b.I16(28 + 2 * i, vel[i]);
        b.U8(40 + i, amp[i]);
    }
    EXPECT_EQ(f.FormatRavikProfileLine(TimeOf(kT), ByteView(b.Build())),
              kTime + " 00000011 00000001  11.8 1480.0  -1.50   500   600     0.100    0.300    0.005    11    21    31   "
                      "-0.200    0.400    0.006    12    22    32\n");
}

TEST_F(AmplitudeLinesTest, StageLinesWithAndWithoutCells)
{
    const std::string values = "  1.234  -1.5   2.5  10.500  -0.250    77   3.456    88 1490.0     1    -2     3     4     5";
    EXPECT_EQ(f.FormatStageLine(ByteView(Stage(38))), values + "     1     2     3     4\n");
    EXPECT_EQ(f.FormatStageLine(ByteView(Stage(34))), values + "\n");

    // The offset is added to three columns of the count line: 10.500 becomes 11.000, 0.250 becomes
    // 0.750 and 3.456 becomes 3.956.
    f.m_wave.m_zlrOffset = 0.5;
    Bytes s = Stage(38);
    // The count line reads these as three separate bytes, where the plain stage line reads signed
    // words at 6 and 8.
    s[6] = 60, s[7] = 61, s[8] = 62;
    // Low byte first, this turns the stored -250 into 250.
    s[12] = 250, s[13] = 0;
    EXPECT_EQ(f.FormatStageCountLine(ByteView(s), 2, 7),
              "    2     7  11.000   0.750   3.956    77     0    0.001   -0.002    0.003    60    61    62     1     2"
              "     3     4\n");
}

TEST_F(AmplitudeLinesTest, ProbeCheckLinesOfUsableDistances)
{
    f.m_fileType = kInstrumentStilon;
    f.m_plan.NumberOfBeams = 3;
    f.m_soundSpeed = 1500.0;
    std::vector<BYTE> samples;
    // The hundreds digit is the beam and the rest the sample index, so sample number 26 shows 25,
    // 125 and 225. The largest value, 227, still fits a byte.
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 28; ++i)
            samples.push_back(static_cast<BYTE>(b * 100 + i));
    const Bytes s = testsupport::BuildProbeCheck(3, 28, samples);
    EXPECT_EQ(f.FormatProbeCheckLines(ByteView(s)),
              "   26     3.05    25   125   225\n   27     7.33    26   126   226\n   28    11.33    27   127   227\n");
    // With this option all 28 samples are listed, and one without a usable distance gets -99999.00
    // instead of being dropped.
    f.m_options = CXqFile::kOptVariant;
    const std::string all = f.FormatProbeCheckLines(ByteView(s));
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 28);
    EXPECT_EQ(all.substr(0, all.find('\n') + 1), "    1 -99999.00     0   100   200\n");
    // A sample count beyond the structure is skipped.
    Bytes hostile = s;
    testsupport::PutWord(hostile, 4, 5000);
    // The checksum is renewed so that the count stays the one thing wrong with the structure.
    testsupport::FixChecksum(hostile);
    EXPECT_EQ(f.FormatProbeCheckLines(ByteView(hostile)), "");
}

TEST_F(AmplitudeLinesTest, RangeLinePerBeam)
{
    const Bytes s = Range();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(f.FormatRangeLine(TimeOf(kT), ByteView(s), 3, r),
                  kTime + "   1.500    20    21    22    23" + plat::Format("%6d%6d%6d\n", 10 * r, 10 * r + 1, 10 * r + 2));
}

TEST_F(FilesTest, RangeAndPointeloConversions)
{
    {
        DataFileBuilder b(HolderSpec(4), 3);
        b.Add(Range());
        std::string path = b.Write(dir.Path().string());
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        ConvertRun run;
        run.options = CXqFile::kOptRange;
        ASSERT_TRUE(run.Run(f, dir.File("range.txt")));
        // Beam r goes to the file numbered r + 1. The text equals the formatter's line, except
        // that the file ends its lines with a carriage return and line feed.
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(testsupport::TempDir::Read(dir.File(plat::Format("range.ra%d", r + 1))),
                      kTime + "   1.500    20    21    22    23" +
                          plat::Format("%6d%6d%6d\r\n", 10 * r, 10 * r + 1, 10 * r + 2));
    }
    {
        DataFileBuilder b(HolderSpec(6), 1);
        testsupport::NoiseHeaderFields h;
        h.id = 0x50;
        h.noise = {40, 1, 0, 0};
        // The noise header comes before the samples and is also the source of the header text
        // checked at the end.
        b.Add(testsupport::BuildNoiseHeader(h)).Add(PointeloSample(255)).Add(PointeloSample(0));
        std::string path = b.Write(dir.Path().string());
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        ConvertRun run;
        ASSERT_TRUE(run.Run(f, dir.File("pto.txt")));
        const std::string dat = testsupport::TempDir::Read(dir.File("pto.dat"));
        // The sample counter runs on over its byte's wrap: 255, then 256.
        EXPECT_EQ(dat.substr(0, 8), "     256");
        EXPECT_EQ(dat.substr(dat.find("\r\n") + 2, 8), "     257");
        EXPECT_NE(f.m_probeHeaderText.find("Noise amplitude (beam1-4)             40 1 0 0 counts\n"), std::string::npos);
    }
}
