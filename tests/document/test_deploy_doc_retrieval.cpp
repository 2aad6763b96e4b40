// Recorder data retrieval and the SD-card listing: the document's commands
// and the dialogs' models against the simulated instrument on a
// pseudo-terminal, each retrieved file checked byte for byte against the
// simulator's recorder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "comm/xq_comm.h"
#include "document/commands.h"
#include "document/recorder_dialogs.h"
#include "online_fixture.h"
#include "platform/file.h"
#include "platform/string_table.h"
#include "support/file_size_limit.h"
#include "support/recorder_files.h"

namespace
{

using testsupport::CardFileSpec;
using testsupport::FilledRecorder;
using testsupport::RecorderFileSpec;
using testsupport::TempDir;
using Block = testsupport::InstrumentSimulator::BlockFault;

constexpr std::size_t kHeaderBytes = CXqConf::kHardwareSize + CXqConf::kHeadSize + CXqConf::kUserSize;

class Retrieval : public apptest::OnlineFixture
{
protected:
    // Three data files and a text file; index 1 is read-only.
    void Fill()
    {
        rec = testsupport::FillRecorder(inst.Sim(), {{"DEMO", 12, 20, 0},
                                                     {"DEMO", 30, 20, 100, true},
                                                     {"CAST", 8, 20, 200}});
        // A system log: a text file listed by its part number and type.
        testsupport::InstrumentSimulator::RecorderFile log;
        log.name = "SYSLOG";
        log.flags6 = 1;
        log.flags7 = 1 << 2;
        log.start = rec.start.back() + static_cast<std::uint32_t>(rec.data.back().size());
        log.end = log.start + 300;
        inst.Sim().SetFileEntry(3, log);
    }

    // Runs the retrieval command; script works the open dialog's model.
    void Run(const std::function<void(DataRetrievalModel&)>& script, DialogResult end = DialogResult::OK)
    {
        f.dialogs.retrieval = [&](DataRetrievalModel& m) {
            m.Comm().SetProgress(&progress);
            EXPECT_EQ(m.ReadFileList(), 1);
            rows = m.m_rows;
            script(m);
            m.Comm().SetProgress(nullptr);
            return end;
        };
        doc->OnRecorderDataRetrieval();
    }

    int RowOf(const DataRetrievalModel& m, const std::string& name) const
    {
        for (std::size_t i = 0; i < m.m_rows.size(); ++i)
            if (m.m_rows[i].name == name)
                return static_cast<int>(i);
        ADD_FAILURE() << "no row " << name;
        return -1;
    }

    // A retrieved file: the file's configuration records (the hardware and
    // head as listed, the user record marked as retrieved) and its data.
    void ExpectRetrieved(const std::string& path, int index, const std::string& data) const
    {
        const std::string got = TempDir::Read(path);
        ASSERT_EQ(got.size(), kHeaderBytes + data.size()) << path;
        EXPECT_EQ(got.substr(0, CXqConf::kHardwareSize + CXqConf::kHeadSize),
                  rec.configuration[static_cast<std::size_t>(index)].substr(0, CXqConf::kHardwareSize + CXqConf::kHeadSize));
        EXPECT_TRUE(got.substr(kHeaderBytes) == data) << path;
    }

    // A download of DEMO02 (in three parts when split) or a dump of 64 kB
    // into folder, with faults put in place while it runs; the message it
    // ends with.
    std::string TransferInto(const TempDir& folder, bool split, bool dump, const plat::testing::FileFaults& faults = {})
    {
        std::string message;
        Run([&](DataRetrievalModel& m) {
            m.m_split = split;
            m.m_maxSize = static_cast<double>(rec.data[1].size()) / 2.5 / 1048576.0;
            m.m_dump = dump;
            m.m_amount = 64.0;
            f.files.savePath = folder.File(dump ? "Dump.qmr" : "cast.qmr");
            plat::testing::ScopedFileFaults seam(faults);
            if (m.m_dump)
                m.OnRetrieve(-1);
            else
                m.RetrieveSelectedFile(RowOf(m, "DEMO02"));
            message = LastMessage();
        });
        return message;
    }

    // A download of DEMO02 into name, cancelled during the transfer.
    void CancelDownload(DataRetrievalModel& m, const std::string& name)
    {
        progress.cancelAtCheck = progress.checks + 2;
        f.files.savePath = dir.File(name);
        m.RetrieveSelectedFile(RowOf(m, "DEMO02"));
        EXPECT_EQ(LastMessage().rfind("Data retrieval cancelled.", 0), 0u);
        progress.cancelAtCheck = 0;
    }

    void SetUp() override
    {
        Fill();
        doc = &Make();
        doc->m_settings.link.highBaudRate = 115200;
    }

    FilledRecorder rec;
    CDeployDoc* doc = nullptr;
    testsupport::ScriptedProgress progress;
    std::vector<RecorderFileRow> rows;
};

TEST(RetrievalTexts, LinkTextAndPartNames)
{
    struct LinkCase {
        const char* port;
        DWORD rate;
        DWORD timeoutMs;
        const char* text;
    } links[] = {
        {"/dev/ttyUSB0", 115200, 5000, "/dev/ttyUSB0 - 115200 - 5s"},
        {"/dev/pts/7", 1200000, 1000, "/dev/pts/7 - 1200000 - 1s"},
        {"/dev/serial/by-id/usb-x-if00", 9600, 1999, "/dev/serial/by-id/usb-x-if00 - 9600 - 1s"},
    };
    for (const LinkCase& c : links)
        EXPECT_EQ(DataRetrievalModel::LinkText(c.port, c.rate, c.timeoutMs), c.text);

    struct PartCase {
        const char* path;
        int n;
        const char* part;
    } parts[] = {
        {"/data/cast.qmr", 1, "/data/cast_1.qmr"},
        {"/data/cast.qmr", 3, "/data/cast_3.qmr"},
        {"/data.v2/cast", 2, "/data.v2/cast_2"},        // a dot in a folder stays in the folder
        {"/data/site.a.qmr", 1, "/data/site.a_1.qmr"},
        {"/data/.qmr", 2, "/data/.qmr_2"},              // a name that starts with its dot
        {"cast", 12, "cast_12"},
    };
    for (const PartCase& c : parts)
        EXPECT_EQ(CXqComm::PartPath(c.path, c.n), c.part) << c.path;
}

TEST(RetrievalDump, AddressRangeOfTheValues)
{
    CXqComm comm;
    testsupport::HardwareFields hw;
    hw.recorderSize = 16;  // 1 MiB
    const testsupport::Bytes bytes = testsupport::BuildHardwareConfig(hw);
    std::copy(bytes.begin(), bytes.end(), comm.m_conf.Hardware().begin());
    apptest::FakeFiles files;
    apptest::FakeFrame frame;
    DataRetrievalModel m(comm, files, frame, false);
    struct Case {
        const char* what;
        double offset, amount;
        int fat;
        bool ok;
        std::uint64_t start, end;
        unsigned refusal;
    } cases[] = {
        {"defaults", 0.0, 100.0, 0, true, 10752, 112640, 0},
        {"from address 0", 0.0, 100.0, 1, true, 0, 102400, 0},
        {"whole recorder", 0.0, 1024.0, 1, true, 0, 1048576, 0},
        {"amount past the end", 10.0, 5000.0, 0, true, 10752 + 10240, 1048576, 0},
        {"odd start rounded down", 0.001, 1.0, 0, true, 10752, 11264, 0},
        {"offset past the end", 5000.0, 10.0, 0, false, 0, 0, IDS_REC_EMPTY_RANGE},
        {"nothing to read", 0.0, 0.0, 0, false, 0, 0, IDS_REC_EMPTY_RANGE},
        {"negative amount", 0.0, -4.0, 0, false, 0, 0, IDS_REC_EMPTY_RANGE},
        {"negative offset", -1.0, 100.0, 0, false, 0, 0, IDS_REC_NEGATIVE_OFFSET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.m_offset = c.offset;
        m.m_amount = c.amount;
        m.m_includeFat = c.fat;
        std::uint64_t start = 0, end = 0;
        unsigned refusal = 99;
        ASSERT_EQ(m.DumpRange(start, end, refusal), c.ok);
        EXPECT_EQ(refusal, c.refusal);
        if (c.ok) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(end, c.end);
        }
    }

    // "All" takes the whole recorder from address 0; clearing it goes back
    // to 100 kB after the directory.
    m.m_dump = 1;
    m.m_offset = 7.0;
    m.m_all = 1;
    m.OnAll();
    EXPECT_EQ(m.m_includeFat, 1);
    EXPECT_EQ(m.m_offset, 0.0);
    EXPECT_EQ(m.m_amount, 1024.0);
    EXPECT_FALSE(m.Enables().range);
    EXPECT_TRUE(m.Enables().all);
    EXPECT_FALSE(m.Enables().list);
    m.m_all = 0;
    m.OnAll();
    EXPECT_EQ(m.m_includeFat, 0);
    EXPECT_EQ(m.m_amount, 100.0);
    EXPECT_TRUE(m.Enables().range);
    // "Include FAT" sets the offset to 0 and locks it.
    m.m_offset = 3.0;
    m.m_includeFat = 1;
    m.OnIncludeFat();
    EXPECT_EQ(m.m_offset, 0.0);
    EXPECT_TRUE(m.Enables().offsetReadOnly);
}

TEST_F(Retrieval, ListShowsTheRecordersFilesHighestIndexFirst)
{
    Run([&](DataRetrievalModel& m) {
        ASSERT_EQ(m.m_rows.size(), 4u);
        const char* names[] = {"SYSLOG01.TXT", "CAST01", "DEMO02", "DEMO01"};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(m.m_rows[i].name, names[i]);
            EXPECT_EQ(m.m_rows[i].index, 3 - static_cast<int>(i));
        }
        EXPECT_EQ(m.m_rows[3].size, rec.data[0].size());
        EXPECT_EQ(m.m_rows[2].size, rec.data[1].size());
        EXPECT_EQ(m.m_rows[2].attr, "R-O");
        EXPECT_EQ(m.m_rows[3].attr, "");
        // First-record times: 2024-05-06 07:00:00 and 07:01:40.
        EXPECT_EQ(m.m_rows[3].timeText, "");
        EXPECT_NEAR(m.m_rows[3].time, 45418.0 + 7.0 / 24.0, 1e-6);
        EXPECT_NEAR(m.m_rows[2].time, 45418.0 + (7.0 * 3600 + 100) / 86400.0, 1e-6);
        EXPECT_EQ(m.m_rows[0].timeText, "N/A");
        // Space: 1 MiB recorder less the data area start, used up to the
        // end of the last file.
        const std::uint64_t capacity = 16 * 65536 - 0x7000;
        const std::uint64_t used = 300 + rec.data[0].size() + rec.data[1].size() + rec.data[2].size();
        EXPECT_EQ(m.m_space.capacityBytes, std::to_string(capacity));
        EXPECT_EQ(m.m_space.freeBytes, std::to_string(capacity - used));
        EXPECT_EQ(m.m_space.usedBytes, std::to_string(used));
        EXPECT_EQ(m.m_space.capacityMb, "0.97");
    });
    EXPECT_EQ(f.dialogs.retrievalRuns, 1);
    EXPECT_FALSE(doc->m_comm.IsOpen());
}

// What the simulated recorder holds is what a deployment leaves: the file's
// configuration is a plan (its cells of a real size above a blanking
// distance, so a played-back file draws its profiles where the table puts
// them) and its profiles are woken by the clock, so a conversion reports no
// bad power on each of them.
TEST_F(Retrieval, TheRecordersFilesCarryAPlanAndHealthyProfiles)
{
    const std::string& records = rec.configuration[0];
    ASSERT_EQ(records.size(), kHeaderBytes);
    auto view = [&records](std::size_t at, std::size_t size) {
        return ByteView(reinterpret_cast<const BYTE*>(records.data()) + at, size);
    };
    CXqConf conf;
    ASSERT_TRUE(conf.SetAllConfig(view(0, CXqConf::kHardwareSize), view(CXqConf::kHardwareSize, CXqConf::kHeadSize),
                                  view(CXqConf::kHardwareSize + CXqConf::kHeadSize, CXqConf::kUserSize)));
    CConfig plan;
    plan.SetDefaults();
    plan.LoadFromConf(conf, 0);
    EXPECT_EQ(plan.NumberOfCells, 20);
    EXPECT_GT(plan.CellSize, 0.5);
    EXPECT_GT(plan.BlankingDistance, 0.0);
    // The first profile's sensor block: wake-up state (status bits 4-5) and
    // battery (0.1 V).
    const std::string& data = rec.data[0];
    ASSERT_GT(data.size(), 26u);
    EXPECT_EQ(static_cast<BYTE>(data[25]) & 0x30, 0x30);
    EXPECT_EQ(static_cast<BYTE>(data[14]) | (static_cast<BYTE>(data[15]) << 8), 132);
}

TEST_F(Retrieval, ListFailures)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* message;
        const char* freeText;
    } cases[] = {
        {"no files", [&] { inst.Sim().ClearFileTable(); }, "No files on recorder!", "1019904"},
        {"directory unreadable",
         [&] { inst.Sim().InjectFault({testsupport::InstrumentSimulator::Fault::Garbage, "RF", 2}); },
         "Error reading recorder FAT!", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        f.prompt.Clear();
        f.dialogs.retrieval = [&](DataRetrievalModel& m) {
            EXPECT_EQ(m.ReadFileList(), 0);
            EXPECT_TRUE(m.m_rows.empty());
            EXPECT_EQ(m.m_space.capacityBytes, "1019904");
            EXPECT_EQ(m.m_space.freeBytes, c.freeText);
            EXPECT_EQ(m.m_space.usedMb, std::string(c.freeText) == "?" ? "?" : "0.00");
            return DialogResult::OK;
        };
        doc->OnRecorderDataRetrieval();
        EXPECT_EQ(LastMessage(), c.message);
        inst.Sim().ClearFaults();
    }
}

TEST_F(Retrieval, DamagedTableLeavesTheUsedSpaceUnknown)
{
    // The only entry ends inside the directory area: the free space the
    // recorder reports (1 MiB - 0x2000) is more than the data area holds.
    inst.Sim().ClearFileTable();
    inst.Sim().SetFileEntry(0, {"LOW", 0, 2 << 2, 0x100, 0x2000});
    Run([&](DataRetrievalModel& m) {
        EXPECT_EQ(m.m_space.capacityBytes, std::to_string(16 * 65536 - 0x7000));
        EXPECT_EQ(m.m_space.freeBytes, std::to_string(16 * 65536 - 0x2000));
        EXPECT_EQ(m.m_space.usedBytes, "?");
        EXPECT_EQ(m.m_space.usedMb, "?");
    });
}

TEST_F(Retrieval, DownloadsByteForByteWithCrcFaultsReread)
{
    f.dialogs.retrieval = nullptr;
    Run([&](DataRetrievalModel& m) {
        // One file, then a second one chosen afterwards; the first meets two
        // blocks with CRC errors, which are read again.
        inst.Sim().InjectBlockFaults(Block::CrcError, 2);
        f.files.savePath = dir.File("first.qmr");
        m.RetrieveSelectedFile(RowOf(m, "DEMO01"));
        EXPECT_EQ(LastMessage(), "Data saved in file:\r" + dir.File("first.qmr") +
                                     "\r\rWarning: Data re-read from instrument.\rRead retries: 0, CRC errors: 2");
        ExpectRetrieved(dir.File("first.qmr"), 0, rec.data[0]);
        f.files.savePath = dir.File("second.qmr");
        m.RetrieveSelectedFile(RowOf(m, "CAST01"));
        EXPECT_EQ(LastMessage(), "Data saved in file:\r" + dir.File("second.qmr"));
        ExpectRetrieved(dir.File("second.qmr"), 2, rec.data[2]);
        // Every file of the list, one after the other.
        for (std::size_t r = 1; r < m.m_rows.size(); ++r) {
            f.files.savePath = dir.File("all_" + std::to_string(r) + ".qmr");
            m.RetrieveSelectedFile(static_cast<int>(r));
            ExpectRetrieved(f.files.savePath, m.m_rows[r].index, rec.data[static_cast<std::size_t>(m.m_rows[r].index)]);
        }
        // Nothing chosen: nothing happens.
        f.prompt.Clear();
        m.RetrieveSelectedFile(-1);
        EXPECT_EQ(f.prompt.Count(), 0u);
    });
}

TEST_F(Retrieval, SplitIntoPartsWithHeaders)
{
    // The read-only file is 2.5 parts long.
    const double partMb = static_cast<double>(rec.data[1].size()) / 2.5 / 1048576.0;
    doc->m_settings.fileSplit = 1;
    doc->m_settings.includeHeader = 1;
    doc->m_settings.maxFileSize = partMb;
    Run([&](DataRetrievalModel& m) {
        EXPECT_EQ(m.m_split, 1);
        f.files.savePath = dir.File("cast.v.qmr");
        m.RetrieveSelectedFile(RowOf(m, "DEMO02"));
        const std::size_t part = static_cast<std::size_t>(partMb * 1048576.0) / 1024 * 1024;
        const std::size_t parts = (rec.data[1].size() + part - 1) / part;
        ASSERT_EQ(parts, 3u);
        EXPECT_EQ(LastMessage(), "Data saved in files:\r" + dir.File("cast.v_1.qmr") + " ...\r" +
                                     dir.File("cast.v_3.qmr"));
        std::string joined;
        for (std::size_t k = 1; k <= parts; ++k) {
            const std::string got = TempDir::Read(dir.File("cast.v_" + std::to_string(k) + ".qmr"));
            ASSERT_GT(got.size(), kHeaderBytes);
            joined += got.substr(kHeaderBytes);
        }
        EXPECT_TRUE(joined == rec.data[1]);
        m.m_maxSize = 2.0;
        m.m_includeHeader = 0;
    });
    // "Done" keeps the split settings the person left.
    EXPECT_EQ(doc->m_settings.maxFileSize, 2.0);
    EXPECT_EQ(doc->m_settings.includeHeader, 0);
    // Cancel keeps the document's.
    Run([&](DataRetrievalModel& m) { m.m_maxSize = 9.0; }, DialogResult::Cancel);
    EXPECT_EQ(doc->m_settings.maxFileSize, 2.0);
}

TEST_F(Retrieval, DumpReadsTheAddressRange)
{
    Run([&](DataRetrievalModel& m) {
        m.m_dump = 1;
        m.m_offset = 20.0;
        m.m_amount = 64.5;
        inst.Sim().InjectBlockFaults(Block::CrcError, 1);
        f.files.savePath = dir.File("Dump.qmr");
        m.OnRetrieve(-1);
        EXPECT_EQ(LastMessage(), "Data saved in file:\r" + dir.File("Dump.qmr"));
        const std::string image = inst.Sim().RecorderImage();
        const std::size_t start = 10752 + 20 * 1024;
        const std::size_t end = (start + 64 * 1024 + 512) / 1024 * 1024;
        EXPECT_TRUE(TempDir::Read(dir.File("Dump.qmr")) == image.substr(start, end - start));
        // A refused range reads nothing and writes nothing.
        m.m_offset = -2.0;
        f.files.savePath = dir.File("Refused.qmr");
        m.OnRetrieve(-1);
        EXPECT_EQ(LastMessage(), "The offset must not be negative.");
        EXPECT_FALSE(std::filesystem::exists(dir.File("Refused.qmr")));
    });
}

TEST_F(Retrieval, EmptyFileAndCancelledDownload)
{
    testsupport::InstrumentSimulator::RecorderFile empty;
    empty.name = "NULL";
    empty.start = empty.end = 0x90000;
    inst.Sim().SetFileEntry(5, empty);
    Run([&](DataRetrievalModel& m) {
        f.files.savePath = dir.File("never.qmr");
        m.RetrieveSelectedFile(RowOf(m, "NULL01"));
        EXPECT_EQ(LastMessage(), "File is empty!");
        EXPECT_FALSE(std::filesystem::exists(dir.File("never.qmr")));

        // Cancel during the transfer: the part read stays under a ".part"
        // name and the message says where.
        progress.cancelAtCheck = progress.checks + 2;
        f.files.savePath = dir.File("partial.qmr");
        m.RetrieveSelectedFile(RowOf(m, "DEMO02"));
        EXPECT_EQ(LastMessage(), "Data retrieval cancelled.\rThe data read before the cancel are kept in:\r" +
                                     dir.File("partial.qmr.part"));
        EXPECT_FALSE(std::filesystem::exists(dir.File("partial.qmr")));
        const std::string got = TempDir::Read(dir.File("partial.qmr.part"));
        EXPECT_GE(got.size(), kHeaderBytes);
        EXPECT_LT(got.size(), kHeaderBytes + rec.data[1].size());
        EXPECT_TRUE(got.substr(kHeaderBytes) == rec.data[1].substr(0, got.size() - kHeaderBytes));
        EXPECT_FALSE(m.Busy());
    });
}

TEST_F(Retrieval, AFileMarkedAsWrappedIsReadOnFromTheDataStart)
{
    // The first file moved to run over the recorder's end and on from the
    // start of the data area; only the second wrap bit is set.
    const std::string& data = rec.data[0];
    const std::size_t beforeEnd = 1000;
    std::string image = inst.Sim().RecorderImage();
    image.replace(rec.recorderBytes - beforeEnd, beforeEnd, data.substr(0, beforeEnd));
    image.replace(0x7000, data.size() - beforeEnd, data.substr(beforeEnd));
    inst.Sim().SetRecorderImage(image);
    inst.Sim().ClearFileTable();
    testsupport::InstrumentSimulator::RecorderFile wrapped;
    wrapped.name = "WRAP";
    wrapped.flags6 = 1;
    wrapped.flags7 = (2 << 2) | 2;
    wrapped.start = rec.recorderBytes - static_cast<std::uint32_t>(beforeEnd);
    wrapped.end = 0x7000 + static_cast<std::uint32_t>(data.size() - beforeEnd);
    inst.Sim().SetFileEntry(0, wrapped);
    Run([&](DataRetrievalModel& m) {
        f.files.savePath = dir.File("wrapped.qmr");
        m.RetrieveSelectedFile(RowOf(m, "WRAP01.QMR"));
        EXPECT_EQ(LastMessage(), "Data saved in file:\r" + dir.File("wrapped.qmr"));
        ExpectRetrieved(dir.File("wrapped.qmr"), 0, data);
    });
}

TEST_F(Retrieval, TransfersRunAtTheRetrievalRateAndComeBack)
{
    doc->m_settings.link.highBaudRate = 1200000;
    Run([&](DataRetrievalModel& m) {
        EXPECT_EQ(m.m_linkBaud, 115200u);
        EXPECT_EQ(m.m_retrievalBaud, 1200000u);
        f.files.savePath = dir.File("fast.qmr");
        m.RetrieveSelectedFile(RowOf(m, "CAST01"));
        ExpectRetrieved(dir.File("fast.qmr"), 2, rec.data[2]);
        // The instrument acknowledges the rate change at the old rate and
        // only then listens at the new one: give it that moment.
        for (int i = 0; i < 200 && inst.Sim().BaudRate() != 115200u; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(inst.Sim().BaudRate(), 115200u);
        EXPECT_EQ(f.frame.panes[3], inst.PortName() + " - 115200 - 1s");
    });
}

// A cancel is over once its transfer is: the next transfer that fails says
// why, and no cancel message names a file that is not there.
TEST_F(Retrieval, FailureAfterACancelIsReportedAsAFailure)
{
    Run([&](DataRetrievalModel& m) {
        CancelDownload(m, "first.qmr");
        f.files.savePath = dir.File("missing/second.qmr");
        m.RetrieveSelectedFile(RowOf(m, "CAST01"));
        EXPECT_EQ(LastMessage(), dir.File("missing/second.qmr.part") +
                                     "\rUnable to write the retrieved data:\rcannot open: No such file or directory");
        m.m_dump = 1;
        f.files.savePath = dir.File("missing/dump.qmr");
        m.OnRetrieve(-1);
        EXPECT_EQ(LastMessage(), dir.File("missing/dump.qmr.part") +
                                     "\rUnable to write the retrieved data:\rcannot open: No such file or directory");
    });
}

// Retrieval at 1200000 Bd from a 115200 Bd link: after a cancel the
// instrument listens at the link's rate again, and the next transfer in the
// same dialog runs at the retrieval rate and succeeds.
TEST_F(Retrieval, TransferAfterACancelAtTheRetrievalRateSucceeds)
{
    doc->m_settings.link.highBaudRate = 1200000;
    Run([&](DataRetrievalModel& m) {
        CancelDownload(m, "cancelled.qmr");
        for (int i = 0; i < 2; ++i) {
            f.files.savePath = dir.File("after_" + std::to_string(i) + ".qmr");
            m.RetrieveSelectedFile(RowOf(m, "CAST01"));
            EXPECT_EQ(LastMessage(), "Data saved in file:\r" + f.files.savePath);
            ExpectRetrieved(f.files.savePath, 2, rec.data[2]);
        }
        EXPECT_EQ(f.frame.panes[3], inst.PortName() + " - 115200 - 1s");
    });
}

// Split parts must not be smaller than the 1 KiB a split download writes:
// 0 MB would turn every KiB of a file into a file of its own.
TEST_F(Retrieval, SplitSizeBelowOneKibIsRefused)
{
    Run([&](DataRetrievalModel& m) {
        struct Case {
            double mb;
            int split;
            bool refused;
        } cases[] = {
            {0.0, 1, true}, {0.0009, 1, true}, {-1.0, 1, true},
            {0.0009765625, 1, false}, {2.0, 1, false}, {0.0, 0, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mb);
            m.m_maxSize = c.mb;
            m.m_split = c.split;
            EXPECT_EQ(m.SplitSizeTooSmall(), c.refused);
        }
        m.m_split = 1;
        m.m_maxSize = 0.0;
        f.files.savePath = dir.File("tiny.qmr");
        const std::size_t before = inst.Sim().BlockRequests().size();
        m.RetrieveSelectedFile(RowOf(m, "DEMO01"));
        EXPECT_EQ(LastMessage(),
                  "The maximum part size must be at least 1 kB (0.0009765625 MB):\rno part of a split file is smaller.");
        EXPECT_EQ(inst.Sim().BlockRequests().size(), before);
        EXPECT_FALSE(std::filesystem::exists(dir.File("tiny_1.qmr.part")));
    });
}

// A download over an earlier file: a cancel, a lost line or a failed write
// leave the earlier file (or parts) as they were, keep the part read under
// its ".part" name and say so. A later good download replaces the earlier
// file.
struct Interrupted {
    const char* what;
    enum { File, Split, Dump } kind;
    enum { Cancel, LineLost, WriteFails } how;
    const char* message;   // the start of the message; "" for the file's read or write failure
};

class InterruptedDownload : public Retrieval, public ::testing::WithParamInterface<Interrupted>
{
};

// Cuts the line (the port goes away) at the instrument's next block once
// the transfer has passed a number of progress checks.
class LineCut : public testsupport::ScriptedProgress
{
public:
    explicit LineCut(testsupport::InstrumentSimulator& sim) : sim_(sim) {}
    bool CheckCancel() override
    {
        if (++checks == cutAtCheck)
            sim_.InjectFault({testsupport::InstrumentSimulator::Fault::Vanish, "DC", 1});
        return false;
    }
    int cutAtCheck = 0;

private:
    testsupport::InstrumentSimulator& sim_;
};

TEST_P(InterruptedDownload, KeepsTheEarlierFileAndThePartRead)
{
    const Interrupted& c = GetParam();
    const double partMb = static_cast<double>(rec.data[1].size()) / 2.5 / 1048576.0;
    std::vector<std::string> targets;
    if (c.kind == Interrupted::Split) {
        for (int k = 1; k <= 3; ++k)
            targets.push_back(dir.File("cast_" + std::to_string(k) + ".qmr"));
    } else {
        targets.push_back(dir.File(c.kind == Interrupted::Dump ? "Dump.qmr" : "cast.qmr"));
    }
    for (const std::string& t : targets)
        dir.Write(t.substr(dir.File("").size()), "earlier complete file " + t);
    const std::string part = targets.front() + ".part";
    LineCut cut(inst.Sim());
    Run([&](DataRetrievalModel& m) {
        m.m_split = c.kind == Interrupted::Split;
        m.m_maxSize = partMb;
        m.m_dump = c.kind == Interrupted::Dump;
        m.m_amount = 64.0;
        f.files.savePath = dir.File(c.kind == Interrupted::Dump ? "Dump.qmr" : "cast.qmr");
        auto transfer = [&] {
            if (m.m_dump)
                m.OnRetrieve(-1);
            else
                m.RetrieveSelectedFile(RowOf(m, "DEMO02"));
        };
        std::string message;
        if (c.how == Interrupted::Cancel) {
            progress.cancelAtCheck = progress.checks + 2;
            transfer();
        } else if (c.how == Interrupted::LineLost) {
            m.Comm().SetProgress(&cut);
            cut.cutAtCheck = 1;
            transfer();
        } else {
            testsupport::FileSizeLimit cap(kHeaderBytes + 1000);
            transfer();
        }
        message = LastMessage();
        SCOPED_TRACE(message);
        std::string expected = c.message;
        if (c.how == Interrupted::WriteFails)
            expected = part + "\rUnable to write the retrieved data:\rwrite failed: File too large";
        else if (expected.empty())
            expected = f.files.savePath + "\rRead data failed.";
        EXPECT_EQ(message.rfind(expected, 0), 0u);
        const std::string kept = c.how == Interrupted::Cancel ? "\rThe data read before the cancel are kept in:\r"
                                                              : "\rThe data read are kept in:\r";
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), kept.size() + part.size())), kept + part);
        for (const std::string& t : targets)
            EXPECT_EQ(TempDir::Read(t), "earlier complete file " + t);
        // The part read is what the instrument holds, as far as it got.
        const std::string got = TempDir::Read(part);
        if (c.kind == Interrupted::Dump) {
            EXPECT_GT(got.size(), 0u);
            EXPECT_TRUE(got == inst.Sim().RecorderImage().substr(10752, got.size()));
        } else {
            ASSERT_GT(got.size(), kHeaderBytes);
            EXPECT_LT(got.size(), kHeaderBytes + rec.data[1].size());
            EXPECT_TRUE(got.substr(kHeaderBytes) == rec.data[1].substr(0, got.size() - kHeaderBytes));
        }
        if (c.how == Interrupted::LineLost)
            return;
        // Once the transfer goes through, the new file takes the name.
        progress.cancelAtCheck = 0;
        transfer();
        EXPECT_EQ(LastMessage().rfind("Data saved in file", 0), 0u);
        EXPECT_FALSE(std::filesystem::exists(part));
        if (c.kind == Interrupted::File)
            ExpectRetrieved(targets.front(), 1, rec.data[1]);
        else
            EXPECT_NE(TempDir::Read(targets.front()), "earlier complete file " + targets.front());
    });
}

const Interrupted kInterrupted[] = {
    {"FileCancelled", Interrupted::File, Interrupted::Cancel, "Data retrieval cancelled."},
    {"FileLineLost", Interrupted::File, Interrupted::LineLost, ""},
    {"FileWriteFails", Interrupted::File, Interrupted::WriteFails, ""},
    {"SplitCancelled", Interrupted::Split, Interrupted::Cancel, "Data retrieval cancelled."},
    {"SplitLineLost", Interrupted::Split, Interrupted::LineLost, ""},
    {"DumpCancelled", Interrupted::Dump, Interrupted::Cancel, "Unable to read data or\rcancelled by user."},
    {"DumpLineLost", Interrupted::Dump, Interrupted::LineLost, "Unable to read data or\rcancelled by user."},
    {"DumpWriteFails", Interrupted::Dump, Interrupted::WriteFails, ""},
};

INSTANTIATE_TEST_SUITE_P(Retrieval, InterruptedDownload, ::testing::ValuesIn(kInterrupted),
                         [](const auto& info) { return std::string(info.param.what); });

// A finished transfer whose ".part" file cannot take its name (a folder made
// at that name while it ran, the part not stored on the disk, the rename
// refused) is no saved file: the message names the file and the reason and
// where the data read are, and those data are whole there.
TEST_F(Retrieval, AFinishedTransferThatCannotTakeItsNameSaysWhereTheDataAre)
{
    enum Kind { File, Split, Dump };
    enum Fault { FolderInTheWay, NotStored, RenameRefused };
    struct Case {
        const char* what;
        Kind kind;
        Fault fault;
        const char* blocked;   // the name the fault hits
        const char* kept;      // the ".part" file the message names
    } cases[] = {
        {"file, folder in the way", File, FolderInTheWay, "cast.qmr", "cast.qmr.part"},
        {"dump, folder in the way", Dump, FolderInTheWay, "Dump.qmr", "Dump.qmr.part"},
        // No part takes its name while one of them cannot: all stay together.
        {"split, folder in the way of the second part", Split, FolderInTheWay, "cast_2.qmr", "cast_1.qmr.part"},
        {"file not stored on the disk", File, NotStored, "cast.qmr", "cast.qmr.part"},
        {"dump, rename refused", Dump, RenameRefused, "Dump.qmr", "Dump.qmr.part"},
        // The parts before it are in place; the one refused is named.
        {"split, rename of the last part refused", Split, RenameRefused, "cast_3.qmr", "cast_3.qmr.part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        const std::string blocked = out.File(c.blocked);
        const std::string kept = out.File(c.kept);
        plat::testing::FileFaults faults;
        if (c.fault == FolderInTheWay) {
            // Made as the part read is written: the name was free when the
            // transfer started.
            faults.write = [blocked, kept](const std::string& path) {
                std::error_code ec;
                if (path == kept)
                    std::filesystem::create_directory(blocked, ec);
                return 0;
            };
        } else if (c.fault == NotStored) {
            // Only the finished part, opened to be stored, fails: the
            // transfer's own writes go through.
            faults.sync = [](int fd) { return (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? EIO : 0; };
        } else if (c.fault == RenameRefused) {
            faults.rename = [blocked](const std::string&, const std::string& to) { return to == blocked ? EXDEV : 0; };
        }
        const std::string message = TransferInto(out, c.kind == Split, c.kind == Dump, faults);
        std::string reason;
        switch (c.fault) {
        case FolderInTheWay: reason = blocked + "\rUnable to write the retrieved data:\rIs a directory"; break;
        case NotStored: reason = blocked + ".part\rUnable to write the retrieved data:\rflush failed: Input/output error";
                        break;
        case RenameRefused: reason = blocked + "\rUnable to write the retrieved data:\rcannot rename " + blocked +
                                     ".part: Invalid cross-device link"; break;
        }
        EXPECT_EQ(message, reason + "\rThe data read are kept in:\r" + kept);
        EXPECT_FALSE(std::filesystem::is_regular_file(blocked));
        // The data read are whole, under the names they are at.
        if (c.kind == Dump) {
            const std::size_t end = (10752 + 64 * 1024) / 1024 * 1024;
            EXPECT_TRUE(TempDir::Read(kept) == inst.Sim().RecorderImage().substr(10752, end - 10752));
        } else if (c.kind == File) {
            ExpectRetrieved(kept, 1, rec.data[1]);
        } else {
            std::string joined;
            for (int k = 1; k <= 3; ++k) {
                const std::string name = out.File("cast_" + std::to_string(k) + ".qmr");
                const std::string got = TempDir::Read(std::filesystem::is_regular_file(name) ? name : name + ".part");
                ASSERT_GT(got.size(), kHeaderBytes) << k;
                joined += got.substr(kHeaderBytes);
            }
            EXPECT_TRUE(joined == rec.data[1]);
        }
    }
}

// What stands at a chosen name is looked at before anything is read: a
// named pipe, a folder or a file without write permission there refuses the
// transfer with the reason, and stays as it was, with no part file beside
// it; a file there is replaced and keeps its permissions.
TEST_F(Retrieval, WhatStandsAtTheChosenNameIsLookedAtBeforeTheTransferStarts)
{
    enum Kind { File, Split, Dump };
    constexpr mode_t kPipe = 0, kFolder = 1;
    const char* const pipe = "it is a named pipe, not a file: only a file can take a transfer";
    struct Case {
        const char* what;
        Kind kind;
        const char* name;     // where it stands
        mode_t mode;          // a named pipe, a folder, or a file of this mode
        const char* refusal;  // nullptr: the file is replaced
    } cases[] = {
        {"file onto a named pipe", File, "cast.qmr", kPipe, pipe},
        {"dump onto a named pipe", Dump, "Dump.qmr", kPipe, pipe},
        {"split, a named pipe at the second part", Split, "cast_2.qmr", kPipe, pipe},
        {"file onto a folder", File, "cast.qmr", kFolder, "Is a directory"},
        {"file onto a read-only file", File, "cast.qmr", 0444, "Permission denied"},
        {"dump onto a read-only file", Dump, "Dump.qmr", 0444, "Permission denied"},
        {"file onto a file of mode 600", File, "cast.qmr", 0600, nullptr},
        {"dump onto a file of mode 600", Dump, "Dump.qmr", 0600, nullptr},
        {"split onto a file of mode 640", Split, "cast_2.qmr", 0640, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        const std::string at = out.File(c.name);
        if (c.mode == kPipe) {
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        } else if (c.mode == kFolder) {
            ASSERT_TRUE(std::filesystem::create_directory(at));
        } else {
            out.Write(c.name, "earlier");
            ASSERT_EQ(::chmod(at.c_str(), c.mode), 0);
        }
        const std::string message = TransferInto(out, c.kind == Split, c.kind == Dump);
        struct stat st {};
        ASSERT_EQ(::stat(at.c_str(), &st), 0);
        if (c.refusal != nullptr) {
            EXPECT_EQ(message, at + "\rUnable to write the retrieved data:\r" + c.refusal);
            // Nothing was written: the name is all there is in the folder.
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(out.Path()))
                names.push_back(e.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{c.name});
            EXPECT_EQ(S_ISFIFO(st.st_mode), c.mode == kPipe);
            if (c.mode != kPipe && c.mode != kFolder) {
                EXPECT_EQ(TempDir::Read(at), "earlier");
            }
        } else {
            EXPECT_NE(message.find("saved in file"), std::string::npos) << message;
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_GT(st.st_size, 1000);
        }
        if (c.mode != kPipe && c.mode != kFolder) {
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
    }
}

TEST_F(Retrieval, CommandReachesTheDialogThroughTheTable)
{
    const cmd::Command* c = cmd::FindCommand(cmd::kRecorderDataRetrieval);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->accel, "Ctrl+A");
    ASSERT_TRUE(cmd::IsEnabled(*c, *doc));
    c->handler(*doc, c->id);
    EXPECT_EQ(f.dialogs.retrievalRuns, 1);
    doc->m_bCollecting = 1;
    EXPECT_FALSE(cmd::IsEnabled(*c, *doc));
    doc->m_bCollecting = 0;
}

// ---------------------------------------------------------------------------
// SD card

class SdCard : public apptest::OnlineFixture
{
protected:
    void SetUp() override
    {
        inst.Sim().SetRecorderModule(true);
        std::string info(16, '\0');
        const std::uint64_t free = 3000000000ULL, capacity = 8000000000ULL;
        for (int k = 0; k < 8; ++k) {
            info[static_cast<std::size_t>(k)] = static_cast<char>((free >> (8 * k)) & 0xFF);
            info[static_cast<std::size_t>(8 + k)] = static_cast<char>((capacity >> (8 * k)) & 0xFF);
        }
        doc = &Make();
        // The module's free space and capacity, as the link's set-up read them.
        std::copy(info.begin(), info.end(), doc->m_comm.m_oviFileInfo.begin());
    }
    // Runs the command and gives back the model as the dialog saw it.
    void List(SdCardModel*& seen, int expected)
    {
        f.dialogs.sdCard = [&, expected](SdCardModel& m) {
            EXPECT_EQ(m.ReadCardDirectory(), expected);
            shown.emplace(m);
            return DialogResult::OK;
        };
        doc->OnSdMemoryCard();
        seen = &*shown;
    }
    CDeployDoc* doc = nullptr;
    std::optional<SdCardModel> shown;
};

TEST_F(SdCard, ListsTheCardInDirectoryOrder)
{
    std::vector<CardFileSpec> files = {
        {"C00001LONGER", 5000000000ULL, {0x06, 0x06, 0x15, 0x09, 0x24, 0x03}, 0x0105},
        {"D00002", 1234, {0x30, 0x00, 0x01, 0x00, 0x25, 0x12}, 0x00FF},
    };
    // Enough entries that the reply is larger than the link's reply buffer.
    for (int i = 0; i < 300; ++i)
        files.push_back({"F" + std::to_string(1000 + i), static_cast<std::uint64_t>(i), {}, 0});
    testsupport::InstallCardDirectory(inst.Sim(), testsupport::BuildCardDirectory(files));
    SdCardModel* m = nullptr;
    List(m, 1);
    ASSERT_EQ(m->m_rows.size(), files.size());
    EXPECT_EQ(m->m_rows[0].name, "C00001");
    EXPECT_EQ(m->m_rows[0].size, 5000000000ULL);
    EXPECT_EQ(m->m_rows[0].flags, "00000101");
    // 2024-03-15 09:06:06.
    EXPECT_NEAR(m->m_rows[0].time, 45366.0 + (9 * 3600 + 6 * 60 + 6) / 86400.0, 1e-6);
    EXPECT_EQ(m->m_rows[1].flags, "11111111");
    EXPECT_EQ(m->m_rows.back().name, "F1299");
    EXPECT_EQ(m->m_rows.back().position, static_cast<int>(files.size()) - 1);
    EXPECT_EQ(m->m_space.capacityBytes, "8000000000");
    EXPECT_EQ(m->m_space.freeBytes, "3000000000");
    EXPECT_EQ(m->m_space.usedBytes, "5000000000");
    EXPECT_EQ(m->m_space.usedMb, "4768.37");
    EXPECT_FALSE(doc->m_comm.IsOpen());
}

TEST_F(SdCard, RefusedDirectories)
{
    std::string damaged = testsupport::BuildCardDirectory({{"A", 1, {}, 0}});
    damaged[10] = static_cast<char>(damaged[10] ^ 1);
    struct Case {
        const char* what;
        std::string reply;
        const char* message;
    } cases[] = {
        {"empty card", testsupport::BuildCardDirectory({}), "No files on SD Memory Card!"},
        {"checksum wrong", damaged, "Unable to read SD Card FAT!"},
        {"shorter than it says", testsupport::BuildCardDirectory({{"A", 1, {}, 0}}).substr(0, 30),
         "Unable to read SD Card FAT!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::InstallCardDirectory(inst.Sim(), c.reply);
        f.prompt.Clear();
        SdCardModel* m = nullptr;
        List(m, 0);
        EXPECT_TRUE(m->m_rows.empty());
        EXPECT_EQ(m->m_space.capacityBytes, "");
        EXPECT_EQ(LastMessage(), c.message);
    }
}

// The card module's free space and capacity are unsigned 64-bit values: an
// answer of all FF bytes is 2^64 - 1 bytes, never -1; more free space than
// capacity leaves the used space unknown.
TEST_F(SdCard, SpaceFiguresAreUnsigned)
{
    testsupport::InstallCardDirectory(inst.Sim(), testsupport::BuildCardDirectory({{"A", 1, {}, 0}}));
    struct Case {
        const char* what;
        std::uint64_t free, capacity;
        const char *capacityText, *freeText, *usedText, *usedMb;
    } cases[] = {
        {"all FF", ~0ULL, ~0ULL, "18446744073709551615", "18446744073709551615", "0", "0.00"},
        {"free above capacity", 5000, 4096, "4096", "5000", "?", "?"},
        {"capacity above 2^63", 1048576, 0x8000000000100000ULL, "9223372036855824384", "1048576",
         "9223372036854775808", "8796093022208.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 8; ++k) {
            doc->m_comm.m_oviFileInfo[static_cast<std::size_t>(k)] = static_cast<BYTE>(c.free >> (8 * k));
            doc->m_comm.m_oviFileInfo[static_cast<std::size_t>(8 + k)] = static_cast<BYTE>(c.capacity >> (8 * k));
        }
        SdCardModel* m = nullptr;
        List(m, 1);
        EXPECT_EQ(m->m_space.capacityBytes, c.capacityText);
        EXPECT_EQ(m->m_space.freeBytes, c.freeText);
        EXPECT_EQ(m->m_space.usedBytes, c.usedText);
        EXPECT_EQ(m->m_space.usedMb, c.usedMb);
    }
}

TEST(SdCardDirectory, CountIsBoundedByTheStructure)
{
    // Two entries present, a count of 500 claimed.
    const std::string s = testsupport::BuildCardDirectory({{"A", 1, {}, 0}, {"B", 2, {}, 0}}, 500);
    std::vector<CardFileEntry> entries;
    ASSERT_EQ(ParseCardDirectory(ByteView::OfText(s), entries), CardDirectoryRead::Ok);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "B");
    EXPECT_EQ(entries[1].size, 2u);
    // Too short for a header, and a size word past the bytes received.
    EXPECT_EQ(ParseCardDirectory(ByteView::OfText(s.substr(0, 9)), entries), CardDirectoryRead::Invalid);
    EXPECT_EQ(ParseCardDirectory(ByteView::OfText(s.substr(0, s.size() - 1)), entries), CardDirectoryRead::Invalid);
    EXPECT_TRUE(entries.empty());

    // Room for two entries and 32 bytes more: the checksum word lies where a
    // third entry would begin, and is no entry.
    std::string padded = s;
    padded.insert(padded.size() - 2, 32, '\0');
    testsupport::Bytes b(padded.begin(), padded.end());
    b[2] = static_cast<BYTE>((b.size() / 2) & 0xFF);
    b[3] = static_cast<BYTE>((b.size() / 2) >> 8);
    SetStructureChecksum(MutableByteView(b));
    ASSERT_EQ(ParseCardDirectory(ByteView(b.data(), b.size()), entries), CardDirectoryRead::Ok);
    EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
