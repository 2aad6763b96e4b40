// Head configuration and gain table uploads, and the pressure offset step
// of the calibration, against the simulator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "comm/xq_comm.h"
#include "platform/file.h"
#include "support/config_builders.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"

using testsupport::Bytes;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;

namespace {

// The range constructor takes its length from the vector, so zero bytes inside a record survive
// and whole records can be compared as strings.
std::string S(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Reads the n-th little-endian 16-bit word, n counting words and not bytes: 111 gives bytes 222
// and 223. The casts to uint8_t matter where char is signed, since a byte such as 0x90 would
// otherwise be sign-extended and spoil the high byte. The record must hold at least 2n + 2 bytes;
// nothing checks this.
WORD WordOf(const std::string& record, int n)
{
    const auto at = static_cast<std::size_t>(2 * n);
    return static_cast<WORD>(static_cast<std::uint8_t>(record[at]) | (static_cast<std::uint8_t>(record[at + 1]) << 8));
}

WORD HeadChecksum(const std::string& head)
{
    // The record's words summed with the start value, the last word excluded.
    CXqConf conf;
    // Works on a scratch configuration, so the caller's string keeps its own checksum word. The
    // copy reads kHeadSize bytes whatever the string's length, so a shorter head must not be
    // passed.
    std::memcpy(conf.Head().data(), head.data(), CXqConf::kHeadSize);
    return conf.UpdateHeadChecksum();
}

// Gives a test a link and a simulated instrument that start with the same hardware and head
// records. Tests that change one side's records afterwards have to keep the other in step
// themselves.
class Head : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inst.Connect(link));
        link.SetReadTimeouts(0, 0, 300);
        // Failures are then read from m_errorText rather than through a message prompt.
        link.m_showErrors = 0;
        // Set by hand, so the uploads start in command mode without a state query or a break
        // first.
        link.m_state = protocol::kStateCommand;
        testsupport::HardwareFields hw;
        hw.recorderSize = 4;
        const Bytes hardware = testsupport::BuildHardwareConfig(hw);
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        const Bytes head = testsupport::BuildHeadConfig();
        std::copy(head.begin(), head.end(), link.m_conf.Head().begin());
        // Comes after both copies because the classification can only go by what m_conf holds at
        // that moment.
        link.m_conf.ClassifyInstrument();
        inst.Sim().SetConfiguration(S(hardware), S(head), S(testsupport::BuildUserConfig()));
    }

    // Members are destroyed in reverse order: the link goes before the simulator it is connected
    // to, and the prompt scope before the prompt it refers to. Keep this order when adding
    // members.
    SimulatedInstrument inst{LineKind::InProcess};
    CXqComm link;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope promptScope{prompt};
    testsupport::TempDir dir;
};

TEST_F(Head, LinkRecordIsWrittenReadBackAndTheRecorderErased)
{
    // Word 62 occupies bytes 124 and 125 of the record, so behind the two command letters it is
    // found at 126 and 127, low byte 0x34 first.
    link.m_conf.SetHeadWord(62, 0x1234);
    ASSERT_TRUE(link.WriteHeadConfig("", TRUE)) << link.m_errorText;
    const auto writes = inst.Sim().HeadWrites();
    ASSERT_EQ(writes.size(), 1u);
    const std::string sent = writes[0];
    ASSERT_EQ(sent.size(), 2u + 224u);
    EXPECT_EQ(sent.substr(0, 2), "HC");
    // All 224 bytes are compared, checksum word included, so the link's own record must hold the
    // same checksum as the one sent.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(link.m_conf.Head().data()), 224), sent.substr(2));
    EXPECT_EQ(static_cast<std::uint8_t>(sent[2 + 124]) | (static_cast<std::uint8_t>(sent[2 + 125]) << 8), 0x1234);
    EXPECT_EQ(inst.Sim().CountOf("FO"), 1u);
    // Without formatRecorder the recorder is left alone.
    ASSERT_TRUE(link.WriteHeadConfig("", FALSE));
    EXPECT_EQ(inst.Sim().CountOf("FO"), 1u);
}

TEST_F(Head, PointeloUploadsWithHpAndKeepsItsRecorder)
{
    struct Case {
        const char* headId;
        std::size_t sentBytes;   // of the head record after "HP"
    };
    const Case cases[] = {
        {"YPW 0042", 166},   // a YPW probe takes the short record
        {"PHD 0042", 224},
    };
    testsupport::HardwareFields hw;
    hw.identification = "PTO 1234";
    const Bytes hardware = testsupport::BuildHardwareConfig(hw);
    // The classification is not repeated after this copy. The type checked after the upload
    // therefore has to be settled inside WriteHeadConfig, from the new hardware record.
    std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
    inst.Sim().SetConfiguration(S(hardware), S(testsupport::BuildHeadConfig()), S(testsupport::BuildUserConfig()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headId);
        inst.Sim().SetHeadIdentification(c.headId);
        // The simulator has to be told how many bytes follow "HP", since the length depends on the
        // probe.
        inst.Sim().SetProbeHeadBytes(c.sentBytes);
        // Gives the two uploads different contents, 0x22A6 and 0x22E0, so a record left from the
        // first case cannot pass for the second. Bytes 124 and 125 also lie within the short
        // record of 166 bytes.
        link.m_conf.SetHeadWord(62, static_cast<WORD>(0x2200 + c.sentBytes));
        ASSERT_TRUE(link.WriteHeadConfig("", TRUE)) << link.m_errorText;
        EXPECT_EQ(link.m_instrumentType, kInstrumentPointelo);
        const std::string sent = inst.Sim().HeadWrites().back();
        ASSERT_EQ(sent.size(), 2 + c.sentBytes);
        EXPECT_EQ(sent.substr(0, 2), "HP");
        EXPECT_EQ(sent.substr(2), std::string(reinterpret_cast<const char*>(link.m_conf.Head().data()), c.sentBytes));
        // After a short upload, bytes 166 to 221 agree because both sides began with the same
        // built head. The checksum word at 222 is left out, as the short record does not carry it.
        EXPECT_EQ(inst.Sim().Head().substr(0, 222),
                  std::string(reinterpret_cast<const char*>(link.m_conf.Head().data()), 222));
    }
    // No recorder format follows a Pointelo's upload.
    EXPECT_EQ(inst.Sim().CountOf("FO"), 0u);
    EXPECT_EQ(inst.Sim().CountOf("HC"), 0u);
}

TEST_F(Head, ProbeFilesOnAPointeloWithAYpwProbe)
{
    testsupport::HardwareFields hw;
    hw.identification = "PTO 1234";
    const Bytes hardware = testsupport::BuildHardwareConfig(hw);
    std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
    inst.Sim().SetConfiguration(S(hardware), S(testsupport::BuildHeadConfig()), S(testsupport::BuildUserConfig()));
    inst.Sim().SetHeadIdentification("YPW 0042");
    // The probe is a YPW, yet 224 bytes are expected here: the short form of 166 applies to the
    // link's own record, not to one built from a probe file.
    inst.Sim().SetProbeHeadBytes(224);
    std::string probe(166, '\0');
    probe.replace(10, 6, "654321");
    probe[18] = 3;
    const float one = 1.0f;
    // Offset 120 is where BuildProbeHead finds the first of nine matrix values; 1.0 becomes 4096
    // in the head record.
    std::memcpy(&probe[120], &one, 4);

    // The record built from the file goes whole, with its checksum, and is read back.
    ASSERT_TRUE(link.WriteHeadConfig(dir.Write("probe.bin", probe), TRUE)) << link.m_errorText;
    const std::string sent = inst.Sim().HeadWrites().back();
    ASSERT_EQ(sent.size(), 2u + 224u);
    EXPECT_EQ(sent.substr(0, 2), "HP");
    // The expected record comes from the link's own builder, so this comparison covers the
    // transfer. The conversion of the fields is checked separately, in the ProbeHead test.
    const CXqConf::HeadConfig built = CXqComm::BuildProbeHead(reinterpret_cast<const BYTE*>(probe.data()));
    EXPECT_EQ(sent.substr(2, 222), std::string(reinterpret_cast<const char*>(built.data()), 222));
    // Position 12 is the two command letters plus offset 10 of the record, where the builder puts
    // "YPW" in front of the file's six digits.
    EXPECT_EQ(sent.substr(12, 9), "YPW654321");
    EXPECT_EQ(WordOf(sent.substr(2), 111), HeadChecksum(sent.substr(2)));
    EXPECT_EQ(inst.Sim().CountOf("FO"), 0u);

    // A file two bytes short passes the length test and is refused on reading.
    const std::size_t writes = inst.Sim().HeadWrites().size();
    EXPECT_FALSE(link.WriteHeadConfig(dir.Write("short.bin", probe.substr(0, 164)), FALSE));
    // Finding the text at position 0 is a prefix test, so further detail may follow. The number
    // after the operation name tells which check refused the file.
    EXPECT_EQ(link.m_errorText.rfind("Command failed! (WriteHeadConfig:2)\rInvalid or corrupted file.", 0), 0u)
        << link.m_errorText;
    EXPECT_EQ(inst.Sim().HeadWrites().size(), writes);
}

TEST_F(Head, HeadFiles)
{
    std::string head = S(testsupport::BuildHeadConfig());
    std::string unchecked = head;
    unchecked[222] = unchecked[223] = 0;
    unchecked[40] ^= 0x11;   // any content: the checksum is not tested
    std::string flagged = head;
    flagged[5] |= 0x04;      // an extension is flagged but not in the file
    // Computed after the flag is set, because the sum covers byte 5, and stored low byte first.
    // The missing extension is then what is left to refuse.
    const WORD flaggedSum = HeadChecksum(flagged);
    flagged[222] = static_cast<char>(flaggedSum & 0xFF);
    flagged[223] = static_cast<char>(flaggedSum >> 8);
    struct Case {
        const char* name;
        std::string content;
        bool ok;
        std::string error;   // the operation name of a refusal
        std::size_t sentBytes;
    };
    // The file's length picks the check that refuses it: 200 bytes fail the length test (1), while
    // 222 bytes pass it and fail when the head is read (3). With 96 extra bytes and no extension
    // flag, 320 bytes are accepted and the surplus is not sent.
    const Case cases[] = {
        {"plain", head, true, "", 224},
        {"no checksum", unchecked, true, "", 224},
        {"extension not flagged", head + std::string(96, '\x90'), true, "", 224},
        {"extension missing", flagged, false, " (WriteHeadConfig:5)", 0},
        {"bad length", head.substr(0, 200), false, " (WriteHeadConfig:1)", 0},
        {"two short", head.substr(0, 222), false, " (WriteHeadConfig:3)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = inst.Sim().HeadWrites().size();
        const std::string path = dir.Write(std::string(c.name) + ".bin", c.content);
        EXPECT_EQ(link.WriteHeadConfig(path, FALSE), c.ok ? TRUE : FALSE) << link.m_errorText;
        const auto writes = inst.Sim().HeadWrites();
        if (c.ok) {
            ASSERT_EQ(writes.size(), before + 1);
            EXPECT_EQ(writes.back().size(), 2 + c.sentBytes);
            const std::string sentHead = writes.back().substr(2, 224);
            const WORD sum = static_cast<WORD>(static_cast<std::uint8_t>(sentHead[222]) |
                                               (static_cast<std::uint8_t>(sentHead[223]) << 8));
            // The checksum is made anew for the upload, so even the file whose last word was
            // zeroed goes out with a valid one.
            EXPECT_EQ(sum, HeadChecksum(sentHead));
            EXPECT_EQ(sentHead.substr(0, 222), c.content.substr(0, 222));
        } else {
            EXPECT_EQ(writes.size(), before);
            EXPECT_EQ(link.m_errorText.rfind("Command failed!" + c.error + "\rInvalid or corrupted file.", 0), 0u)
                << link.m_errorText;
        }
        // Reading a file with a wrong checksum must not leave the checking switched off for later
        // records, whether the file was accepted or refused.
        EXPECT_TRUE(link.m_conf.ChecksumsEnforced());
    }
    // A file that cannot be found is reported with its path and without a number after the
    // operation name.
    EXPECT_FALSE(link.WriteHeadConfig(dir.File("missing.bin"), FALSE));
    EXPECT_EQ(link.m_errorText.rfind("Command failed! (WriteHeadConfig)\r\r" + dir.File("missing.bin") +
                                         "\rFile not found.",
                                     0),
              0u);
}

TEST(ProbeHead, FieldsAndClampedValues)
{
    std::array<BYTE, 166> probe{};
    std::memcpy(&probe[10], "123456", 6);
    probe[16] = static_cast<BYTE>(-5);
    probe[18] = 3;
    const std::int16_t raw = -1251;
    std::memcpy(&probe[20], &raw, 2);
    // Scaled by 4096 and cut toward zero: 0.5 gives 2048 and 7.99 gives 32727 (from 32727.04). 100
    // and -100 exceed 16 bits and are clamped, NaN becomes 0, and -8 lands exactly on -32768.
    const float matrix[9] = {0.5f, -1.25f, 100.0f, -100.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f,
                             1.0f, 7.99f,  -8.0f};
    std::memcpy(&probe[120], matrix, sizeof matrix);
    const CXqConf::HeadConfig head = CXqComm::BuildProbeHead(probe.data());
    // Takes a byte offset, unlike WordOf, and returns a signed value: bytes 0xFB 0xFF read as -5.
    auto word = [&](int at) { return static_cast<std::int16_t>(head[at] | (head[at + 1] << 8)); };
    EXPECT_EQ(head[0], 0xA5);
    EXPECT_EQ(head[1], 0x04);
    EXPECT_EQ(word(2), 0x70);
    EXPECT_EQ(word(6), 10000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&head[10]), 12), std::string("YPW123456\0\0\0", 12));
    EXPECT_EQ(word(200), -5);
    EXPECT_EQ(word(220), 3);
    EXPECT_EQ(word(198), -1000);   // -1251 * 1000 / 1250 = -1000.8, toward zero
    const std::int16_t expected[9] = {2048, -5120, 32767, -32768, 0, 0, 4096, 32727, -32768};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(word(30 + 2 * i), expected[i]) << i;
}

TEST_F(Head, GainTableUpToItsLimit)
{
    const std::string table(CXqComm::kGainTableMax, '\x5A');
    const std::string path = dir.Write("gain.bin", table);
    // Not a Pointelo: nothing is sent.
    EXPECT_FALSE(link.WriteGainTable(path));
    EXPECT_EQ(inst.Sim().CountOf("WG"), 0u);

    // WriteGainTable goes by the link's type, so setting it here is enough to open the path
    // refused above.
    link.m_instrumentType = kInstrumentPointelo;
    inst.Sim().SetGainTableBytes(table.size());
    ASSERT_TRUE(link.WriteGainTable(path)) << link.m_errorText;
    EXPECT_EQ(inst.Sim().GainTable(), table);

    // One byte over the limit is refused before anything is sent, which is why "WG" still counts 1
    // below.
    EXPECT_FALSE(link.WriteGainTable(dir.Write("big.bin", table + "x")));
    EXPECT_EQ(link.m_errorText, "Command failed! (WriteGainTable)\rInvalid or corrupted file.");
    EXPECT_EQ(inst.Sim().CountOf("WG"), 1u);
}

TEST_F(Head, PressureOffsetStepKeepsTheInstrumentsRange)
{
    // k is the difference from the reference times 1000 and is added to the stored offset: (10.0 -
    // 9.0) * 1000 = 1000, and -10000 + 1000 = -9000. That result is still accepted; one unit more
    // is not.
    struct Case {
        double measured;     // dbar, against a reference of 10.0
        bool sent;
        std::int16_t offset;
        bool failed;
    };
    const Case cases[] = {
        {9.0, true, -9000, false},      // k = 1000
        {8.999, false, -10000, true},   // k = 1001 would give -8999
        {9.95, false, -10000, false},   // k = 50: close enough, nothing sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        inst.Sim().SetPressureOffset(-10000);
        // Both flags are cleared per case, as the refused offset sets them and would otherwise
        // decide the outcome of the case after it.
        link.m_pressCalDone = 0;
        link.m_pressCalFailed = 0;
        const std::size_t before = inst.Sim().CountOf("OS");
        link.WritePressureOffset(c.measured, 10.0);
        link.StopMeasuring();
        EXPECT_EQ(inst.Sim().CountOf("OS") - before, c.sent ? 1u : 0u);
        EXPECT_EQ(inst.Sim().PressureOffset(), c.offset);
        EXPECT_EQ(link.m_pressCalFailed != 0, c.failed);
        // A refused offset ends the calibration as well.
        EXPECT_EQ(link.m_pressCalDone != 0, !c.sent);
    }
}

TEST_F(Head, PressureStepsMoveTheHeadCoefficient)
{
    struct Case {
        WORD a0;
        double measured;   // against a reference of 10.0 dbar
        WORD expected;
        bool done;
    };
    const Case cases[] = {
        {20000, 9.0, 19000, true},   // final step: d = 1 dbar = 1000 units at A1 = 4096
        {20000, 0.0, 19000, false},  // shift step: the sensor reads nothing
        {0x3333, 0.0, 0, false},     // the first shift starts from the bottom of the range
        {500, 9.0, 0, false},        // below the range: taken as 0 and not done
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a0);
        // Word 2 holds bytes 4 and 5, so this also clears the extension flag in byte 5 and the
        // head is uploaded without an extension.
        link.m_conf.SetHeadWord(2, 0);
        link.m_conf.SetHeadWord(60, 0);
        link.m_conf.SetHeadWord(61, 4096);
        link.m_conf.SetHeadWord(62, c.a0);
        // Needed before the call: with this flag set, SetPressureOffset returns TRUE without
        // changing the coefficient.
        link.m_pressCalDone = 0;
        link.m_pressCalAttempts = 0;
        EXPECT_TRUE(link.SetPressureOffset(c.measured, 10.0)) << link.m_errorText;
        link.StopMeasuring();
        // Read from the simulator, not from the link's record, so the new coefficient must really
        // have been uploaded.
        const std::string head = inst.Sim().Head();
        EXPECT_EQ(static_cast<std::uint8_t>(head[124]) | (static_cast<std::uint8_t>(head[125]) << 8), c.expected);
        EXPECT_EQ(link.m_pressCalDone != 0, c.done);
    }
    // After a final step nothing changes until the dialog clears the flag.
    const std::size_t writes = inst.Sim().HeadWrites().size();
    link.m_pressCalDone = 1;
    // A difference of 5 dbar would normally call for a step, yet the call succeeds and uploads
    // nothing.
    EXPECT_TRUE(link.SetPressureOffset(5.0, 10.0));
    EXPECT_EQ(inst.Sim().HeadWrites().size(), writes);
}

}  // namespace
