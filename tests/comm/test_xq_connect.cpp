// Connecting in every instrument state, with and without the deployment of
// a measuring instrument, and disconnecting.
#include <gtest/gtest.h>

#include "comm/xq_comm.h"
#include "platform/messages.h"
#include "support/config_builders.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"

using testsupport::Bytes;
using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;

namespace
{

using testsupport::AsString;

// Connects and disconnects a CXqComm link against an in-process simulated instrument. The
// simulator holds two configurations that differ in user word 17, 11 in the instrument's own and
// 22 in the one stored with its last recorder file, so the value found in m_conf after Connect
// tells which source was read. The simulator's command log shows how far Connect went. Message
// boxes go to a scripted prompt instead of the screen.
class Connecting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inst.Ok());
        link.m_portName = inst.PortName();
        link.m_showErrors = 0;
        link.m_autoConnect = 0;
        link.m_ownerWnd = &owner;
        inst.Sim().SetBaudRate(9600);
        // The instrument's configuration, and another one for its last recorder file.
        inst.Sim().SetConfiguration(AsString(testsupport::BuildHardwareConfig()),
                                    AsString(testsupport::BuildHeadConfig()),
                                    AsString(testsupport::BuildUserConfig(Words(17, 11))));
        testsupport::HeadFields head;
        head.serial = "QMR2222";
        // Only file 1, the last entry of the table below, gets a stored configuration. A result of
        // 22 and serial QMR2222 therefore means that Connect picked the last file and not the
        // first.
        inst.Sim().SetFileConfig(1, AsString(testsupport::BuildHardwareConfig()),
                                 AsString(testsupport::BuildHeadConfig(head)),
                                 AsString(testsupport::BuildUserConfig(Words(17, 22))));
        inst.Sim().SetRecorderImage(std::string(0x20000, '\0'));
        inst.Sim().SetFileEntry(0, {"FIRST", 0, 2 << 2, 0x7000, 0x8000});
        inst.Sim().SetFileEntry(1, {"LAST", 0, 2 << 2, 0x8000, 0x9000});
    }

    // Word 9 is 3 in both configurations; only the word given by n tells them apart.
    static testsupport::UserFields Words(int n, WORD v)
    {
        testsupport::UserFields f;
        f.words = {{9, 3}, {n, v}};
        return f;
    }

    // Declared before link, so the simulated line still exists while link is destroyed.
    SimulatedInstrument inst{LineKind::InProcess};
    CXqComm link;
    testsupport::QueueMessageTarget owner;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope promptScope{prompt};
};

TEST_F(Connecting, EveryStateWithAndWithoutTheDeployment)
{
    // The commands in sent are looked up one by one in the log, so their order is not checked and
    // further commands do not fail a row.
    struct Case {
        const char* name;
        WORD state;
        BOOL readDeployment;
        std::vector<std::string> sent; // commands the instrument must have seen
        WORD cells;                    // user word 17 of the configuration afterwards (0: none read)
        BOOL fromRecorder;
    } cases[] = {
        {"command mode", protocol::kStateCommand, FALSE, {"II", "ID", "GA"}, 11, FALSE},
        {"firmware upgrade", protocol::kStateFirmwareUpgrade, FALSE, {"II", "ID", "GP", "GH"}, 0, FALSE},
        {"measuring, deployment read", protocol::kStateMeasuring, TRUE, {"II", "RM", "RF", "FC", "CO"}, 22, TRUE},
        {"measuring, left alone", protocol::kStateMeasuring, FALSE, {"II"}, 0, FALSE},
        {"data retrieval, deployment read", protocol::kStateDataRetrieval, TRUE, {"II", "RF", "FC", "CO"}, 22, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.Sim().SetState(c.state);
        inst.Sim().ClearLog();
        // The link is shared by the rows, so what an earlier row read has to go first. Otherwise
        // the "left alone" row, which expects 0, could still find the 22 of the row before it.
        link.m_conf = CXqConf();
        link.m_configFromRecorder = 0;
        ASSERT_TRUE(link.Connect(c.readDeployment)) << link.m_errorText;
        EXPECT_TRUE(link.m_identified);
        // The simulator may still be working on the last command when Connect returns; the log is
        // read once it is idle.
        inst.Sim().WaitIdle();
        const auto commands = inst.Sim().Commands();
        for (const std::string& name : c.sent)
            EXPECT_NE(std::find(commands.begin(), commands.end(), name), commands.end()) << name;
        EXPECT_EQ(link.m_conf.GetUserWord(17), c.cells);
        EXPECT_EQ(link.m_configFromRecorder, c.fromRecorder);
        if (c.fromRecorder) {
            EXPECT_EQ(link.m_conf.GetHeadSerialNumber(), "QMR2222");
            // The data retrieval row starts in another state and must still end up measuring, so
            // reading the deployment may not leave the instrument in data retrieval.
            EXPECT_EQ(inst.Sim().State(), protocol::kStateMeasuring);
        }

        // Connected again while identified: only the state is asked.
        inst.Sim().ClearLog();
        ASSERT_TRUE(link.Connect(FALSE));
        inst.Sim().WaitIdle();
        for (const std::string& name : inst.Sim().Commands())
            EXPECT_EQ(name, "II");

        // The next row depends on this: with m_identified still set, Connect would take the short
        // way checked above and read no configuration.
        EXPECT_TRUE(link.Disconnect());
        EXPECT_FALSE(link.m_identified);
        EXPECT_EQ(link.m_state, protocol::kStateNone);
        EXPECT_FALSE(link.IsOpen());
    }
}

// A measuring instrument whose recorder holds no file: the configuration it
// measures with is read instead, so a recording taken over has a header that
// describes it; the plan is not taken from it.
TEST_F(Connecting, MeasuringWithAnEmptyRecorderGivesItsOwnConfiguration)
{
    inst.Sim().ClearFileTable();
    inst.Sim().SetState(protocol::kStateMeasuring);
    link.m_conf = CXqConf();
    ASSERT_TRUE(link.Connect(TRUE)) << link.m_errorText;
    EXPECT_EQ(link.m_conf.Hardware()[0], 0xA5);
    EXPECT_EQ(link.m_conf.Head()[0], 0xA5);
    // 11 is the instrument's own word from SetUp; 22 would mean that the configuration of a
    // recorder file was used although the table is empty.
    EXPECT_EQ(link.m_conf.GetUserWord(17), 11);
    EXPECT_EQ(link.m_configFromRecorder, 0);
    EXPECT_EQ(link.m_configValid, 1);
    EXPECT_TRUE(link.Disconnect());
}

TEST_F(Connecting, FailuresAndTheWorker)
{
    // A silent instrument without automatic search.
    inst.Sim().SetAnswersSoftBreak(false);
    // The fault is set for 100 state queries, more than one connection attempt is meant to use up,
    // so repeated tries stay unanswered too.
    inst.Sim().InjectFault({InstrumentSimulator::Fault::NoAck, "II", 100});
    link.m_showErrors = 1;
    EXPECT_FALSE(link.Connect(FALSE));
    EXPECT_EQ(link.m_errorText, "Connection failed.");
    // However many queries went unanswered, the user sees one message.
    ASSERT_EQ(prompt.Count(), 1u);
    inst.Sim().ClearFaults();
    link.Disconnect();

    // A port that cannot be opened.
    link.m_portName = "/dev/qumo-no-such-port";
    // The text differs from the one for a silent instrument, so the user can tell a wrong port
    // from a missing answer.
    EXPECT_FALSE(link.Connect(FALSE));
    EXPECT_EQ(link.m_errorText, "Unable to open port.");

    // Disconnect ends a running worker, paused or not.
    link.m_portName = inst.PortName();
    inst.Sim().SetState(protocol::kStateCommand);
    ASSERT_TRUE(link.Connect(FALSE));
    ASSERT_TRUE(link.StartReaderOnly());
    // The worker is paused on purpose: Disconnect has to get it out of its pause before it can
    // end.
    const auto how = link.PauseWorker();
    EXPECT_EQ(how, CDevComm::PauseResult::Paused);
    // Taken from the standard library's clock and not from the simulator's, so the two seconds are
    // real time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.Disconnect());
    EXPECT_FALSE(link.WorkerRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
