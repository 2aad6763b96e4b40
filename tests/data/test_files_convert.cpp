// The conversion driver: framing and damage counters, the window, failures,
// the state log, the truncation offer, hostile structures, and the command
// line tool.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include "files_test_support.h"
#include "platform/process.h"
#include "platform/write_signals.h"
#include "support/file_size_limit.h"

using namespace filestest;
using testsupport::DataFileBuilder;
using testsupport::HolderSpec;
using testsupport::MakeSystemTime;

namespace fs = std::filesystem;

namespace {

SYSTEMTIME At(int second, int minute = 0) { return MakeSystemTime(2024, 5, 6, 7, minute, second); }

Bytes QumoProfile(const SYSTEMTIME& t, std::int8_t status = 0x30, WORD battery = 120, WORD error = 0,
                  std::int16_t velocity = 100)
{
    testsupport::ProfileFields p;
    p.id = 0x20;
    p.beams = 3;
    p.cells = 4;
    p.sensor.clock = t;
    p.sensor.status = status;
    p.sensor.battery = battery;
    p.sensor.error = error;
    p.velocity.assign(3, std::vector<std::int16_t>(4, velocity));
    p.amplitude.assign(3, std::vector<BYTE>(4, 50));
    return testsupport::BuildProfile(p);
}

class ConvertTest : public FilesTest {
protected:
    std::string Open(DataFileBuilder& b, CXqFile& f, const std::string& title = "data")
    {
        std::string path = b.Write(dir.Path().string(), title);
        EXPECT_TRUE(f.OpenDataFile(path, true, false));
        return path;
    }
    DataFileBuilder Qumo() { return DataFileBuilder(HolderSpec(3), 4); }
    // Converts the data file at path into the outputs named after output.
    static bool Convert(const std::string& path, ConvertRun run, const std::string& output)
    {
        CXqFile f;
        std::string opened = path;
        return f.OpenDataFile(opened, true, false) && run.Run(f, output);
    }
    std::string Out() const { return dir.File("out.txt"); }
    std::size_t Lines(const std::string& ext) const
    {
        const std::string text = testsupport::TempDir::Read(dir.File("out" + ext));
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

}  // namespace

TEST_F(ConvertTest, CountersOfStrayBytesRejectedStartsAndChecksums)
{
    const Bytes rejected = {0xA5, 0x33, 0x00, 0x00};
    struct Case {
        const char* name;
        std::function<void(DataFileBuilder&)> add;
        bool checksumControl;
        std::uint32_t invalid, rejectedSizes, checksumErrors, lines;
    };
    const Case cases[] = {
        {"clean", [](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).Add(QumoProfile(At(1))); }, true, 0, 0, 0, 2},
        {"stray bytes between", [](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).Stray(7).Add(QumoProfile(At(1))); },
         true, 1, 0, 0, 2},
        {"three rejected starts",
         [&](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).Add(rejected).Add(rejected).Add(rejected).Add(QumoProfile(At(1))); },
         true, 3, 3, 0, 2},
        {"damaged, control on",
         [](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).AddDamaged(QumoProfile(At(1))).Add(QumoProfile(At(2))); },
         true, 1, 0, 1, 2},
        {"damaged, control off",
         [](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).AddDamaged(QumoProfile(At(1))).Add(QumoProfile(At(2))); },
         false, 0, 0, 0, 3},
        {"damaged last", [](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).AddDamaged(QumoProfile(At(1))); }, true, 1,
         0, 0, 1},
        {"cut-short last", [](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).Add(QumoProfile(At(1))).CutLast(9); },
         true, 0, 0, 0, 1},
        // A probe check of 5 samples per beam cannot be 2000 bytes long, and
        // no text record is 10000 bytes: both are refused by their size, not
        // read as long structures that fail their checksum.
        {"probe check longer than its samples",
         [](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).Add(Bytes{0xA5, 0x07, 0xE8, 0x03, 0x05, 0x00}).Add(QumoProfile(At(1))); },
         true, 1, 1, 0, 2},
        {"text record longer than any",
         [](DataFileBuilder& b) { b.Add(QumoProfile(At(0))).Add(Bytes{0xA5, 0x0F, 0x88, 0x13}).Add(QumoProfile(At(1))); },
         true, 1, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFileBuilder b = Qumo();
        c.add(b);
        CXqFile f;
        Open(b, f);
        ConvertRun run;
        run.checksumControl = c.checksumControl;
        EXPECT_TRUE(run.Run(f, Out()));
        EXPECT_EQ(f.m_invalidStretches, c.invalid);
        EXPECT_EQ(f.m_rejectedSizes, c.rejectedSizes);
        EXPECT_EQ(f.m_checksumErrors, c.checksumErrors);
        EXPECT_EQ(f.m_recordCount, c.lines);
        EXPECT_EQ(Lines(".v1"), c.lines);
        EXPECT_EQ(Lines(".v3"), c.lines);
        EXPECT_FALSE(fs::exists(dir.File("out.v4")));
    }
}

TEST_F(ConvertTest, VelocityAndAmplitudeLinesOfAProfile)
{
    DataFileBuilder b = Qumo();
    b.Add(QumoProfile(At(0), 0x30, 120, 0, -1234));
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.options = CXqFile::kOptVelocity | CXqFile::kOptAmplitude;
    ASSERT_TRUE(run.Run(f, Out()));
    const std::string v = plat::Format("%8.3f %8.3f %8.3f %8.3f\r\n", -1234 * f.m_velocityScale, -1234 * f.m_velocityScale,
                                       -1234 * f.m_velocityScale, -1234 * f.m_velocityScale);
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("out.v2")), v);
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("out.a3")), "  50.0   50.0   50.0   50.0\r\n");
}

TEST_F(ConvertTest, TheWindowSelectsRecordsAndReturnsTheConvertedTimes)
{
    DataFileBuilder b = Qumo();
    for (int s = 0; s < 10; ++s)
        b.Add(QumoProfile(At(s)));
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.start = plat::OleDateTime(Date(At(3)));
    run.end = plat::OleDateTime(Date(At(6)));
    ASSERT_TRUE(run.Run(f, Out()));
    EXPECT_EQ(Lines(".v1"), 4u);
    EXPECT_NEAR(run.start.GetDate(), Date(At(3)), 1e-9);
    EXPECT_NEAR(run.end.GetDate(), Date(At(6)), 1e-9);
    EXPECT_EQ(run.start.GetStatus(), plat::OleDateTime::valid);

    // Progress reaches no further than 100 and only rises.
    EXPECT_LE(run.progress.size(), 101u);
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    ASSERT_FALSE(run.progress.empty());
    EXPECT_LE(run.progress.back(), 100);
}

TEST_F(ConvertTest, RefusalsAndFailures)
{
    DataFileBuilder b = Qumo();
    b.Add(QumoProfile(At(0)));
    {
        CXqFile f;
        Open(b, f);
        ConvertRun run;
        run.options = 0;
        EXPECT_FALSE(run.Run(f, Out()));
        EXPECT_EQ(prompt.Count(), 0u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
    {
        CXqFile closed;
        ConvertRun run;
        EXPECT_FALSE(run.Run(closed, Out()));
    }
    {
        CXqFile f;
        Open(b, f);
        ConvertRun run;
        run.options = CXqFile::kOptVelocity | CXqFile::kOptStateLog;
        const std::string base = (dir.Path() / "missing" / "out").string();
        EXPECT_FALSE(run.Run(f, base + ".txt"));
        EXPECT_EQ(f.GetConversionMessage(), base + ".ssl\rUnable to open file.\rNo such file or directory");
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text, base + ".ssl\rUnable to open file.\rNo such file or directory");
    }
    {
        prompt.Clear();
        fs::create_directories(dir.Path() / "out.v2");
        CXqFile f;
        Open(b, f);
        ConvertRun run;
        EXPECT_FALSE(run.Run(f, Out()));
        EXPECT_EQ(f.GetConversionMessage(), dir.File("out.v2") + "\rUnable to open file.\rIs a directory");
        fs::remove(dir.Path() / "out.v2");
    }
    {
        // Wave processing of a Qumo file needs its configuration.
        prompt.Clear();
        DataFileBuilder bare = Qumo();
        bare.WithoutUser().Add(QumoProfile(At(0)));
        CXqFile f;
        Open(bare, f, "bare");
        ConvertRun run;
        run.options = CXqFile::kOptWaveProcessing;
        EXPECT_FALSE(run.Run(f, Out()));
        EXPECT_EQ(f.GetConversionMessage(), "bare.qmr\rThe configuration is required for QUMO processing.");
    }
}

TEST_F(ConvertTest, HeaderOnlyReadsNoStructureAndGivesTheFileDates)
{
    DataFileBuilder b = Qumo();
    b.Add(QumoProfile(At(0))).Add(QumoProfile(At(9)));
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.options = CXqFile::kOptHeader | CXqFile::kOptVariant;
    ASSERT_TRUE(run.Run(f, Out()));
    EXPECT_EQ(f.m_recordCount, 0u);
    EXPECT_NEAR(run.start.GetDate(), Date(At(0)), 1e-9);
    EXPECT_NEAR(run.end.GetDate(), Date(At(9)), 1e-9);
}

TEST_F(ConvertTest, ABackwardTimeLeavesRecordsOutAndOffersTheTruncatedCopy)
{
    // Records whose times go back from the latest one are left out; the
    // question names the file, where the times go back, how many records
    // were converted of how many, how to convert every record and the copy.
    const std::size_t size = QumoProfile(At(0)).size();
    struct Case {
        const char* name;
        std::vector<int> seconds;
        bool ignore;
        std::uint32_t converted, leftOut;
        std::string where;   // the discrepancy text ("" none)
        std::uint64_t cut;
        int lastPercent;     // the progress the question is asked at
    };
    std::vector<int> appended;   // a recording with its own records appended once more
    for (int round = 0; round < 2; ++round)
        for (int s = 0; s < 10; ++s)
            appended.push_back(s);
    const Case cases[] = {
        {"one step back", {0, 5, 2, 6}, false, 3, 1,
         "at byte " + std::to_string(784 + 2 * size) +
             ", after 2 records converted, the record time goes back from 2024-05-06 07:00:05 to 2024-05-06 "
             "07:00:02; records whose times go back were left out: 3 of 4 records converted",
         784 + 2 * size, 75},
        {"recording appended to itself", appended, false, 10, 10,
         "at byte " + std::to_string(784 + 10 * size) +
             ", after 10 records converted, the record time goes back from 2024-05-06 07:00:09 to 2024-05-06 "
             "07:00:00; records whose times go back were left out: 10 of 20 records converted",
         784 + 10 * size, 50},
        {"a time repeated", {0, 5, 5, 6}, false, 3, 1,
         "at byte " + std::to_string(784 + 2 * size) +
             ", after 2 records converted, the record time 2024-05-06 07:00:05 does not come after 2024-05-06 "
             "07:00:05; records whose times do not come after the one before were left out: 3 of 4 records "
             "converted",
         784 + 2 * size, 75},
        {"ignored", {0, 5, 2, 6}, true, 4, 0, "", 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.Clear();
        fs::remove(dir.File("data_trunc.qmr"));
        DataFileBuilder b = Qumo();
        for (int second : c.seconds)
            b.Add(QumoProfile(At(second)));
        CXqFile f;
        Open(b, f);
        ConvertRun run;
        run.ignoreDiscrepancies = c.ignore;
        prompt.QueueAnswer(IDYES);
        ASSERT_TRUE(run.Run(f, Out()));
        EXPECT_EQ(f.m_recordCount, c.converted);
        EXPECT_EQ(Lines(".v1"), c.converted);
        EXPECT_EQ(f.m_recordsLeftOut, c.leftOut);
        EXPECT_EQ(f.LeftOutRecords(), !c.where.empty());
        EXPECT_EQ(f.DiscrepancyText(), c.where);
        ASSERT_FALSE(run.progress.empty());
        EXPECT_EQ(run.progress.back(), c.lastPercent);
        if (c.where.empty()) {
            EXPECT_EQ(prompt.Count(), 0u);
            continue;
        }
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text,
                  "data.qmr: not every record was converted.\r\rTime discrepancy " + c.where +
                      ".\r\rTo convert every record, tick \"Ignore time discrepancies\" in the conversion options and "
                      "convert again.\r\rPress Yes to create a truncated copy that ends at the time discrepancy:\r" +
                      dir.File("data_trunc.qmr"));
        EXPECT_EQ(fs::file_size(dir.File("data_trunc.qmr")), c.cut);
        EXPECT_EQ(f.m_truncatedCopyPath, dir.File("data_trunc.qmr"));
    }
}

namespace {

// A wave burst: its header and two samples of the given pressure.
std::vector<Bytes> TwoSampleBurst(const SYSTEMTIME& t, WORD pressure)
{
    testsupport::WaveHeaderFields h;
    h.clock = t;
    h.samples = 2;
    testsupport::WaveSampleFields sample;
    sample.pressure = pressure;
    const Bytes one = testsupport::BuildWaveSample(sample);
    return {testsupport::BuildWaveHeader(h), one, one};
}

// A single-cell meter's velocity (0x01) or diagnostics (0x80) record.
Bytes MeterRecord(BYTE id, const SYSTEMTIME& t)
{
    testsupport::VelocityFields v;
    v.id = id;
    v.sensor.clock = t;
    v.sensor.status = 0x30;
    v.sensor.battery = 120;
    return testsupport::BuildVelocityData(v);
}

}  // namespace

TEST_F(ConvertTest, WhatATimeDiscrepancyLeavesOutIsCountedByKind)
{
    // Whatever kind of structure goes back is left out and counted as what
    // it is: the counts, the sentence of the question and the state log
    // agree, also when no record came before the discrepancy. A wave burst
    // whose header is left out takes its samples with it (pressure 7.777
    // dbar), rather than adding them to the burst before.
    IsoDateFormatter iso;
    DateFormatterScope dates(iso);
    struct Case {
        const char* name;
        DataFileBuilder builder;
        std::vector<std::vector<Bytes>> before, after;   // around the structure that goes back
        std::uint32_t options;
        bool ignore;
        std::uint32_t converted, records, waveBursts, diagnostics;
        std::string what;   // the discrepancy text after "at byte B, " ("" none)
        int backTo;         // the second the time went back to
        std::map<std::string, std::size_t> lines;
    };
    const std::uint32_t wave = CXqFile::kOptVelocity | CXqFile::kOptWave | CXqFile::kOptStateLog;
    const std::uint32_t meter = CXqFile::kOptVelocity | CXqFile::kOptDiagnostics | CXqFile::kOptStateLog;
    auto profiles = [](std::initializer_list<int> seconds) {
        std::vector<Bytes> v;
        for (int s : seconds)
            v.push_back(QumoProfile(At(s)));
        return v;
    };
    const std::vector<Bytes> backBurst = TwoSampleBurst(At(5), 7777);
    Case cases[] = {
        {"a wave burst goes back", Qumo(), {profiles({0, 1, 2, 3}), TwoSampleBurst(At(10), 1111)},
         {backBurst, profiles({20, 21})}, wave, false, 6, 0, 1, 0,
         "after 4 records converted, the record time goes back from 2024-05-06 07:00:10 to 2024-05-06 07:00:05; "
         "records whose times go back were left out: 6 of 6 records converted, 1 wave burst left out", 5,
         {{".v1", 6}, {".whd", 1}, {".wad", 2}}},
        {"the same, ignored", Qumo(), {profiles({0, 1, 2, 3}), TwoSampleBurst(At(10), 1111)},
         {backBurst, profiles({20, 21})}, wave, true, 6, 0, 0, 0, "", 0, {{".v1", 6}, {".whd", 2}, {".wad", 4}}},
        {"a wave burst after every profile that follows", Qumo(), {TwoSampleBurst(At(30), 1111)},
         {profiles({0}), profiles({1, 2})}, wave, false, 0, 3, 0, 0,
         "after 0 records converted, the record time goes back from 2024-05-06 07:00:30 to 2024-05-06 07:00:00; "
         "records whose times go back were left out: 0 of 3 records converted", 0,
         {{".whd", 1}, {".wad", 2}}},
        {"a diagnostics record repeats the second before", DataFileBuilder(HolderSpec(0), 1),
         {{MeterRecord(0x01, At(0))}}, {{MeterRecord(0x80, At(0))}, {MeterRecord(0x01, At(1)), MeterRecord(0x01, At(2))}},
         meter, false, 3, 0, 0, 1,
         "after 1 record converted, the record time 2024-05-06 07:00:00 does not come after 2024-05-06 07:00:00; "
         "records whose times do not come after the one before were left out: 3 of 3 records converted, "
         "1 diagnostics record left out", 0,
         {{".dat", 3}, {".dia", 0}}},
        {"records and a wave burst", Qumo(), {profiles({0, 5}), TwoSampleBurst(At(6), 1111)},
         {profiles({4}), backBurst, profiles({3, 7})}, wave, false, 3, 2, 1, 0,
         "after 2 records converted, the record time goes back from 2024-05-06 07:00:06 to 2024-05-06 07:00:04; "
         "records whose times go back were left out: 3 of 5 records converted, 1 wave burst left out", 4,
         {{".v1", 3}, {".whd", 1}, {".wad", 2}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.Clear();
        for (const auto& part : c.before)
            c.builder.Add(part);
        const std::size_t at = c.builder.Build().size();
        for (const auto& part : c.after)
            c.builder.Add(part);
        CXqFile f;
        Open(c.builder, f);
        ConvertRun run;
        run.options = c.options;
        run.ignoreDiscrepancies = c.ignore;
        prompt.QueueAnswer(IDNO);
        ASSERT_TRUE(run.Run(f, Out())) << f.GetConversionMessage();
        EXPECT_EQ(f.m_recordCount, c.converted);
        EXPECT_EQ(f.m_recordsLeftOut, c.records);
        EXPECT_EQ(f.m_waveBurstsLeftOut, c.waveBursts);
        EXPECT_EQ(f.m_diagnosticsLeftOut, c.diagnostics);
        for (const auto& [ext, count] : c.lines)
            EXPECT_EQ(Lines(ext), count) << ext;
        if (!c.ignore) {
            EXPECT_EQ(testsupport::TempDir::Read(dir.File("out.wad")).find("7.777"), std::string::npos);
        }
        const std::string log = testsupport::TempDir::Read(dir.File("out.ssl"));
        EXPECT_EQ(f.LeftOutRecords(), !c.what.empty());
        if (c.what.empty()) {
            EXPECT_EQ(f.DiscrepancyText(), "");
            EXPECT_EQ(prompt.Count(), 0u);
            EXPECT_EQ(log.find("Time discrepancy"), std::string::npos) << log;
            continue;
        }
        const std::string text = "at byte " + std::to_string(at) + ", " + c.what;
        EXPECT_EQ(f.DiscrepancyText(), text);
        // The question says the same.
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_NE(prompt.History()[0].text.find("Time discrepancy " + text + ".\r\r"), std::string::npos)
            << prompt.History()[0].text;
        // So does the state log, at the time the records went back to, as
        // its last line before the last measurement.
        const std::string line = plat::Format("2024-05-06 07:00:%02d.000", c.backTo) +
                                 "    00    30    Warning    Time discrepancy " + text + "\r\n";
        const std::size_t found = log.find(line);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        EXPECT_EQ(log.find("Last measurement\r\n", found + line.size()) + 18, log.size()) << log;
    }
}

TEST_F(ConvertTest, StateLogOfACraftedSequence)
{
    IsoDateFormatter iso;
    DateFormatterScope dates(iso);
    DataFileBuilder b = Qumo();
    b.Add(QumoProfile(At(0), 0x31))                 // before the window: not logged
        .Add(QumoProfile(At(1), 0x30))              // first
        .Add(QumoProfile(At(2), 0x31))              // orientation flips
        .Add(QumoProfile(At(3), 0x11))              // power on
        .Add(QumoProfile(At(4), 0x21, 120, 0x41))   // break; compass and CT sensor
        .Add(QumoProfile(At(5), 0x31, 79))          // RTC alarm; battery 79
        .Add(QumoProfile(At(6), 0x31, 80));         // battery 80: nothing
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.options = CXqFile::kOptStateLog;
    run.start = plat::OleDateTime(Date(At(1)));
    run.end = plat::OleDateTime(Date(At(30)));
    ASSERT_TRUE(run.Run(f, Out()));
    const std::string expected =
        "Date and Time              Ecode Scode Level      Description\r\n"
        "2024-05-06 07:00:01.000    00    30    Info       First measurement\r\n"
        "2024-05-06 07:00:02.000    00    31    Warning    Orientation changed to Down\r\n"
        "2024-05-06 07:00:03.000    00    11    Warning    Wakeup state: Power On\r\n"
        "2024-05-06 07:00:04.000    41    21    Error      Compass failure\r\n"
        "2024-05-06 07:00:04.000    41    21    Error      CT sensor read failure\r\n"
        "2024-05-06 07:00:04.000    41    21    Warning    Wakeup state: Break\r\n"
        "2024-05-06 07:00:05.000    00    31    Info       Wakeup state: RTC Alarm\r\n"
        "2024-05-06 07:00:05.000    00    31    Warning    Battery depleted (may cause irregular sampling)\r\n"
        "2024-05-06 07:00:06.000    00    31    Info       Last measurement\r\n";
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("out.ssl")), expected);
    ASSERT_EQ(prompt.Count(), 1u);
    // The message names the converted file: several may be converted in a row.
    EXPECT_EQ(prompt.History()[0].text,
              "data.qmr\rErrors or suspicious events found.\rPlease check the system state (.ssl) file.");
}

TEST_F(ConvertTest, StateLogOfAStilonFileWithADamagedSystemStructure)
{
    IsoDateFormatter iso;
    DateFormatterScope dates(iso);
    auto system = [](int second, std::int8_t error, WORD battery = 120) {
        testsupport::StilonSystemFields s;
        s.clock = At(second);
        s.battery = battery;
        s.status = 0x31;
        s.error = error;
        return testsupport::BuildStilonSystem(s);
    };
    DataFileBuilder b(HolderSpec(1), 1);
    b.AddDamaged(system(0, 0))     // before any good one: counted and skipped
        .Add(system(1, static_cast<std::int8_t>(0x80), 79))
        .AddDamaged(system(7, 0))  // repaired from the one before, one second later
        .Add(system(3, 0));
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.options = CXqFile::kOptStateLog;
    ASSERT_TRUE(run.Run(f, Out()));
    EXPECT_EQ(f.m_repairedSystemRecords, 2u);
    const std::string log = testsupport::TempDir::Read(dir.File("out.ssl"));
    EXPECT_NE(log.find("2024-05-06 07:00:01.000  ff80    31    Info       First measurement\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("2024-05-06 07:00:02.000  ff80    31    Warning    Battery depleted"), std::string::npos) << log;
    EXPECT_EQ(log.find("07:00:00.000"), std::string::npos) << log;
}

TEST_F(ConvertTest, HostileCountsAndSizesAreSkipped)
{
    DataFileBuilder b(HolderSpec(1), 1);
    Bytes probe = testsupport::BuildProbeCheck(3, 4, Bytes(12, 9));
    MutableByteView(probe).PutU16(4, 60000);   // far more samples than it holds
    testsupport::FixChecksum(probe);
    Bytes range = testsupport::MakeStructureOfLength(0x41, 40);
    MutableByteView(range).PutU16(10, 9);      // nine beams
    testsupport::FixChecksum(range);
    const Bytes shortText = testsupport::MakeStructureOfLength(0x0F, 8);
    Bytes huge = {0xA5, 0x0F, 0xFF, 0xFF};     // a text of 131070 bytes, cut by the file end
    huge.resize(2000, 0x20);
    b.Add(probe).Add(range).Add(shortText).Add(huge);
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.options = 0x1FFFE;
    EXPECT_TRUE(run.Run(f, Out()));
}

TEST_F(ConvertTest, VelocimeterBinaryThroughTheConversion)
{
    DataFileBuilder b(HolderSpec(6, 1000, 4), 1);
    testsupport::NoiseHeaderFields h;
    h.id = 0x50;
    b.Add(testsupport::BuildNoiseHeader(h));
    testsupport::PointeloVelocityFields v;
    v.beams = 4;   // the file's beam count
    v.velocity.assign(4, {100});
    for (int i = 0; i < 1000; ++i) {
        v.counter = static_cast<BYTE>(i);
        b.Add(testsupport::BuildPointeloVelocity(v));
    }
    b.Add(testsupport::BuildNoiseHeader(h));
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.options = CXqFile::kOptBinary;
    ASSERT_TRUE(run.Run(f, Out()));
    EXPECT_EQ(fs::file_size(dir.File("out.adv")), 300u + 254u + 1000u * 20u);
    EXPECT_EQ(f.m_recordCount, 1000u);
}

TEST_F(ConvertTest, PointeloSamplesSpanTheirCountTimesTheSampleInterval)
{
    // Pointelo samples carry no clock: the file's text record gives the
    // first date and the last is n samples of 1 / (50000 / user word 8) s later.
    struct Case {
        WORD divisor;
        int samples;
        double seconds;
    } cases[] = {
        {2000, 10, 0.40},    // 25 Hz
        {2000, 1, 0.04},
        {25000, 3, 1.50},    // 2 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::Format("%u %d", c.divisor, c.samples));
        DataFileBuilder b(HolderSpec(6, 1000, 4), 1);
        b.UserWord(8, c.divisor);
        b.Add(filestest::Clocked(0x0F, 24, At(5)));
        testsupport::NoiseHeaderFields h;
        h.id = 0x50;
        b.Add(testsupport::BuildNoiseHeader(h));
        testsupport::PointeloVelocityFields v;
        v.beams = 4;
        v.velocity.assign(4, {100});
        for (int i = 0; i < c.samples; ++i) {
            v.counter = static_cast<BYTE>(i);
            b.Add(testsupport::BuildPointeloVelocity(v));
        }
        CXqFile f;
        Open(b, f);
        ConvertRun run;
        ASSERT_TRUE(run.Run(f, Out()));
        ASSERT_EQ(run.start.GetStatus(), plat::OleDateTime::valid);
        ASSERT_EQ(run.end.GetStatus(), plat::OleDateTime::valid);
        EXPECT_NEAR(run.start.GetDate(), Date(At(5)), 1e-9);
        EXPECT_NEAR((run.end.GetDate() - run.start.GetDate()) * 86400.0, c.seconds, 1e-4);
        EXPECT_NEAR((f.m_lastDate.GetDate() - Date(At(5))) * 86400.0, c.seconds, 1e-4);
    }
}

namespace {

std::string ToolPath()
{
#ifdef QUMO_CONVERT_TOOL
    return QUMO_CONVERT_TOOL;
#else
    const auto self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path().parent_path() / "tools" / "convert" / "convert").string();
#endif
}

// Runs the tool with args before the data file at path, outputs at base,
// and checks its exit status, that standard output holds each of says and
// that neither output holds any of saysNot.
plat::ProcessResult RunToolOn(const std::string& path, const std::string& base, const std::vector<std::string>& args,
                              int exit, const std::vector<std::string>& says,
                              const std::vector<std::string>& saysNot)
{
    std::vector<std::string> argv{ToolPath(), "--out", base};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    plat::ProcessOptions options;
    options.timeoutMs = 30000;
    const plat::ProcessResult r = plat::RunProcess(argv, options);
    EXPECT_EQ(r.exitCode, exit) << r.out << r.err;
    for (const std::string& line : says)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    for (const std::string& text : saysNot)
        EXPECT_EQ((r.out + r.err).find(text), std::string::npos) << text << "\n" << r.out << r.err;
    return r;
}

}  // namespace

constexpr int kToolFailed = 1;

// The usage and the messages name the tool as it was started (installed it
// is qumo-convert; "convert" is another program on Debian).
TEST_F(ConvertTest, UsageNamesTheToolAsStarted)
{
    const std::string link = dir.File("qumo-convert");
    fs::create_symlink(ToolPath(), link);
    plat::ProcessOptions options;
    options.timeoutMs = 30000;
    const plat::ProcessResult help = plat::RunProcess({link, "--help"}, options);
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: qumo-convert [options] FILE\n", 0), 0u) << help.out;
    const plat::ProcessResult bad = plat::RunProcess({link, "--no-such-option"}, options);
    EXPECT_EQ(bad.err.rfind("qumo-convert: unknown option --no-such-option\nUsage: qumo-convert [options]", 0), 0u)
        << bad.err;
}

TEST_F(ConvertTest, TheToolConvertsAFileAndReports)
{
    DataFileBuilder b = Qumo();
    b.Add(QumoProfile(At(0))).Stray(3).Add(QumoProfile(At(1))).AddDamaged(QumoProfile(At(2))).Add(QumoProfile(At(3)));
    const std::string path = b.Write(dir.Path().string());

    plat::ProcessOptions options;
    options.timeoutMs = 30000;
    const plat::ProcessResult r = plat::RunProcess(
        {ToolPath(), "--options", "0x6", "--checksum-control", "--quiet", "--out", dir.File("conv"), path}, options);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Result: converted\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Invalid stretches: 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Checksum errors: 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("First record: 2024-05-06 07:00:00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Last record: 2024-05-06 07:00:03\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.File("conv.v3")));
    EXPECT_TRUE(fs::exists(dir.File("conv.a1")));

    const plat::ProcessResult bad = plat::RunProcess({ToolPath(), "--options", "zz", path}, options);
    EXPECT_EQ(bad.exitCode, 2);
    // An output folder that does not exist yet is made.
    const plat::ProcessResult made =
        plat::RunProcess({ToolPath(), "--quiet", "--options", "4002", "--out", dir.File("no/such/x"), path}, options);
    EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
    EXPECT_TRUE(fs::exists(dir.File("no/such/x.v3")));
    // One that cannot be made is refused with its reason.
    const plat::ProcessResult refused =
        plat::RunProcess({ToolPath(), "--quiet", "--out", path + "/x", path}, options);
    EXPECT_EQ(refused.exitCode, 5) << refused.out;
    EXPECT_NE(refused.out.find("Result: failed\n"), std::string::npos) << refused.out;
    EXPECT_NE(refused.err.find("it is not a folder"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("Unable to open file."), std::string::npos) << refused.err;
    // An output file the system does not let the tool make: named, with the system's reason.
    fs::create_directories(dir.File("blocked.v3"));
    const plat::ProcessResult blocked = plat::RunProcess(
        {ToolPath(), "--quiet", "--options", "4002", "--out", dir.File("blocked"), path}, options);
    EXPECT_NE(blocked.exitCode, 0) << blocked.out;
    EXPECT_NE(blocked.out.find("Failure: " + dir.File("blocked.v3") + ": Unable to open file.: Is a directory\n"),
              std::string::npos)
        << blocked.out;
}

TEST_F(ConvertTest, RecordsOfOtherCellsThanPlannedKeepTheirValuesAndTheHeaderItsConfiguration)
{
    // Eight cells planned, four-cell profiles recorded: the outputs hold the
    // recorded values, and the header describes the configuration the
    // recording was made with, as the first bytes of the file alone do.
    DataFileBuilder b(HolderSpec(3), 8);
    for (int i = 0; i < 40; ++i)
        b.Add(QumoProfile(At(i), 0x30, 120, 0, 250));
    const Bytes whole = b.Build();
    const std::size_t firstRecordEnd = 48 + 224 + 512 + QumoProfile(At(0)).size();
    auto convert = [&](const Bytes& bytes, const std::string& title) {
        const std::string path = dir.File(title + ".qmr");
        EXPECT_TRUE(plat::BinaryFile::WriteAll(path, bytes.data(), bytes.size()));
        CXqFile f;
        EXPECT_TRUE(f.OpenDataFile(const_cast<std::string&>(path), true, false));
        ConvertRun run;
        run.options = CXqFile::kOptHeader | CXqFile::kOptVelocity;
        EXPECT_TRUE(run.Run(f, dir.File(title + ".x")));
        return f.m_recordCount;
    };
    EXPECT_EQ(convert(whole, "whole"), 40u);
    EXPECT_EQ(convert(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(firstRecordEnd)), "cut"), 1u);

    const std::string v2 = testsupport::TempDir::Read(dir.File("whole.v2"));
    EXPECT_NE(v2.find("0.250"), std::string::npos) << v2.substr(0, 300);
    const std::string hdr = testsupport::TempDir::Read(dir.File("whole.hdr"));
    const std::string cut = testsupport::TempDir::Read(dir.File("cut.hdr"));
    const std::size_t setup = hdr.find("User setup");
    ASSERT_NE(setup, std::string::npos) << hdr;
    ASSERT_NE(cut.find("User setup"), std::string::npos) << cut;
    auto section = [](const std::string& text) {
        const std::size_t from = text.find("User setup");
        return text.substr(from, text.find("Data file format") - from);
    };
    EXPECT_EQ(section(hdr), section(cut));
    EXPECT_NE(section(hdr).find("Number of cells                       8\r\n"), std::string::npos);
    // The cell distances of the plan: cells 1 to 8.
    EXPECT_NE(hdr.find("\n  8  "), std::string::npos) << hdr.substr(hdr.find("cell center"));
}

TEST_F(ConvertTest, TheToolRefusesWhatItCannotConvert)
{
    // Random bytes, a file cut inside its header, and a header with nothing
    // after it: never "converted", never exit 0, and nothing written.
    DataFileBuilder good = Qumo();
    good.Add(QumoProfile(At(0))).Add(QumoProfile(At(1)));
    const Bytes whole = good.Build();
    std::string random(50000, '\0');
    std::uint32_t x = 99;
    for (char& c : random) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    DataFileBuilder empty = Qumo();
    struct Case {
        const char* name;
        std::string bytes;
        int exit;
        const char* says;
    } cases[] = {
        {"random bytes", random, 4, "holds no valid configuration"},
        {"cut inside the header", std::string(whole.begin(), whole.begin() + 500), 4, "cut inside its configuration header"},
        {"header only", [&] { const Bytes b = empty.Build(); return std::string(b.begin(), b.end()); }(), 1,
         "no record of"},
        {"empty file", std::string(), 4, "is empty: it is cut inside its configuration header"},
    };
    plat::ProcessOptions options;
    options.timeoutMs = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        const std::string path = folder.File("in.qmr");
        ASSERT_TRUE(plat::BinaryFile::WriteAll(path, c.bytes.data(), c.bytes.size()));
        const plat::ProcessResult r = plat::RunProcess({ToolPath(), "--options", "0x437F", path}, options);
        EXPECT_EQ(r.exitCode, c.exit) << r.out << r.err;
        EXPECT_EQ(r.out.find("Result: converted"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Result: failed\n"), std::string::npos) << r.out;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
        // Standard output holds result lines only: no progress, no messages.
        EXPECT_EQ(r.out.find('%'), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
        // A refusal is one line of its own on standard error, no message
        // box text of the program.
        if (c.exit == 4) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.err.rfind("convert: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find("Invalid file type."), std::string::npos) << r.err;
        }
        if (c.exit == 4) {
            std::size_t files = 0;
            for (const auto& e : fs::directory_iterator(folder.Path()))
                files += e.path().filename() != "in.qmr";
            EXPECT_EQ(files, 0u);
        }
    }
}

TEST_F(ConvertTest, TheToolMakesCopiesOnlyWhenAskedAndOnlyUnderItsOutputBase)
{
    // Record times that go backwards, and a file without its hardware
    // record: copies are made only with their options, named from the
    // output base, never beside the data file.
    DataFileBuilder backwards = Qumo();
    backwards.Add(QumoProfile(At(5))).Add(QumoProfile(At(6))).Add(QumoProfile(At(1))).Add(QumoProfile(At(2)));
    DataFileBuilder noHardware = Qumo();
    noHardware.WithoutHardware().Add(QumoProfile(At(0))).Add(QumoProfile(At(1)));
    struct Case {
        const char* name;
        DataFileBuilder* builder;
        const char* option;
        const char* copy;
        int exit;   // records left out at a time discrepancy: incomplete
    } cases[] = {
        {"time discrepancy", &backwards, "--truncated-copy", "conv_trunc.qmr", 6},
        {"missing hardware record", &noHardware, "--repair", "conv_rep.qmr", 0},
    };
    plat::ProcessOptions options;
    options.timeoutMs = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir in, out;
        const std::string path = c.builder->Write(in.Path().string(), "data");
        const std::string base = (out.Path() / "o" / "conv").string();
        const plat::ProcessResult plain = plat::RunProcess({ToolPath(), "--out", base, path}, options);
        EXPECT_EQ(plain.exitCode, c.exit) << plain.out << plain.err;
        EXPECT_FALSE(fs::exists(out.Path() / "o" / c.copy));
        const plat::ProcessResult asked = plat::RunProcess({ToolPath(), c.option, "--out", base, path}, options);
        EXPECT_EQ(asked.exitCode, c.exit) << asked.out << asked.err;
        EXPECT_TRUE(fs::exists(out.Path() / "o" / c.copy)) << asked.out << asked.err;
        // The data file's folder holds the data file alone.
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(in.Path()))
            files += e.path() != fs::path(path);
        EXPECT_EQ(files, 0u);
    }
}

TEST_F(ConvertTest, TheToolSaysWhatATimeDiscrepancyLeftOutAndHowToConvertTheRest)
{
    // A recording with the first part of its own records appended once
    // more: those go back in time. The tool says so, where, how many records
    // it converted of how many, how to convert the rest and what the copy
    // holds, asks nothing and ends with a status of its own. (Unequal
    // counts: a count printed in the other's place is seen.)
    DataFileBuilder b = Qumo();
    for (int s = 0; s < 10; ++s)
        b.Add(QumoProfile(At(s)));
    for (int s = 0; s < 4; ++s)
        b.Add(QumoProfile(At(s)));
    const std::string at = std::to_string(784 + 10 * QumoProfile(At(0)).size());
    const std::string where = "Time discrepancy: at byte " + at +
                              ", after 10 records converted, the record time goes back from 2024-05-06 07:00:09 to "
                              "2024-05-06 07:00:00; records whose times go back were left out: 10 of 14 records "
                              "converted\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit;
        std::vector<std::string> says;      // lines of standard output
        std::vector<std::string> saysNot;   // in neither output
        bool copy;
    };
    testsupport::TempDir in, out;
    const std::string path = b.Write(in.Path().string(), "site");
    const std::string base = (out.Path() / "conv").string();
    const Case cases[] = {
        {"plain", {}, 6,
         {"Result: incomplete\n", where, "Records converted: 10\n", "Records left out: 4\n",
          "To convert the rest: --ignore-discrepancies converts every record\n",
          "No truncated copy: --truncated-copy writes " + base +
              "_trunc.qmr, a copy of the file that ends at the time discrepancy and holds only what comes before "
              "it\n"},
         {"Press Yes", "Result: converted", "Truncated copy:", "Wave bursts", "Diagnostics", "--truncated-copy "
          "writes a copy"}, false},
        {"truncated copy", {"--truncated-copy"}, 6,
         {"Result: incomplete\n", where, "Truncated copy: " + base + "_trunc.qmr\n",
          "To convert the rest: --ignore-discrepancies converts every record\n", "Records left out: 4\n"},
         {"Press Yes", "Result: converted", "No truncated copy"}, true},
        {"ignored", {"--ignore-discrepancies"}, 0, {"Result: converted\n", "Records converted: 14\n"},
         {"Time discrepancy", "left out", "Press Yes", "truncated copy"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(base + "_trunc.qmr");
        const plat::ProcessResult r = RunToolOn(path, base, c.args, c.exit, c.says, c.saysNot);
        EXPECT_EQ(fs::exists(base + "_trunc.qmr"), c.copy);
        if (c.exit == 6) {
            // One line on standard error names the file and the discrepancy.
            EXPECT_EQ(r.err, "convert: " + path + ": not every record was converted: time discrepancy at byte " + at +
                                 where.substr(where.find(',')));
        }
    }
}

TEST_F(ConvertTest, TheToolCountsWhatATimeDiscrepancyLeftOutByKind)
{
    // A wave burst or a diagnostics record left out makes the result
    // incomplete as a record does, and is counted as what it is; so is a
    // time discrepancy before which no record was converted, which is no
    // failure.
    DataFileBuilder waveBack = Qumo();
    for (int s : {0, 1, 2, 3})
        waveBack.Add(QumoProfile(At(s)));
    waveBack.Add(TwoSampleBurst(At(10), 1111)).Add(TwoSampleBurst(At(5), 7777));
    waveBack.Add(QumoProfile(At(20))).Add(QumoProfile(At(21)));
    DataFileBuilder waveFirst = Qumo();
    waveFirst.Add(TwoSampleBurst(At(30), 1111));
    for (int s : {0, 1, 2})
        waveFirst.Add(QumoProfile(At(s)));
    DataFileBuilder meter(HolderSpec(0), 1);
    meter.Add(MeterRecord(0x01, At(0))).Add(MeterRecord(0x80, At(0)));
    meter.Add(MeterRecord(0x01, At(1))).Add(MeterRecord(0x01, At(2)));
    struct Case {
        const char* name;
        DataFileBuilder* builder;
        std::vector<std::string> args;
        int exit;
        std::vector<std::string> says;      // lines of standard output
        std::vector<std::string> saysNot;   // in neither output
        bool copy;
    };
    const Case cases[] = {
        {"a wave burst goes back", &waveBack, {}, 6,
         {"Result: incomplete\n", "; records whose times go back were left out: 6 of 6 records converted, 1 wave burst "
          "left out\n", "Records converted: 6\n", "Records left out: 0\n", "Wave bursts left out: 1\n"},
         {"Failure", "Diagnostics records"}, false},
        {"a wave burst after every profile that follows", &waveFirst, {}, 6,
         {"Result: incomplete\n", "; records whose times go back were left out: 0 of 3 records converted\n",
          "Records converted: 0\n", "Records left out: 3\n", "To convert the rest: --ignore-discrepancies"},
         {"Failure", "no record", "Wave bursts left out"}, false},
        {"the same with the copy", &waveFirst, {"--truncated-copy"}, 6,
         {"Result: incomplete\n", "Truncated copy: "}, {"Failure", "No truncated copy"}, true},
        {"the same, ignored", &waveFirst, {"--ignore-discrepancies"}, 0,
         {"Result: converted\n", "Records converted: 3\n"}, {"Failure", "left out"}, false},
        {"a diagnostics record repeats the second before", &meter, {}, 6,
         {"Result: incomplete\n", " were left out: 3 of 3 records converted, 1 diagnostics record left out\n",
          "Records converted: 3\n", "Records left out: 0\n", "Diagnostics records left out: 1\n"},
         {"Failure", "Wave bursts"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir in, out;
        const std::string path = c.builder->Write(in.Path().string(), "site");
        const std::string base = (out.Path() / "conv").string();
        RunToolOn(path, base, c.args, c.exit, c.says, c.saysNot);
        EXPECT_EQ(fs::exists(base + "_trunc" + fs::path(path).extension().string()), c.copy);
    }
}

namespace {

Bytes HighRes(BYTE id, const SYSTEMTIME& t, int cells, std::int16_t velocity, WORD ms = 0)
{
    testsupport::ProfileFields p;
    p.id = id;
    p.beams = 3;
    p.cells = cells;
    p.sensor.clock = t;
    p.sensor.status = 0x30;
    p.sensor.battery = 120;
    p.milliseconds = ms;
    p.velocity.assign(3, std::vector<std::int16_t>(cells, velocity));
    p.amplitude.assign(3, std::vector<BYTE>(cells, 60));
    p.correlation.assign(3, std::vector<BYTE>(cells, 90));
    return testsupport::BuildProfile(p);
}

}  // namespace

TEST_F(ConvertTest, ProfileRecordOutputsOfTheSecondHighResolutionForm)
{
    DataFileBuilder b(HolderSpec(2, 1000, 3, kFirmwareOptionHighResolution), 4);
    b.Add(HighRes(0x2B, At(0), 4, 100)).Add(HighRes(0x2B, At(1), 4, 200));
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.options = CXqFile::kOptVelocity | CXqFile::kOptAmplitude | CXqFile::kOptSensors | CXqFile::kOptProfile |
                  CXqFile::kOptProfileCsv;
    ASSERT_TRUE(run.Run(f, Out()));
    EXPECT_EQ(f.m_recordCount, 2u);
    for (const char* ext : {".v1", ".v2", ".v3", ".a1", ".a2", ".a3", ".sen"})
        EXPECT_EQ(Lines(ext), 2u) << ext;
    EXPECT_FALSE(fs::exists(dir.File("out.v4")));
    // The profile file: the sensor line ends in the beam and cell counts,
    // then one line per cell.
    EXPECT_EQ(Lines(".dat"), 2u * (1 + 4));
    const std::string dat = testsupport::TempDir::Read(dir.File("out.dat"));
    EXPECT_NE(dat.find(" 3   4\r\n"), std::string::npos) << dat;
    // The column titles come first in the CSV file, written when it opened.
    const std::string csv = testsupport::TempDir::Read(dir.File("out.csv"));
    std::string title = f.m_current.FormatCsvHeader(";");
    ASSERT_FALSE(title.empty());
    title.insert(title.size() - 1, "\r");
    EXPECT_EQ(csv.substr(0, title.size()), title);
    EXPECT_EQ(Lines(".csv"), 3u);
    EXPECT_TRUE(f.m_written[CXqFile::kWrProfileCsv]);
    EXPECT_TRUE(f.m_written[CXqFile::kWrProfileData]);
}

TEST_F(ConvertTest, OneMissingProfileIsInterpolated)
{
    for (const int gapSeconds : {120, 240}) {
        SCOPED_TRACE(gapSeconds);
        DataFileBuilder b = Qumo();
        b.Add(QumoProfile(At(0), 0x30, 120, 0, 100))
            .Add(QumoProfile(At(0, 1), 0x30, 120, 0, 200))
            .Add(QumoProfile(At(0, 1 + gapSeconds / 60), 0x30, 120, 0, 300));
        CXqFile f;
        Open(b, f);
        f.m_plan.ProfileInterval = 60;
        ConvertRun run;
        run.interpolate = true;
        ASSERT_TRUE(run.Run(f, Out()));
        const std::string v1 = testsupport::TempDir::Read(dir.File("out.v1"));
        if (gapSeconds == 120) {
            ASSERT_EQ(Lines(".v1"), 4u);
            EXPECT_NE(v1.find(plat::Format("%8.3f", 250 * f.m_velocityScale)), std::string::npos) << v1;
        } else {
            EXPECT_EQ(Lines(".v1"), 3u);
        }
    }
}

TEST_F(ConvertTest, BurstFilesRollOverWithoutClosingTheBaseOutputs)
{
    DataFileBuilder b(HolderSpec(2, 1000, 3, kFirmwareOptionHighResolution), 4);
    for (int s = 0; s < 4; ++s)
        b.Add(HighRes(0x2A, At(s), 4, static_cast<std::int16_t>(100 * s)));
    CXqFile f;
    Open(b, f);
    f.m_plan.BurstMode = 1;
    f.m_plan.BurstSamples = 2;
    f.m_plan.ProfileInterval = 600;
    ConvertRun run;
    run.options = CXqFile::kOptVelocity | CXqFile::kOptStateLog;
    run.burstFiles = true;
    ASSERT_TRUE(run.Run(f, Out()));
    EXPECT_EQ(Lines("001.v1"), 2u);
    EXPECT_EQ(Lines("002.v1"), 2u);
    // The state log was written to the end, across the rollover.
    EXPECT_NE(testsupport::TempDir::Read(dir.File("out.ssl")).find("Last measurement"), std::string::npos);
    // The counted lines carry the burst and the sample numbers.
    const std::string second = testsupport::TempDir::Read(dir.File("out002.v1"));
    EXPECT_EQ(second.substr(0, 12), "    2     1 ") << second;
}

TEST_F(ConvertTest, HighResolutionBurstsStartOneMeasurementIntervalApart)
{
    // Profiles one second apart; a profile at least one measurement interval
    // after its burst's first opens the next burst.
    struct Case {
        WORD interval;
        std::vector<std::string> counters;   // burst and sample of each line
    } cases[] = {
        {2, {"    1     1", "    1     2", "    2     1", "    2     2"}},
        {3, {"    1     1", "    1     2", "    1     3", "    2     1"}},
        {1, {"    1     1", "    2     1", "    3     1", "    4     1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        DataFileBuilder b(HolderSpec(2, 1000, 3, kFirmwareOptionHighResolution), 4);
        for (int s = 0; s < 4; ++s)
            b.Add(HighRes(0x2A, At(s), 4, 100));
        CXqFile f;
        Open(b, f);
        f.m_plan.BurstMode = 1;
        f.m_plan.BurstSamples = 100;
        f.m_plan.ProfileInterval = c.interval;
        ConvertRun run;
        ASSERT_TRUE(run.Run(f, Out()));
        const std::string v1 = testsupport::TempDir::Read(dir.File("out.v1"));
        std::vector<std::string> counters;
        for (std::size_t at = 0; at < v1.size(); at = v1.find('\n', at) + 1)
            counters.push_back(v1.substr(at, 11));
        EXPECT_EQ(counters, c.counters) << v1;
    }
}

TEST_F(ConvertTest, FileMarksAndOversizedTexts)
{
    auto text = [](const std::string& t) {
        // Clock and two more bytes before the text, a zero after it.
        std::string bytes = std::string(6, '\0') + t + std::string(1, '\0');
        const Bytes payload(bytes.begin(), bytes.end());
        return testsupport::MakeStructure(0x0F, payload);
    };
    const struct {
        std::string text;
        std::int32_t mark;
    } cases[] = {{"File mark:   12 of the day", 12}, {"File mark: -3", -3}, {"File mark:", 0}, {"no mark 44", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DataFileBuilder b = Qumo();
        b.Add(text(c.text));
        CXqFile f;
        Open(b, f);
        ConvertRun run;
        ASSERT_TRUE(run.Run(f, Out()));
        EXPECT_EQ(f.m_fileMark, c.mark);
    }

    // A text larger than the read buffer counts as a rejected start.
    DataFileBuilder b = Qumo();
    Bytes big = testsupport::MakeStructureOfLength(0x0F, 120000);
    b.Add(big).Add(QumoProfile(At(0)));
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    ASSERT_TRUE(run.Run(f, Out()));
    EXPECT_GE(f.m_rejectedSizes, 1u);
    EXPECT_EQ(Lines(".v1"), 1u);
}

TEST_F(ConvertTest, ProfilerWaveBurstsAreTransformedAndProcessed)
{
    // Head words 15-23 hold the beam matrix, scaled by 4096.
    const std::map<int, WORD> matrix = {{15, 4096}, {16, 0}, {17, 0}, {18, 0}, {19, 4096},
                                        {20, 0},    {21, 0}, {22, 0}, {23, 4096}};
    DataFileBuilder b(HolderSpec(2, 1000, 3, 0, 0, "3.41", {}, matrix), 4);
    b.UserWord(16, 1);   // XYZ
    testsupport::WaveHeaderFields h;
    h.clock = At(0);
    h.samples = 2;
    testsupport::WaveSampleFields sample;
    sample.velocity = {100, -200, 300};
    sample.pressure = 5000;
    b.Add(testsupport::BuildWaveHeader(h)).Add(testsupport::BuildWaveSample(sample)).Add(testsupport::BuildWaveSample(sample));
    CXqFile f;
    Open(b, f);
    ConvertRun run;
    run.options = CXqFile::kOptWave | CXqFile::kOptLevel;
    ASSERT_TRUE(run.Run(f, Out())) << f.GetConversionMessage();
    EXPECT_TRUE(f.m_written[CXqFile::kWrWaveHeader]);
    // The level file: the burst's title line, then the pressures.
    const std::string lev = testsupport::TempDir::Read(dir.File("out.lev"));
    EXPECT_EQ(lev, "     0    2024/05/06.07:00 QUMO pressure data     0002\r\n   5.00   5.00") << lev;
}

TEST_F(ConvertTest, ProfilesOfOneOrTwoBeamsOpenTheirOutputs)
{
    for (BYTE id : {BYTE(0x22), BYTE(0x23), BYTE(0x25), BYTE(0x26)}) {
        SCOPED_TRACE(int(id));
        const int beams = id == 0x22 || id == 0x25 ? 2 : 1;
        DataFileBuilder b = Qumo();   // 4 cells
        b.Add(Profile(id, beams, 4, At(0)));
        CXqFile f;
        Open(b, f);
        ConvertRun run;
        run.options = CXqFile::kOptVelocity | CXqFile::kOptAmplitude | CXqFile::kOptSensors | CXqFile::kOptProfile |
                      CXqFile::kOptProfileCsv | CXqFile::kOptSentences;
        ASSERT_TRUE(run.Run(f, Out())) << f.GetConversionMessage();
        for (const char* ext : {".sen", ".dat", ".csv", ".nmea"}) {
            EXPECT_TRUE(fs::exists(dir.File(std::string("out") + ext))) << ext;
            fs::remove(dir.File(std::string("out") + ext));
        }
        // One velocity and one amplitude file per beam of the structure.
        for (int beam = 1; beam <= 3; ++beam)
            for (const char* kind : {".v", ".a"}) {
                const std::string name = dir.File("out" + std::string(kind) + std::to_string(beam));
                EXPECT_EQ(fs::exists(name), beam <= beams) << name;
                fs::remove(name);
            }
    }
}

TEST_F(ConvertTest, WaveProcessingGivesTheSameResultWithSampleTimes)
{
    DataFileBuilder b = Qumo();
    b.Plan().WaveSamples = 1024;
    b.Add(QumoProfile(At(0))).Add(Burst(At(0, 30), 1024)).Add(QumoProfile(At(1)));
    std::string results[2];
    for (int withTimes = 0; withTimes < 2; ++withTimes) {
        SCOPED_TRACE(withTimes ? "with sample times" : "without");
        CXqFile f;
        Open(b, f);
        f.m_procPar = ProcessingParameters();
        ConvertRun run;
        run.options = CXqFile::kOptWaveProcessing;
        run.includeTime = withTimes != 0;
        ASSERT_TRUE(run.Run(f, Out())) << f.GetConversionMessage();
        EXPECT_EQ(Lines(".wap"), 1u);
        results[withTimes] = testsupport::TempDir::Read(dir.File("out.wap"));
    }
    EXPECT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(ConvertTest, WaveProcessingWritesTheResultAndSpectrumLogs)
{
    DataFileBuilder b = Qumo();
    b.Plan().WaveSamples = 1024;
    b.Add(QumoProfile(At(0))).Add(Burst(At(0, 30), 1024)).Add(QumoProfile(At(1))).Add(Burst(At(1, 30), 1024, 2));
    CXqFile f;
    Open(b, f);
    f.m_procPar = ProcessingParameters();
    ConvertRun run;
    run.options = CXqFile::kOptWaveProcessing | CXqFile::kOptWaveSpectrum | CXqFile::kOptLevel;
    ASSERT_TRUE(run.Run(f, Out())) << f.GetConversionMessage();
    EXPECT_TRUE(f.m_written[CXqFile::kWrWaveProcessed]);
    // Both bursts: the one ended by the next profile and the last one.
    EXPECT_EQ(Lines(".wap"), 2u);
    EXPECT_GT(fs::file_size(dir.File("out.wds")), 0u);
    const std::string org = testsupport::TempDir::Read(dir.File("out.org"));
    EXPECT_EQ(org.size(), 12u) << org;   // two heights of "%6.2f"
}

TEST_F(ConvertTest, AFailedOutputWriteFailsTheConversionAndKeepsTheEarlierOutputs)
{
    // A complete conversion first; then the same conversion again on a
    // "full disk" (files may grow to 20000 bytes, less than a ".v1" needs):
    // through the library and through the tool, the conversion fails naming
    // the output and the system's reason, and the outputs of the first one
    // are left as they were, with no temporary file beside them.
    DataFileBuilder b = Qumo();
    for (int i = 0; i < 600; ++i)
        b.Add(QumoProfile(At(i % 60, i / 60)));
    const std::string path = b.Write(dir.Path().string());
    const std::string base = dir.File("conv");
    ConvertRun run;
    run.options = CXqFile::kOptHeader | CXqFile::kOptVelocity | CXqFile::kOptAmplitude;
    ASSERT_TRUE(Convert(path, run, base + ".x"));
    auto outputs = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            if (e.path().string() != path)
                files[e.path().filename().string()] = testsupport::TempDir::Read(e.path().string());
        return files;
    };
    const auto before = outputs();
    ASSERT_GT(before.at("conv.v1").size(), 20000u);
    const std::string report = dir.File("report.txt");

    struct Case {
        const char* name;
        std::function<int()> convert;   // runs in the limited child: 0 when it failed as it should
    } cases[] = {
        {"library",
         [&] {
             testsupport::ScriptedPrompt quiet;
             testsupport::PromptScope scope(quiet);
             CXqFile f;
             std::string opened = path;
             if (!f.OpenDataFile(opened, true, false))
                 return 2;
             ConvertRun again = run;
             if (again.Run(f, base + ".x"))
                 return 1;
             const std::string text = f.GetConversionMessage();
             if (quiet.Count() != 1 || quiet.History()[0].text != text)
                 return 3;
             return plat::BinaryFile::WriteAll(report, text.data(), text.size()) ? 0 : 4;
         }},
        {"tool",
         [&] {
             plat::ProcessOptions options;
             options.timeoutMs = 30000;
             const plat::ProcessResult r = plat::RunProcess(
                 {ToolPath(), "--quiet", "--options", "0x7", "--checksum-control", "--out", base, path}, options);
             if (r.exitCode != kToolFailed || r.out.find("Result: failed\n") == std::string::npos)
                 return 1;
             // The failure, on one line in each stream.
             const std::string text = r.out + r.err;
             return plat::BinaryFile::WriteAll(report, text.data(), text.size()) ? 0 : 4;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(testsupport::RunWithFileSizeLimit(20000, c.convert), 0);
        const std::string text = testsupport::TempDir::Read(report);
        EXPECT_NE(text.find("conv.v1"), std::string::npos) << text;
        EXPECT_NE(text.find("File too large"), std::string::npos) << text;
        fs::remove(report);
        const auto after = outputs();
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(after.count(name) == 1 && after.at(name) == bytes) << name;
    }
}

TEST_F(ConvertTest, AKilledConversionsTemporaryFilesGoAtTheNextConversionOfTheSameBase)
{
    // A conversion ended half-way (as by a kill: nothing cleaned up) leaves
    // its outputs' temporary files; the next conversion of the same base,
    // through the library or the tool, removes them and nothing else: the
    // outputs are those of a complete conversion, and a transfer's part file
    // of the same name stays.
    DataFileBuilder b = Qumo();
    for (int i = 0; i < 600; ++i)
        b.Add(QumoProfile(At(i % 60, i / 60)));
    const std::string path = b.Write(dir.Path().string());
    const std::string base = dir.File("conv");
    ConvertRun run;
    run.options = CXqFile::kOptHeader | CXqFile::kOptVelocity | CXqFile::kOptAmplitude;
    auto files = [&] {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            all[e.path().filename().string()] = testsupport::TempDir::Read(e.path().string());
        return all;
    };
    dir.Write("conv.v1.part", "a transfer's part");
    ASSERT_TRUE(Convert(path, run, base + ".x"));
    const auto complete = files();

    struct Case {
        const char* name;
        std::function<bool()> convert;
    } cases[] = {
        {"library",
         [&] {
             CXqFile f;
             std::string opened = path;
             ConvertRun again = run;
             return f.OpenDataFile(opened, true, false) && again.Run(f, base + ".x");
         }},
        {"tool",
         [&] {
             plat::ProcessOptions options;
             options.timeoutMs = 30000;
             return plat::RunProcess(
                        {ToolPath(), "--quiet", "--options", "0x7", "--checksum-control", "--out", base, path}, options)
                        .exitCode == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int killed = 0; killed < 2; ++killed) {
            ASSERT_EQ(testsupport::RunInChild([&] {
                          CXqFile f;
                          std::string opened = path;
                          if (!f.OpenDataFile(opened, true, false))
                              return 1;
                          plat::OleDateTime start = ConvertRun::Invalid(), end = ConvertRun::Invalid();
                          f.Convert(base + ".x", 0, start, end, run.options, false,
                                    true, false, false, 0, false, false, false, ";", [](int percent) {
                                        if (percent >= 50)
                                            ::_exit(0);
                                    });
                          return 2;   // not ended half-way
                      }),
                      0);
        }
        const auto left = files();
        ASSERT_GT(left.size(), complete.size());
        for (const auto& [name, bytes] : left)
            EXPECT_TRUE(complete.count(name) == 1 || name[0] == '.') << name;
        ASSERT_TRUE(c.convert());
        EXPECT_EQ(files(), complete);
    }
}

TEST_F(ConvertTest, AnOutputWhoseReaderQuitsFailsTheConversionAndKeepsTheEarlierOutputs)
{
    // The ".v1" output is a named pipe whose reader stops after 4 kB, while
    // the conversion writes far more than the pipe holds: the write fails
    // ("Broken pipe") instead of ending the process, through the library (in
    // a process that ignores the signal, as the program does) and through
    // the tool, which says so and exits 1. The other outputs of an earlier
    // conversion stay as they were, with no temporary file beside them, and
    // the pipe stays a pipe.
    DataFileBuilder b = Qumo();
    for (int i = 0; i < 6000; ++i)
        b.Add(QumoProfile(MakeSystemTime(2024, 5, 6, 7 + i / 3600, i / 60 % 60, i % 60)));
    const std::string path = b.Write(dir.Path().string());
    const std::string base = dir.File("conv");
    const std::string pipe = base + ".v1";
    ConvertRun run;
    run.options = CXqFile::kOptHeader | CXqFile::kOptVelocity | CXqFile::kOptAmplitude;
    ASSERT_TRUE(Convert(path, run, base + ".x"));
    ASSERT_GT(fs::file_size(pipe), 200000u);   // far more than a pipe holds
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto others = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            if (e.path().string() != path && e.path().string() != pipe)
                files[e.path().filename().string()] = testsupport::TempDir::Read(e.path().string());
        return files;
    };
    const auto before = others();

    struct Case {
        const char* name;
        std::function<std::string()> convert;   // the failure the conversion reports
    } cases[] = {
        {"library",
         [&] {
             plat::IgnoreWriteSignals();
             testsupport::ScriptedPrompt quiet;
             testsupport::PromptScope scope(quiet);
             CXqFile f;
             std::string opened = path;
             ConvertRun again = run;
             const bool converted = f.OpenDataFile(opened, true, false) && again.Run(f, base + ".x");
             std::signal(SIGPIPE, SIG_DFL);
             std::signal(SIGXFSZ, SIG_DFL);
             EXPECT_FALSE(converted);
             return f.GetConversionMessage();
         }},
        {"tool",
         [&] {
             plat::ProcessOptions options;
             options.timeoutMs = 60000;
             const plat::ProcessResult r = plat::RunProcess(
                 {ToolPath(), "--quiet", "--options", "0x7", "--checksum-control", "--out", base, path}, options);
             EXPECT_EQ(r.exitCode, kToolFailed) << r.out << r.err;
             EXPECT_NE(r.out.find("Result: failed\n"), std::string::npos) << r.out;
             return r.out + r.err;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader is there before the conversion opens the pipe; it reads
        // 4 kB and quits.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        std::thread quitter([reader] {
            char buffer[4096];
            std::size_t got = 0;
            while (got < sizeof buffer) {
                pollfd ready{reader, POLLIN, 0};
                if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                    break;
                const ssize_t n = ::read(reader, buffer, sizeof buffer - got);
                if (n > 0)
                    got += static_cast<std::size_t>(n);
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    break;   // the writer is gone
            }
            ::close(reader);
        });
        const std::string text = c.convert();
        // A conversion that never wrote into the pipe lets the reader go.
        if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
            ::close(writer);
        quitter.join();
        EXPECT_NE(text.find("conv.v1"), std::string::npos) << text;
        EXPECT_NE(text.find("Broken pipe"), std::string::npos) << text;
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_EQ(others(), before);
    }
}

TEST_F(ConvertTest, TheHeaderTakesItsNameLastSoAKilledSetKeepsTheEarlierHeader)
{
    // A conversion killed while its outputs take their names: every output
    // put in place before the kill is the new conversion's, and the header is
    // the last to go in, so a set whose header is the earlier one's shows
    // that it is not the new conversion whole.
    DataFileBuilder earlier = Qumo();
    for (int i = 0; i < 120; ++i)
        earlier.Add(QumoProfile(At(i % 60, i / 60)));
    DataFileBuilder later = Qumo();
    for (int i = 0; i < 60; ++i)
        later.Add(QumoProfile(At(i, 5), 0x30, 120, 0, 200));
    const std::string earlierPath = earlier.Write(dir.Path().string(), "earlier");
    const std::string laterPath = later.Write(dir.Path().string(), "later");
    ConvertRun run;
    run.options = CXqFile::kOptHeader | CXqFile::kOptVelocity | CXqFile::kOptAmplitude | CXqFile::kOptSensors;
    ASSERT_TRUE(Convert(earlierPath, run, dir.File("conv.x")));
    ASSERT_TRUE(Convert(laterPath, run, dir.File("ref.x")));   // what the later conversion writes
    const std::vector<std::string> endings = {".sen", ".v1", ".v2", ".v3", ".a1", ".a2", ".a3"};
    const std::string earlierHeader = testsupport::TempDir::Read(dir.File("conv.hdr"));
    ASSERT_NE(earlierHeader, testsupport::TempDir::Read(dir.File("ref.hdr")));

    ASSERT_EQ(testsupport::RunInChild([&] {
                  plat::testing::ScopedFileFaults seam({{}, [](const std::string&, const std::string& to) {
                                                            if (to.size() > 4 && to.substr(to.size() - 4) == ".hdr")
                                                                ::_exit(0);   // killed
                                                            return 0;
                                                        },
                                                        {}});
                  Convert(laterPath, run, dir.File("conv.x"));
                  return 1;   // the header was never put in place
              }),
              0);
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("conv.hdr")), earlierHeader);
    for (const std::string& ending : endings) {
        SCOPED_TRACE(ending);
        EXPECT_EQ(testsupport::TempDir::Read(dir.File("conv" + ending)), testsupport::TempDir::Read(dir.File("ref" + ending)));
    }
}
