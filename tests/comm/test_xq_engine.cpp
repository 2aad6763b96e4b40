// The instrument command engine against the simulated instrument.
#include <gtest/gtest.h>

#include "comm/xq_comm.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"

using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;
using Fault = InstrumentSimulator::Fault;
using Reply = InstrumentSimulator::Reply;

namespace {

// Drives CXqComm::SendCommand directly, without Connect, and checks its result, the reply bytes
// and the error text and number. Tests register commands of their own or inject faults in the
// simulator to shape the answer. Each test of this fixture runs over a pseudo-terminal and over
// the in-process line. The separate tests further down cover the time-out, the real pause in the
// state query, the worker's pause around a command, and BuildCommand.
class Engine : public ::testing::TestWithParam<LineKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inst.Ok());
        ASSERT_TRUE(link.Open(inst.PortName())) << link.m_lastError;
        // Empty reads end after 5 ms so that the time test runs often.
        ASSERT_TRUE(link.Configure(9600, 8, 0, 0, 2, 5, 1000));
    }

    // replyLength counts the data alone; the two acknowledge bytes come on top of it. The result
    // of the exchange is handed back in ok so that the reply can be compared after a failure as
    // well.
    std::string Send(const std::string& command, DWORD replyLength, BOOL& ok, DWORD timeout = 1000)
    {
        // Filled with zeros so that bytes the engine did not write can be recognised. For "XS" the
        // expected 8 bytes are 2 of data, 2 of acknowledge and 4 untouched zeros.
        std::string reply(replyLength, '\0');
        ok = link.SendCommand(TRUE, timeout, reinterpret_cast<const BYTE*>(command.data()),
                              static_cast<DWORD>(command.size()), reinterpret_cast<BYTE*>(reply.data()),
                              replyLength, TRUE);
        return reply;
    }

    SimulatedInstrument inst{GetParam()};
    CXqComm link;
};

TEST_P(Engine, RepliesRefusalsAndSilence)
{
    inst.Sim().AddCommand("XS", 0, [](InstrumentSimulator&, const std::string&) { return Reply::Data("ab"); });
    // The data begins with the same two bytes as an acknowledge. The engine must not end the reply
    // there but take all 8 bytes and look for the acknowledge behind them.
    inst.Sim().AddCommand("XD", 0, [](InstrumentSimulator&, const std::string&) {
        return Reply::Data(std::string("\x06\x06" "abcdef", 8));
    });
    // After the four data bytes the last two look like a refusal; the real answer is decided by
    // the two bytes that follow.
    inst.Sim().AddCommand("XR", 0, [](InstrumentSimulator&, const std::string&) {
        return Reply::Data(std::string("ab\x15\x15", 4));
    });
    // Sent low byte first, so the reply to "BV" is 34 12.
    inst.Sim().SetBattery(0x1234);
    // The first number in the text is the command's two letters read as a little-endian word: "BV"
    // is 42 56 and gives 5642. The second one is made the same way from the last two bytes
    // received. With the last byte lost, 34 12 06 is left of the answer 34 12 06 06, and 12 06
    // gives 0612. A failed exchange leaves the reply buffer at zero even when data bytes did
    // arrive.
    struct Case {
        const char* name;
        std::string command;
        DWORD replyLength;
        Fault::Kind fault;
        bool withFault;
        BOOL ok;
        std::string reply;
        std::string text;
    } cases[] = {
        {"data and acknowledge", "BV", 2, Fault::NoAck, false, TRUE, "\x34\x12", ""},
        {"refused", "QA", 0, Fault::NoAck, false, FALSE, "", "Command failed! (4151)\rAcknowledge not received. (1515)"},
        {"silent", "QA", 0, Fault::NoAck, true, FALSE, "", "Command failed! (4151)\rAcknowledge not received. (0000)"},
        {"garbage", "BV", 2, Fault::Garbage, true, FALSE, std::string(2, '\0'),
         "Command failed! (5642)\rAcknowledge not received. (0637)"},
        {"last byte lost", "BV", 2, Fault::DropBytes, true, FALSE, std::string(2, '\0'),
         "Command failed! (5642)\rAcknowledge not received. (0612)"},
        // The acknowledge of a short reply is handed over with its data.
        {"short but acknowledged", "XS", 8, Fault::NoAck, false, TRUE, std::string("ab\x06\x06\0\0\0\0", 8), ""},
        {"acknowledge bytes inside the data", "XD", 8, Fault::NoAck, false, TRUE, std::string("\x06\x06" "abcdef", 8),
         ""},
        {"refusal bytes inside the data", "XR", 4, Fault::NoAck, false, TRUE, std::string("ab\x15\x15", 4), ""},
    };
    for (const auto& c : cases) {
        // Rows with withFault FALSE carry NoAck only to fill the field. The fault is set for one
        // use, so it does not reach the next row.
        if (c.withFault)
            inst.Sim().InjectFault({c.fault, c.command, 1, 1});
        BOOL ok = FALSE;
        // 300 ms instead of the default 1000 keeps the rows that wait for a missing acknowledge
        // short.
        std::string reply = Send(c.command, c.replyLength, ok, 300);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(reply, c.reply) << c.name;
        // Successful rows expect an empty text and number 0 although failed rows ran before them
        // on the same link, so each command has to clear the error of the last one.
        EXPECT_EQ(link.m_errorText, c.text) << c.name;
        EXPECT_EQ(link.m_errorId, c.ok ? 0u : 2133u) << c.name;
    }
}

TEST_P(Engine, WakeUpResendsTheCommandOnce)
{
    inst.Sim().InjectFault({Fault::WakeUp, "BV", 1});
    BOOL ok = FALSE;
    Send("BV", 2, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(inst.Sim().CountOf("BV"), 2u);

    // Two uses: the first wake-up meets the command, the second one meets its repetition. The log
    // was not cleared, so the two transmissions bring the count from 2 to 4.
    inst.Sim().InjectFault({Fault::WakeUp, "BV", 2});
    Send("BV", 2, ok, 300);
    EXPECT_FALSE(ok);
    EXPECT_EQ(inst.Sim().CountOf("BV"), 4u);   // a second wake-up does not resend
}

TEST_P(Engine, StateQueryGoesOutAsTwoBytesWithAPause)
{
    BOOL ok = FALSE;
    std::string reply = Send("II", 2, ok);
    EXPECT_TRUE(ok);
    // The state is a word sent low byte first, here 2.
    EXPECT_EQ(reply, std::string("\x02\x00", 2));
    // The simulated clock keeps a list of the sleeps asked for, so the 50 ms pause between the two
    // letters can be checked without timing anything.
    auto sleeps = inst.Clock().Sleeps();
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 50u), sleeps.end());
}

TEST_P(Engine, WithoutAcknowledgeNothingIsRead)
{
    // With FALSE as its first argument SendCommand returns after writing, without waiting for an
    // answer or collecting one.
    EXPECT_TRUE(link.SendCommand(FALSE, 1000, CXqComm::BuildCommand("BV").data(), 2, nullptr, 0, TRUE));
    EXPECT_EQ(link.m_replyCount, 0);
    // SendCommand may return before the simulator has read the command, so wait for its arrival
    // and then for the answer.
    ASSERT_TRUE(inst.Sim().WaitForCommand("BV", 1));
    // Polls for about one second at most. Four bytes are awaited: two of battery data and two of
    // acknowledge.
    for (int i = 0; i < 500 && link.QueuedBytes() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(link.QueuedBytes(), 4u);   // the answer stays in the queue
}

TEST_P(Engine, OneLetterCommandGoesOutAsOneByte)
{
    inst.Sim().AddCommand("K", 0, [](InstrumentSimulator&, const std::string&) { return Reply::Data({}); });
    // A zero as second byte marks a one-letter command. The bytes behind it must not go out even
    // though the length passed is 4.
    const BYTE command[4] = {'K', 0, 'x', 'y'};
    EXPECT_TRUE(link.SendCommand(TRUE, 1000, command, 4, nullptr, 0, TRUE));
    // Arrivals are kept in the pieces in which they were read, so they are joined before
    // comparing.
    auto arrivals = inst.Sim().Arrivals();
    std::string all;
    for (const auto& a : arrivals)
        all += a.bytes;
    EXPECT_EQ(all, "K");
}

TEST_P(Engine, UserCancelEndsTheWaitOnlyWhenConfirmed)
{
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    testsupport::ScriptedProgress progress;
    link.SetProgress(&progress);
    link.CreateProgress("Working...");
    // Set for two commands, one for the "No" part and one for the "Yes" part. The delay gives the
    // engine a wait in which it checks for Cancel.
    inst.Sim().InjectFault({Fault::Slow, "BV", 2, 50});

    progress.cancelAtCheck = 1;
    // Cancel is pressed at every check; "No" each time lets the exchange go on.
    for (int i = 0; i < 100000; ++i)
        prompt.QueueAnswer(IDNO);
    BOOL ok = FALSE;
    // CreateProgress and the setup may already have counted checks; the count has to start with
    // this exchange.
    progress.checks = 0;
    Send("BV", 2, ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(link.m_userCancelled);
    ASSERT_GE(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Are you sure you want to Cancel?");

    // Unused "No" answers are still queued and would be given before the "Yes".
    prompt.Clear();
    prompt.QueueAnswer(IDYES);
    progress.checks = 0;
    Send("BV", 2, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(link.m_userCancelled);
    EXPECT_EQ(link.m_errorId, 2133u);
}

TEST_P(Engine, VanishedPortFailsTheWrite)
{
    // The port disappears on the first command, which therefore fails for want of an answer. The
    // second command already fails in the write, which has its own number, 2134, and a text
    // without the acknowledge line.
    inst.Sim().InjectFault({Fault::Vanish, "BV", 1});
    BOOL ok = TRUE;
    Send("BV", 2, ok, 300);
    EXPECT_FALSE(ok);
    Send("BV", 2, ok, 300);
    EXPECT_FALSE(ok);
    EXPECT_EQ(link.m_errorId, 2134u);
    EXPECT_EQ(link.m_errorText, "Command failed! (5642)");
}

INSTANTIATE_TEST_SUITE_P(Lines, Engine, ::testing::Values(LineKind::Pty, LineKind::InProcess),
                         [](const auto& info) { return std::string(testsupport::LineKindName(info.param)); });

// The time-out grows with the reply's line time: a late answer to a long
// reply at a low rate still counts, the same delay at a high rate does not.
TEST(EngineTimeOut, GrowsWithReplySizeAndFallsWithBaudRate)
{
    // The time added is 514 * 100000 / baud, rounded down, which is ten times the line time at 10
    // bits per byte. 514 is the 512 data bytes plus the two acknowledge bytes. The simulator's
    // delay of 300 ms lies between the two results, 5354 and 42.
    SimulatedInstrument inst(LineKind::InProcess, 1);
    CXqComm link;
    ASSERT_TRUE(link.Open(inst.PortName()));
    std::string big(512, 'd');
    inst.Sim().AddCommand("XB", 0, [&](InstrumentSimulator&, const std::string&) { return Reply::Data(big); });
    std::vector<BYTE> reply(512);

    ASSERT_TRUE(link.Configure(9600, 8, 0, 0, 2, 5, 1000));
    inst.Sim().InjectFault({Fault::Slow, "XB", 1, 300});
    // 0 ms asked, 5354 ms added for 514 bytes at 9600 baud.
    EXPECT_TRUE(link.SendCommand(TRUE, 0, CXqComm::BuildCommand("XB").data(), 2, reply.data(), 512, TRUE));
    EXPECT_EQ(std::string(reply.begin(), reply.end()), big);

    // Both ends change their rate together, so that the second failure comes from the shorter
    // time-out and not from a rate mismatch.
    inst.Sim().SetBaudRate(1200000);
    ASSERT_TRUE(link.Configure(1200000, 8, 0, 0, 2, 5, 1000));
    inst.Sim().InjectFault({Fault::Slow, "XB", 1, 300});
    // 42 ms added at 1200000 baud.
    EXPECT_FALSE(link.SendCommand(TRUE, 0, CXqComm::BuildCommand("XB").data(), 2, reply.data(), 512, TRUE));
}

TEST(EngineTimeOut, RateZeroFailsWithoutDividing)
{
    // No port is opened: the rate is set to zero by hand, and the command has to come back as an
    // ordinary failure with nothing received.
    CXqComm link;
    link.m_baudRate = 0;
    EXPECT_FALSE(link.SendCommand(TRUE, 100, CXqComm::BuildCommand("II").data(), 2, nullptr, 2, TRUE));
    EXPECT_EQ(link.m_errorId, 2133u);
    EXPECT_EQ(link.m_errorText, "Command failed! (4949)\rAcknowledge not received. (0000)");
}

// Kept in real time: the gap between the two letters of the state query.
TEST(EngineRealTime, StateQueryLettersAreFiftyMillisecondsApart)
{
    SimulatedInstrument inst(LineKind::Pty, 1);
    // Comes after inst has been built, since inst has a clock of its own. Here the pause must
    // really elapse and not only be recorded.
    plat::SetClock(nullptr);   // the system clock for this test
    CXqComm link;
    ASSERT_TRUE(link.Open(inst.PortName()));
    // The second letter cannot arrive before the gap has passed since the
    // command began. (Measuring between the two arrivals would be at the mercy
    // of when the simulator's thread gets to read the first one.)
    const auto commandStart = std::chrono::steady_clock::now();
    EXPECT_EQ(link.GetState(), 2);
    auto arrivals = inst.Sim().Arrivals();
    ASSERT_GE(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].bytes, "I");
    EXPECT_GE(arrivals[1].time - commandStart, std::chrono::milliseconds(50));
}

// A link whose worker keeps reading until it is asked to pause.
class WorkerLink : public CXqComm {
public:
    // The worker runs this class's AcquisitionLoop and reads stuck. It has to end here, before
    // those parts of the object are gone; a base class destructor would be too late.
    ~WorkerLink() override { StopWorker(); }
    int AcquisitionLoop() override
    {
        while (m_running) {
            // Goes round without reaching WorkerPassAllowed, so a pause request gets no response.
            // m_running is still tested each time, which lets StopWorker end the loop.
            if (stuck)
                continue;
            if (!WorkerPassAllowed())
                continue;
            DWORD got = 0;
            // Takes whatever arrives on the line. A command's reply would be lost here if the
            // worker were not paused during the exchange.
            ReadWait(m_readBuffer.data(), m_bufferSize, m_waitBase, got);
        }
        return 0;
    }
    // Atomic because the test's thread sets it while the worker reads it.
    std::atomic<bool> stuck{false};
};

TEST(EngineWorker, CommandPausesAndResumesTheWorker)
{
    SimulatedInstrument inst(LineKind::InProcess);
    WorkerLink link;
    ASSERT_TRUE(link.Open(inst.PortName()));
    link.SetBufferSize(8192, 0, 13);
    link.m_waitBase = 100;
    ASSERT_TRUE(link.StartAcquisition());
    EXPECT_EQ(link.GetState(), 2);   // the reply reached the engine, not the worker
    // Not paused and with the resume event set, the worker is free to read again after the
    // command.
    EXPECT_FALSE(link.m_paused);
    EXPECT_TRUE(link.m_resumeEvent.IsSet());
    link.StopWorker();
}

TEST(EngineWorker, CommandFailsWhenTheWorkerDoesNotPause)
{
    SimulatedInstrument inst(LineKind::InProcess);
    WorkerLink link;
    ASSERT_TRUE(link.Open(inst.PortName()));
    link.m_waitBase = 0;
    // Set before the worker starts, so that not even its first pass can answer the pause request.
    link.stuck = true;
    ASSERT_TRUE(link.StartAcquisition());
    EXPECT_FALSE(link.SendCommand(TRUE, 100, CXqComm::BuildCommand("II").data(), 2, nullptr, 2, TRUE));
    EXPECT_EQ(link.m_errorText, "Command failed! (4949)\rThe data acquisition did not pause.");
    // The command must not go out while the worker could still take its reply.
    EXPECT_EQ(inst.Sim().CountOf("II"), 0u);
    link.StopWorker();
}

TEST(BuildCommand, LettersFirstThenLittleEndianWords)
{
    auto c = CXqComm::BuildCommand({0x4949});
    EXPECT_EQ(c.length, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data()), 2), "II");
    // 0x5242 has 'B' (42) as its low byte and 'R' (52) as its high byte, so the word reads
    // backwards in the source but goes out as "BR". 0xFFEE goes out as EE FF in the same way.
    auto br = CXqComm::BuildCommand({0x5242, 0x3535, 0xFFEE});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(br.data()), 6), "BR55\xEE\xFF");
    std::vector<WORD> many(40, 0x4141);
    auto c2 = CXqComm::BuildCommand({0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141,
                                     0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141,
                                     0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141,
                                     0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141, 0x4141});
    // More than 32 words were passed; the surplus is dropped, leaving 32 * 2 = 64 bytes.
    EXPECT_EQ(c2.length, 64u);   // at most 32 values
}

}  // namespace
