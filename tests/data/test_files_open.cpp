// Opening data files: type from the name, configuration scan, record times,
// geometry, messages, and the size and time checks of the conversion.
#include <filesystem>

#include "files_test_support.h"
#include "platform/string_table.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace {

// The two times lie 2 h 2 min 2 s apart, about 0.085 of a day, which leaves room for the 0.01-day
// offsets used in the date window test.
const SYSTEMTIME kT0 = MakeSystemTime(2024, 5, 6, 7, 8, 9);
const SYSTEMTIME kT1 = MakeSystemTime(2024, 5, 6, 9, 10, 11);

// A data structure with a clock that each family writes.
Bytes FirstData(int family, int beams, int cells, const SYSTEMTIME& t)
{
    // Family 3 has no case of its own and takes the default 0x20 record. Families 0 and 6 share
    // the 0x01 record, sized for one cell whatever cells says.
    switch (family) {
    case 0: return Clocked(0x01, GetStructureSize(0x01, beams, 1), t);
    case 1: return Clocked(0x11, 28, t);
    case 2: return Profile(0x21, beams, cells, t);
    case 4: return Profile(0x40, beams, cells, t);
    case 5: return Profile(0x24, beams, cells, t);
    case 6: return Clocked(0x01, GetStructureSize(0x01, beams, 1), t);
    default: return Profile(0x20, beams, cells, t);
    }
}

// GoogleTest builds a fresh fixture for each test but not for each loop pass, so loops that count
// messages clear prompt themselves.
class OpenTest : public FilesTest {};

}  // namespace

TEST_F(OpenTest, EachFamilyOpensWithItsTypeGeometryScaleAndDates)
{
    struct Case {
        int family;
        WORD beams;
        int cells;
        WORD userWord29;   // bit 4: velocity in 0.1 mm/s
        // Expected scale in metres per second: 0x10 in userWord29 sets bit 4 and gives 0.0001,
        // while 0 gives 0.001.
        double scale;
    };
    const Case cases[] = {
        {0, 3, 1, 0, 0.001},     {1, 3, 1, 0, 0.001},  {2, 3, 12, 0x10, 0.0001}, {3, 3, 20, 0, 0.001},
        {3, 4, 30, 0x10, 0.0001}, {4, 2, 3, 0, 0.001}, {5, 3, 8, 0, 0.001},     {6, 3, 1, 0, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << c.family << " beams " << c.beams);
        prompt.Clear();
        DataFileBuilder b(HolderSpec(c.family, 1000, c.beams), c.cells);
        b.UserWord(29, c.userWord29);
        b.Configuration();
        // The expected geometry is read back from user words 9 and 17 of the built configuration,
        // so the records added below and the checks on the opened file rest on the same numbers.
        const int beams = b.Holder().GetUserWord(9);
        const int cells = b.Holder().GetUserWord(17);
        b.Add(FirstData(c.family, beams, cells, kT0)).Add(FirstData(c.family, beams, cells, kT1));
        // The beam count is part of the name because family 3 occurs twice; the files become f3_3
        // and f3_4 instead of one replacing the other.
        std::string path = b.Write(dir.Path().string(), "f" + std::to_string(c.family) + "_" + std::to_string(c.beams));

        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, true));
        // The repair offer is switched on by the third argument, so a count of zero also shows
        // that nothing in the file called for a repair. The conditional keeps History()[0] from
        // being read when the history is empty.
        EXPECT_EQ(prompt.Count(), 0u) << (prompt.Count() ? prompt.History()[0].text : "");
        EXPECT_EQ(f.m_fileType, c.family);
        EXPECT_EQ(f.m_beams, beams);
        EXPECT_EQ(f.m_cells, cells);
        EXPECT_EQ(f.m_velocityScale, c.scale);
        // Dates count in days, so 1e-9 allows about 0.09 milliseconds of rounding.
        EXPECT_NEAR(f.m_firstRecordDate, Date(kT0), 1e-9);
        EXPECT_NEAR(f.m_lastRecordDate, Date(kT1), 1e-9);
        // The configuration takes 48 + 224 + 512 = 784 bytes. The position must be left there too,
        // so that the next read starts at the first data record.
        EXPECT_EQ(f.m_dataStart, 784u);
        EXPECT_EQ(f.GetPosition(), 784u);
        EXPECT_FALSE(f.m_rawDump);
    }
}

TEST_F(OpenTest, TheTypeComesFromTheFileNameOnly)
{
    // A folder that looks like a data file name must not count: x.qmr/none.txt gives -1. The known
    // extension need not come last, as name.qmr.001 shows.
    const struct {
        const char* folder;
        const char* name;
        std::int32_t type;
    } cases[] = {
        {"x.crv", "data.qmr", kInstrumentQumo},    {"plain", "name.qmr.001", kInstrumentQumo},
        {"plain", "DATA.STI", kInstrumentStilon},   {"plain", "a.crv.prf", kInstrumentCorvane},
        {"plain", "w.wbx", kInstrumentRavik},       {"x.qmr", "none.txt", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CXqFile::FileTypeFromName(std::string(c.folder) + "/" + c.name), c.type);
    }

    // The same rule is checked through a real open: the folder ends in .crv, yet the .qmr file
    // inside it must open as Qumo without a message.
    std::filesystem::create_directories(dir.Path() / "x.crv");
    DataFileBuilder b(HolderSpec(3), 20);
    b.Add(Profile(0x20, 3, 20, kT0));
    std::string path = b.Write((dir.Path() / "x.crv").string());
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    EXPECT_EQ(f.m_fileType, kInstrumentQumo);
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(OpenTest, FailuresGiveFalseWithTheirTexts)
{
    // A known extension does not save a file of zero bytes; it is refused with the same text as a
    // name without a known type.
    const std::string empty = dir.Write("empty.qmr", "");
    const std::string noType = dir.Write("data.bin", std::string(100, 'x'));
    const struct {
        std::string path;
        const char* ending;
    } cases[] = {
        {empty, "\rInvalid file type."},
        {dir.File("missing.qmr"), "\rFile not found."},
        {noType, "\rInvalid file type."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        prompt.Clear();
        CXqFile f;
        // OpenDataFile gets a modifiable copy, and the expected text is built from the untouched
        // c.path.
        std::string path = c.path;
        EXPECT_FALSE(f.OpenDataFile(path, true, false));
        EXPECT_FALSE(f.IsOpen());
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text, c.path + c.ending);

        CXqFile quiet;
        quiet.m_showMessages = false;
        EXPECT_FALSE(quiet.OpenDataFile(path, true, false));
        // The count stays at 1 from the first open, since prompt is not cleared in between. The
        // quiet object must fail in the same way without adding a message.
        EXPECT_EQ(prompt.Count(), 1u);
    }
}

TEST_F(OpenTest, RawDumpIsFlaggedAndTheRepairOfferCarriesItsNote)
{
    DataFileBuilder b(HolderSpec(3), 20);
    b.ConfigurationAt(4000).Add(Profile(0x20, 3, 20, kT0));
    std::string path = b.Write(dir.Path().string());
    // The answer has to be queued before the open, because the question is asked inside
    // OpenDataFile. Declining the repair still leaves the file open, and path keeps naming the
    // original.
    prompt.QueueAnswer(IDCANCEL);

    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, true));
    EXPECT_TRUE(f.m_rawDump);
    EXPECT_TRUE(f.m_hardwareFound && f.m_headFound && f.m_userFound);
    EXPECT_EQ(f.m_cells, 20);
    ASSERT_EQ(prompt.Count(), 1u);
    const std::string& text = prompt.History()[0].text;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this note.
    EXPECT_EQ(text.rfind("data.qmr\r\rNote that if the file is a raw recorder dump\r", 0), 0u) << text;
    EXPECT_NE(text.find("\r\rPress OK to create a repaired copy."), std::string::npos);
    // The mask keeps only the button bits, so other flags such as an icon do not disturb the
    // comparison.
    EXPECT_EQ(prompt.History()[0].flags & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(path, dir.File("data.qmr"));
}

TEST_F(OpenTest, MissingConfigurationOpensWithDefaults)
{
    for (const int family : {3, 6}) {
        SCOPED_TRACE(family);
        for (const bool offer : {false, true}) {
            prompt.Clear();
            prompt.QueueAnswer(IDCANCEL);
            DataFileBuilder b(HolderSpec(family), 20);
            // The stray bytes keep the file from being empty, which would make the open fail
            // instead of falling back to defaults.
            b.WithoutHardware().WithoutHead().WithoutUser().Stray(50);
            std::string path = b.Write(dir.Path().string());
            CXqFile f;
            ASSERT_TRUE(f.OpenDataFile(path, true, offer));
            EXPECT_EQ(f.m_beams, family == 6 ? 4 : 3);
            EXPECT_EQ(f.m_cells, 1);
            // With no configuration found there is nothing to skip, so reading begins at the first
            // byte of the file.
            EXPECT_EQ(f.m_dataStart, 0u);
            EXPECT_EQ(f.GetPosition(), 0u);
            bool missingLines = false;
            // The whole history is searched because the number of messages is not fixed here; the
            // missing configuration may be mentioned only when the repair is offered.
            for (const auto& shown : prompt.History())
                missingLines |= shown.text.find("Invalid or missing user configuration.") != std::string::npos;
            EXPECT_EQ(missingLines, offer);
            // The defaults stand in the records the file lacks.
            EXPECT_EQ(f.m_conf.GetUserWord(9), f.m_beams);
            EXPECT_EQ(f.m_conf.GetHeadWord(110), f.m_beams);
        }
    }
}

TEST_F(OpenTest, ACellCountThatDisagreesWithTheDataKeepsTheRecordingsConfiguration)
{
    // The records are read with their own cells; the user record still
    // describes the configuration the recording was made with.
    DataFileBuilder b(HolderSpec(3), 20);
    b.Add(Profile(0x20, 3, 12, kT0));
    std::string path = b.Write(dir.Path().string());
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    EXPECT_TRUE(f.m_userFound);
    // The first data record has 12 cells and wins over the 20 in the user record for reading,
    // while m_plan keeps the 20.
    EXPECT_EQ(f.m_cells, 12);
    EXPECT_EQ(f.m_recordCells, 12);
    EXPECT_EQ(f.m_plan.NumberOfCells, 20);
    EXPECT_EQ(f.m_dataStart, 48u + 224u + 512u);

    prompt.Clear();
    CXqFile dvl;
    // In this mode the plan follows the data as well, so NumberOfCells becomes 12 for the very
    // same file.
    dvl.m_dvlMode = true;
    ASSERT_TRUE(dvl.OpenDataFile(path, true, false));
    EXPECT_TRUE(dvl.m_userFound);
    EXPECT_EQ(dvl.m_cells, 12);
    EXPECT_EQ(dvl.m_plan.NumberOfCells, 12);
}

TEST_F(OpenTest, BeamsAndCellsFromTheFileAreBounded)
{
    DataFileBuilder b(HolderSpec(3, 1000, 9), 20);
    // Both values are far above what is accepted: 200 beams come out as 4 and 5000 cells as 128,
    // and the open still succeeds.
    b.UserWord(9, 200).UserWord(17, 5000);
    std::string path = b.Write(dir.Path().string());
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    EXPECT_EQ(f.m_beams, 4);
    EXPECT_EQ(f.m_cells, 128);
}

TEST_F(OpenTest, TypeMismatchIsReportedAndBundlesTakeTheConfigurationType)
{
    DataFileBuilder b(HolderSpec(2), 12);
    std::string path = b.Write(dir.Path().string(), "prof");
    const std::string qmr = dir.File("prof.qmr"), qmb = dir.File("prof.qmb");
    // One family 2 recording gets two other names. Under .qmr the name contradicts the
    // configuration, which is reported but does not stop the open; under .qmb the configuration
    // decides the type silently.
    std::filesystem::copy_file(path, qmr);
    std::filesystem::copy_file(path, qmb);

    CXqFile a;
    std::string p = qmr;
    ASSERT_TRUE(a.OpenDataFile(p, true, false));
    ASSERT_EQ(prompt.Count(), 1u);
    // This message starts with the bare file name, unlike the failures to open, which show the
    // full path.
    EXPECT_EQ(prompt.History()[0].text, "prof.qmr\r\rInvalid file type.");

    prompt.Clear();
    CXqFile quiet;
    quiet.m_showMessages = false;
    ASSERT_TRUE(quiet.OpenDataFile(p, true, false));
    EXPECT_EQ(prompt.Count(), 0u);

    CXqFile bundle;
    p = qmb;
    ASSERT_TRUE(bundle.OpenDataFile(p, true, false));
    EXPECT_EQ(bundle.m_fileType, kInstrumentCorvaneProfiler);
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(OpenTest, ChecksumVerificationDecidesWhetherDamagedRecordsCount)
{
    DataFileBuilder b(HolderSpec(3), 20);
    Bytes file = b.Build();
    // The user record starts at 48 + 224 = 272, so this flips every bit of the byte 100 into it
    // and leaves the hardware and head records intact.
    file[272 + 100] ^= 0xFF;   // inside the user record
    const std::string path = dir.File("damaged.qmr");
    plat::BinaryFile::WriteAll(path, file.data(), file.size());
    for (const bool verify : {true, false}) {
        CXqFile f;
        std::string p = path;
        ASSERT_TRUE(f.OpenDataFile(p, verify, false));
        EXPECT_EQ(f.m_userFound, !verify);
    }
}

TEST_F(OpenTest, ARecordCutByTheEndOfTheFileIsNotTaken)
{
    DataFileBuilder b(HolderSpec(3), 20);
    // Without data records the user record is the last one, so it loses its final 10 bytes. The
    // open below has checksum verification off, so the missing length alone must reject it.
    b.CutLast(10);
    std::string path = b.Write(dir.Path().string());
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, false, false));
    EXPECT_TRUE(f.m_hardwareFound);
    EXPECT_TRUE(f.m_headFound);
    EXPECT_FALSE(f.m_userFound);
}

TEST_F(OpenTest, RecordSizeChecks)
{
    DataFileBuilder b(HolderSpec(3), 20);
    std::string path = b.Write(dir.Path().string());
    CXqFile f;
    // The open supplies the geometry of 3 beams and 20 cells that profile sizes are checked
    // against. A record with 19 cells is 292 bytes instead of 300 and fails.
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    const struct {
        Bytes s;
        bool ok;
        std::uint32_t size;
    } cases[] = {
        {Profile(0x20, 3, 20, kT0), true, 300},
        {Profile(0x20, 3, 19, kT0), false, 292},
        {testsupport::MakeStructureOfLength(0x02, 16), true, 16},
        {testsupport::MakeStructureOfLength(0x02, 20), false, 20},
        {testsupport::MakeStructureOfLength(0x31, 60), true, 60},
        {testsupport::MakeStructureOfLength(0x71, 72), true, 72},
        {testsupport::MakeStructureOfLength(0x71, 70), false, 70},
        {testsupport::MakeStructureOfLength(0x0F, 30), true, 30},
        {testsupport::MakeStructureOfLength(0x42, 34 + 2048), true, 2082},
        {testsupport::MakeStructureOfLength(0x42, 34 + 2050), false, 2084},
        {testsupport::MakeStructureOfLength(0x33, 20), false, 20},
    };
    for (const auto& c : cases) {
        // The cast makes the identifier byte print as a number rather than a character. std::hex
        // stays in force, so the size appears in hexadecimal too: 300 shows as 12c.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.s[1]) << " " << c.s.size());
        std::uint32_t size = 0;
        EXPECT_EQ(f.CheckRecordSize(c.s, size), c.ok);
        // The size is handed back even when the check fails, as with 2084 for the 0x42 record that
        // exceeds its limit by two bytes.
        EXPECT_EQ(size, c.size);
    }
    Bytes zero = {0xA5, 0x20, 0, 0};
    // The starting value 7 shows that a header with size zero leaves the output untouched.
    std::uint32_t size = 7;
    EXPECT_FALSE(f.CheckRecordSize(zero, size));
    EXPECT_EQ(size, 7u);
}

TEST_F(OpenTest, EqualTimesAreADiscrepancyForDatesButNotForTimes)
{
    CXqFile f;
    CSystemTime t;
    t.FromOleDate(Date(kT0));
    const CSystemTime none;
    plat::OleDateTime noDate;
    noDate.SetStatus(plat::OleDateTime::invalid);
    // Starting from 9 proves that the first call really writes the result.
    std::int32_t d = 9;
    f.CheckRecordTime(t, none, none, d);
    EXPECT_EQ(d, 0);
    f.CheckRecordTime(t, none, none, d);
    EXPECT_EQ(d, 0);
    // This first date check gives 0 although the same time has already passed two time checks, so
    // those leave nothing behind that the date check compares with.
    f.CheckRecordDate(t, noDate, noDate, d);
    EXPECT_EQ(d, 0);
    f.CheckRecordDate(t, noDate, noDate, d);
    EXPECT_EQ(d, -1);

    // The window: before the start -1, after the end +1; first and last kept.
    CXqFile w;
    const plat::OleDateTime start(Date(kT0)), end(Date(kT1));
    CSystemTime before, inside, after;
    // This is the first record w sees, so the -1 can only come from the window and not from a step
    // back in time.
    before.FromOleDate(Date(kT0) - 0.01);
    inside.FromOleDate(Date(kT0) + 0.01);
    after.FromOleDate(Date(kT1) + 0.01);
    w.CheckRecordDate(before, start, end, d);
    EXPECT_EQ(d, -1);
    w.CheckRecordDate(inside, start, end, d);
    EXPECT_EQ(d, 0);
    w.CheckRecordDate(after, start, end, d);
    EXPECT_EQ(d, 1);
    // First and last are both the inside time, because the records refused on either side must not
    // move them.
    EXPECT_NEAR(w.m_firstDate.GetDate(), Date(kT0) + 0.01, 1e-8);
    EXPECT_NEAR(w.m_lastDate.GetDate(), Date(kT0) + 0.01, 1e-8);

    CXqFile ignoring;
    ignoring.m_ignoreTimeDiscrepancies = true;
    // The same pair of calls gave -1 above; with the flag set, the repeated date passes as 0.
    ignoring.CheckRecordDate(t, noDate, noDate, d);
    ignoring.CheckRecordDate(t, noDate, noDate, d);
    EXPECT_EQ(d, 0);
}
