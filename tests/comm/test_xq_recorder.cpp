// The recorder file table, file list, free space and erase, and the
// retrieval of recorder files against the simulated recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "comm/xq_comm.h"
#include "platform/file.h"
#include "platform/string_table.h"
#include "support/config_builders.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"

using testsupport::Bytes;
using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;
using File = InstrumentSimulator::RecorderFile;

namespace
{

// The recorder is 262144 bytes (0x40000). The fixture divides this by 65536 to fill the recorder
// size of the hardware configuration, which gives 4, so a new value has to stay a multiple of 64
// KiB.
constexpr std::uint32_t kRecorderBytes = 4 * 65536;
// File data begins here, and a file that runs past the end of the recorder continues from here. An
// empty recorder therefore has 0x40000 - 0x7000 = 0x39000 bytes free.
constexpr std::uint32_t kDataStart = 0x7000;

using testsupport::AsString;

// The content is generated from a fixed start value, so each call gives the same bytes. A test can
// call this again and work out the expected file content without asking the simulator.
std::string Image()
{
    std::string image(kRecorderBytes, '\0');
    std::uint32_t x = 12345;
    for (char& c : image) {
        // The product wraps modulo 2^32, which is well defined for an unsigned type. The output is
        // taken from bit 16 upwards because the low bits of such a generator repeat after short
        // periods, and a repeating image could hide a read from the wrong address.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return image;
}

// The result is a string so that it compares directly with a substring of the image. It is built
// from a range, so zero bytes in the file do not end it.
std::string ReadFile(const std::string& path)
{
    std::vector<std::uint8_t> data;
    plat::BinaryFile::ReadAll(path, data);
    return std::string(data.begin(), data.end());
}

// 0x31C3 is the published check value of the CRC with polynomial 0x1021 and start value 0 over the
// text "123456789".
TEST(Crc16, CheckValueAndChaining)
{
    const BYTE text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CXqComm::Crc16(0, text, 9), 0x31C3);
    // The first argument carries the running value, so a block may be summed in pieces. Four bytes
    // and then five must give the same result as nine at once.
    EXPECT_EQ(CXqComm::Crc16(CXqComm::Crc16(0, text, 4), text + 4, 5), 0x31C3);
    // With no bytes the start value comes back unchanged.
    EXPECT_EQ(CXqComm::Crc16(0, text, 0), 0);
    // The simulator's bitwise form agrees on other bytes too.
    const std::string image = Image().substr(0, 4096);
    EXPECT_EQ(CXqComm::Crc16(0, reinterpret_cast<const BYTE*>(image.data()), image.size()),
              InstrumentSimulator::Crc16(image));
}

class Recorder : public ::testing::Test
{
protected:
    // Prepares a link that is already in command state and a simulator that holds the same
    // hardware configuration. The tests can then issue recorder commands at once, without first
    // reading the configuration over the line.
    void SetUp() override
    {
        // The in-process line keeps what its queue holds: room for the
        // largest block reply.
        link.m_inQueueSize = 65536;
        ASSERT_TRUE(inst.Connect(link));
        link.SetReadTimeouts(0, 0, 300);
        // The tests check failures through m_errorText and the return values.
        link.m_showErrors = 0;
        link.m_state = protocol::kStateCommand;
        testsupport::HardwareFields hw;
        hw.recorderSize = kRecorderBytes / 65536;
        hw.firmwareVersion = "1.50";
        const Bytes hardware = testsupport::BuildHardwareConfig(hw);
        // The hardware bytes are put straight into the link's configuration. ClassifyInstrument
        // has to run after the copy, because it works on these bytes.
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        link.m_conf.ClassifyInstrument();
        inst.Sim().SetRecorderImage(Image());
        // The simulator gets the same hardware block as the link, so both sides agree on the
        // recorder size and the instrument type.
        inst.Sim().SetConfiguration(AsString(hardware), AsString(testsupport::BuildHeadConfig()),
                                    AsString(testsupport::BuildUserConfig()));
        link.SetProgress(&progress);
    }

    // Members are destroyed in reverse order, so the link goes away before the instrument it is
    // connected to. Keep this one declared first.
    SimulatedInstrument inst{LineKind::InProcess};
    CXqComm link;
    testsupport::ScriptedPrompt prompt;
    // Takes the prompt declared above it, so the order of these two members matters.
    testsupport::PromptScope promptScope{prompt};
    testsupport::ScriptedProgress progress;
    testsupport::TempDir dir;
};

// Runs ReadFAT over tables that are empty, filled in order, and wrapped, where new files have
// overwritten the oldest ones. Each case checks both counts, the start addresses as ReadFAT leaves
// them, and the free space.
TEST_F(Recorder, FileTableByWrapState)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, File>> entries;
        // What ReadFAT returns. It equals the number of entries while the table is not wrapped,
        // but can be one less once it is: three entries give 2 in the first wrapped case.
        WORD count;
        // What ReadFAT stores through its pointer. In these cases it is the number of entries in
        // the table, wrapped or not.
        WORD last;
        std::vector<std::pair<int, std::uint32_t>> starts; // interpreted start addresses
        // For files written in order this is the space above the last end address. Three files
        // ending at 0xB000 leave 0x40000 - 0xB000 = 0x35000 bytes.
        std::uint64_t free;
    } cases[] = {
        {"empty", {}, 0, 0, {}, kRecorderBytes - kDataStart},
        {"three files",
         {{0, {"A", 0, 8, 0x7000, 0x9000}}, {1, {"B", 0, 8, 0x9000, 0xA000}}, {2, {"C", 0, 8, 0xA000, 0xB000}}},
         3,
         3,
         {{0, 0x7000}, {2, 0xA000}},
         kRecorderBytes - 0xB000},
        // A start equal to the newest file's end counts as not above it.
        {"wrapped: a wrapping file starts where the newest ends",
         {{0, {"C", 0, 8, 0x7000, 0xA000}}, {1, {"D", 0, 8 | 1, 0xA000, 0x9000}}, {2, {"E", 0, 8, 0x9000, 0xA000}}},
         2,
         3,
         {{0, 0}, {1, 0xA000}, {2, 0x9000}},
         kRecorderBytes - 0xA000},
        {"wrapped: a file without the wrap bit starts where the newest ends",
         {{0, {"C", 0, 8, 0x7000, 0x9000}},
          {1, {"D", 0, 8, 0x9000, 0xB000}},
          {2, {"E", 0, 8 | 1, 0xB000, 0x8000}},
          {3, {"F", 0, 8, 0x8000, 0x9000}}},
         3,
         4,
         {{0, 0}, {1, 0x9000}, {2, 0xB000}, {3, 0x8000}},
         kRecorderBytes - 0xB000},
        // The newest entry ends inside the directory area: the oldest file
        // starts where the newest sound one ends, inside the recorder.
        {"wrapped: a damaged newest entry gives no start",
         {{0, {"A", 0, 8 | 3, 0x30000, 0x20000}},
          {1, {"B", 0, 8, 0x20000, 0x28000}},
          {2, {"C", 0, 8, 0x28000, 0x100}}},
         3,
         3,
         {{0, 0x28000}, {1, 0x20000}, {2, 0x28000}},
         kRecorderBytes - 0x28000},
        {"wrapped: the oldest starts where the newest ends",
         {{0, {"A", 0, 8, 0x7000, 0x8000}},
          {1, {"B", 0, 8, 0x8000, 0x30000}},
          {2, {"C", 0, 8, 0x30000, 0x3F000}},
          {3, {"D", 0, 8 | 1, 0x3F000, 0x9000}}},
         3,
         4,
         {{0, 0}, {1, 0x9000}, {2, 0x30000}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulator is shared by the cases. Without this, a table with fewer entries would
        // keep the surplus entries of the case before it.
        inst.Sim().ClearFileTable();
        for (const auto& [i, f] : c.entries)
            inst.Sim().SetFileEntry(i, f);
        // No case expects 99, so the check on it fails if ReadFAT does not write the value, as in
        // the empty case where 0 is expected.
        WORD last = 99;
        EXPECT_EQ(link.ReadFAT(&last), c.count);
        EXPECT_EQ(last, c.last);
        // An entry's start address is at byte 8. In the last case D runs from 0x3F000 over the end
        // of the recorder up to 0x9000. It has covered all of A, whose start becomes 0, and the
        // first 0x1000 bytes of B, whose start moves from 0x8000 to 0x9000.
        for (const auto& [i, start] : c.starts)
            EXPECT_EQ(ByteView(link.m_fileTable[static_cast<std::size_t>(i)]).U32(8), start) << i;
        WORD lastAgain = 0;
        EXPECT_EQ(link.GetFreeRecorderSpace(lastAgain), c.free);
    }
    // The wrapping newest file lists its size across the end of the recorder.
    std::string name, readOnly, comment;
    std::uint64_t size = 0;
    double first = 0.0;
    // Index 3 is D of the last case, whose table the link still holds, so this check depends on
    // that case staying last.
    ASSERT_TRUE(link.GetFileInfo(3, name, size, readOnly, comment, first));
    // D has 0x1000 bytes from 0x3F000 to the end of the recorder and 0x2000 bytes from 0x7000 to
    // 0x9000, together 0x3000.
    EXPECT_EQ(size, 0x9000u + kRecorderBytes - 0x3F000u - kDataStart);
    EXPECT_FALSE(link.GetFileInfo(31, name, size, readOnly, comment, first));
    EXPECT_EQ(link.m_errorText, "Invalid FAT index.");
}

TEST_F(Recorder, DamagedTableIsRefused)
{
    inst.Sim().SetFileEntry(0, {"A", 0, 8, 0x7000, 0x9000});
    // Replaces the simulator's own answer to "RF", so the table reaches the link with a wrong byte
    // although the transfer itself succeeds.
    inst.Sim().AddCommand("RF", 0, [](InstrumentSimulator& sim, const std::string&) {
        std::string table = sim.FileTable();
        // One flipped bit is enough to make the table disagree with its check word.
        table[100] ^= 1;
        return InstrumentSimulator::Reply::Data(table);
    });
    // 0xFFFF marks a failed read and so differs from 0, which is the answer for an empty recorder.
    EXPECT_EQ(link.ReadFAT(), 0xFFFF);
    EXPECT_EQ(link.m_errorText, "Command failed! (ReadFAT)\rChecksum error. ");
    // The entries of a refused table must not be left for listing.
    EXPECT_EQ(link.m_fileCount, 0);
}

TEST_F(Recorder, FileListNamesTimesAndHostileNames)
{
    // A profile header with its clock 3 bytes into the first file.
    std::string image = Image();
    const int beams = 3, cells = 0;
    // The header has the bytes A5 20, its size counted in 16-bit words with the low byte first,
    // and a clock in BCD. The clock order is minute, second, day, hour, year, month, so 08 09 06
    // 07 24 05 means 2024-05-06 07:08:09. The strings get explicit lengths so that a zero byte
    // would not cut them short.
    const std::string header = std::string("\xA5\x20", 2) +
                               std::string(1, static_cast<char>(GetStructureSize(0x20, beams, cells) / 2)) +
                               std::string(1, '\0') + std::string("\x08\x09\x06\x07\x24\x05", 6);
    // The header does not sit at the file's first byte, so its time is found only by searching the
    // data. The replaced stretch has the same length, which keeps the other addresses of the image
    // in place.
    image.replace(0x7000 + 3, header.size(), header);
    inst.Sim().SetRecorderImage(image);
    inst.Sim().SetConfiguration(inst.Sim().Hardware(), inst.Sim().Head(), AsString(testsupport::BuildUserConfig([] {
                                    testsupport::UserFields f;
                                    f.words = {{9, 3}, {17, 0}};
                                    f.comments = "harbour mooring";
                                    return f;
                                }())));
    // Three entries share a name and have no number of their own, so the list numbers them 01 to
    // 03 in table order. The 0x80 bit marks the first as read-only and does not enter its number.
    inst.Sim().SetFileEntry(0, {"ABCDEF", 0x80, 2 << 2, 0x7000, 0x8000});
    inst.Sim().SetFileEntry(1, {"ABCDEF", 0, 2 << 2, 0x8000, 0x9000});
    inst.Sim().SetFileEntry(2, {"ABCDEF", 0, 2 << 2, 0x9000, 0xA000});
    // Here the second value is the number of the file within a series. It appears in the listed
    // name, and these names also get an extension.
    inst.Sim().SetFileEntry(3, {"SERIES", 1, 2 << 2, 0xA000, 0xB000});
    inst.Sim().SetFileEntry(4, {"SERIES", 2, 2 << 2, 0xB000, 0xC000});
    // The two dots, the slash and the control character each become an underscore, which gives
    // "___x_y01". A name taken from the instrument can then not lead out of the download
    // directory.
    inst.Sim().SetFileEntry(5, {std::string("../x\x01y", 6), 0, 2 << 2, 0xC000, 0xD000});
    ASSERT_EQ(link.ReadFileList(), 6);
    const std::vector<std::string> expected{"ABCDEF01",     "ABCDEF02",     "ABCDEF03",
                                            "SERIES01.QMR", "SERIES02.QMR", "___x_y01"};
    for (WORD i = 0; i < 6; ++i) {
        std::string name, readOnly, comment;
        std::uint64_t size = 0;
        double first = 0.0;
        ASSERT_TRUE(link.GetFileInfo(i, name, size, readOnly, comment, first));
        EXPECT_EQ(name, expected[i]);
        EXPECT_EQ(size, 0x1000u);
        EXPECT_EQ(comment, "harbour mooring");
        EXPECT_EQ(readOnly, i == 0 ? "R-O" : "");
        // A header was planted in the first file only, so the other files have no known time to
        // compare with.
        if (i == 0) {
            EXPECT_DOUBLE_EQ(first, plat::OleDateTime(2024, 5, 6, 7, 8, 9).GetDate());
        }
    }
}

TEST_F(Recorder, WholeAndSplitDownloadsMatchTheRecorder)
{
    const std::string image = Image();
    // 10000 bytes make two parts of 4096 and a remainder of 1808.
    inst.Sim().SetFileEntry(0, {"ABCDEF", 0, 2 << 2, 0x7000, 0x7000 + 10000});
    // 8192 bytes are exactly two parts of 4096, which shows that no empty third part is written.
    inst.Sim().SetFileEntry(1, {"EXACT", 0, 2 << 2, 0x10000, 0x10000 + 8192});
    ASSERT_EQ(link.ReadFileList(), 2);
    const std::string data = image.substr(0x7000, 10000);

    // Whole, with CRC: the header, then the bytes.
    const std::string whole = dir.File("whole.qmr");
    // The return value is the number of files written, so an unsplit download gives 1.
    ASSERT_EQ(link.RetrieveRecorderFile(0, FALSE, FALSE, 0, whole, TRUE), 1) << link.m_errorText;
    const std::string got = ReadFile(whole);
    ASSERT_EQ(got.size(), 784 + data.size());
    EXPECT_EQ(got.substr(784), data);
    // The 512-byte structure at byte 272 begins at word 136, so this is its word 233.
    EXPECT_EQ(ByteView::OfText(got).Word(136 + 233) & 3, 3); // CRC download recorded
    // The structure holding the CRC mark must still pass its own validity check. It ends at 272 +
    // 512 = 784, where the recorder data begins.
    EXPECT_TRUE(IsStructureValid(ByteView::OfText(got).Sub(272, 512)));

    // Split into parts of 4 KiB, the header in the first only, then in every part.
    struct Case {
        WORD index;
        std::uint64_t partBytes;
        BOOL headerEverywhere;
        // Expected size of each part file. An empty list means that only the number of parts and
        // the joined content are checked.
        std::vector<std::size_t> sizes;
    } cases[] = {
        {0, 4096, FALSE, {784 + 4096, 4096, 10000 - 8192}},
        {0, 4096, TRUE, {784 + 4096, 784 + 4096, 784 + 10000 - 8192}},
        {0, 100, FALSE, {}}, // below 1024: parts of 1024 bytes
        {0, 5000, FALSE, {784 + 4096, 4096, 1808}}, // rounded down to whole KiB
        {1, 4096, FALSE, {784 + 4096, 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.partBytes));
        // Each case writes to a directory of its own, so parts left by an earlier case cannot pass
        // for parts of this one.
        testsupport::TempDir partDir;
        // The name has two dots. The part number goes in front of the last extension, which gives
        // "run.v2_1.qmr" and not "run_1.v2.qmr".
        const std::string path = partDir.File("run.v2.qmr");
        const WORD parts = link.RetrieveRecorderFile(c.index, TRUE, c.headerEverywhere, c.partBytes, path, TRUE);
        const std::size_t length = c.index == 0 ? 10000 : 8192;
        // Rounds up to whole parts of 1024 bytes: (10000 + 1023) / 1024 = 10.
        const std::size_t expectedParts = c.sizes.empty() ? (length + 1023) / 1024 : c.sizes.size();
        ASSERT_EQ(parts, expectedParts) << link.m_errorText;
        std::string joined;
        for (std::size_t k = 1; k <= parts; ++k) {
            const std::string part = ReadFile(partDir.File("run.v2_" + std::to_string(k) + ".qmr"));
            if (!c.sizes.empty()) {
                EXPECT_EQ(part.size(), c.sizes[k - 1]) << k;
            }
            // The first part carries the header in either mode. With the headers removed, the
            // parts joined in order must give the file without a gap or an overlap.
            joined += (k == 1 || c.headerEverywhere) ? part.substr(784) : part;
        }
        EXPECT_EQ(joined, image.substr(c.index == 0 ? 0x7000 : 0x10000, length));
    }
}

// A block is requested up to three times. Two faults are made good by the third request, while
// three faults make the read fail with a text that depends on the kind of fault.
TEST_F(Recorder, BlocksWithCrcErrorsAreRequestedAgain)
{
    const std::string image = Image();
    struct Case {
        InstrumentSimulator::BlockFault fault;
        int count;
        bool ok;
        const char* text;
    } cases[] = {
        {InstrumentSimulator::BlockFault::CrcError, 2, true, ""},
        {InstrumentSimulator::BlockFault::CrcError, 3, false, "CRC checksum differs!"},
        {InstrumentSimulator::BlockFault::ShortBlock, 3, false, "Data read failed."},
        {InstrumentSimulator::BlockFault::Silence, 3, false, "\rAcknowledge not received."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        inst.Sim().InjectBlockFaults(c.fault, c.count);
        std::vector<BYTE> buffer;
        std::uint64_t position = 0;
        const BOOL ok = link.ReadData(0x7000, 0x7000 + 6000, position, &buffer, nullptr, TRUE, TRUE);
        // The simulator may still be working on the last reply, so the test lets it finish before
        // it checks the result and changes the faults.
        inst.Sim().WaitIdle();
        EXPECT_EQ(ok != FALSE, c.ok) << link.m_errorText;
        if (c.ok) {
            EXPECT_EQ(std::string(buffer.begin(), buffer.end()), image.substr(0x7000, 6000));
            EXPECT_EQ(position, 0x7000u + 6000u);
            // Both bad replies are counted, although the read succeeded in the end.
            EXPECT_EQ(link.m_crcErrorCount, 2u);
        } else {
            EXPECT_EQ(link.m_errorText, c.text);
            EXPECT_TRUE(buffer.empty()); // the first block never came
        }
        // Removes any faults that were not used up, so they cannot reach the next case.
        inst.Sim().InjectBlockFaults(c.fault, 0);
    }
    // A failing part: the retrieval's own text, the part file stays under
    // its ".part" name.
    inst.Sim().SetFileEntry(0, {"ABCDEF", 0, 2 << 2, 0x7000, 0x7000 + 10000});
    ASSERT_EQ(link.ReadFileList(), 1);
    inst.Sim().InjectBlockFaults(InstrumentSimulator::BlockFault::CrcError, 3);
    EXPECT_EQ(link.RetrieveRecorderFile(0, FALSE, FALSE, 0, dir.File("bad.qmr"), TRUE), 0xFFFF);
    EXPECT_EQ(link.m_errorText, "Recorder data read failed!");
    // The line failed here and not the output file, so no file error may be reported.
    EXPECT_FALSE(link.m_downloadFileError.IsSet());
    // The header is already written when the first block fails, so the partial file holds these
    // 784 bytes and no data.
    EXPECT_EQ(ReadFile(dir.File("bad.qmr.part")).size(), 784u);
    // The final name must not appear after a failure, so an incomplete download cannot be mistaken
    // for a whole one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.qmr")));
}

TEST_F(Recorder, CancelStopsTheReadWithABreak)
{
    // The cancel request shows up at the second check, while the read is under way. The queued
    // answer then confirms it.
    progress.cancelAtCheck = 2;
    prompt.QueueAnswer(IDYES);
    std::vector<BYTE> buffer;
    std::uint64_t position = 0;
    EXPECT_FALSE(link.ReadData(0x7000, 0x7000 + 20000, position, &buffer, nullptr, TRUE, TRUE));
    EXPECT_EQ(link.m_errorText, "Data retrieval cancelled by user.");
    EXPECT_TRUE(link.m_userCancelled);
    // The break has to be processed by the simulator before it can be counted.
    inst.Sim().WaitIdle();
    // Either kind of break may be used to stop the instrument, so the two counts are added.
    EXPECT_GE(inst.Sim().SoftBreaks() + inst.Sim().HardwareBreaks(), 1);
    EXPECT_LT(buffer.size(), 20000u);
}

// Downloads from an instrument that does not answer "DC", so the data has to come through "RD"
// without a CRC.
TEST_F(Recorder, SystemLogWrappedFileAndReadsWithoutCrc)
{
    const std::string image = Image();
    inst.Sim().SetAnswersDataCommand(false);
    // The bits above the lowest two give the kind of file. Kind 1 is saved as plain bytes, while
    // the files of kind 2 in these tests get the 784-byte header.
    inst.Sim().SetFileEntry(0, {"SYSLOG", 1, 1 << 2, 0xA000, 0xA000 + 3000});
    // The lowest bit marks a file that wraps. This one has 0x2000 bytes up to the end of the
    // recorder and another 0x2000 from 0x7000, so its two pieces must be joined in that order.
    inst.Sim().SetFileEntry(1, {"WRAPS", 0, (2 << 2) | 1, 0x3E000, 0x9000});
    ASSERT_EQ(link.ReadFileList(), 2);
    EXPECT_FALSE(link.m_dataCommandSupported);

    ASSERT_EQ(link.RetrieveRecorderFile(0, FALSE, FALSE, 0, dir.File("log.txt"), FALSE), 1) << link.m_errorText;
    EXPECT_EQ(ReadFile(dir.File("log.txt")), image.substr(0xA000, 3000)); // no header

    // Remembers how many requests were logged so far, so the loop below looks only at those of
    // this download.
    const auto before = inst.Sim().BlockRequests().size();
    ASSERT_EQ(link.RetrieveRecorderFile(1, FALSE, FALSE, 0, dir.File("wraps.qmr"), FALSE), 1) << link.m_errorText;
    EXPECT_EQ(ReadFile(dir.File("wraps.qmr")).substr(784),
              image.substr(0x3E000, kRecorderBytes - 0x3E000) + image.substr(kDataStart, 0x9000 - kDataStart));
    const auto requests = inst.Sim().BlockRequests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        if (requests[i].letters == "DC") {
            EXPECT_EQ(requests[i].end - requests[i].start, 2u); // the probe, asked again
        } else {
            EXPECT_EQ(requests[i].letters, "RD");
            // One "RD" request covers at most 48 KiB, which fits the 65536-byte input queue set up
            // by the fixture.
            EXPECT_LE(requests[i].end - requests[i].start, 49152u);
        }
    }
}

TEST_F(Recorder, ReadsWithoutCrcStartOnAKibBoundaryUnlessTheDataLoggerServesThem)
{
    // The simulated instrument refuses "RD" from an address that is not a
    // multiple of 1024 unless it has the data logger.
    const std::string image = Image();
    inst.Sim().SetAnswersDataCommand(false);
    struct Case {
        const char* name;
        bool logger;
        std::uint32_t start, length;
        // Address the first "RD" request must carry. 0xA200 is rounded down to 0xA000 and the 512
        // surplus bytes are dropped; 0xA3FF drops 1023 bytes. With the data logger the address is
        // used as it is.
        std::uint32_t firstRequest;
    } cases[] = {
        {"unaligned start", false, 0xA200, 3000, 0xA000},
        {"one byte before a boundary", false, 0xA3FF, 5000, 0xA000},
        {"aligned start", false, 0xA400, 3000, 0xA400},
        {"data logger, unaligned start", true, 0xA200, 3000, 0xA200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HardwareFields hw;
        hw.recorderSize = kRecorderBytes / 65536;
        // The firmware version and the status bit are changed together, and HasTallor is checked
        // below to confirm that the link sees the intended type.
        hw.firmwareVersion = c.logger ? "3.50" : "1.50";
        hw.status = c.logger ? 0x0010 : 0;
        const Bytes hardware = testsupport::BuildHardwareConfig(hw);
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        link.m_conf.ClassifyInstrument();
        ASSERT_EQ(link.m_conf.HasTallor(), c.logger);
        // The simulator decides from its own hardware block whether to refuse an address, so it
        // must be given the change too.
        inst.Sim().SetConfiguration(AsString(hardware), inst.Sim().Head(), inst.Sim().User());
        // Finds the first "RD" request logged from the given position on. Without one it returns
        // ~0u, which matches no expected address.
        auto firstRead = [&](std::size_t from) {
            const auto requests = inst.Sim().BlockRequests();
            for (std::size_t i = from; i < requests.size(); ++i)
                if (requests[i].letters == "RD")
                    return requests[i].start;
            return ~0u;
        };

        std::size_t before = inst.Sim().BlockRequests().size();
        std::vector<BYTE> bytes;
        std::uint64_t position = 0;
        ASSERT_TRUE(link.ReadDataNoCrc(c.start, c.start + c.length, position, &bytes, nullptr, TRUE))
            << link.m_errorText;
        // The result must begin at the requested address, without the bytes read only to reach a
        // boundary.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image.substr(c.start, c.length));
        EXPECT_EQ(position, c.start + c.length);
        EXPECT_EQ(firstRead(before), c.firstRequest);

        // A data logger answers "DC" and is never read this way.
        if (c.logger)
            continue;
        inst.Sim().ClearFileTable();
        inst.Sim().SetFileEntry(0, {"ABCDEF", 0, 2 << 2, c.start, c.start + c.length});
        ASSERT_EQ(link.ReadFileList(), 1);
        // Counted again after ReadFileList, so that a block read for the listing is not taken for
        // the first request of the download.
        before = inst.Sim().BlockRequests().size();
        const std::string path = dir.File("kib.qmr");
        ASSERT_EQ(link.RetrieveRecorderFile(0, FALSE, FALSE, 0, path, FALSE), 1) << link.m_errorText;
        EXPECT_EQ(ReadFile(path).substr(784), image.substr(c.start, c.length));
        EXPECT_EQ(firstRead(before), c.firstRequest);
    }
}

TEST_F(Recorder, EntriesBeyondTheRecorderAreListedEmptyAndNeverRead)
{
    // A table with a valid check word whose addresses leave the recorder
    // (256 KiB, data from 0x7000): such entries list 0 bytes and are not read.
    const std::string image = Image();
    struct Case {
        const char* what;
        File file;
        std::uint64_t size;
    } cases[] = {
        {"inside", {"GOOD", 0, 2 << 2, 0x7000, 0x8000}, 0x1000},
        {"ending at the recorder's end", {"EDGE", 0, 2 << 2, 0x3F000, kRecorderBytes}, 0x1000},
        {"ending near 4 GiB", {"HUGE", 0, 2 << 2, 0x8000, 0xFFFFF000u}, 0},
        {"starting past the end", {"PAST", 0, 2 << 2, 0x50000, 0x51000}, 0},
        {"starting inside the file table", {"LOW", 0, 2 << 2, 0x100, 0x2000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inst.Sim().ClearFileTable();
        inst.Sim().SetFileEntry(0, c.file);
        ASSERT_EQ(link.ReadFileList(), 1);
        std::string name, readOnly, comment;
        // No case expects 99, so a size that is not written is noticed.
        std::uint64_t size = 99;
        double first = 0.0;
        ASSERT_TRUE(link.GetFileInfo(0, name, size, readOnly, comment, first));
        EXPECT_EQ(size, c.size);

        const auto before = inst.Sim().BlockRequests().size();
        const std::string path = dir.File(std::string(c.file.name.c_str()) + ".qmr");
        // An entry with a bad address yields 0 files written. That differs from 0xFFFF, which
        // stands for a failed retrieval.
        const WORD written = link.RetrieveRecorderFile(0, FALSE, FALSE, 0, path, TRUE);
        if (c.size == 0) {
            EXPECT_EQ(written, 0);
            // A request may end exactly at the recorder's size, since end addresses are exclusive.
            // For the same reason the file ending at 0x40000 is accepted whole.
            for (std::size_t i = before; i < inst.Sim().BlockRequests().size(); ++i)
                EXPECT_LE(inst.Sim().BlockRequests()[i].end, kRecorderBytes);
        } else {
            ASSERT_EQ(written, 1) << link.m_errorText;
            EXPECT_EQ(ReadFile(path).substr(784), image.substr(c.file.start, c.size));
        }
    }
    // A read asked for past the end stops at the recorder's end.
    std::vector<BYTE> bytes;
    std::uint64_t position = 0;
    // The range asks for 5100 bytes, of which 100 exist. The read succeeds with those 100 and
    // neither fails nor wraps to the start.
    ASSERT_TRUE(link.ReadData(kRecorderBytes - 100, kRecorderBytes + 5000, position, &bytes, nullptr, TRUE, TRUE));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image.substr(kRecorderBytes - 100));
}

TEST_F(Recorder, EraseKeepsReadOnlyFiles)
{
    // An instrument with the data logger and its SD card ready.
    testsupport::HardwareFields hw;
    hw.recorderSize = kRecorderBytes / 65536;
    hw.firmwareVersion = "3.50";
    hw.status = 0x0010 | 0x0400 | 0x2000;
    const Bytes hardware = testsupport::BuildHardwareConfig(hw);
    std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
    inst.Sim().SetConfiguration(AsString(hardware), inst.Sim().Head(), inst.Sim().User());
    for (BOOL report : {FALSE, TRUE}) {
        // Format removes the erasable file, so both entries are set again for each pass.
        inst.Sim().SetFileEntry(0, {"KEEP", 0x80, 2 << 2, 0x7000, 0x8000});
        inst.Sim().SetFileEntry(1, {"GONE", 0, 2 << 2, 0x8000, 0x9000});
        // Drops the prompts of the pass before, so the count below belongs to this call alone.
        prompt.Clear();
        ASSERT_TRUE(link.Format(report)) << link.m_errorText;
        // The read-only file is the one that remains, whether or not it is reported.
        EXPECT_EQ(link.ReadFAT(), 1);
        ASSERT_EQ(prompt.Count(), report ? 1u : 0u);
        if (report) {
            EXPECT_EQ(prompt.History()[0].text, "1 read-only file(s) could not be erased!");
        }
    }
    // No card: nothing is erased.
    link.m_conf.SetHardwareWord(9, 0x0010);
    inst.Sim().ClearLog();
    EXPECT_FALSE(link.Format(TRUE));
    // The link must refuse before it sends "FO", because an erase could not be undone.
    EXPECT_EQ(inst.Sim().CountOf("FO"), 0u);
}

} // namespace
