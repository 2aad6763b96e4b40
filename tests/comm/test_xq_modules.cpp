// Recorder module, inductive modem, capability tests and the clock-battery
// hint.
#include <gtest/gtest.h>

#include <cstring>

#include "comm/xq_comm.h"
#include "support/simulated_instrument.h"

using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;
using Fault = InstrumentSimulator::Fault;
using Reply = InstrumentSimulator::Reply;

namespace {

// Fills the hardware configuration that the capability checks read: the id from byte 4, up to 8
// characters, and the version from byte 42, up to 4. Neither gets a terminator; longer text is cut
// and shorter text is followed by zeros.
void SetHardware(CXqComm& link, const char* id, const char* version, WORD option = 0, WORD revision = 0)
{
    auto& hw = link.m_conf.Hardware();
    // Must come first: it wipes the whole block, including the two words set at the end, so
    // nothing remains from an earlier call.
    hw.fill(0);
    std::memcpy(hw.data() + 4, id, std::min<std::size_t>(8, std::strlen(id)));
    std::memcpy(hw.data() + 42, version, std::min<std::size_t>(4, std::strlen(version)));
    link.m_conf.SetHardwareWord(15, option);
    link.m_conf.SetHardwareWord(12, revision);
}

// Fixture with an opened and configured port and a recorder module on the simulated instrument.
// Tests change the module's answers through inst.Sim() and then look at the link and at the
// command log.
class Module : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inst.Ok());
        ASSERT_TRUE(link.Open(inst.PortName()));
        ASSERT_TRUE(link.Configure(9600, 8, 0, 0, 2, 5, 1000));
        link.m_showErrors = 0;
        link.m_oviFitted = 1;
        inst.Sim().SetRecorderModule(true, 0x0312);
        // The literal is split because a hex escape takes in all hex digits that follow; unsplit,
        // the A to F would be read as part of \x08.
        inst.Sim().SetModuleFileInfo(std::string("\x01\x02\x03\x04\x05\x06\x07\x08" "ABCDEFGH", 16));
    }

    // Declared before the link, so it is destroyed after it and outlives the open connection.
    SimulatedInstrument inst{LineKind::InProcess};
    CXqComm link;
};

TEST_F(Module, ProbeFindsARecordingModule)
{
    // Status 1 means that the module is recording, and the link reports this as state 1.
    inst.Sim().SetModuleStatus(1);
    EXPECT_EQ(link.QueryState(), 1);
    EXPECT_TRUE(link.m_oviPresent);
    EXPECT_EQ(link.m_oviVersion, 0x0312u);
    // The low byte is the major number: 0x0312 gives 12 from the low byte and 03 from the high
    // one.
    EXPECT_EQ(link.GetOviVersionText(), "12.03");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(link.m_oviFileInfo.data()), 16),
              std::string("\x01\x02\x03\x04\x05\x06\x07\x08" "ABCDEFGH", 16));
    EXPECT_EQ(inst.Sim().CountOf("II"), 0u);   // the state comes from the module

    // Not recording: the instrument is asked.
    inst.Sim().SetModuleStatus(0);
    inst.Sim().SetState(2);
    EXPECT_EQ(link.QueryState(), 2);

    // Without the module the probe is refused and the state still found.
    inst.Sim().SetRecorderModule(false);
    // The state is still 2 from above, now found without the module; the presence flag of the
    // earlier probe must be cleared.
    EXPECT_EQ(link.QueryState(), 2);
    EXPECT_FALSE(link.m_oviPresent);
}

TEST_F(Module, ProbeWithGrowingDelay)
{
    // The step and the two waits have different values, so each can be recognised in the list of
    // sleeps.
    link.m_wakeDelayEnabled = 1;
    link.m_wakeDelay = 300;
    link.m_wakeDelayStep = 200;
    link.m_pdWait = 700;
    // A sleeping module does not answer its probe.
    inst.Sim().InjectFault({Fault::NoAck, "OVIV", 1});
    // Drops sleeps made while the port was opened and configured.
    inst.Clock().ClearSleeps();
    EXPECT_EQ(link.QueryState(), 2);
    // The delay grows by one step after the unanswered probe, 300 + 200 = 500. The 300 found among
    // the sleeps shows that the old value was still used for this attempt.
    EXPECT_EQ(link.m_wakeDelay, 500u);
    auto sleeps = inst.Clock().Sleeps();
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 700u), sleeps.end());
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 300u), sleeps.end());
    EXPECT_EQ(inst.Sim().CountOf("PD"), 1u);
}

TEST_F(Module, SetupClosesAnOpenSessionAndStartsANewOne)
{
    // A session is already running, so the set-up has to send "OVIE" before it opens a new one.
    inst.Sim().SetModuleStatus(1);
    link.m_oviMWord = 1;
    link.m_oviTWord = 0x0203;
    // Deployment start 2024-05-06 07:08:09 as the instrument clock (BCD).
    link.m_conf.SetUserWord(24, 0x0908);
    link.m_conf.SetUserWord(25, 0x2407);
    link.m_conf.SetUserWord(26, 0x0605);
    EXPECT_TRUE(link.OviSetup());
    EXPECT_EQ(inst.Sim().CountOf("OVIE"), 1u);
    EXPECT_EQ(inst.Sim().ModuleMWord(), 1);
    EXPECT_EQ(inst.Sim().ModuleTWord(), 0x0203);
    EXPECT_EQ(inst.Sim().ModuleStartTime(), std::string("\x08\x09\x07\x24\x05\x06", 6));
    // Bit 0 of the status is set again, now for the new session.
    EXPECT_EQ(link.m_oviStatus & 1, 1u);
}

TEST_F(Module, SetupRefusedBecauseASessionIsOpen)
{
    // Puts a handler in place that refuses every "OVIB". The length is given because the reason
    // contains a zero byte.
    inst.Sim().AddCommand("OVIB", 6, [](InstrumentSimulator&, const std::string&) {
        return Reply::Refused(std::string("\x02\x00", 2));
    });
    link.m_cmdTimeout = 100;
    EXPECT_FALSE(link.OviSetup());
    EXPECT_EQ(inst.Sim().CountOf("OVIE"), 1u);   // the session is closed all the same

    // A failed "OVIM" ends the set-up.
    inst.Sim().ClearLog();
    // "OVIM" goes out before "OVIT", so its refusal must keep "OVIT" off the line.
    inst.Sim().InjectFault({Fault::Refuse, "OVIM", 1});
    EXPECT_FALSE(link.OviSetup());
    EXPECT_EQ(inst.Sim().CountOf("OVIT"), 0u);
}

TEST_F(Module, StatusAndFileInfoFailures)
{
    inst.Sim().InjectFault({Fault::NoAck, "OVIS", 1});
    // A short timeout, so that the missing answer does not slow the test.
    link.m_cmdTimeout = 100;
    // A value other than zero, so that the reset by the failed query can be seen.
    link.m_oviStatus = 77;
    EXPECT_FALSE(link.OviStatus());
    EXPECT_EQ(link.m_oviStatus, 0u);
    // Neither value of an earlier answer survives a failed query.
    link.m_oviFileInfo.fill(0x5A);
    inst.Sim().InjectFault({Fault::Garbage, "OVIF", 1});
    EXPECT_FALSE(link.OviFileInfo());
    EXPECT_EQ(link.m_oviFileInfo, (std::array<BYTE, 16>{}));
}

TEST(ModuleVersion, BcdBytesWithCeiling)
{
    // Both bytes are read as BCD and limited to 99: A5 counts as 10 * 10 + 5 = 105 and becomes 99,
    // so 0xA501 reads "1.99". The minor number has two digits, the major number no leading zero.
    struct Case {
        DWORD version;
        const char* text;
    } cases[] = {{0x0312, "12.03"}, {0xA501, "1.99"}, {0x00A5, "99.00"}, {0x9999, "99.99"}, {0, "0.00"}};
    CXqComm link;
    for (const auto& c : cases) {
        link.m_oviVersion = c.version;
        EXPECT_EQ(link.GetOviVersionText(), c.text) << std::hex << c.version;
    }
}

TEST(ModemPrompt, ReplyCheckAndTidying)
{
    // A full answer: the prompt "S>" is defined in the first line, appears again before the next
    // one, and a closing tag ends the reply.
    const std::string good =
        "ModemPrompt='S>'\r\nS>DeviceID='5'\r\nEnableFullPwrTX='1'\r\n<Executed/>\r\n";
    struct Case {
        const char* name;
        std::string reply;
        WORD deviceId;
        // Bit 0x0400 asks for reduced power, and EnableFullPwrTX must then be '0'; with the bit
        // clear it must be '1'.
        WORD word34;
        BOOL result;
        // The repeated prompt and the closing tag are removed whether or not the check succeeds;
        // the line that defines the prompt stays. An empty prompt leaves nothing to remove, and a
        // line cut off after the equals sign must be survived.
        std::string tidied;
    } cases[] = {
        {"matching", good, 5, 0, TRUE, "ModemPrompt='S>'\r\nDeviceID='5'\r\nEnableFullPwrTX='1'\r\n"},
        {"other device", good, 6, 0, FALSE, "ModemPrompt='S>'\r\nDeviceID='5'\r\nEnableFullPwrTX='1'\r\n"},
        {"reduced power wanted", good, 5, 0x0400, FALSE,
         "ModemPrompt='S>'\r\nDeviceID='5'\r\nEnableFullPwrTX='1'\r\n"},
        {"no prompt key", "DeviceID='5'\r\nEnableFullPwrTX='1'\r\n", 5, 0, FALSE,
         "DeviceID='5'\r\nEnableFullPwrTX='1'\r\n"},
        {"empty prompt", "ModemPrompt=''\r\nDeviceID='5'\r\nEnableFullPwrTX='0'\r\n", 5, 0x0400, TRUE,
         "ModemPrompt=''\r\nDeviceID='5'\r\nEnableFullPwrTX='0'\r\n"},
        {"short prompt line", "ModemPrompt=", 5, 0, FALSE, "ModemPrompt="},
        {"empty reply", "", 5, 0, FALSE, ""},
    };
    for (const auto& c : cases) {
        CXqComm link;
        // The reply is placed in the link directly, so no port is needed.
        link.m_immReply = c.reply;
        link.m_conf.SetUserWord(191, c.deviceId);
        link.m_conf.SetUserWord(34, c.word34);
        EXPECT_EQ(link.ParseModemPrompt(), c.result) << c.name;
        EXPECT_EQ(link.m_immReply, c.tidied) << c.name;
    }
}

TEST_F(Module, ImpedanceInCommandAndRetrievalModes)
{
    inst.Sim().SetImpedance(0x0456);
    // A refusal on the PC side gives 0xFFFF and sends nothing. A "CT" that gets no answer gives 0
    // instead, so a caller has two failure values to tell from a reading.
    link.m_state = 1;
    EXPECT_EQ(link.GetIMMImpedance(), 0xFFFF);
    EXPECT_EQ(link.m_errorText, "Command failed! (GetIMMImpedance)\rInstrument not in command mode.");
    EXPECT_EQ(inst.Sim().CountOf("CT"), 0u);
    // State 4 is accepted as well, although the message above speaks only of command mode.
    link.m_state = 4;
    EXPECT_EQ(link.GetIMMImpedance(), 0x0456);
    inst.Sim().InjectFault({Fault::NoAck, "CT", 1});
    link.m_cmdTimeout = 100;
    EXPECT_EQ(link.GetIMMImpedance(), 0);
    EXPECT_EQ(link.m_errorId, 2133u);
}

TEST(ReplyText, UpToTheFirstZeroByte)
{
    CXqComm link;
    // Nine bytes take in the zero and the "rest" behind it, which must not appear in the text.
    std::memcpy(link.m_replyBuffer.data(), "OK\r\n\0rest", 9);
    EXPECT_EQ(link.GetReplyText(), "OK\r\n");
}

TEST(Capabilities, CompassCalibrationByTypeAndVersion)
{
    // The same version can mean opposite things by type: 0.13 is enough for type 0 but not for
    // type 1. For type 3 the step lies between 1.05 and 1.10. Type 2 depends on the option word
    // here, and type 6 passes even with an empty version.
    struct Case {
        int type;
        const char* version;
        WORD option;
        BOOL expected;
    } cases[] = {
        {3, "1.05", 0, FALSE}, {3, "1.10", 0, TRUE}, {3, "0.09", 0, FALSE}, {3, "2.3 ", 0, TRUE},
        {0, "0.13", 0, TRUE},  {0, "1.12", 0, FALSE}, {1, "0.13", 0, FALSE}, {1, "1.14", 0, TRUE},
        {2, "0.05", 0x6767, TRUE}, {2, "0.05", 0, FALSE}, {5, "0.03", 0, TRUE}, {5, "1.02", 0, FALSE},
        {4, "0.01", 0, TRUE},  {6, "", 0, TRUE},
    };
    for (const auto& c : cases) {
        CXqComm link;
        link.m_instrumentType = c.type;
        SetHardware(link, "QMR 1234", c.version, c.option);
        EXPECT_EQ(link.SupportsCompassCalibration(), c.expected) << c.type << " " << c.version;
    }
}

TEST(Capabilities, ZlrAndIce)
{
    // For the "VL4RX" id the version alone settles zlr in these cases. For the other id an option
    // code is needed too, and 0.10 fails even with a valid one. Ice begins at 3.35, also accepts
    // "40" without a point, and is refused for an empty version.
    struct Case {
        const char* id;
        const char* version;
        WORD option;
        BOOL zlr;
        BOOL ice;
    } cases[] = {
        {"VL4RX   ", "0.11", 0, TRUE, FALSE},   {"VL4RX   ", "1.10", 0, FALSE, FALSE},
        {"QMR 1234", "1.11", 0x4321, TRUE, FALSE}, {"QMR 1234", "3.35", 0x89AB, TRUE, TRUE},
        {"QMR 1234", "3.35", 0, FALSE, TRUE},    {"QMR 1234", "3.34", 0xC7A4, TRUE, FALSE},
        {"QMR 1234", "0.10", 0xC7A4, FALSE, FALSE}, {"QMR 1234", "40", 0, FALSE, TRUE},
        {"QMR 1234", "", 0, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        CXqComm link;
        SetHardware(link, c.id, c.version, c.option);
        EXPECT_EQ(link.SupportsZLR(), c.zlr) << c.id << " " << c.version;
        EXPECT_EQ(link.SupportsIce(), c.ice) << c.version;
    }
}

TEST(Capabilities, ClockBatteryHint)
{
    CXqComm link;
    // The last argument is the revision. The hint needs both type 2 and revision 1, so the test
    // changes one of them at a time.
    SetHardware(link, "QMR 1234", "1.00", 0, 1);
    link.m_instrumentType = 3;
    EXPECT_EQ(link.GetRtcBatteryHint(), "");
    link.m_instrumentType = 2;
    EXPECT_EQ(link.GetRtcBatteryHint(),
              "\r\rThis could also be due to a low RTC battery condition.\rPlease recharge for 12 hours.");
    // Rewrites only the configuration; the type stays 2, so the missing hint is due to revision 2
    // alone.
    SetHardware(link, "QMR 1234", "1.00", 0, 2);
    EXPECT_EQ(link.GetRtcBatteryHint(), "");
}

}  // namespace
