// Raw wave burst lines (".whd", ".wad", ".lev") and the instrument's own wave
// results (".wap" full and short, ".wbd", ".was", ".wcf").
#include "data/writers/sentences.h"
#include "files_test_support.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace {

const SYSTEMTIME kT = MakeSystemTime(2024, 5, 6, 7, 8, 9);

// Raw counts for both instrument kinds. With the offset of 0.5 from SetUp, pressure 10234 prints
// as 10.734 and distance1 2000 as 2.500. The fourth word, 3000, prints as a second distance of
// 3.500 in the surface-tracking form; in the other form the fourth velocity column comes from the
// values passed to the call.
testsupport::WaveSampleFields Sample()
{
    testsupport::WaveSampleFields w;
    w.pressure = 10234;
    w.distance1 = 2000;
    w.analog = 321;
    w.suv1 = -5;
    w.suv2 = 7;
    w.suvFirst = 1234;
    w.velocity = {100, -200, 300};
    w.fourth = 3000;
    w.amplitude = {50, 60, 70, 80};
    return w;
}

class WaveLinesTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        f.m_wave.m_zlrOffset = 0.5;
        // Scales the three SUV words: -5 prints as -0.5, 7 as 0.7 and 1234 as 123.4.
        f.m_wave.m_suvVelocityScale = 0.1;
    }
    // Switches f to the surface-tracking form through hardware word 15. Nothing switches it back,
    // so the tests check the other form first.
    void Zlr() { f.m_conf.SetHardwareWord(15, 0x4321); }

    CXqFile f;
    // Velocities already scaled, as the sample formatters expect them from their caller. The
    // fourth, 0.004, differs clearly from the others, which shows whether its column is printed or
    // left out.
    const std::array<double, 4> v{0.1, -0.2, 0.3, 0.004};
};

}  // namespace

TEST_F(WaveLinesTest, HeaderLineWithAndWithoutTheClippedWindow)
{
    testsupport::WaveHeaderFields h;
    h.clock = kT;
    h.blanking = 1024;
    h.battery = 125;
    h.heading = 900;
    h.pitch = -20;
    h.roll = 35;
    h.minPressure = 10000;
    h.maxPressure = 12000;
    // Flag 0x02 extends the maximum pressure beyond 16 bits: 12000 + 65535 = 77535 prints as
    // 77.535. The minimum is not affected and prints as 10.000.
    h.flags = 0x02;
    h.temperature = 1500;
    h.cellSize = 0x0180;
    h.noise = {40, 41, 42, 43};
    h.zlrWindowSize = 100;
    h.zlrOffset = 150;
    h.zlrWindowClipped = 200;
    const Bytes s = testsupport::BuildWaveHeader(h);
    // The 1 is the burst number passed to the call and the 1024 after it the sample count, left at
    // its default. The blanking, also 1024, is the 21.24 that follows.
    const std::string start = "05 06 2024 07 08 09     1  1024  21.24  12.5 1500.0  90.0  -2.0   3.5  10.000  77.535  15.00 ";
    const std::string end = "    40    41    42    43  23.44   2.39   1.50";
    const double cell = f.m_plan.DistanceFromRegister(0x0180);
    EXPECT_EQ(f.FormatWaveHeaderLine(TimeOf(kT), ByteView(s), 1, CXqFile::kOptWave),
              start + plat::Format("%6.2f", cell) + end + "\n");
    // The variant option appends the clipped window. Its raw 200 is twice the window size of 100,
    // hence 4.78 beside 2.39.
    EXPECT_EQ(f.FormatWaveHeaderLine(TimeOf(kT), ByteView(s), 1, CXqFile::kOptWave | CXqFile::kOptVariant),
              start + plat::Format("%6.2f", cell) + end + "   4.78\n");
    // Surface-tracking instruments give the cell size vertically.
    Zlr();
    EXPECT_EQ(f.FormatWaveHeaderLine(TimeOf(kT), ByteView(s), 1, 0),
              start + plat::Format("%6.2f", cell * std::cos(25.0 * M_PI / 180.0)) + end + "\n");
}

TEST_F(WaveLinesTest, SampleLinesOfBothInstrumentKinds)
{
    const Bytes plain = testsupport::BuildWaveSample(Sample());
    const Bytes suv = testsupport::BuildSuvWaveSample(Sample());
    const std::string t = "05 06 2024 07 08 09.0 ";
    const std::string counters = "    3    17 ";
    // The surface-tracking form inserts the second distance and its quality, 80, after the first
    // distance. That quality is the fourth amplitude, so the velocity and amplitude groups shrink
    // to three columns. The SUV forms replace the single analog column by three values. Time or
    // counters in front do not change the rest.
    const std::string other = " 10.734   2.500   321    0.100   -0.200    0.300    0.004    50    60    70    80\n";
    const std::string zlr = " 10.734   2.500   3.500    80   321    0.100   -0.200    0.300    50    60    70\n";
    const std::string suvOther = " 10.734   2.500 123.4  -0.5   0.7    0.100   -0.200    0.300    0.004    50    60    70    80\n";
    const std::string suvZlr = " 10.734   2.500   3.500    80 123.4  -0.5   0.7    0.100   -0.200    0.300    50    60    70\n";

    EXPECT_EQ(f.FormatWaveSampleLine(TimeOf(kT), ByteView(plain), v), t + other);
    EXPECT_EQ(f.FormatSuvSampleLine(TimeOf(kT), ByteView(suv), v), t + suvOther);
    EXPECT_EQ(f.FormatWaveSampleCountLine(ByteView(plain), v, 3, 17), counters + other);
    EXPECT_EQ(f.FormatSuvSampleCountLine(ByteView(suv), v, 3, 17), counters + suvOther);
    Zlr();
    EXPECT_EQ(f.FormatWaveSampleLine(TimeOf(kT), ByteView(plain), v), t + zlr);
    EXPECT_EQ(f.FormatSuvSampleLine(TimeOf(kT), ByteView(suv), v), t + suvZlr);
    EXPECT_EQ(f.FormatWaveSampleCountLine(ByteView(plain), v, 3, 17), counters + zlr);
    EXPECT_EQ(f.FormatSuvSampleCountLine(ByteView(suv), v, 3, 17), counters + suvZlr);
}

TEST_F(WaveLinesTest, SampleTimeMillisecondsPrintWithThreeDigits)
{
    const Bytes s = testsupport::BuildWaveSample(Sample());
    // A whole second prints as 09.0, not 09.000, while other fractions keep their leading zeros,
    // as in 09.005. The blank at the end of each text is compared too and catches extra digits.
    const std::pair<WORD, const char*> cases[] = {{0, "09.0 "}, {5, "09.005 "}, {99, "09.099 "}, {500, "09.500 "},
                                                  {333, "09.333 "}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(f.FormatWaveSampleLine(TimeOf(kT, ms), ByteView(s), v).substr(17, std::strlen(text)), text) << ms;
}

TEST_F(WaveLinesTest, ProfileInBurstBlock)
{
    // The beam angle is global, not part of f, so the test sets it itself. At zero degrees the
    // slant and vertical distances are equal.
    SetGlobalBeamAngle(0.0);
    f.m_beams = 3;
    f.m_cells = 2;
    f.m_velocityScale = 0.001;
    // 52 is 0.52 m and rounds to 0.50; one cell of 0.25 further gives 0.750 for the first row. The
    // 53 used later rounds to 0.55 and gives 0.800.
    f.m_plan.BlankingDistance = 52;
    f.m_plan.CellSize = 0.25;
    f.m_plan.CoordinateSystem = 0;
    testsupport::StructureBuilder b(0x39, 64);
    b.F32(4, 1.5f).U16(8, 7).F32(12, 2.25f).U16(16, 9).I16(18, -3).F32(20, 10.125f).Clock(kT, 24).U16(30, 250);
    b.U16(32, 9000).I16(34, -150).I16(36, 200);
    // Values are stored beam by beam: 100 and -200 are the two cells of beam 1, so the first row
    // takes 100, 300 and 5. Amplitudes and correlations follow the same order from offsets 50 and
    // 56. Amplitudes print halved, 60 as 30.0, and correlations unscaled.
    const std::int16_t vel[] = {100, -200, 300, 400, 5, 6};
    for (int i = 0; i < 6; ++i) {
        b.I16(38 + 2 * i, vel[i]);
        b.U8(50 + i, static_cast<BYTE>(60 + i));
        b.U8(56 + i, static_cast<BYTE>(90 + i));
    }
    const Bytes s = b.Build();
    // Heading, pitch and roll are in hundredths of a degree here, so 9000 prints as 90.0. In the
    // second row -0.200 and 0.400 give an angle of -26.57, shifted to 333.43.
    EXPECT_EQ(f.FormatZezoZurfileBlock(ByteView(s), 3, 17),
              "05 06 2024 07 08 09.250     3    17  10.125   1.500     7   2.250     9  90.0  -1.5   2.0    -3 3   2\n"
              "  1   0.750   0.100   0.300   0.005  30.0  31.0  32.0  90.0  92.0  94.0   0.316   18.43\n"
              "  2   1.000  -0.200   0.400   0.006  30.5  31.5  32.5  91.0  93.0  95.0   0.447  333.43\n");

    // The vertical start goes to the nearest 0.05 m; beam coordinates print no speed.
    f.m_plan.BlankingDistance = 53;
    f.m_plan.CoordinateSystem = 2;
    const std::string text = f.FormatZezoZurfileBlock(ByteView(s), 3, 17);
    const std::size_t second = text.find('\n') + 1;
    EXPECT_EQ(text.substr(second, 12), "  1   0.800 ");
    EXPECT_EQ(text.substr(text.find('\n', second) - 16, 17), "   0.000    0.00\n");
}

TEST_F(WaveLinesTest, WaveParameterLines)
{
    testsupport::OnboardWaveParFields p;
    p.clock = kT;
    // Heights print in metres from millimetres, 2345 as 2.35, and periods and directions from
    // hundredths. Unidirectivity is a fraction of the full 16-bit range, so 32768 prints as 0.50.
    // The ice distance of 12000 prints as 0.000 as long as the ice mode is off.
    p.spectrumType = 1;
    p.hm0 = 1234, p.h3 = 2345, p.h10 = 3456, p.hmax = 4567, p.hmean = 987;
    p.tm02 = 523, p.tp = 810, p.tz = 612, p.t3 = 700, p.t10 = 905, p.tmax = 1100;
    p.dirTp = 12345, p.sprTp = 2550, p.meanDir = 27000, p.unidirectivity = 32768;
    p.meanPressure = -1500, p.meanZlr = 12345, p.meanZlrIce = 12000;
    p.noDetect = 3, p.badDetect = 1, p.zeroCrossings = 95;
    p.currentSpeed = 250, p.currentDirection = 18050, p.errorCode = 5;
    const Bytes s = testsupport::BuildOnboardWavePar(p);
    EXPECT_EQ(f.FormatWaveParamLine(ByteView(s)),
              "05 06 2024 07 08 09  1  1.23  2.35  3.46  4.57  0.99  5.23  8.10  6.12  7.00  9.05 11.00 123.45 25.50 "
              "270.00  0.50  -1.500  12.345   0.000    3    1   95  0.25 180.5    5\n");
    // The short form leaves out the mean height, T3, T10, Tmax, both distances and the zero
    // crossings, and has a narrower error column.
    EXPECT_EQ(f.FormatWaveParamShortLine(ByteView(s)),
              "05 06 2024 07 08 09  1  1.23  2.35  3.46  4.57  5.23  8.10  6.12 123.45 25.50 270.00  0.50  -1.500    3    "
              "1  0.25 180.5   5\n");
    // The mode stays on for the no-data line below, where the ice distance therefore prints its
    // -9.000.
    f.m_plan.WaveIceMode = 1;
    EXPECT_NE(f.FormatWaveParamLine(ByteView(s)).find("  12.345  12.000    3"), std::string::npos);

    // Every no-data pattern prints -9 in its column's format; counts as stored.
    testsupport::OnboardWaveParFields n;
    n.clock = kT;
    n.spectrumType = 3;
    n.hm0 = n.h3 = n.h10 = n.hmax = n.hmean = 0xFFFF;
    n.tm02 = n.tp = n.tz = n.t3 = n.t10 = n.tmax = 0xFFFF;
    n.dirTp = n.sprTp = n.meanDir = n.unidirectivity = 0xFFFF;
    // Mean pressure is signed and may be negative, as with -1500 above, so its no-data mark is the
    // smallest 32-bit value instead of all ones.
    n.meanPressure = INT32_MIN;
    n.meanZlr = n.meanZlrIce = 0xFFFFFFFF;
    n.currentSpeed = n.currentDirection = 0xFFFF;
    n.noDetect = 7, n.badDetect = 8, n.zeroCrossings = 9, n.errorCode = 2;
    const Bytes none = testsupport::BuildOnboardWavePar(n);
    EXPECT_EQ(f.FormatWaveParamLine(ByteView(none)),
              "05 06 2024 07 08 09  3 -9.00 -9.00 -9.00 -9.00 -9.00 -9.00 -9.00 -9.00 -9.00 -9.00 -9.00  -9.00 -9.00  "
              "-9.00 -9.00  -9.000  -9.000  -9.000    7    8    9 -9.00  -9.0    2\n");
}

TEST_F(WaveLinesTest, BandLinePrintsSpreadBeforeMeanDirection)
{
    testsupport::BandEstimateFields b;
    b.clock = kT;
    b.lower = 50, b.upper = 100, b.hm0 = 1500;
    // Stored as direction at the peak 1000, mean direction 2000 and spread 3000. The line swaps
    // the last two and prints 10.00, 30.00, 20.00; the distinct numbers make a mistaken order
    // visible.
    b.values = {650, 820, 1000, 2000, 3000};   // Tm02, Tp, directions at 22, 24, 26
    b.error = 4;
    const Bytes s = testsupport::BuildBandEstimate(b);
    EXPECT_EQ(f.FormatBandLine(ByteView(s)), "05 06 2024 07 08 09  0 0.050 0.100  1.50  6.50  8.20  10.00 30.00  20.00   4\n");
}

TEST_F(WaveLinesTest, SpectrumAndFourierLinesStartWithTheirFrequenciesOnce)
{
    // Takes a copy of the structure and gives it a range of 0.050 to 0.200 with a step of 0.040.
    // Four frequencies then run 0.050, 0.090 and 0.130, but the last is the high limit, 0.200, not
    // 0.170.
    auto frequencies = [](Bytes s) {
        testsupport::PutWord(s, 14, 50);
        testsupport::PutWord(s, 16, 200);
        testsupport::PutWord(s, 18, 40);
        testsupport::FixChecksum(s);
        return s;
    };
    const std::string freq = "  0.050   0.090   0.130   0.200\n";
    // An energy is the multiplier times the value's share of 65535. Here 123456 stands for
    // 12.3456, so 32768 gives 6.1728942; 65535 itself means no data and prints -9.
    const Bytes spectrum = frequencies(testsupport::BuildEnergySpectrum(kT, 0, 123456, {0, 65535, 32768, 100}));
    const std::string energies = "0.0000000 -9.0000000 6.1728942 0.0188382\n";
    EXPECT_EQ(f.FormatSpectrumLine(ByteView(spectrum)), freq + energies);
    // The frequencies are due once per file object, and the call above used them up. The Fourier
    // lines keep their own count, so their first call prints the frequencies again.
    EXPECT_EQ(f.FormatSpectrumLine(ByteView(spectrum)), energies);

    // Coefficients are divided by 32767, which makes 16384 print as 0.5000. The value -32768 marks
    // no data, while its neighbour -32767 is a valid -1.0000.
    const Bytes fourier = frequencies(testsupport::BuildFourier(
        kT, {std::vector<std::int16_t>{32767, -32768, 0, 16384}, {-32767, 1, 2, 3}, {100, 200, 300, 400}, {-1, -2, -3, -4}}));
    const std::string coefficients = " 1.0000 -9.0000  0.0000  0.5000\n-1.0000  0.0000  0.0001  0.0001\n"
                                     " 0.0031  0.0061  0.0092  0.0122\n-0.0000 -0.0001 -0.0001 -0.0001\n";
    EXPECT_EQ(f.FormatFourierLines(ByteView(fourier)), freq + coefficients);
    EXPECT_EQ(f.FormatFourierLines(ByteView(fourier)), coefficients);

    // One frequency: only the high frequency. A count beyond the structure: skipped.
    const Bytes one = frequencies(testsupport::BuildEnergySpectrum(kT, 0, 10000, {65535}));
    EXPECT_EQ(f.FormatFrequencyLine(ByteView(one)), "  0.200\n");
    // A new object is needed because f has already printed its frequencies. The counts 500 and
    // 3000 do not fit the structures, and skipping them must leave the frequencies due for the
    // next good one.
    CXqFile g;
    EXPECT_EQ(g.FormatSpectrumLine(ByteView(testsupport::BuildEnergySpectrum(kT, 0, 1, {1, 2}, 500))), "");
    EXPECT_EQ(g.FormatFourierLines(ByteView(testsupport::BuildFourier(kT, {}, 3000))), "");
    EXPECT_TRUE(g.m_spectrumFrequencyDue);
}

TEST_F(FilesTest, WaveBurstConversionWritesHeaderSamplesAndLevels)
{
    struct Case {
        WORD modeWord;
        std::vector<std::string> stamps;
    };
    // User word 218 selects the sampling interval: 0.5 s, 1 s and 1.333 s. Three steps of the last
    // lead from 09.0 to 12.999.
    const Case cases[] = {
        {0x01, {"09.0 ", "09.500 ", "10.0 ", "10.500 "}},
        {0x00, {"09.0 ", "10.0 ", "11.0 ", "12.0 "}},
        {0x40, {"09.0 ", "10.333 ", "11.666 ", "12.999 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modeWord);
        DataFileBuilder b(HolderSpec(3), 4);
        b.UserWord(218, c.modeWord);
        testsupport::WaveHeaderFields h;
        h.clock = kT;
        h.samples = 12;
        b.Add(testsupport::BuildWaveHeader(h));
        for (int i = 0; i < 12; ++i) {
            auto w = Sample();
            w.pressure = static_cast<WORD>(10000 + 10 * i);
            b.Add(testsupport::BuildWaveSample(w));
        }
        std::string path = b.Write(dir.Path().string());
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        ConvertRun run;
        run.options = CXqFile::kOptWave | CXqFile::kOptLevel;
        run.includeTime = true;
        ASSERT_TRUE(run.Run(f, dir.File("out.txt")));
        const std::string whd = testsupport::TempDir::Read(dir.File("out.whd"));
        EXPECT_EQ(whd.substr(0, 38), "05 06 2024 07 08 09     1    12   0.00");
        const std::string wad = testsupport::TempDir::Read(dir.File("out.wad"));
        std::vector<std::string> stamps;
        for (std::size_t p = 0; p < wad.size() && stamps.size() < 4; p = wad.find('\n', p) + 1)
            stamps.push_back(wad.substr(p + 17, wad.find(' ', p + 17) - p - 16));
        EXPECT_EQ(stamps, c.stamps);
        EXPECT_EQ(std::count(wad.begin(), wad.end(), '\n'), 12);
        // Holds the twelve pressures from 10000 to 10110 with two decimals, ten to a row. The
        // last, partly filled row has no line end, and the heading gives the count as 0012.
        EXPECT_EQ(testsupport::TempDir::Read(dir.File("out.lev")),
                  "     0    2024/05/06.07:08 QUMO pressure data     0012\r\n"
                  "  10.00  10.01  10.02  10.03  10.04  10.05  10.06  10.07  10.08  10.09\r\n"
                  "  10.10  10.11");
    }
}

TEST_F(FilesTest, OnboardWaveResultsConvertIntoTheirFiles)
{
    DataFileBuilder b(HolderSpec(3), 4);
    testsupport::OnboardWaveParFields p;
    p.clock = kT;
    b.Add(testsupport::BuildOnboardWavePar(p));
    testsupport::BandEstimateFields band;
    band.clock = kT;
    b.Add(testsupport::BuildBandEstimate(band));
    b.Add(testsupport::BuildEnergySpectrum(kT, 0, 10000, {1, 2, 3}));
    b.Add(testsupport::BuildEnergySpectrum(kT, 0, 10000, {1, 2, 3}));
    b.Add(testsupport::BuildFourier(kT, {std::vector<std::int16_t>{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    std::string path = b.Write(dir.Path().string());
    for (const bool tr731 : {false, true}) {
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        // Chooses between the short and the full parameter line. A new CXqFile for each pass also
        // makes the frequency lines due again.
        f.m_tr731 = tr731;
        ConvertRun run;
        run.options = CXqFile::kOptWave;
        ASSERT_TRUE(run.Run(f, dir.File("out.txt")));
        auto lines = [&](const char* ext) {
            const std::string text = testsupport::TempDir::Read(dir.File(std::string("out") + ext));
            return std::count(text.begin(), text.end(), '\n');
        };
        const std::string wap = testsupport::TempDir::Read(dir.File("out.wap"));
        EXPECT_EQ(wap, tr731 ? "05 06 2024 07 08 09  0  0.00  0.00  0.00  0.00  0.00  0.00  0.00   0.00  0.00   0.00  "
                               "0.00   0.000    0    0  0.00   0.0   0\r\n"
                             : "05 06 2024 07 08 09  0  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  "
                               "0.00   0.00  0.00   0.00  0.00   0.000   0.000   0.000    0    0    0  0.00   0.0    0\r\n");
        EXPECT_EQ(lines(".wbd"), 1);
        // One frequency line and one line for each of the two spectra. The Fourier file has its
        // frequency line and four rows of coefficients, five in total.
        EXPECT_EQ(lines(".was"), 3);
        EXPECT_EQ(lines(".wcf"), 5);
    }
}

TEST_F(FilesTest, WaveSentencesJoinTheSentenceFileOfTheProfiles)
{
    testsupport::ProfileFields pf;
    pf.id = 0x20;
    pf.cells = 4;
    pf.sensor.clock = kT;
    testsupport::OnboardWaveParFields p;
    p.clock = kT;
    p.hm0 = 1500;
    const Bytes par = testsupport::BuildOnboardWavePar(p);
    const Bytes spectrum = testsupport::BuildEnergySpectrum(kT, 0, 10000, {1, 2, 3});
    for (const bool withProfile : {true, false}) {
        DataFileBuilder b(HolderSpec(3), 4);
        if (withProfile)
            b.Add(testsupport::BuildProfile(pf));
        b.Add(par).Add(spectrum);
        std::string path = b.Write(dir.Path().string());
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        ConvertRun run;
        run.options = CXqFile::kOptSentences;
        // Separate names keep the second pass from reading the sentence file of the first.
        const std::string out = withProfile ? "with" : "without";
        ASSERT_TRUE(run.Run(f, dir.File(out + ".txt")));
        const std::string nmea = testsupport::TempDir::Read(dir.File(out + ".nmea"));
        const std::string waves = FormatWaveParameterSentence(ByteView(par)) + FormatWaveEnergySentence(ByteView(spectrum));
        std::string expected;
        // The formatters end a sentence line with a bare newline, while the file holds CR LF, so
        // the expected text is converted before it is compared.
        for (char c : waves)
            expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // A file of wave results alone opens the sentence file for them.
        ASSERT_GE(nmea.size(), expected.size());
        EXPECT_EQ(nmea.substr(nmea.size() - expected.size()), expected);
        // Anything before the wave sentences must come from the profile, so the file is longer
        // than they are just in that case.
        EXPECT_EQ(nmea.size() > expected.size(), withProfile);
        EXPECT_TRUE(f.m_written[CXqFile::kWrSentences]);
    }
}

TEST_F(FilesTest, BurstFilesEachKeepTheirBurst)
{
    // Each burst's lines go into a file of their own, closed when the next
    // burst's header comes; every one of them is in place after the
    // conversion, with all of its burst's lines.
    struct Case {
        const char* extension;
        std::uint32_t options;
        std::function<void(DataFileBuilder&, const SYSTEMTIME&)> burst;   // header and two lines
    } cases[] = {
        {".wad", CXqFile::kOptWave,
         [](DataFileBuilder& b, const SYSTEMTIME& t) {
             testsupport::WaveHeaderFields h;
             h.clock = t;
             h.samples = 2;
             b.Add(testsupport::BuildWaveHeader(h));
             b.Add(testsupport::BuildWaveSample(Sample())).Add(testsupport::BuildWaveSample(Sample()));
         }},
        {".dia", CXqFile::kOptDiagnostics,
         [](DataFileBuilder& b, const SYSTEMTIME& t) {
             b.Add(testsupport::StructureBuilder(0x06, 36).Clock(t).Build());
             testsupport::VelocityFields v;
             v.id = 0x80;
             // The two structures follow the header by one and two seconds, and each gives one
             // line.
             for (int second = 1; second <= 2; ++second) {
                 v.sensor.clock = t;
                 v.sensor.clock.wSecond = static_cast<WORD>(t.wSecond + second);
                 b.Add(testsupport::BuildVelocityData(v));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // A folder per case, so that the check for a fourth file cannot meet the output of the
        // other case.
        testsupport::TempDir folder;
        DataFileBuilder b(HolderSpec(3), 4);
        for (int burst = 0; burst < 3; ++burst)
            c.burst(b, MakeSystemTime(2024, 5, 6, 7 + burst, 8, 9));
        std::string path = b.Write(folder.Path().string());
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        ConvertRun run;
        run.options = c.options;
        run.burstFiles = true;
        ASSERT_TRUE(run.Run(f, folder.File("out.txt")));
        for (const char* number : {"000", "001", "002"}) {
            const std::string text = testsupport::TempDir::Read(folder.File(std::string("out") + number + c.extension));
            // Two lines and not three: the burst's header structure adds no line to the ".wad" or
            // ".dia" file.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << number;
        }
        EXPECT_FALSE(std::filesystem::exists(folder.File(std::string("out003") + c.extension)));
    }
}
