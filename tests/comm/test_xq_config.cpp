// Configuration transfer, station records, configuration files and the
// checks of a planned configuration, against the simulated instrument.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "comm/xq_comm.h"
#include "config/record_helpers.h"
#include "platform/file.h"
#include "platform/string_table.h"
#include "support/config_builders.h"
#include "support/file_size_limit.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"

using testsupport::Bytes;
using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;
using Fault = InstrumentSimulator::Fault;

namespace
{

using testsupport::AsString;

// Copies the characters one to one, zero bytes included, so that a record the simulator hands out
// as a string can be viewed as bytes and given to CalcChecksum.
Bytes B(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Sets nothing but the words map and leaves the other fields at their defaults. The key is a word
// number, not a byte offset: {17, 20} puts 20 into word 17, which is bytes 34 and 35 of the
// record.
testsupport::UserFields Words(std::map<int, WORD> words)
{
    testsupport::UserFields f;
    f.words = std::move(words);
    return f;
}

// Takes a byte offset, so word n is read at 2 * n, and byte + 1 must still lie inside the string.
// The low byte comes first: 0x2C 0x01 gives 0x012C, or 300. The casts to BYTE matter where char is
// signed, since a byte of 0x80 or more would otherwise be sign-extended and fill the high bits of
// the result.
WORD WordAt(const std::string& s, std::size_t byte)
{
    return static_cast<WORD>(static_cast<BYTE>(s[byte]) | (static_cast<BYTE>(s[byte + 1]) << 8));
}

// Connects a fresh link to a simulated instrument for each test; the tests set the simulator's
// records, call the link and then compare what the link holds, what the simulator holds and which
// commands were logged. The order of the members counts: they are destroyed in reverse, so the
// link goes before the instrument it is connected to, and the prompt scope before the prompt it
// was given.
class Config : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a link that
        // is not connected. Messages are then turned off and the state is set to command mode,
        // because ReadAllConfig refuses to send anything while the link believes that the
        // instrument is measuring.
        ASSERT_TRUE(inst.Connect(link));
        link.m_showErrors = 0;
        link.m_state = protocol::kStateCommand;
    }

    // The instrument's records from field values.
    void Instrument(const testsupport::HardwareFields& hw, const testsupport::HeadFields& head,
                    const testsupport::UserFields& user = {})
    {
        // The builders are called without their namespace and are found through the type of their
        // argument. A call without an argument, as in DamagedRecordsAreRefused, has to name
        // testsupport. The simulator gets the three records in one step; the link knows nothing of
        // them until it reads.
        inst.Sim().SetConfiguration(AsString(BuildHardwareConfig(hw)), AsString(BuildHeadConfig(head)),
                                    AsString(BuildUserConfig(user)));
    }

    // An instrument of the given identification and head serial, read.
    void ReadInstrument(const std::string& identification, const std::string& headSerial)
    {
        // The identification and the head serial together select the instrument family in these
        // tests: "CRV 0001" is a Z-cell with head "HDZ123" and a Ravik with "EAQ123". Reading also
        // replaces the link's records, so a loop over cases can go from one family to the next
        // with the same link.
        testsupport::HardwareFields hw;
        hw.identification = identification;
        testsupport::HeadFields head;
        head.serial = headSerial;
        Instrument(hw, head);
        ASSERT_TRUE(link.ReadAllConfig()) << link.m_errorText;
    }

    SimulatedInstrument inst{LineKind::InProcess};
    CXqComm link;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope promptScope{prompt};
};

// ---------------------------------------------------------------------------
// Reading

TEST_F(Config, ReadAllInstallsTheInstrumentsRecords)
{
    testsupport::HeadFields head;
    head.sensorFlags = 0x0007 | (1u << 10); // with an extended head record
    Instrument({}, head, Words({{9, 3}, {17, 20}}));
    inst.Sim().SetExtHead(AsString(testsupport::BuildExtHeadConfig(0x20)));

    ASSERT_TRUE(link.ReadAllConfig()) << link.m_errorText;
    EXPECT_TRUE(link.m_configValid);
    EXPECT_EQ(link.m_instrumentType, kInstrumentQumo);
    // Whole records are compared, so a byte lost or altered on the way fails here even if no other
    // check looks at it. The link's records are copied into Bytes first because AsString is used
    // on that type.
    EXPECT_EQ(AsString(Bytes(link.m_conf.Hardware().begin(), link.m_conf.Hardware().end())), inst.Sim().Hardware());
    EXPECT_EQ(AsString(Bytes(link.m_conf.Head().begin(), link.m_conf.Head().end())), inst.Sim().Head());
    EXPECT_EQ(AsString(Bytes(link.m_conf.User().begin(), link.m_conf.User().end())), inst.Sim().User());
    // 0x24 is the 0x20 given to the builder with bit 0x04 set as well.
    EXPECT_EQ(link.m_conf.ExtHead()[4], BYTE(0x24));
    EXPECT_EQ(inst.Sim().CountOf("GT"), 1u);
}

TEST_F(Config, ReadAllByState)
{
    struct Case {
        WORD state;
        bool sent;
    } cases[] = {
        {protocol::kStateCommand, true}, {protocol::kStateDataRetrieval, true}, {protocol::kStateMeasuring, false}};
    for (const Case& c : cases) {
        // The log is cleared for each state so that the count of "GA" belongs to this round alone.
        // The simulator and the link are given the same state, and in the measuring state the link
        // has to refuse by itself, before "GA" goes out.
        inst.Sim().ClearLog();
        inst.Sim().SetState(c.state);
        link.m_state = c.state;
        EXPECT_EQ(link.ReadAllConfig(), c.sent ? TRUE : FALSE) << c.state;
        EXPECT_EQ(inst.Sim().CountOf("GA"), c.sent ? 1u : 0u) << c.state;
        if (!c.sent) {
            EXPECT_EQ(link.m_errorId, DWORD(IDS_NOT_IN_COMMAND_MODE));
            EXPECT_EQ(link.m_errorText, "Command failed! (ReadAllConfig)\rInstrument not in command mode.");
        }
    }
}

TEST_F(Config, HardwareRecordOfTheSecondIdOnlyThroughGP)
{
    // The same record is offered to two readers. ReadAllConfig refuses the second id as an invalid
    // header, while ReadProdConfig accepts it and installs the record, which shows in byte 1,
    // where the id is kept.
    testsupport::HardwareFields hw;
    hw.id = CXqConf::kHardwareId2;
    Instrument(hw, {});
    EXPECT_FALSE(link.ReadAllConfig());
    EXPECT_EQ(link.m_errorId, DWORD(IDS_INVALID_DATA_HEADER));
    EXPECT_NE(link.m_errorText.find("(ReadAllConfig)\rInvalid data header."), std::string::npos);
    EXPECT_TRUE(link.ReadProdConfig()) << link.m_errorText;
    EXPECT_EQ(link.m_conf.Hardware()[1], CXqConf::kHardwareId2);
}

TEST_F(Config, ZeroBeamCountBecomesThree)
{
    testsupport::HeadFields head;
    head.beams = 0;
    Instrument({}, head);
    // Byte 222 is word 111, the checksum of the head record as the instrument sent it. It is kept
    // here because the two reads below treat it differently.
    const WORD received = WordAt(inst.Sim().Head(), 222);

    ASSERT_TRUE(link.ReadAllConfig());
    EXPECT_EQ(link.m_conf.GetNumberOfBeams(), 3);
    // Changing the beam count from 0 to 3 would leave the received checksum wrong, so after
    // ReadAllConfig the word must match a sum taken over the corrected record.
    EXPECT_EQ(link.m_conf.GetHeadWord(111), CalcChecksum(ByteView(link.m_conf.Head()), 111));

    // Cleared so that the three beams found below cannot be left over from the first read.
    // ReadHeadConfig reports three beams too, but keeps the checksum word it received.
    link.m_conf.Head().fill(0);
    ASSERT_TRUE(link.ReadHeadConfig(FALSE));
    EXPECT_EQ(link.m_conf.GetNumberOfBeams(), 3);
    EXPECT_EQ(link.m_conf.GetHeadWord(111), received); // as received
}

TEST_F(Config, PointeloWithoutProbe)
{
    testsupport::HardwareFields hw;
    hw.identification = "PTO 0001";
    hw.analog1A0 = 3; // word 16: no probe attached
    testsupport::HeadFields head;
    head.serial = "YPW123456";
    Instrument(hw, head);
    ASSERT_TRUE(link.ReadAllConfig()) << link.m_errorText;
    EXPECT_EQ(link.m_instrumentType, kInstrumentPointelo);
    // The simulator's head record carries "YPW123456", so this text can only have been put there
    // by the link. Without a probe the received head is replaced, not merely flagged.
    EXPECT_EQ(link.m_conf.GetHeadSerialNumber(), "NO PROBE");
    EXPECT_NE(link.m_conf.GetHeadFrequency(), 1000); // the received head was not taken
}

TEST_F(Config, DamagedRecordsAreRefused)
{
    // A user record with a wrong checksum: refused while checksums are
    // enforced, taken over when they are not.
    Bytes user = testsupport::BuildUserConfig(Words({{9, 3}}));
    // Byte 510 is the low half of word 255, the checksum, so the settings themselves stay intact.
    // An exclusive-or with a value other than zero always changes the byte, whatever checksum the
    // builder had computed.
    user[510] ^= 0x55;
    inst.Sim().SetConfiguration(AsString(testsupport::BuildHardwareConfig()), AsString(testsupport::BuildHeadConfig()),
                                AsString(user));
    EXPECT_FALSE(link.ReadAllConfig());
    EXPECT_EQ(link.m_errorId, DWORD(IDS_CHECKSUM_ERROR));
    link.m_conf.SetChecksumsEnforced(false);
    EXPECT_TRUE(link.ReadAllConfig());
    // The damaged byte is still there: with enforcement off the record is taken as it came, and
    // the checksum is not put right on the way in.
    EXPECT_EQ(link.m_conf.User()[510], user[510]);
}

TEST_F(Config, RefusedReadCarriesTheInstrumentsReason)
{
    // The refused "GH" makes the link ask once with "GE" for the reason, and the text for reason 7
    // is added to the message. The comparison with rfind from position 0 tests how the message
    // starts, so more text may follow.
    inst.Sim().RefuseWithReason("GH", 7);
    EXPECT_FALSE(link.ReadHeadConfig(FALSE));
    EXPECT_EQ(link.m_errorText.rfind("Command failed! (ReadHeadConfig)\rAcknowledge not received." +
                                         GetErrorText(7, IDS_ACK_NOT_RECEIVED),
                                     0),
              0u)
        << link.m_errorText;
    EXPECT_EQ(inst.Sim().CountOf("GE"), 1u);
}

// ---------------------------------------------------------------------------
// Writing

struct WriteCase {
    const char* name;
    std::string identification;
    std::string headSerial;
    // Word numbers and values that are set in the link's copy after the read and before the write.
    // A word that appears in the expected map but not here is one the test has not set itself.
    std::map<int, WORD> words;
    std::map<int, WORD> expected; // words the instrument must hold afterwards
};

TEST_F(Config, WriteWithReadBackForEachFamily)
{
    // The Stilon and Ravik rows look at words that the test does not set. Word 227 must arrive as
    // 11, or as 5 once word 225 is 1. The negative Ravik values are compared as 16-bit words: -246
    // is 0xFF0A and -195 is 0xFF3D.
    const WriteCase cases[] = {
        {"Stilon", "STI 0001", "STH100", {{8, 1024}, {9, 3}, {5, 1000}}, {{227, 11}}},
        {"Stilon halved", "STI 0001", "STH100", {{8, 1024}, {9, 3}, {5, 1000}, {225, 1}}, {{227, 5}}},
        {"Z-cell", "CRV 0001", "HDZ123", {{34, 0x8000}}, {{34, 0x8000}}},
        {"Ravik", "CRV 0001", "EAQ123", {{9, 3}}, {{243, 0}, {247, WORD(-246)}, {254, WORD(-195)}}},
        {"Qumo", "QMR 0001", "QMR100", {{9, 3}, {17, 30}}, {{17, 30}}},
        {"Pointelo", "PTO 0001", "PTH100", {{8, 2000}}, {{8, 2000}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReadInstrument(c.identification, c.headSerial);
        for (const auto& [n, v] : c.words)
            link.m_conf.SetUserWord(n, v);
        ASSERT_TRUE(link.WriteConfig()) << link.m_errorText;
        const std::string held = inst.Sim().User();
        // Has to stop the test when it fails, because the checks below index the string up to byte
        // 511.
        ASSERT_EQ(held.size(), 512u);
        for (const auto& [n, v] : c.expected)
            EXPECT_EQ(WordAt(held, 2 * n), v) << "word " << n;
        // SetUserWord has changed settings since the read, so the checksum that came with the
        // record no longer needs to fit. The sum over words 0 to 254 must agree with the one the
        // instrument now holds in word 255.
        EXPECT_EQ(WordAt(held, 510), CalcChecksum(ByteView(B(held)), 255));
        EXPECT_EQ(prompt.Count(), 0u);
    }
}

TEST_F(Config, WriteRefusals)
{
    // Each refusal writes nothing.
    struct Case {
        const char* name;
        std::string identification, headSerial;
        std::map<int, WORD> words;
        // With 0 the prompt must not be used at all; otherwise the answer is queued before the
        // write, and exactly one question must have been asked.
        int answer; // to the Z-cell question, 0: none asked
        DWORD errorId;
        std::string textStart;
    } cases[] = {
        {"Stilon without beams",
         "STI 0001",
         "STH100",
         {{8, 1024}, {9, 0}, {5, 1000}},
         0,
         IDS_CONFIG_MAY_BE_INVALID,
         "Command failed! (WriteConfig)\r\rThe configuration may be invalid."},
        {"Stilon without sampling word",
         "STI 0001",
         "STH100",
         {{8, 1024}, {9, 3}, {5, 0}},
         0,
         IDS_CONFIG_MAY_BE_INVALID,
         "Command failed! (WriteConfig)\r\rThe configuration may be invalid."},
        {"Z-cell plan, ordinary head",
         "CRV 0001",
         "HDP123",
         {{34, 0x8000}},
         0,
         IDS_NOT_IN_COMMAND_MODE,
         "WriteConfig command failed!\rThe instrument is not equipped with a Z-cell head."},
        {"Z-cell head, ordinary plan, No", "CRV 0001", "HDZ123", {{34, 0}}, IDNO, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadInstrument(c.identification, c.headSerial);
        // The link is shared by the cases and keeps its last error. Without this reset, the case
        // answered with No, which expects an error id of 0, would see the id of the case before
        // it.
        link.m_errorId = 0;
        link.m_errorText.clear();
        for (const auto& [n, v] : c.words)
            link.m_conf.SetUserWord(n, v);
        prompt.Clear();
        if (c.answer != 0)
            prompt.QueueAnswer(c.answer);
        inst.Sim().ClearLog();
        EXPECT_FALSE(link.WriteConfig());
        // "CC" is the command that carries the user record, so a count of zero proves that the
        // refusal came before anything was written and not from the instrument.
        EXPECT_EQ(inst.Sim().CountOf("CC"), 0u);
        EXPECT_EQ(link.m_errorId, c.errorId);
        EXPECT_EQ(link.m_errorText.rfind(c.textStart, 0), 0u) << link.m_errorText;
        EXPECT_EQ(prompt.Count(), c.answer != 0 ? 1u : 0u);
    }
}

TEST_F(Config, RefusedWriteExplainedByTheInstrument)
{
    // The firmware version decides how a refused write is explained. With 2.10 the instrument's
    // own reason, here 12, follows the heading directly; with 1.50 the link adds its general
    // advice and must not send "GE".
    testsupport::HardwareFields hw;
    hw.firmwareVersion = "2.10";
    Instrument(hw, {});
    ASSERT_TRUE(link.ReadAllConfig());
    inst.Sim().RefuseWithReason("CC", 12);
    EXPECT_FALSE(link.WriteConfig());
    EXPECT_EQ(link.m_errorId, DWORD(IDS_CONFIG_MAY_BE_INVALID));
    EXPECT_EQ(link.m_errorText, "Command failed! (WriteConfig)" + GetErrorText(12, IDS_CONFIG_MAY_BE_INVALID));

    // Older firmware has no reason to give.
    hw.firmwareVersion = "1.50";
    Instrument(hw, {});
    ASSERT_TRUE(link.ReadAllConfig());
    // Drops the "GE" of the first half, which would otherwise spoil the count at the end of the
    // test.
    inst.Sim().ClearLog();
    inst.Sim().InjectFault({Fault::NoAck, "CC", 1});
    EXPECT_FALSE(link.WriteConfig());
    EXPECT_EQ(link.m_errorText, "Command failed! (WriteConfig)\rAcknowledge not received.\r\rThe configuration may "
                                "be invalid.\rPlease check your configuration parameters.");
    EXPECT_EQ(inst.Sim().CountOf("GE"), 0u);
}

TEST_F(Config, ReadBackThatDiffersFails)
{
    // The replaced "CC" handler acknowledges the write but stores something else, so the fault can
    // only be noticed by reading the record back. Byte 100 is the low half of word 50, an ordinary
    // part of the record.
    Instrument({}, {});
    ASSERT_TRUE(link.ReadAllConfig());
    // The instrument keeps a different value than it was sent.
    inst.Sim().AddCommand("CC", 512, [](InstrumentSimulator& sim, const std::string& args) {
        std::string changed = args;
        changed[100] ^= 1;
        sim.SetConfiguration(sim.Hardware(), sim.Head(), changed);
        return InstrumentSimulator::Reply::Data({});
    });
    EXPECT_FALSE(link.WriteConfig());
    EXPECT_EQ(link.m_errorId, DWORD(IDS_READ_BACK_DIFFERS));

    // Only the checksum word differs: the read-back passes.
    inst.Sim().AddCommand("CC", 512, [](InstrumentSimulator& sim, const std::string& args) {
        std::string changed = args;
        // Byte 510 belongs to the checksum in word 255, which the comparison leaves out. The
        // second AddCommand takes the place of the first, so byte 100 is now stored as it was
        // sent.
        changed[510] ^= 1;
        sim.SetConfiguration(sim.Hardware(), sim.Head(), changed);
        return InstrumentSimulator::Reply::Data({});
    });
    EXPECT_TRUE(link.WriteConfig()) << link.m_errorText;
}

TEST_F(Config, WriteThroughTheRecorderModuleIsSplit)
{
    Instrument({}, {});
    ASSERT_TRUE(link.ReadAllConfig());
    link.m_conf.SetUserWord(17, 44);
    link.m_oviPresent = 1;
    // Connecting and reading may have slept already; only the pauses of the write are of interest.
    inst.Clock().ClearSleeps();
    ASSERT_TRUE(link.WriteConfig()) << link.m_errorText;
    EXPECT_EQ(WordAt(inst.Sim().User(), 34), 44);
    const auto sleeps = inst.Clock().Sleeps();
    // The pauses of the split transfer, in this order and with none between them. std::search
    // finds them as one run, so other pauses may come before or after. Word 17 must still arrive
    // complete, at byte 34 of the record held by the instrument.
    const std::vector<unsigned> expected{10, 1000, 50};
    EXPECT_NE(std::search(sleeps.begin(), sleeps.end(), expected.begin(), expected.end()), sleeps.end());
}

// ---------------------------------------------------------------------------
// Station record

TEST_F(Config, StationRecordWriteAndRead)
{
    Instrument({}, {}, Words({{9, 3}, {17, 12}}));
    // Not in station mode: nothing is sent.
    EXPECT_FALSE(link.WriteCtrlConfig());
    EXPECT_EQ(inst.Sim().CountOf("WS"), 0u);

    // No station record stored yet: the read falls back to "GA" and hands
    // the records to the station object.
    link.m_stationMode = 1;
    ASSERT_TRUE(link.ReadAllConfig());
    EXPECT_EQ(inst.Sim().CountOf("GA"), 1u);
    // The station record has to be built from the user record before the write. In station mode
    // WriteConfig then sends "WS" in place of "CC", as the counts below show.
    ASSERT_TRUE(link.m_station.BuildStation(ByteView(link.m_conf.User())));
    inst.Sim().ClearLog();
    ASSERT_TRUE(link.WriteConfig()) << link.m_errorText;
    EXPECT_EQ(inst.Sim().CountOf("WS"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("CC"), 0u);
    EXPECT_EQ(inst.Sim().LastStationWriteBytes() + 2, 1026u);

    // Read back: the configuration comes out of the station record.
    link.m_conf = CXqConf();
    // The configuration and its valid flag are both reset, so the value 12 in word 17 and the flag
    // can only come from the read that follows.
    link.m_configValid = 0;
    inst.Sim().ClearLog();
    ASSERT_TRUE(link.ReadAllConfig()) << link.m_errorText;
    EXPECT_EQ(inst.Sim().CountOf("GS"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("GA"), 0u);
    EXPECT_EQ(link.m_conf.GetUserWord(17), 12);
    EXPECT_TRUE(link.m_configValid);
}

TEST_F(Config, TheCompassCalibrationIsLoadedFromTheHeadRecord)
{
    // Head words 75-83 hold the matrix (x 32767), 84-86 the negated offsets (x 100).
    testsupport::HeadFields head;
    // Word 75 + i becomes matrix element i, read as a signed number and divided by 32767: 0x8001
    // is -32767 and gives -1.0 in element 8. The offsets change sign as well as scale: 250 becomes
    // -2.5, and 0xFF6A, which is -150, becomes 1.5. Words not listed are expected to give 0.0.
    head.words = {{75, 16384}, {76, 100}, {79, 32767}, {83, 0x8001 /* -32767 */},
                  {84, 250},   {85, 0xFF6A /* -150 */}};
    Instrument({}, head, Words({{9, 3}, {17, 12}}));
    // One set of expectations serves both ways of reading, since the calibration must not depend
    // on which command brought the head record. SCOPED_TRACE names the way in a failure message.
    // The calibration is captured through link, so each call sees the current values.
    const auto check = [&](const char* path) {
        SCOPED_TRACE(path);
        const CCompassCalib& calib = link.m_compassCalib;
        EXPECT_DOUBLE_EQ(calib.m_matrix[0], 16384.0 / 32767.0);
        EXPECT_DOUBLE_EQ(calib.m_matrix[1], 100.0 / 32767.0);
        EXPECT_DOUBLE_EQ(calib.m_matrix[2], 0.0);
        EXPECT_DOUBLE_EQ(calib.m_matrix[4], 1.0);
        EXPECT_DOUBLE_EQ(calib.m_matrix[8], -1.0);
        EXPECT_DOUBLE_EQ(calib.m_offset[0], -2.5);
        EXPECT_DOUBLE_EQ(calib.m_offset[1], 1.5);
        EXPECT_DOUBLE_EQ(calib.m_offset[2], 0.0);
    };
    // No station record stored yet: read with "GA".
    link.m_stationMode = 1;
    ASSERT_TRUE(link.ReadAllConfig()) << link.m_errorText;
    EXPECT_EQ(inst.Sim().CountOf("GA"), 1u);
    check("GA");

    // The same out of a stored station record.
    ASSERT_TRUE(link.m_station.BuildStation(ByteView(link.m_conf.User())));
    ASSERT_TRUE(link.WriteConfig()) << link.m_errorText;
    // Emptied so that the second check cannot pass on values loaded by the first read.
    link.m_compassCalib = CCompassCalib();
    inst.Sim().ClearLog();
    ASSERT_TRUE(link.ReadAllConfig()) << link.m_errorText;
    EXPECT_EQ(inst.Sim().CountOf("GS"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("GA"), 0u);
    check("GS");
}

TEST_F(Config, StationRecordThatIsNotOneFallsBackToGA)
{
    link.m_stationMode = 1;
    // Apart from bytes 2 and 3 the record is all zeros. The instrument therefore answers "GS", but
    // the link does not accept the content, and ReadAllConfig goes on to "GA" and still succeeds.
    std::string record(2250, '\0');
    record[2] = '@';
    record[3] = 'C';
    inst.Sim().SetStation(record);
    ASSERT_TRUE(link.ReadAllConfig()) << link.m_errorText;
    EXPECT_EQ(inst.Sim().CountOf("GS"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("GA"), 1u);

    // Directly: the reason, and no message even with messages on.
    link.m_showErrors = 1;
    EXPECT_FALSE(link.ReadCtrlConfig());
    EXPECT_EQ(link.m_errorId, DWORD(IDS_INVALID_DATA_HEADER));
    EXPECT_EQ(prompt.Count(), 0u);
    // The read is quiet for its own duration only; the caller's choice to show messages must still
    // stand afterwards.
    EXPECT_TRUE(link.m_showErrors);
}

// ---------------------------------------------------------------------------
// Files

class ConfigFiles : public Config
{
protected:
    testsupport::TempDir dir;
};

TEST_F(ConfigFiles, SaveByMaskAndLoadTheBlockBack)
{
    Instrument({}, {}, Words({{9, 3}, {17, 25}}));
    ASSERT_TRUE(link.ReadAllConfig());
    // The mask picks the records by bits. Bit 0 is the hardware record with 48 bytes; 6 is the
    // head record of 224 bytes (112 words, checksum in word 111) plus the user record of 512,
    // which makes 736; 7 gives all three, 784 bytes.
    struct Case {
        int mask;
        std::size_t bytes;
    } cases[] = {{1, 48}, {6, 736}, {7, 784}};
    for (const Case& c : cases) {
        const std::string path = dir.File("m" + std::to_string(c.mask) + ".pcf");
        EXPECT_TRUE(link.SaveConfigToFile(path, c.mask));
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(plat::BinaryFile::ReadAll(path, data));
        EXPECT_EQ(data.size(), c.bytes) << c.mask;
        if (c.mask == 6) {
            // Without the hardware record the file starts with the head record, so the id in byte
            // 1 is the head's.
            EXPECT_EQ(data[1], CXqConf::kHeadId);
        }
    }
    // The 784-byte file is read like the block at the start of a data file.
    CXqComm player;
    player.m_showErrors = 0;
    ASSERT_TRUE(player.LoadSetupFromFile(dir.File("m7.pcf")));
    EXPECT_TRUE(player.m_configValid);
    // The counts come from the saved user record: word 17 holds 25 cells and word 9 holds 3 beams.
    // This player has never been connected, so they cannot come from an instrument.
    EXPECT_EQ(player.m_cellCount, 25);
    EXPECT_EQ(player.m_beamCount, 3);
    EXPECT_FALSE(player.m_playbackAdp);
    EXPECT_FALSE(player.m_playbackDvl);
    // Shorter than the block: refused without a message.
    player.m_showErrors = 1;
    EXPECT_FALSE(player.LoadSetupFromFile(dir.File("m6.pcf")));
    EXPECT_FALSE(player.LoadSetupFromFile(dir.File("missing.dat")));
    // The one message belongs to the missing file; the file of 736 bytes, shorter than the
    // 784-byte block, has added none.
    EXPECT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Could not open " + dir.File("missing.dat") + "\r\rNo such file or directory");
    // A folder that cannot be written raises the file exception.
    EXPECT_THROW(link.SaveConfigToFile(dir.File("no/such/folder.pcf"), 7), plat::FileException);
}

// A configuration file that cannot be written, stored on the disk or put
// in place is no saved file: the exception names the file and the system's
// reason, the file saved there before is as it was, and no temporary file
// is left beside it.
TEST_F(ConfigFiles, AFileThatCannotBeStoredOrPutInPlaceIsAFailure)
{
    Instrument({}, {}, Words({{9, 3}, {17, 25}}));
    ASSERT_TRUE(link.ReadAllConfig());
    // Inside this test the name hides the file's alias Fault, which stands for the simulator's
    // faults. These are faults of the file system, one for each stage of saving a file.
    enum Fault { DiskFull, NotStored, RenameRefused, FolderInTheWay };
    struct Case {
        const char* what;
        Fault fault;
        const char* reason;
    } cases[] = {
        {"disk full", DiskFull, "write failed: File too large"},
        {"not stored on the disk", NotStored, "cannot store the file: Input/output error"},
        {"not put in place", RenameRefused, "cannot replace the file: Invalid cross-device link"},
        {"a folder of that name", FolderInTheWay, "cannot open: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that the entries counted at the end can only stem from
        // this one save.
        testsupport::TempDir folder;
        const std::string path = folder.File("site.pcf");
        if (c.fault == FolderInTheWay) {
            ASSERT_TRUE(std::filesystem::create_directory(path));
        } else {
            // Known content under the final name shows later whether a failed save has touched the
            // file that was there before.
            folder.Write("site.pcf", "saved before");
        }
        plat::testing::FileFaults faults;
        if (c.fault == NotStored)
            faults.sync = [](int) { return EIO; };
        if (c.fault == RenameRefused)
            faults.rename = [](const std::string&, const std::string&) { return EXDEV; };
        // Stays empty if the save does not throw, which the assertion after the block turns into a
        // failure. The block itself ends the size limit and the injected faults before the test
        // reads the file and lists the folder. The limit of 100 bytes is well below the 784 bytes
        // that mask 7 writes, so the write cannot complete.
        std::optional<plat::FileError> error;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.fault == DiskFull)
                limit.emplace(100);
            plat::testing::ScopedFileFaults seam(faults);
            try {
                link.SaveConfigToFile(path, 7);
            } catch (const plat::FileException& e) {
                error = e.Error();
            }
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->Text(), path + ": " + c.reason);
        if (c.fault != FolderInTheWay) {
            EXPECT_EQ(testsupport::TempDir::Read(path), "saved before");
        }
        // Counts what lies beside "site.pcf". A temporary file left by the failed save would make
        // this 1.
        std::size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
            entries += e.path().filename() == "site.pcf" ? 0 : 1;
        EXPECT_EQ(entries, 0u);
    }
}

// Builds the file from fixed byte offsets. The size must reach past byte 169, which is written
// without a test, while the head serial at bytes 388 to 397 is left out of a smaller file. The
// default of 464 bytes is the size the loader accepts; with 463 it refuses the file. With
// zeroMatrix the nine words from byte 34 stay zero, otherwise they run from 100 to 900.
Bytes AdpFile(BYTE matrixSignFlag, bool zeroMatrix, std::size_t size = 464)
{
    Bytes f(size, 0);
    f[12] = 23; // firmware 2.3
    std::memcpy(f.data() + 13, "ADPHW001", 8);
    f[23] = 6; // 1000 kHz
    f[24] = 3; // beams
    f[27] = matrixSignFlag;
    f[28] = 1; // compass
    f[29] = 1;
    f[31] = 1; // pressure
    if (!zeroMatrix)
        for (int i = 0; i < 9; ++i)
            testsupport::PutWord(f, 34 + 2 * i, static_cast<WORD>(100 * (i + 1)));
    testsupport::PutWord(f, 60, 0x0203);
    testsupport::PutWord(f, 142, 350); // 35.0 ppt
    testsupport::PutWord(f, 144, 15000);
    testsupport::PutWord(f, 146, 20);    // cells
    testsupport::PutWord(f, 148, 100);   // cell size, cm vertical
    testsupport::PutWord(f, 150, 65535); // blanking beyond any 16-bit field along the beam
    testsupport::PutWord(f, 157, 60);
    testsupport::PutWord(f, 159, 600);
    f[169] = 1; // XYZ
    if (size >= 398)
        std::memcpy(f.data() + 388, "ADPHEAD123", 10);
    f.resize(size);
    return f;
}

TEST_F(ConfigFiles, AdpSetupFiles)
{
    // With the sign flag at 1 the matrix is taken as stored; with 0 the second and third rows
    // change sign, so 400 becomes -400 while 100 stays. A matrix of zeros is replaced by a usable
    // one. The second name also shows that the case of the extension does not matter.
    struct Case {
        const char* file;
        BYTE signFlag;
        bool zeroMatrix;
        std::array<std::int16_t, 9> matrix;
    } cases[] = {
        {"a.adp", 1, false, {100, 200, 300, 400, 500, 600, 700, 800, 900}},
        {"b.ADP", 0, false, {100, 200, 300, -400, -500, -600, -700, -800, -900}},
        {"c.adp", 1, true, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.File(c.file);
        Bytes f = AdpFile(c.signFlag, c.zeroMatrix);
        ASSERT_TRUE(plat::BinaryFile::WriteAll(path, f.data(), f.size()));
        CXqComm player;
        ASSERT_TRUE(player.LoadSetupFromFile(path));
        EXPECT_TRUE(player.m_playbackAdp);
        EXPECT_FALSE(player.m_playbackDvl);
        EXPECT_EQ(player.m_setupVersion, 0x0203);
        EXPECT_EQ(player.m_conf.GetSerialNumber(), "ADPHW001");
        EXPECT_EQ(player.m_conf.GetHeadSerialNumber(), "ADPHEAD123");
        EXPECT_EQ(player.m_conf.GetHeadFrequency(), 1000);
        EXPECT_EQ(player.m_conf.GetNumberOfBeams(), 3);
        EXPECT_EQ(player.m_conf.GetHeadWord(2) & 3, 3);
        EXPECT_EQ(player.m_conf.GetHardwareWord(9) & 1, 1);
        // The file holds the version as the single number 23; the text form has a leading space.
        EXPECT_EQ(player.m_conf.GetFirmwareVersionString(), " 2.3");
        // Head words are unsigned, so the cast is needed to compare the negative elements: -400 is
        // held as 0xFE70. The matrix starts at head word 15.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(static_cast<std::int16_t>(player.m_conf.GetHeadWord(15 + i)),
                      c.matrix[static_cast<std::size_t>(i)])
                << i;
        EXPECT_EQ(player.m_cellCount, 20);
        EXPECT_EQ(player.m_conf.GetUserWord(16), 1); // XYZ
        EXPECT_TRUE(player.m_configValid);
        // The user record is put together from the fields of the set-up file, so it needs a
        // checksum computed for it.
        EXPECT_EQ(player.m_conf.GetUserWord(255), CalcChecksum(ByteView(player.m_conf.User()), 255));
    }
}

TEST_F(ConfigFiles, KindIsToldByTheExtension)
{
    // A folder named like a set-up file does not make its files set-up files.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("runs.adp")));
    Instrument({}, {}, Words({{9, 3}, {17, 7}}));
    ASSERT_TRUE(link.ReadAllConfig());
    // The path contains ".adp" but the file itself ends in ".qmr". It must be loaded as an
    // ordinary data file, with the 7 cells saved from the instrument.
    const std::string data = dir.File("runs.adp/deploy.qmr");
    ASSERT_TRUE(link.SaveConfigToFile(data, 7));
    CXqComm player;
    ASSERT_TRUE(player.LoadSetupFromFile(data));
    EXPECT_FALSE(player.m_playbackAdp);
    EXPECT_EQ(player.m_cellCount, 7);

    // 463 bytes are not a set-up file.
    const std::string shortAdp = dir.File("short.adp");
    Bytes f = AdpFile(1, false, 463);
    ASSERT_TRUE(plat::BinaryFile::WriteAll(shortAdp, f.data(), f.size()));
    EXPECT_FALSE(player.LoadSetupFromFile(shortAdp));

    // A ".dvl" file gets the fixed four-beam configuration.
    const std::string dvl = dir.File("track.DVL");
    ASSERT_TRUE(plat::BinaryFile::WriteAll(dvl, "x", 1));
    // The file holds a single byte, so nothing of the configuration checked below can come from
    // its content. The extension alone selects it, again in capitals.
    ASSERT_TRUE(player.LoadSetupFromFile(dvl));
    EXPECT_TRUE(player.m_playbackDvl);
    EXPECT_FALSE(player.m_playbackAdp);
    EXPECT_EQ(player.m_conf.GetSerialNumber(), "DVL0000");
    EXPECT_EQ(player.m_conf.GetNumberOfBeams(), 4);
    EXPECT_EQ(player.m_setupVersion, 0);
    EXPECT_EQ(player.m_conf.GetUserWord(16), 2); // beam coordinates
}

// ---------------------------------------------------------------------------
// Checks of a planned configuration

class Check : public Config
{
protected:
    // The instrument read, and a plan for it.
    void Read(const testsupport::HardwareFields& hw, const testsupport::HeadFields& head)
    {
        Instrument(hw, head);
        ASSERT_TRUE(link.ReadAllConfig()) << link.m_errorText;
        // Starting from a copy of what was read, a plan differs from the instrument only in the
        // words a test changes afterwards.
        plan = link.m_conf;
    }
    CXqConf plan;
};

TEST_F(Check, HeadFrequencyMismatch)
{
    testsupport::HeadFields head;
    // The frequency of 200 given here is held and reported as 190 kHz once the record is read, so
    // both the message and head word 3 show 190.
    head.frequencyKHz = 200;
    Read({}, head);
    // A marker: if the refused plan were installed all the same, 99 would turn up in the link's
    // user record.
    plan.SetUserWord(17, 99);
    EXPECT_FALSE(link.CheckConfiguration(plan, 1000));
    ASSERT_EQ(prompt.Count(), 1u); // shown whatever m_showErrors says
    EXPECT_EQ(prompt.History()[0].text, "The instrument head frequency is 190 kHz\rbut the configuration is specified "
                                        "for\ra 1000 kHz instrument.\r\rPlease check your configuration parameters.");
    EXPECT_EQ(link.m_conf.GetHeadWord(3), 190);
    EXPECT_NE(link.m_conf.GetUserWord(17), 99); // not installed
}

TEST_F(Check, CorrectionsAndRefusals)
{
    // Some plans are corrected and accepted, others refused. ENU without a compass moves word 16
    // from 0 to 1, and a Pointelo sampling word of 1000 is raised to 2000. With messages off the
    // ENU correction makes no prompt, yet the two Pointelo refusals still show theirs. The SUV
    // plan is refused without a message; WaveBurstSetUp sets the hardware status that lets it
    // pass.
    struct Case {
        const char* name;
        std::string identification, serial;
        WORD sensorFlags;
        WORD hwWord16; // Pointelo sensor word
        std::map<int, WORD> planWords;
        BOOL showErrors;
        BOOL result;
        std::size_t messages;
        std::map<int, WORD> planAfter;
    } cases[] = {
        {"ENU without compass, quiet", "QMR 0001", "QMR100", 0x0001, 0, {{16, 0}}, 0, 1, 0, {{16, 1}}},
        {"ENU without compass, shown", "QMR 0001", "QMR100", 0x0001, 0, {{16, 0}}, 1, 1, 1, {{16, 1}}},
        {"Pointelo too fast", "PTO 0001", "PTH100", 0x0003, 1, {{8, 1000}}, 1, 1, 1, {{8, 2000}}},
        {"Pointelo zero sampling word", "PTO 0001", "PTH100", 0x0003, 1, {{8, 0}}, 0, 0, 1, {{8, 0}}},
        {"Pointelo without temperature sensor", "PTO 0001", "PTH100", 0x0003, 0, {{8, 2000}, {29, 0}}, 0, 0, 1, {}},
        {"Pointelo with temperature sensor", "PTO 0001", "PTH100", 0x0003, 1, {{8, 2000}}, 1, 1, 0, {}},
        {"SUV waves at 2 Hz", "QMR 0001", "QMR100", 0x0003, 0, {{218, 0x11}}, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HardwareFields hw;
        hw.identification = c.identification;
        hw.analog1A0 = static_cast<std::int16_t>(c.hwWord16);
        testsupport::HeadFields head;
        head.serial = c.serial;
        head.sensorFlags = c.sensorFlags;
        Read(hw, head);
        for (const auto& [n, v] : c.planWords)
            plan.SetUserWord(n, v);
        link.m_showErrors = c.showErrors;
        prompt.Clear();
        // The instrument's own frequency is passed, so the result depends on the plan's words and
        // not on the frequency check.
        EXPECT_EQ(link.CheckConfiguration(plan, link.m_conf.GetHeadFrequency()), c.result);
        EXPECT_EQ(prompt.Count(), c.messages);
        for (const auto& [n, v] : c.planAfter)
            EXPECT_EQ(plan.GetUserWord(n), v) << "word " << n;
        if (c.result) {
            // CheckConfiguration corrects the caller's plan in place, and an accepted plan is
            // installed with those corrections, so both user records must be equal.
            EXPECT_EQ(link.m_conf.User(), plan.User());
        }
    }
}

TEST_F(Check, WithoutAnInstrumentThePlanIsInstalledAtOnce)
{
    CXqConf p;
    p.SetDefaults(kInstrumentQumo);
    p.SetUserWord(9, 4);
    p.SetUserWord(17, 33);
    ASSERT_FALSE(link.m_configValid);
    // With no valid configuration read there is no head to compare with, so the odd frequency of
    // 12345 is no reason to refuse the plan.
    EXPECT_TRUE(link.CheckConfiguration(p, 12345));
    EXPECT_EQ(link.m_cellCount, 33);
    EXPECT_EQ(link.m_beamCount, 4); // the profiler family keeps four
    EXPECT_EQ(prompt.Count(), 0u);

    // A plan whose record is not a user record is refused silently.
    CXqConf broken;
    EXPECT_FALSE(link.CheckConfiguration(broken, 0));
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(Check, BeamCountForTheReader)
{
    // Each plan asks for four beams in word 9. Bit 8 of word 34 lowers that to three for the "HDP"
    // head, but the Qumo with the same bit keeps four. The "HDK" head has three without the bit.
    struct Case {
        const char* identification;
        const char* serial;
        WORD w34;
        int beams;
    } cases[] = {
        {"CRV 0001", "HDP123", 0x0100, 3}, // profiler with bit 8: three for the reader
        {"CRV 0001", "HDP123", 0x0000, 4},
        {"CRV 0001", "HDK123", 0x0000, 3}, // current meter
        {"QMR 0001", "QMR100", 0x0100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identification + std::string(" ") + c.serial);
        testsupport::HardwareFields hw;
        hw.identification = c.identification;
        hw.firmwareVersion = "2.00";
        testsupport::HeadFields head;
        head.serial = c.serial;
        Read(hw, head);
        plan.SetUserWord(9, 4);
        plan.SetUserWord(34, c.w34);
        ASSERT_TRUE(link.CheckConfiguration(plan, link.m_conf.GetHeadFrequency()));
        EXPECT_EQ(link.m_beamCount, c.beams);
    }
}

} // namespace

namespace
{

TEST_F(Check, RecordsAreSetUpForEachFamily)
{
    // In the second row 0x8100 joins the Z-cell bit 0x8000 with bit 8, which brings the four
    // planned beams down to three. Word 30 sets the fixed sound speed: 16384 gives 1500.0 and
    // 16000 gives 1465.0, in line with 1500 * 16000 / 16384 = 1464.84 rounded. Rows that leave
    // word 30 alone expect 0.0.
    struct Case {
        const char* identification;
        const char* serial;
        WORD option;
        std::map<int, WORD> words;
        int beams;
        BYTE zCell, hr, vl4rx;
        double velocityScale;
        double soundSpeed;
    } cases[] = {
        {"QMR 0001", "QMR100", 0, {{9, 4}, {17, 40}, {29, 0x10}, {30, 16384}}, 4, 0, 0, 0, 0.0001, 1500.0},
        {"CRV 0001",
         "HDZ123",
         kFirmwareOptionHighResolution,
         {{6, 512}, {9, 4}, {17, 10}, {34, 0x8100}, {30, 16000}},
         3,
         1,
         1,
         0,
         0.001,
         1465.0},
        {"CRV 0001", "HDK123", 0, {{9, 4}, {17, 1}}, 3, 0, 0, 0, 0.001, 0.0},
        {"PTO 0001", "PTH100", 0, {{9, 4}, {17, 2}, {8, 2000}}, 4, 0, 0, 0, 0.001, 0.0},
        {"VL4RX 01", "QMR100", 0, {{9, 3}, {17, 5}}, 3, 0, 0, 1, 0.001, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identification + std::string(" ") + c.serial);
        testsupport::HardwareFields hw;
        hw.identification = c.identification;
        hw.firmwareVersion = "2.00";
        hw.firmwareOption = c.option;
        hw.analog1A0 = 1; // a Pointelo with its temperature sensor
        testsupport::HeadFields head;
        head.serial = c.serial;
        Read(hw, head);
        for (const auto& [n, v] : c.words)
            plan.SetUserWord(n, v);
        // A leftover cell count that no row plans, so the check of m_cells fails unless the
        // accepted plan resets it.
        link.m_currentData.m_cells = 77;
        ASSERT_TRUE(link.CheckConfiguration(plan, link.m_conf.GetHeadFrequency()));
        const CCurrentData& cur = link.m_currentData;
        EXPECT_EQ(cur.m_instrumentType, link.m_instrumentType);
        EXPECT_EQ(cur.m_beams, c.beams);
        EXPECT_EQ(cur.m_configuredCells, c.words.at(17));
        EXPECT_EQ(cur.m_cells, c.words.at(17));
        EXPECT_EQ(cur.m_cellZero, c.zCell);
        EXPECT_EQ(cur.m_hr, c.hr);
        EXPECT_EQ(cur.m_vl4rx, c.vl4rx);
        EXPECT_EQ(cur.m_velocityScale, c.velocityScale);
        EXPECT_EQ(link.m_sensorData.m_fixedSoundSpeed, c.soundSpeed);
    }
}

} // namespace

namespace
{

TEST_F(Check, WaveBurstSetUp)
{
    // The distance is worked out from the head frequency in Hz and the 4 in word 220. At 1000 kHz
    // it is 750 / 62500 * 4 * 100 = 4.8; the head built with 200 kHz counts as 190 and gives about
    // 25.26. A frequency of zero would mean dividing by zero, so 0.0 is expected there.
    struct Case {
        const char* name;
        WORD frequencyKHz;
        WORD w218;
        int samplingCode;
        int waveMode;
        BYTE suv;
        double distance;
    } cases[] = {
        {"SUV", 200, 0x11, 2, 0, 1, 750.0 / (190000.0 * 0.0625) * 4 * 100.0},
        {"plain", 1000, 0x00, 1, 2, 0, 750.0 / (1000000.0 * 0.0625) * 4 * 100.0},
        {"no pressure sampling", 1000, 0x40, 0, 2, 0, 750.0 / (1000000.0 * 0.0625) * 4 * 100.0},
        {"head without a frequency", 0, 0x00, 1, 2, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HeadFields head;
        head.frequencyKHz = c.frequencyKHz;
        testsupport::HardwareFields hw;
        hw.status = 0x0004; // takes SUV waves at 2 Hz
        Read(hw, head);
        plan.SetUserWord(218, c.w218);
        plan.SetUserWord(220, 4);
        plan.SetUserWord(223, 2048);
        plan.SetUserWord(33, 5);
        // A burst in progress is discarded.
        link.m_waveData.m_sampleIndex = 17;
        // Together with the sample index this makes the record look half filled, so both must be
        // back at zero after the plan is accepted.
        link.m_waveData.m_heading = 12.0;
        ASSERT_TRUE(link.CheckConfiguration(plan, link.m_conf.GetHeadFrequency()));
        const CWaveData& w = link.m_waveData;
        EXPECT_EQ(w.m_instrumentType, kInstrumentQumo);
        EXPECT_EQ(w.m_samplingRateCode, c.samplingCode);
        EXPECT_EQ(w.m_waveModeCode, c.waveMode);
        EXPECT_EQ(w.m_suv, c.suv);
        EXPECT_EQ(w.m_expectedSamples, 2048);
        EXPECT_EQ(w.m_noiseCount, 5);
        EXPECT_EQ(w.m_blankingCount, 4);
        EXPECT_DOUBLE_EQ(w.m_blankingCorrection, c.distance);
        // The geometry is taken from byte 30 of the head record, which is word 15, where the
        // matrix begins.
        EXPECT_EQ(w.m_headGeometry[0], link.m_conf.Head()[30]);
        EXPECT_EQ(w.m_sampleIndex, 0);
        EXPECT_EQ(w.m_heading, 0.0);
    }
}

} // namespace
