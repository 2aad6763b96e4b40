// Conversion outputs, repaired and truncated copies, and the velocimeter
// binary output.
#include <filesystem>

#include "files_test_support.h"
#include "platform/file.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace fs = std::filesystem;

namespace {

// The parts differ from one another so that the byte checks of the ".adv" head can tell day 6 from
// month 5 and minute 8 from hour 7.
const SYSTEMTIME kT0 = MakeSystemTime(2024, 5, 6, 7, 8, 9);

// A directory iterator promises no order, so the names are sorted, and expected lists follow the
// same byte order: "conv.dat" comes before "conv_ENU.dat" because '.' is 0x2E and '_' is 0x5F.
// Subfolders are listed too.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes ReadBytes(const std::string& path)
{
    std::vector<std::uint8_t> data;
    plat::BinaryFile::ReadAll(path, data);
    return data;
}

class OutputsTest : public FilesTest {
protected:
    // Creates the folder on each call, because the table test removes it between rows and listing
    // a missing folder would throw.
    fs::path Out() const
    {
        fs::create_directories(dir.Path() / "out");
        return dir.Path() / "out";
    }
    std::string Base() const { return (Out() / "conv").string(); }
};

}  // namespace

// Each row uses a fresh object and compares the whole folder with a sorted list. A structure
// without an output for the chosen options is no error: 0x11 with velocity, or 0x33 with all
// option bits set, returns true and leaves the folder empty.
TEST_F(OutputsTest, EachStructureOpensTheFilesItsOptionsAskFor)
{
    const struct {
        std::uint32_t id;
        std::uint32_t options;
        std::uint32_t beams;
        std::vector<std::string> files;
    } cases[] = {
        {0x21, CXqFile::kOptVelocity | CXqFile::kOptAmplitude, 3,
         {"conv.a1", "conv.a2", "conv.a3", "conv.v1", "conv.v2", "conv.v3"}},
        {0x2A, CXqFile::kOptVelocity | CXqFile::kOptCorrelation, 2, {"conv.c1", "conv.c2", "conv.hr2", "conv.v1", "conv.v2"}},
        {0x20, CXqFile::kOptSensors | CXqFile::kOptProfile | CXqFile::kOptProfileCsv | CXqFile::kOptSentences, 3,
         {"conv.csv", "conv.dat", "conv.nmea", "conv.sen"}},
        {0x11, CXqFile::kOptVelocity, 3, {}},
        {0x11, CXqFile::kOptSensors, 3, {"conv.sen"}},
        {0x04, CXqFile::kOptHeader, 3, {"conv.hdr"}},
        {0x10, CXqFile::kOptVelocity | CXqFile::kOptBinary, 3, {"conv.adv", "conv.dat"}},
        {0x31, CXqFile::kOptWave | CXqFile::kOptLevel, 3, {"conv.lev", "conv.whd"}},
        {0x36, CXqFile::kOptWave, 3, {"conv.wad"}},
        {0x41, CXqFile::kOptRange, 2, {"conv.ra1", "conv.ra2"}},
        {0x42, CXqFile::kOptSensors, 3, {"conv.stg"}},
        {0x07, CXqFile::kOptVelocity, 3, {"conv.pck"}},
        {0x60, CXqFile::kOptWave, 3, {"conv.wap"}},
        {0x63, CXqFile::kOptWave, 3, {"conv.wcf"}},
        {0x80, CXqFile::kOptDiagnostics, 3, {"conv.dia"}},
        {0x33, 0xFFFFFFFFu, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.options);
        fs::remove_all(Out());
        CXqFile f;
        std::string error;
        EXPECT_TRUE(f.OpenOutputs(c.id, c.options, c.beams, Base(), error));
        EXPECT_EQ(error, "");
        // A second call opens nothing again.
        EXPECT_TRUE(f.OpenOutputs(c.id, c.options, c.beams, Base(), error));
        f.CloseOutputs(true);
        // Closed outputs wait under temporary names until the conversion
        // puts them in place together.
        for (const std::string& name : c.files)
            EXPECT_FALSE(fs::exists(Out() / name)) << name;
        ASSERT_TRUE(f.PutOutputsInPlace(true));
        EXPECT_EQ(FilesIn(Out()), c.files);
    }
}

TEST_F(OutputsTest, ENUDataFollowsTheFlag)
{
    CXqFile f;
    f.m_enuOutput = true;
    std::string error;
    EXPECT_TRUE(f.OpenOutputs(0x10, CXqFile::kOptVelocity, 3, Base(), error));
    f.CloseOutputs(true);
    ASSERT_TRUE(f.PutOutputsInPlace(true));
    EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"conv.dat", "conv_ENU.dat"}));
}

// Beam 2 meets the folder in its way and beam 3 is then not opened, while beam 1, the amplitudes
// and the sensor file are. The "conv.v2" in the final list is the folder itself.
TEST_F(OutputsTest, AVelocityFileThatCannotBeOpenedSkipsItsLaterBeamsOnly)
{
    fs::create_directories(Out() / "conv.v2");   // a folder where the file would go
    CXqFile f;
    std::string error;
    EXPECT_FALSE(f.OpenOutputs(0x21, CXqFile::kOptVelocity | CXqFile::kOptAmplitude | CXqFile::kOptSensors, 3,
                               Base(), error));
    EXPECT_EQ(error, Base() + ".v2\rUnable to open file.\rIs a directory");
    f.CloseOutputs(true);
    ASSERT_TRUE(f.PutOutputsInPlace(true));
    EXPECT_EQ(FilesIn(Out()),
              (std::vector<std::string>{"conv.a1", "conv.a2", "conv.a3", "conv.sen", "conv.v1", "conv.v2"}));
}

// A failing sensor file ends the call before the profile data file is opened, unlike a failing
// beam file. In the second part the folder itself is missing, and it is not created.
TEST_F(OutputsTest, OtherFailuresStopAtOnce)
{
    fs::create_directories(Out() / "conv.sen");
    CXqFile f;
    std::string error;
    EXPECT_FALSE(f.OpenOutputs(0x20, CXqFile::kOptSensors | CXqFile::kOptProfile, 3, Base(), error));
    EXPECT_EQ(error, Base() + ".sen\rUnable to open file.\rIs a directory");
    EXPECT_FALSE(f.IsOutputOpen(CXqFile::kOutData));

    const std::string missing = (dir.Path() / "no" / "such" / "folder" / "conv").string();
    CXqFile g;
    EXPECT_FALSE(g.OpenOutputs(0x04, CXqFile::kOptHeader, 3, missing, error));
    EXPECT_EQ(error, missing + ".hdr\rUnable to open file.\rNo such file or directory");
}

TEST_F(OutputsTest, AnOutputNameAlreadyInUseIsRefused)
{
    // The ".dat" of base "conv_ENU" is the "_ENU.dat" of base "conv": two
    // handles on one file would interleave their lines.
    CXqFile f;
    f.m_enuOutput = true;
    std::string error;
    // Opens "conv_ENU.dat" as the plain data file. The next call wants that path for its ENU file,
    // and its message ends without a reason from the system.
    ASSERT_TRUE(f.OpenOutputs(0x20, CXqFile::kOptProfile, 3, Base() + "_ENU", error));
    EXPECT_FALSE(f.OpenOutputs(0x10, CXqFile::kOptVelocity, 3, Base(), error));
    EXPECT_EQ(error, Base() + "_ENU.dat\rUnable to open file.");
    EXPECT_FALSE(f.IsOutputOpen(CXqFile::kOutEnuData));
}

// The two rounds without append come first and leave one line, as the second replaces the file of
// the first. The two with append add to it: 1 + 2 = 3 lines. The order of the passes is thus part
// of the expected result.
TEST_F(OutputsTest, AppendKeepsWhatTheFilesHold)
{
    for (const bool append : {false, true}) {
        for (int round = 0; round < 2; ++round) {
            CXqFile f;
            std::string error;
            ASSERT_TRUE(f.OpenOutputs(0x20, CXqFile::kOptProfile, 3, Base(), error, append));
            f.WriteOutput(CXqFile::kOutData, "line\n");
            f.CloseOutputs(true);
            ASSERT_TRUE(f.PutOutputsInPlace(true));
        }
        EXPECT_EQ(testsupport::TempDir::Read(Base() + ".dat"), append ? "line\r\nline\r\nline\r\n" : "line\r\n");
    }
}

TEST_F(OutputsTest, CloseKeepsTheHeaderWhenAsked)
{
    CXqFile f;
    std::string error;
    ASSERT_TRUE(f.OpenOutputs(0x04, CXqFile::kOptHeader, 3, Base(), error));
    ASSERT_TRUE(f.OpenOutputs(0x20, CXqFile::kOptProfile, 3, Base(), error));
    // False leaves the header open, so that WriteHeaderFile can still be used; it writes nothing
    // once that output is closed.
    f.CloseOutputs(false);
    EXPECT_TRUE(f.IsOutputOpen(CXqFile::kOutHeader));
    EXPECT_FALSE(f.IsOutputOpen(CXqFile::kOutData));
    f.CloseOutputs(true);
    EXPECT_FALSE(f.IsOutputOpen(CXqFile::kOutHeader));
}

// The file holds one profile and no configuration records. The repair puts a hardware record of 48
// bytes, a head record of 224 and a user record of 512 in front, so the data begin at 784 and the
// whole source follows there. The caller's path is changed to that of the copy, which is then the
// open file.
TEST_F(OutputsTest, RepairedCopyOfAFileWithoutConfiguration)
{
    DataFileBuilder b(HolderSpec(3), 20);
    b.WithoutHardware().WithoutHead().WithoutUser().Add(Profile(0x20, 3, 7, kT0));
    std::string path = b.Write(dir.Path().string());
    const Bytes source = ReadBytes(path);

    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(3, CConfig::kQumo, 0, 600000.0);
    CXqFile f;
    f.m_defaultPlan = &plan;
    // The question comes up while the file is being opened, so its answer has to be queued
    // beforehand.
    prompt.QueueAnswer(IDOK);
    ASSERT_TRUE(f.OpenDataFile(path, true, true));
    EXPECT_EQ(path, dir.File("data_rep.qmr"));
    EXPECT_EQ(f.GetFilePath(), path);
    EXPECT_EQ(f.m_dataStart, 784u);
    EXPECT_EQ(f.GetPosition(), 784u);
    // The cell count is that of the stored profile, 7, not the 20 given to the builder. The new
    // user record carries it in word 17.
    EXPECT_EQ(f.m_cells, 7);

    const Bytes copy = ReadBytes(path);
    ASSERT_EQ(copy.size(), 784 + source.size());
    const ByteView v(copy);
    EXPECT_EQ(v.U8(0), 0xA5);
    EXPECT_EQ(v.U8(1), 0x05);
    // The size is stored in words: 24 words are the 48 bytes of the hardware record. U16 takes a
    // byte offset but Word a word index, so Word(23) is the last word of this record, its
    // checksum. Likewise word 111 ends the head record and word 255 the user record.
    EXPECT_EQ(v.U16(2), 24);
    EXPECT_EQ(v.Text(4, 8), "QMR 0000");
    EXPECT_EQ(v.Word(9), 7);
    EXPECT_EQ(v.Word(15), 0x4321);
    EXPECT_EQ(v.Word(23), CalcChecksum(v, 23));
    const ByteView head = v.Sub(48, 224);
    EXPECT_EQ(head.U8(1), 0x04);
    EXPECT_EQ(head.Text(10, 12), "WAV 0000");
    EXPECT_EQ(head.Word(3), 600);
    EXPECT_EQ(head.Word(111), CalcChecksum(head, 111));
    const ByteView user = v.Sub(272, 512);
    EXPECT_EQ(user.U8(1), 0x00);
    EXPECT_EQ(user.Word(17), 7);
    EXPECT_EQ(user.Word(255), CalcChecksum(user, 255));
    EXPECT_TRUE(std::equal(source.begin(), source.end(), copy.begin() + 784));
    // The source is not changed.
    EXPECT_EQ(ReadBytes(dir.File("data.qmr")), source);

    // Repairing the copy again puts "_rep" twice before the extension.
    CXqFile again;
    std::string name;
    again.m_defaultPlan = &plan;
    ASSERT_TRUE(again.OpenDataFile(path, true, false));
    ASSERT_TRUE(again.CreateRepairedCopy(name));
    EXPECT_EQ(name, dir.File("data_rep_rep.qmr"));
}

// Both files hold the same three-beam profile, so the 2 expected in the second case has to come
// from the plan. The frequency goes from hertz to whole kilohertz by cutting: 1999999 Hz gives
// 1999, not 2000.
TEST_F(OutputsTest, RepairedCopyHeadCarriesTheBeamsAndFrequencyOfThePlan)
{
    struct Case {
        const char* name;
        int beams, family;
        double frequency;
        WORD headBeams, headKHz;
    } cases[] = {
        {"three-beam profiler", 3, CConfig::kQumo, 600000.0, 3, 600},
        {"two-beam profiler", 2, CConfig::kRavik, 1999999.0, 2, 1999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        DataFileBuilder b(HolderSpec(3), 20);
        b.WithoutHardware().WithoutHead().WithoutUser().Add(Profile(0x20, 3, 7, kT0));
        std::string path = b.Write(folder.Path().string());
        CConfig plan;
        plan.SetDefaults();
        plan.SetInstrument(c.beams, c.family, 0, c.frequency);
        ASSERT_EQ(plan.NumberOfBeams, c.headBeams);
        CXqFile f;
        f.m_defaultPlan = &plan;
        std::string name;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        ASSERT_TRUE(f.CreateRepairedCopy(name));
        const Bytes copy = ReadBytes(name);
        ASSERT_GE(copy.size(), 784u);
        const ByteView head = ByteView(copy).Sub(48, 224);
        EXPECT_EQ(head.Word(110), c.headBeams);
        EXPECT_EQ(head.Word(3), c.headKHz);
        EXPECT_EQ(head.Word(111), CalcChecksum(head, 111));
    }
}

// The user record alone is missing. The hardware and head records, 48 + 224 = 272 bytes, are taken
// over unchanged. No default plan is set here, and m_userFound tells that the open copy has its
// user record.
TEST_F(OutputsTest, RepairedCopyKeepsTheRecordsTheFileHas)
{
    DataFileBuilder b(HolderSpec(3), 20);
    b.WithoutUser().Add(Profile(0x20, 3, 20, kT0));
    std::string path = b.Write(dir.Path().string());
    const Bytes source = ReadBytes(path);
    CXqFile f;
    prompt.QueueAnswer(IDOK);
    ASSERT_TRUE(f.OpenDataFile(path, true, true));
    const Bytes copy = ReadBytes(path);
    ASSERT_GE(copy.size(), 784u);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 272, copy.begin()));
    EXPECT_TRUE(f.m_userFound);
}

// A repair needs an open file, so the closed object refuses. After a cancelled question opening
// still succeeds, on the source itself: the path is unchanged and no copy is left behind.
TEST_F(OutputsTest, RepairRefusedOrImpossible)
{
    DataFileBuilder b(HolderSpec(3), 20);
    b.WithoutUser();
    std::string path = b.Write(dir.Path().string());
    CXqFile closed;
    std::string name;
    EXPECT_FALSE(closed.CreateRepairedCopy(name));

    prompt.QueueAnswer(IDCANCEL);
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, true));
    EXPECT_EQ(path, dir.File("data.qmr"));
    EXPECT_FALSE(fs::exists(dir.File("data_rep.qmr")));
}

// The discrepancy position is set by hand instead of being found by a conversion. Byte 100 lies
// within the head record, so these blocks check where the copy is cut and not what it could be
// used for.
TEST_F(OutputsTest, TruncatedCopy)
{
    DataFileBuilder b(HolderSpec(3), 20);
    b.Stray(300);
    std::string path = b.Write(dir.Path().string());
    const Bytes source = ReadBytes(path);

    {
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        EXPECT_FALSE(f.CreateTruncatedCopy());   // no discrepancy: no question
        EXPECT_EQ(prompt.Count(), 0u);
        f.m_discrepancyPosition = 100;
        prompt.QueueAnswer(IDNO);
        EXPECT_FALSE(f.CreateTruncatedCopy());
        EXPECT_EQ(prompt.Count(), 1u);
        const std::string& asked = prompt.History()[0].text;
        EXPECT_EQ(asked.rfind("data.qmr: not every record was converted.\r\rTime discrepancy at byte 100, ", 0), 0u)
            << asked;
        EXPECT_TRUE(asked.ends_with("\r" + dir.File("data_trunc.qmr"))) << asked;
        EXPECT_FALSE(fs::exists(dir.File("data_trunc.qmr")));
    }
    {
        // An answer given in place of the box: no question, the copy's path
        // is handed to it.
        prompt.Clear();
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        f.m_discrepancyPosition = 100;
        std::vector<std::string> offered;
        // The callback has the same say as the box: false means no copy. It holds a reference to
        // the list, which must exist for as long as the callback can be called.
        f.m_offerTruncatedCopy = [&](const std::string& copy) {
            offered.push_back(copy);
            return false;
        };
        EXPECT_FALSE(f.CreateTruncatedCopy());
        EXPECT_EQ(prompt.Count(), 0u);
        EXPECT_EQ(offered, std::vector<std::string>{dir.File("data_trunc.qmr")});
        EXPECT_FALSE(fs::exists(dir.File("data_trunc.qmr")));
    }
    {
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        f.m_discrepancyPosition = 100;
        prompt.QueueAnswer(IDYES);
        // On yes the object closes its file, and the path of the copy stays in
        // m_truncatedCopyPath. The source keeps its full length.
        EXPECT_TRUE(f.CreateTruncatedCopy());
        EXPECT_FALSE(f.IsOpen());
        const Bytes copy = ReadBytes(dir.File("data_trunc.qmr"));
        EXPECT_EQ(copy, Bytes(source.begin(), source.begin() + 100));
        EXPECT_EQ(f.m_truncatedCopyPath, dir.File("data_trunc.qmr"));
        EXPECT_EQ(ReadBytes(path), source);
    }
    {
        // A position beyond what can be set fails and says so.
        prompt.Clear();
        // The copy made by the block before has to go first, so that a folder can take its name.
        // With the folder there the copy cannot be written, and a second message follows the
        // question.
        fs::remove(dir.File("data_trunc.qmr"));
        fs::create_directories(dir.File("data_trunc.qmr"));
        CXqFile f;
        ASSERT_TRUE(f.OpenDataFile(path, true, false));
        f.m_discrepancyPosition = 100;
        prompt.QueueAnswer(IDYES);
        EXPECT_FALSE(f.CreateTruncatedCopy());
        ASSERT_EQ(prompt.Count(), 2u);
        EXPECT_EQ(prompt.History()[1].text, dir.File("data_trunc.qmr") + "\r\rFailed to copy file!");
    }
}

// Two heads of 300 and 254 bytes come first, then 20 bytes per sample: three velocities as floats,
// three amplitudes, three correlations and a last word. With 1000 samples that makes 300 + 254 +
// 20000 = 20554 bytes. The clock kT0 of the 0x01 structure is the time expected in the first head.
TEST_F(OutputsTest, VelocimeterBinaryOutputIsByteExact)
{
    DataFileBuilder b(HolderSpec(6, 6000, 3), 1);
    b.Add(Clocked(0x01, GetStructureSize(0x01, 3, 1), kT0));
    std::string path = b.Write(dir.Path().string());
    CXqFile f;
    ASSERT_TRUE(f.OpenDataFile(path, true, false));
    f.m_plan.VelocityRangeCode = 2;
    f.m_plan.AverageInterval = 3;
    f.m_plan.SalinitySetting = 35.0;
    f.m_plan.StilonFlag1162 = 1;
    std::string error;
    ASSERT_TRUE(f.OpenOutputs(0x50, CXqFile::kOptBinary, 3, Base(), error));

    Bytes header = testsupport::MakeStructureOfLength(0x50, 42);
    MutableByteView(header).PutI16(20, -123);   // 0.01 degrees C
    MutableByteView(header).PutU16(22, 15012);  // 0.1 m/s
    testsupport::FixChecksum(header);
    f.WritePointeloHead(header);
    f.WritePointeloHead(header);   // a second header writes no second head

    // Two beams, two cells: the third slots stay 0.
    const BYTE packed = (1 << 2) | 1;
    // Four bytes lead, each cell of each beam takes four (velocity two, amplitude and correlation
    // one each) and two bytes end the structure: 4 + 16 + 2 = 22. Each kind is stored beam by
    // beam, so the first cells of the two beams have their velocities at 4 and 8 and their
    // amplitudes at 12 and 14.
    Bytes sample(4 + 4 * 2 * 2 + 2, 0);
    sample[0] = 0xA5;
    sample[1] = 0x51;
    sample[2] = packed;
    const MutableByteView s(sample);
    s.PutI16(4, 1000);    // beam 1 cell 1
    s.PutI16(6, 7);       // beam 1 cell 2 (not written)
    s.PutI16(8, -250);    // beam 2 cell 1
    s.PutU8(12, 50);      // amplitudes
    s.PutU8(14, 60);
    s.PutU8(16, 90);      // correlations
    s.PutU8(18, 80);
    for (int i = 0; i < 1000; ++i)
        f.WritePointeloSample(sample);
    f.CloseOutputs(true);
    ASSERT_TRUE(f.PutOutputsInPlace(true));

    const Bytes adv = ReadBytes(Base() + ".adv");
    ASSERT_EQ(adv.size(), 300u + 254u + 1000u * 20u);
    const ByteView v(adv);
    EXPECT_EQ(v.Text(0, 8), "PTO " + f.m_conf.GetFirmwareVersionString().substr(0, 4));
    EXPECT_EQ(v.U16(8), 2024);
    EXPECT_EQ(v.U8(10), 6);
    EXPECT_EQ(v.U8(11), 5);
    EXPECT_EQ(v.U8(12), 8);
    EXPECT_EQ(v.U8(13), 7);
    EXPECT_EQ(v.U8(15), 9);
    EXPECT_EQ(v.U8(17), 3);
    EXPECT_EQ(v.U8(23), 3);
    EXPECT_FLOAT_EQ(v.F32(26), -1.23f);
    EXPECT_FLOAT_EQ(v.F32(30), 35.0f);
    EXPECT_FLOAT_EQ(v.F32(34), 1501.2f);
    // The rate follows from the averaging interval of 3: 50000 / 3 = 16666.7, written rounded.
    EXPECT_FLOAT_EQ(v.F32(38), 16667.0f);
    EXPECT_EQ(v.U16(42), 3);
    EXPECT_EQ(v.U16(44), 1);
    const ByteView h2 = v.Sub(300, 254);
    EXPECT_EQ(h2.Text(10, 6), "1234");
    EXPECT_EQ(h2.U16(18), 3);
    EXPECT_FLOAT_EQ(h2.F32(160), 1501.2f);
    const ByteView first = v.Sub(554, 20);
    EXPECT_FLOAT_EQ(first.F32(0), static_cast<float>(1000 * f.m_velocityScale));
    EXPECT_FLOAT_EQ(first.F32(4), static_cast<float>(-250 * f.m_velocityScale));
    EXPECT_FLOAT_EQ(first.F32(8), 0.0f);
    EXPECT_EQ(first.U8(12), 50);
    EXPECT_EQ(first.U8(13), 60);
    EXPECT_EQ(first.U8(14), 0);
    EXPECT_EQ(first.U8(15), 90);
    EXPECT_EQ(first.U8(16), 80);
    EXPECT_EQ(first.U8(17), 0);
    EXPECT_EQ(first.U16(18), 0);
    EXPECT_TRUE(std::equal(adv.end() - 20, adv.end(), adv.begin() + 554));
}
