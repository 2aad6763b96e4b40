// The ".hdr" file of a conversion: its sections per file type, the summary,
// set-up lines, listings, hardware and head sections, cell distances,
// processing configuration and the data file format section.
#include <functional>
#include <map>
#include <regex>

#include "files_test_support.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace {

const std::string kRule(69, '-');

// A labelled line as the file holds it.
std::string L(const std::string& label, const std::string& value)
{
    std::string l = label;
    // Values start after 38 characters. A longer label would be cut by resize.
    l.resize(38, ' ');
    return l + value + "\r\n";
}

// Expected texts are written with bare line feeds, while the files end their lines in carriage
// return and line feed. The input must not hold that pair already, or the return would be doubled.
std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool Has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class HeaderTest : public FilesTest {
protected:
    // Keeps the dates of these tests in ISO form. The formatter is declared before the scope that
    // refers to it, because members are built in this order and destroyed in reverse.
    IsoDateFormatter dates;
    DateFormatterScope pin{dates};

    // An object with the records of the family, as an opened file has them.
    void Setup(CXqFile& f, const HolderSpec& spec)
    {
        // The plan is taken from the holder once, here. A test that changes m_conf afterwards does
        // not change m_plan, so it has to set the one its header line is read from. The invalid
        // dates are printed as N/A.
        f.m_conf = testsupport::MakeHolderFor(spec);
        f.m_plan.LoadFromConf(f.m_conf, 1);
        f.m_fileType = spec.family;
        f.m_hardwareFound = f.m_headFound = f.m_userFound = true;
        f.m_firstDate = f.m_lastDate = ConvertRun::Invalid();
    }
    // Writes the header file of the object and returns its bytes.
    std::string Header(CXqFile& f, std::uint32_t options = CXqFile::kOptHeader | CXqFile::kOptVelocity)
    {
        // The header output is opened under its final path and not through OpenOutputs, so the
        // file can be read back without being put in place. The "out" given below is the base name
        // shown in the brackets of the format section.
        const std::string path = dir.File("direct.hdr");
        EXPECT_TRUE(f.OutputFile(CXqFile::kOutHeader).Open(path));
        f.WriteHeaderFile(options, "out");
        f.OutputFile(CXqFile::kOutHeader).Close();
        return testsupport::TempDir::Read(path);
    }
    // The data file format section alone.
    std::string Format(CXqFile& f, std::uint32_t options = CXqFile::kOptVelocity)
    {
        const std::string path = dir.File("format.txt");
        plat::TextFileWriter w;
        EXPECT_TRUE(w.Open(path));
        f.WriteDataFileFormat(w, "out", options);
        w.Close();
        return testsupport::TempDir::Read(path);
    }
};

// Numbered rows of one block of the format section.
int Columns(const std::string& format, const std::string& name)
{
    // The name is searched as plain text, so brackets within it, as in "out.ra[n]", need no
    // escape. A block that is not there gives -1, which differs from a block without numbered
    // rows. The block ends at the next rule or at the end of the text.
    const std::size_t at = format.find("[" + name + "]\r\n");
    if (at == std::string::npos)
        return -1;
    std::size_t end = format.find(kRule, at);
    const std::string block = format.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A row starts with an optional blank, then one or two digits or the letter n, then two
    // blanks. A shortened cell list of 1, 2, dots and n therefore counts as 3, whatever the number
    // of cells.
    static const std::regex row("(^|\n) ?([0-9]{1,2}|n)  ");
    return static_cast<int>(std::distance(std::sregex_iterator(block.begin(), block.end(), row), std::sregex_iterator()));
}

}  // namespace

// One builder-made file per file type, converted header-only and in full.
TEST_F(HeaderTest, SectionsOfEachFileType)
{
    // Each type is converted twice with a fresh object, once with the header option alone and once
    // with velocity added. Comparing Has() with a flag checks both that a section is present where
    // it belongs and that it is absent elsewhere.
    struct Case {
        const char* name;
        HolderSpec spec;
        const char* measurementLine;   // a line of the family's set-up layout
        bool distances, velocityHeader;
    };
    const Case cases[] = {
        {"corvane", HolderSpec(0), "Diagnostics - Cell number", false, false},
        {"stilon", HolderSpec(1), "IMU data type", false, false},
        {"corvane profiler", HolderSpec(2), "Distance measurements", true, false},
        {"qumo classic", HolderSpec(3), "Profile interval", true, false},
        {"qumo high resolution", HolderSpec(3, 1000, 3, 0x6767), "Pulse distance (Lag2)", true, false},
        {"ravik", HolderSpec(4), "Stage - Quality threshold", false, false},
        {"meridane", HolderSpec(5), "Seasonal sampling", true, false},
        {"pointelo", HolderSpec(6), "Probe type", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFileBuilder b(c.spec, 4);
        const std::string path = b.Write(dir.Path().string(), "data");
        for (bool headerOnly : {true, false}) {
            SCOPED_TRACE(headerOnly ? "header only" : "full");
            CXqFile f;
            // OpenDataFile can change the path it is given, so each pass hands over a copy.
            std::string opened = path;
            ASSERT_TRUE(f.OpenDataFile(opened, true, false));
            ConvertRun run;
            run.options = headerOnly ? CXqFile::kOptHeader : CXqFile::kOptHeader | CXqFile::kOptVelocity;
            ASSERT_TRUE(run.Run(f, dir.File("out.txt")));
            const std::string h = testsupport::TempDir::Read(dir.File("out.hdr"));
            EXPECT_EQ(h.rfind("[" + path + "]\r\n" + kRule + "\r\n", 0), 0u);
            EXPECT_TRUE(Has(h, "\r\nUser setup\r\n" + kRule + "\r\n"));
            EXPECT_TRUE(Has(h, "\r\n" + std::string(c.measurementLine)));
            EXPECT_TRUE(Has(h, "\r\nHardware configuration\r\n"));
            EXPECT_TRUE(Has(h, "\r\nHead configuration\r\n"));
            EXPECT_LT(h.find("User setup"), h.find("Hardware configuration"));
            EXPECT_LT(h.find("Hardware configuration"), h.find("Head configuration"));
            EXPECT_EQ(Has(h, L("Number of measurements", "N/A")), headerOnly);
            EXPECT_EQ(Has(h, "Data file format"), !headerOnly);
            // Cell distances need both a family with profile cells and a run that converts data.
            EXPECT_EQ(Has(h, "Current profile cell center"), c.distances && !headerOnly);
            // The built file has no velocity header structure. The full run writes the section all
            // the same and says that nothing was found.
            EXPECT_EQ(Has(h, "\r\nVelocity header\r\n" + kRule + "\r\n*** not found ***"),
                      c.velocityHeader && !headerOnly);
            EXPECT_EQ(Has(h, "Number of data gaps"), c.spec.family == kInstrumentStilon && !headerOnly);
            if (headerOnly) {
                EXPECT_TRUE(std::regex_search(h, std::regex("\r\nSystem20 +[0-9]+\r\n$")))
                    << "ends after the head section";
            }
        }
    }
}

TEST_F(HeaderTest, SeasonalSamplingShowsDayThenMonth)
{
    // The seasons travel through the user record (day and month only) and
    // come back in the header as day/month:interval.
    DataFileBuilder b(HolderSpec(5), 4);
    b.Plan().SeasonalSchedule = 1;
    // 5 March would be a valid date either way round, while 20 October in the third season can
    // only be read with the day first. The plan has to be filled in before the builder writes the
    // file.
    b.Plan().Season2Start = plat::OleDateTime(2024, 3, 5, 0, 0, 0).GetDate();
    b.Plan().Season2Interval = 300;
    b.Plan().Season3Start = plat::OleDateTime(2024, 10, 20, 0, 0, 0).GetDate();
    b.Plan().Season3Interval = 900;
    std::string path = b.Write(dir.Path().string(), "data");
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    ConvertRun run;
    run.options = CXqFile::kOptHeader;
    ASSERT_TRUE(run.Run(f, dir.File("out.txt")));
    const std::string h = testsupport::TempDir::Read(dir.File("out.hdr"));
    EXPECT_TRUE(Has(h, "\r\n" + L("Seasonal sampling", "05/03:300 - 20/10:900 sec"))) << h;
}

TEST_F(HeaderTest, SummaryOfAConvertedFile)
{
    DataFileBuilder b(HolderSpec(3), 4);
    for (int s : {0, 9}) {
        testsupport::ProfileFields p;
        p.id = 0x20;
        p.beams = 3;
        p.cells = 4;
        p.sensor.clock = MakeSystemTime(2024, 5, 6, 7, 0, s);
        p.velocity.assign(3, std::vector<std::int16_t>(4, 100));
        p.amplitude.assign(3, std::vector<BYTE>(4, 50));
        b.Add(testsupport::BuildProfile(p));
    }
    CXqFile f;
    std::string path = b.Write(dir.Path().string());
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    ConvertRun run;
    run.options = CXqFile::kOptHeader | CXqFile::kOptVelocity;
    ASSERT_TRUE(run.Run(f, dir.File("out.txt")));
    const std::string h = testsupport::TempDir::Read(dir.File("out.hdr"));
    // The pieces are joined into one text, so the check also covers their order and allows no
    // other line between them.
    EXPECT_TRUE(Has(h, kRule + "\r\n" + L("Number of measurements", "2") + L("Number of checksum errors", "0") +
                           L("Time of first measurement", "2024-05-06 07:00:00") +
                           L("Time of last measurement", "2024-05-06 07:00:09") + "\r\nUser setup"))
        << h;
    EXPECT_TRUE(Has(h, "[" + dir.File("out") + ".v1]\r\n 1   Velocity Cell 1 (Beam1|X|East)   (m/s)")) << h;
}

// The found flags decide which sections are written. Without the user record the hardware section
// follows the summary directly, and without any of the three the summary is all that remains. The
// first line is "[]" because the object has no file open.
TEST_F(HeaderTest, MissingRecordsLeaveTheirSectionsOut)
{
    CXqFile f;
    Setup(f, HolderSpec(3));
    f.m_userFound = false;
    std::string h = Header(f, CXqFile::kOptHeader);
    EXPECT_FALSE(Has(h, "User setup"));
    EXPECT_TRUE(Has(h, L("Time of last measurement", "N/A") + "\r\nHardware configuration"));
    f.m_hardwareFound = f.m_headFound = false;
    h = Header(f, CXqFile::kOptHeader);
    EXPECT_EQ(h, "[]\r\n" + kRule + "\r\n" + L("Number of measurements", "N/A") +
                     L("Number of checksum errors", "N/A") + L("Time of first measurement", "N/A") +
                     L("Time of last measurement", "N/A"));
    // Nothing is written without an open header file.
    f.WriteHeaderFile(CXqFile::kOptHeader, "out");
}

TEST_F(HeaderTest, GoldenUserSetupOfAPointeloFile)
{
    CXqFile f;
    Setup(f, HolderSpec(6));
    f.m_hardwareFound = f.m_headFound = false;
    // Record and plan are emptied after Setup, so that the expected text depends on the values set
    // below and not on those of the builder.
    f.m_conf.User().fill(0);
    // System1 shows user word 2; in the same way System3 is word 4 and System11 is word 12.
    f.m_conf.SetUserWord(2, 7);
    f.m_conf.SetUserWord(29, 0x10);
    f.m_plan = CConfig{};
    CConfig& p = f.m_plan;
    p.InstrumentType = kInstrumentPointelo;
    // Gives the 50 Hz expected below: 50000 / 1000.
    p.AverageInterval = 1000;
    p.VelocityRangeCode = 1;
    p.PointeloFlag1242 = 1;
    // Lengths are held in centimetres and shown in millimetres: 0.35 becomes 3.5 and the 1.24
    // below becomes 12.4.
    p.T1Cm = 0.35;
    p.TransmitPlusReceive = 1.24;
    p.PointeloFlag1234 = 1;
    p.StilonFlag1162 = 1;
    p.Mode580 = 1;
    p.Mode584 = 1;
    p.CoordinateSystem = 2;
    p.SoundSpeedFixed = 1;
    // Shown as 1480 m/s: the fraction is cut, not rounded.
    p.SoundSpeedSetting = 1480.7;
    p.NumberOfBeams = 3;
    std::string expected = "[]\r\n" + kRule + "\r\n" + L("Number of measurements", "N/A") +
                           L("Number of checksum errors", "N/A") + L("Time of first measurement", "N/A") +
                           L("Time of last measurement", "N/A") + "\r\nUser setup\r\n" + kRule + "\r\n" +
                           L("Sampling rate", "50 Hz") + L("Nominal velocity range", "2.50 m/s") +
                           L("Probe type", "FIELD") + L("Transmit length", "3.5 mm") +
                           L("Sampling volume", "12.4 mm") + L("Output sync", "POINTELO") +
                           L("Output sync", "MASTER") + L("Input sync", "START ON SYNC") +
                           L("Analog output", "ENABLED") + L("Analog output range", "2.5 m/s") +
                           L("Velocity scaling", "0.1 mm") + L("Powerlevel", "LOW+") +
                           L("Coordinate system", "BEAM") + L("Sound speed (user specified)", "1480 m/s") +
                           L("Salinity", "N/A") + L("Number of beams", "3") + L("Software version", "N/A") +
                           L("System1", "7");
    for (const char* n : {"System2", "System3", "System4", "System5", "System9", "System10", "System11", "System12",
                          "System13", "System14", "System16", "System17", "System22", "System28", "System29",
                          "System30"})
        expected += L(n, "0");
    expected += L("System31", "0 0 0 0");
    for (int n = 32; n <= 45; ++n)
        expected += L(plat::Format("System%d", n), "0");
    for (int n = 46; n <= 53; ++n)
        expected += L(plat::Format("System%d", n), "0");
    // The label System39 comes up a second time here, now with four values. With words 232 and 233
    // at 0 the start command reads "Sensors only" and the CRC line "Unknown".
    expected += L("System39", "0 0 0 0") + L("Start command", "Sensors only") + L("CRC download", "Unknown");
    EXPECT_EQ(Header(f, CXqFile::kOptHeader), expected);
}

TEST_F(HeaderTest, CellSizeAndDatesOfTheLayouts)
{
    struct Case {
        WORD option;
        const char* identification;
        std::string line;
    } const cases[] = {
        {0x6767, "", L("Cell size", "91 mm")},
        {0, "VL4RX", L("Cell size", "91 mm")},
        {0, "", L("Cell size", "9 cm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CXqFile f;
        HolderSpec spec(3, 1000, 3, c.option, 0, "3.41", c.identification);
        Setup(f, spec);
        // Set after Setup, which loads the plan. A cell of 0.1 m along the beam is 0.0906 m in the
        // vertical. The option 0x6767 or the identification "VL4RX" is enough to show it as 91 mm;
        // without them it is 9 cm.
        f.m_plan.CellSize = 0.1;
        // A time of exactly midnight is printed as the date alone.
        f.m_firstDate = plat::OleDateTime(2024, 5, 6, 0, 0, 0);
        f.m_lastDate = plat::OleDateTime(2024, 5, 6, 7, 8, 9);
        const std::string h = Header(f, CXqFile::kOptHeader);
        EXPECT_TRUE(Has(h, c.line));
        EXPECT_TRUE(Has(h, L("Time of first measurement", "2024-05-06") + L("Time of last measurement",
                                                                            "2024-05-06 07:08:09")));
    }
}

TEST_F(HeaderTest, ListingLinesByConfigurationWords)
{
    // A start command without a name, such as 15, shows as its number. Version 30412 splits into
    // 3, 04 and 12, and with word 36 at 0 the salinity is not given either. The same bits can be
    // signed or not, depending on the word: 0xFFFE is -2 in word 12 but 65534 in word 4.
    struct Case {
        int word;
        WORD value;
        std::string line;
    } const cases[] = {
        {232, 20, L("Start command", "None")},
        {232, 15, L("Start command", "15")},
        {232, 3, L("Start command", "Recorder deployment")},
        {233, 3, L("CRC download", "ON")},
        {233, 2, L("CRC download", "OFF")},
        {233, 1, L("CRC download", "Unknown")},
        {36, 0, L("Salinity", "N/A")},
        {36, 30412, L("Software version", "3.04.12")},
        {12, 0xFFFE, L("System11", "-2")},
        {4, 0xFFFE, L("System3", "65534")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CXqFile f;
        Setup(f, HolderSpec(3));
        // The word is changed after the plan was loaded, so these lines have to be read from the
        // record itself.
        f.m_conf.SetUserWord(c.word, c.value);
        EXPECT_TRUE(Has(Header(f, CXqFile::kOptHeader), c.line));
    }
}

TEST_F(HeaderTest, HardwareAndHeadLines)
{
    CXqFile f;
    Setup(f, HolderSpec(3));
    // The revision is shown with a letter counted from A as 0, so 2 is C.
    f.m_conf.SetHardwareWord(12, 2);
    std::string h = Header(f, CXqFile::kOptHeader);
    EXPECT_TRUE(Has(h, L("Hardware revision", "2 (C)")));
    EXPECT_TRUE(Has(h, L("Head frequency", "1000 kHz")));
    // The transformation matrix: three rows, the later ones without label.
    const std::regex matrix("Transformation matrix {17}-?[0-9]+\\.[0-9]{4} .*\r\n {38}.*\r\n {38}.*\r\n");
    EXPECT_TRUE(std::regex_search(h, matrix));
    // A raw head row of eight values shows on two lines of four.
    EXPECT_TRUE(std::regex_search(h, std::regex("System7 {31}(-?[0-9]+ ){3}-?[0-9]+\r\n {38}(-?[0-9]+ ){3}-?[0-9]+\r\n")));

    CXqFile p;
    Setup(p, HolderSpec(6));
    h = Header(p, CXqFile::kOptHeader);
    EXPECT_FALSE(Has(h, "Recorder size"));
    EXPECT_FALSE(Has(h, "Number of pings per burst"));
    EXPECT_FALSE(Has(h, "Deployment name"));
    // This matrix has four rows of four values, one row more than that of the profiler above.
    EXPECT_TRUE(std::regex_search(h, std::regex("Transformation matrix {17}(\\S+ ){3}\\S+\r\n( {38}(\\S+ ){3}\\S+\r\n){3}")));
    std::size_t n = 0;
    // Counts the lines that start with this label; the line end in front rules out a match inside
    // a line. One of the two carries a single value and the other four.
    for (std::size_t at = h.find("\r\nSystem39 "); at != std::string::npos; at = h.find("\r\nSystem39 ", at + 1))
        ++n;
    EXPECT_EQ(n, 2u);
}

// The field takes 80 bytes, from 256 to 335 of the user record, and need not end in a zero byte:
// of 90 characters 80 are stored and shown. A line end within the text starts a new line with an
// empty label, but one at the very start stays in the value.
TEST_F(HeaderTest, CommentsAreCutAtLineEndsAndBoundedByTheirField)
{
    struct Case {
        std::string comment, lines;
    } const cases[] = {
        {"", L("Comments", "")},
        {"A\r\nB", L("Comments", "A") + L("", "B")},
        {"\r\nX", L("Comments", "\r\nX")},
        {std::string(90, 'c'), L("Comments", std::string(80, 'c'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        CXqFile f;
        Setup(f, HolderSpec(3));
        auto& user = f.m_conf.User();
        std::fill(user.begin() + 256, user.begin() + 336, BYTE(0));
        std::copy_n(c.comment.begin(), std::min<std::size_t>(c.comment.size(), 80), user.begin() + 256);
        if (c.comment.size() > 80)
            user[336] = 'Z';   // the byte after the field
        // The label that follows is part of the search, so nothing left over from the comment may
        // stand in between.
        EXPECT_TRUE(Has(Header(f, CXqFile::kOptHeader), c.lines + L("System1", "").substr(0, 38)));
    }
}

// An averaging field of 0 cannot be divided by, so the rate is given as N/A. For family 6 the rate
// is 50000 over the field: 50000 / 3 = 16666.7, shown as 16667.
TEST_F(HeaderTest, VelocimeterRatesWithAZeroAveragingField)
{
    struct Case {
        int family;
        WORD average;
        const char* rate;
    } const cases[] = {{1, 0, "N/A"}, {1, 64, "8 Hz"}, {6, 0, "N/A"}, {6, 3, "16667 Hz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        CXqFile f;
        Setup(f, HolderSpec(c.family));
        f.m_plan.AverageInterval = c.average;
        EXPECT_TRUE(Has(Header(f, CXqFile::kOptHeader), L("Sampling rate", c.rate)));
    }
}

TEST_F(HeaderTest, CellDistanceTables)
{
    CXqFile f;
    f.m_plan.NumberOfCells = 3;
    f.m_plan.CellSize = 1.0;
    // Blanking is in centimetres, the cell size in metres. A distance along the beam is multiplied
    // by 0.906 to get the vertical one: (0.5 + 1.0) * 0.906 = 1.359. The plain table steps by a
    // rounded 0.91, so its third cell is at 3.18 and not at 3.17.
    f.m_plan.BlankingDistance = 50.0;
    const std::string title = "\n\nCurrent profile cell center distance from head (m)\n" + std::string(69, '-') + "\n";
    EXPECT_EQ(f.FormatCellDistances(), title + "  1    1.36\n  2    2.27\n  3    3.18\n");
    // This sub type numbers the cells from 0 and puts the first at 0.00. The table still has three
    // lines, so it ends one cell earlier than the one above.
    f.m_plan.ProfilerSubType = 1;
    EXPECT_EQ(f.FormatCellDistances(), title + "  0    0.00\n  1    1.36\n  2    2.27\n");
    // In this table cell 0 is at 0.000 along the beam but at the blanking distance in the
    // vertical, 0.5 * 0.906 = 0.453. The steps are not rounded beforehand: 2.5 * 0.906 = 2.265.
    f.m_plan.HighResolution = 1;
    EXPECT_EQ(f.FormatCellDistances(),
              "\n\nCurrent profile cell center distances from transducer head.\n"
              "Distances are in meters at nominal speed of sound (1500 m/s).\n"
              "       Beam    Vertical\n" +
                  std::string(69, '-') + "\n  0    0.000    0.453\n  1    1.500    1.359\n  2    2.500    2.265\n");
    // With no cells the title stands alone, even for the sub type that would begin with cell 0.
    f.m_plan.NumberOfCells = 0;
    f.m_plan.HighResolution = 0;
    EXPECT_EQ(f.FormatCellDistances(), title);
}

TEST_F(HeaderTest, ProcessingConfiguration)
{
    CXqFile f;
    f.m_conf = testsupport::MakeHolderFor(HolderSpec(3));
    // Units differ by word: frequencies are in thousandths of a hertz (20 is 0.02 Hz), the height
    // in tenths of a metre (123 is 12.30 m). Words 199 and 205 are signed: 0xFFF6 is -10, shown as
    // -1.00 degrees, and 0xFF9C is -100, shown as -0.10 dbar. Word 203 has one bit per beam: 5 is
    // 1 + 4, so beams 1 and 3.
    const std::map<int, WORD> words = {{192, 2},   {193, 20},  {194, 500},    {195, 30},  {196, 600},
                                       {197, 10},  {198, 123}, {199, 0xFFF6}, {201, 5},   {202, 1},
                                       {203, 5},   {205, 0xFF9C}, {206, 1}};
    for (const auto& [n, v] : words)
        f.m_conf.SetUserWord(n, v);
    // The version is read from four bytes at 14 of the hardware record, with no zero byte to end
    // them, and the blank counts as the decimal point.
    const char version[] = {'3', ' ', '1', '0'};
    std::copy_n(version, 4, f.m_conf.Hardware().begin() + 14);
    const std::string expected = "\n\nProcessing configuration\n" + std::string(69, '-') + "\n" +
                                 "Swellcore Version                     3.10\n"
                                 "Processing method                     SUV\n"
                                 "Wave Coordinate System                Beam\n"
                                 "Spectrum Selected                     Velocity\n"
                                 "Wave Direction                        From\n"
                                 "Beams Included                        1 3\n"
                                 "Number of Bins for Smoothing          5\n"
                                 "Start Frequency                       0.02 Hz\n"
                                 "End Frequency                         0.50 Hz\n"
                                 "Start Frequency ZLR                   0.03 Hz\n"
                                 "End Frequency ZLR                     0.60 Hz\n"
                                 "Frequency Step                        0.01 Hz\n"
                                 "Mounting Height                       12.30 m\n"
                                 "Directional Offset                    -1.00 deg\n"
                                 "Pressure Offset                       -0.10 dbar\n";
    EXPECT_EQ(f.FormatProcessingConfiguration(), expected);

    // Values without a name of their own: method 1000 gets the same text as 4, spectrum 7 shows as
    // its number, and a beam word of 0 leaves the value empty.
    struct Case {
        int word;
        WORD value;
        std::string line;
    } const cases[] = {
        {192, 4, "Processing method                     MLM-ZLR\n"},
        {192, 1000, "Processing method                     MLM-ZLR\n"},
        {202, 7, "Spectrum Selected                     7\n"},
        {203, 0, "Beams Included                       \n"},
        {206, 0, "Wave Direction                        To\n"},
    };
    for (const Case& c : cases) {
        // The word is put back after each row, so that a row differs from the full set above in
        // one value.
        const WORD before = f.m_conf.GetUserWord(c.word);
        f.m_conf.SetUserWord(c.word, c.value);
        EXPECT_TRUE(Has(f.FormatProcessingConfiguration(), c.line)) << c.line;
        f.m_conf.SetUserWord(c.word, before);
    }
    // A one-character version text is read as it is.
    const char shortVersion[] = {'4', 0, 0, 0};
    std::copy_n(shortVersion, 4, f.m_conf.Hardware().begin() + 14);
    EXPECT_TRUE(Has(f.FormatProcessingConfiguration(), "Swellcore Version                     4.00\n"));
    // Only a leading decimal number counts.
    const char word[] = {'I', 'N', 'F', ' '};
    std::copy_n(word, 4, f.m_conf.Hardware().begin() + 14);
    EXPECT_TRUE(Has(f.FormatProcessingConfiguration(), "Swellcore Version                     0.00\n"));
}

TEST_F(HeaderTest, GoldenFormatSectionOfAStilonFile)
{
    CXqFile f;
    Setup(f, HolderSpec(1));
    f.m_plan.StilonFlag1254 = 0;
    // The blocks follow m_written, so no output has to be opened for them. The velocity option
    // that Format passes on adds no block of its own here.
    f.m_written[CXqFile::kWrSensors] = true;
    f.m_written[CXqFile::kWrProbeCheck] = true;
    // The blanks after "Sample" belong to the text: its unit is empty but the padding remains,
    // whereas "Year" ends without any.
    const std::string expected = Crlf(
        "\nData file format\n" + kRule + "\n[out.sen]\n"
        " 1   Month                            (1-12)\n"
        " 2   Day                              (1-31)\n"
        " 3   Year\n"
        " 4   Hour                             (0-23)\n"
        " 5   Minute                           (0-59)\n"
        " 6   Second                           (0-59)\n"
        " 7   Error code\n"
        " 8   Status code\n"
        " 9   Battery voltage                  (V)\n"
        "10   Soundspeed                       (m/s)\n"
        "11   Heading                          (degrees)\n"
        "12   Pitch                            (degrees)\n"
        "13   Roll                             (degrees)\n"
        "14   Temperature                      (degrees C)\n"
        "15   Analog input\n"
        "16   Checksum                         (1=failed)\n" +
        kRule + "\n[out.pck]\n"
        " 1   Sample                           \n"
        " 2   Distance                         (mm)\n"
        " 3   Amplitude Beam 1                 (counts)\n"
        " 4   Amplitude Beam 2                 (counts)\n"
        " 5   Amplitude Beam 3                 (counts)\n");
    EXPECT_EQ(Format(f), expected);
}

TEST_F(HeaderTest, GoldenFormatSectionOfProfileLists)
{
    CXqFile f;
    Setup(f, HolderSpec(3, 1000, 4));
    f.m_plan.NumberOfBeams = 4;
    f.m_plan.HighResolution = 0;
    f.m_plan.ProfilerSubType = 0;
    f.m_written[CXqFile::kWrBeamCorrelation] = true;
    const std::string text = Format(f);
    // A cell list names the first two cells and a general last row n instead of one row per cell.
    // Beam 4 is the last block, so the check for the end of the text also shows that no rule or
    // further block follows it.
    const std::string beam4 = Crlf("[out.c4]\n"
                                   " 1   Correlation Cell 1 (Beam4)       (%)\n"
                                   " 2   Correlation Cell 2 (Beam4)       (%)\n"
                                   "     .\n"
                                   "     .\n"
                                   " n   Correlation Cell n (Beam4)       (%)\n");
    EXPECT_TRUE(text.ends_with(beam4)) << text;
    EXPECT_TRUE(Has(text, Crlf("[out.c1]\n 1   Correlation Cell 1 (Beam1)       (%)\n")));
}

TEST_F(HeaderTest, BlocksAndColumnCountsOfOutputSets)
{
    using W = CXqFile::Written;
    struct Case {
        const char* name;
        int family;
        std::function<void(CXqFile&)> set;
        std::vector<std::pair<std::string, int>> blocks;   // name, numbered rows (-1: absent)
    };
    // Each case changes the record, the plan or the written flags after Setup. The corvane rows
    // show what the switches add to a plain data list of 25 rows: 33 with word 29 at 0x208 and 'L'
    // in the head, 29 with word 34 at 0x1000. A block given as -1 must be missing, such as
    // "out.v4" with three beams or "out.dia" when no diagnostics were written.
    const Case cases[] = {
        {"corvane, all switches off", 0,
         [](CXqFile& f) {
             f.m_conf.SetUserWord(29, 0);
             f.m_conf.SetUserWord(34, 0);
             f.m_conf.Head()[12] = 'X';
             f.m_written[W::kWrVelocity] = f.m_written[W::kWrDiagnostics] = true;
         },
         {{"out.dat", 25}, {"out.dia", 25}}},
        {"corvane, burst, CT and IMM head", 0,
         [](CXqFile& f) {
             f.m_conf.SetUserWord(29, 0x208);
             f.m_conf.Head()[12] = 'L';
             f.m_written[W::kWrVelocity] = f.m_written[W::kWrDiagnostics] = true;
         },
         {{"out.dat", 33}, {"out.dia", 27}}},
        {"corvane, MS5", 0,
         [](CXqFile& f) {
             f.m_conf.SetUserWord(29, 0);
             f.m_conf.SetUserWord(34, 0x1000);
             f.m_conf.Head()[12] = 'X';
             f.m_written[W::kWrVelocity] = true;
         },
         {{"out.dat", 29}, {"out.dia", -1}}},
        {"qumo, three beams, cell 1 shape", 3,
         [](CXqFile& f) {
             f.m_plan.NumberOfBeams = 3;
             f.m_written[W::kWrBeamVelocity] = f.m_written[W::kWrBeamAmplitude] = true;
             f.m_written[W::kWrBeamCorrelation] = f.m_written[W::kWrSensors] = f.m_written[W::kWrVelocity] = true;
         },
         {{"out.v3", 3}, {"out.v4", -1}, {"out.a3", 3}, {"out.c3", 3}, {"out.c4", -1}, {"out.sen", 17},
          {"out.dat", 29}}},
        {"qumo, high resolution", 3,
         [](CXqFile& f) {
             // High resolution changes more than the numbers: an "out.hr2" block appears, and a
             // beam velocity list has 5 rows instead of 3.
             f.m_plan.HighResolution = 1;
             f.m_plan.NumberOfBeams = 3;
             f.m_written[W::kWrBeamVelocity] = f.m_written[W::kWrSensors] = f.m_written[W::kWrVelocity] = true;
         },
         {{"out.v1", 5}, {"out.hr2", 15}, {"out.sen", 19}, {"out.dat", 40}}},
        {"qumo, waves", 3,
         [](CXqFile& f) {
             f.m_plan.Vl4rxPlatform = 0;
             f.m_includeVelocityTime = true;
             f.m_written[W::kWrWaveHeader] = f.m_written[W::kWrWaveData] = f.m_written[W::kWrWaveProcessed] = true;
             f.m_written[W::kWrStage] = true;
         },
         {{"out.whd", 25}, {"out.wap", 21}, {"out.wds", -1}, {"out.stg", 15}}},
        {"stilon with IMU", 1,
         [](CXqFile& f) {
             f.m_plan.StilonFlag1254 = 1;
             f.m_conf.SetUserWord(12, 0xD2);
             f.m_written[W::kWrVelocity] = f.m_written[W::kWrVelocityHeader] = true;
         },
         {{"out.vhd", 24}, {"out.dat", 29}}},
        {"pointelo", 6,
         [](CXqFile& f) { f.m_written[W::kWrVelocity] = f.m_written[W::kWrSensors] = true; },
         {{"out.dat", 20}, {"out.sen", 4}, {"out.pck", -1}}},
        {"ravik", 4,
         [](CXqFile& f) { f.m_written[W::kWrVelocity] = f.m_written[W::kWrRange] = f.m_written[W::kWrSensors] = true; },
         {{"out.dat", 17}, {"out.sen", 20}, {"out.ra[n]", 14}, {"out.stg", -1}}},
        {"nothing written", 3, [](CXqFile&) {}, {{"out.dat", -1}, {"out.sen", -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXqFile f;
        Setup(f, HolderSpec(c.family));
        c.set(f);
        const std::string text = Format(f);
        for (const auto& [block, count] : c.blocks)
            EXPECT_EQ(Columns(text, block), count) << block;
    }
}

TEST_F(HeaderTest, ZCellShapesAndTheCorvaneListEnd)
{
    CXqFile f;
    Setup(f, HolderSpec(3));
    f.m_plan.NumberOfBeams = 1;
    // This sub type counts velocity cells from 0, while the correlation list still begins with
    // cell 1.
    f.m_plan.ProfilerSubType = 1;
    f.m_written[CXqFile::kWrBeamVelocity] = f.m_written[CXqFile::kWrBeamCorrelation] = true;
    std::string text = Format(f);
    EXPECT_TRUE(Has(text, "[out.v1]\r\n 1   Velocity Cell 0 (Beam1|X|East)   (m/s)\r\n"));
    EXPECT_TRUE(Has(text, "[out.c1]\r\n 1   Correlation Cell 1 (Beam1)       (%)\r\n"));

    CXqFile c;
    Setup(c, HolderSpec(0));
    // With the switches off the list ends at row 25, and that last row has no line end behind it.
    c.m_conf.SetUserWord(29, 0);
    c.m_conf.SetUserWord(34, 0);
    c.m_conf.Head()[12] = 'X';
    c.m_written[CXqFile::kWrVelocity] = true;
    text = Format(c);
    EXPECT_TRUE(text.ends_with("24   Speed                            (m/s)\r\n"
                               "25   Direction                        (degrees)"));
}

TEST_F(HeaderTest, StilonLineEndSeparatesTheWaveBlocks)
{
    CXqFile f;
    Setup(f, HolderSpec(1));
    f.m_written[CXqFile::kWrSensors] = true;
    // The wave band block depends on this output being open, not on a written flag. The path
    // opened here plays no part in the text, which names the block after the base "out". An empty
    // line now stands before the rule, which the golden text of this family does not have between
    // its blocks.
    ASSERT_TRUE(f.OutputFile(CXqFile::kOutWaveBands).Open(dir.File("w.wbd")));
    const std::string text = Format(f);
    EXPECT_TRUE(Has(text, "(1=failed)\r\n\r\n" + kRule + "\r\n[out.wbd]\r\n"));
    f.OutputFile(CXqFile::kOutWaveBands).Close();
}
