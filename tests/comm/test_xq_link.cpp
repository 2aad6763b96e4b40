// Link establishment, identification and command modes against the
// simulated instrument.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstring>

#include "comm/xq_comm.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"

using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;
using Fault = InstrumentSimulator::Fault;
using Reply = InstrumentSimulator::Reply;

namespace {

// Opens the link through its port name and configures it, as a program would. The kind of line and
// the clock scale are constructor arguments so that derived fixtures can change them and share the
// set-up.
class Link : public ::testing::Test {
protected:
    explicit Link(LineKind kind = LineKind::InProcess, unsigned scale = 10) : inst(kind, scale) {}
    void SetUp() override
    {
        ASSERT_TRUE(inst.Ok());
        ASSERT_TRUE(link.Open(inst.PortName())) << link.m_lastError;
        // The last two values become m_readConstant (5) and m_cmdTimeout (1000). Tests of searches
        // and mode changes expect to find these again afterwards.
        ASSERT_TRUE(link.Configure(9600, 8, 0, 0, 2, 5, 1000));
        // Keeps failures in m_errorText and m_errorId. The tests that count prompts set this to 1
        // themselves.
        link.m_showErrors = 0;
    }

    // Declared before the link so that it is destroyed after it, and the port still exists while
    // the link is torn down.
    SimulatedInstrument inst;
    CXqComm link;
};

class PtyLink : public Link {
protected:
    PtyLink() : Link(LineKind::Pty) {}
};

// Nothing answers in these: the clock may run faster.
class SilentLink : public Link {
protected:
    SilentLink() : Link(LineKind::InProcess, 40) {}
};

TEST_F(Link, BreakInEachModeWakesTheInstrument)
{
    struct Case {
        int mode;
        int soft, hard;
    } cases[] = {{1, 1, 0}, {0, 0, 1}, {2, 1, 1}};
    for (const auto& c : cases) {
        // Back to measuring for each mode, since the previous break left the instrument waiting
        // for confirmation in state 5. ClearLog then restarts the break counts.
        inst.Sim().SetState(1);
        inst.Sim().ClearLog();
        link.m_breakMode = c.mode;
        EXPECT_TRUE(link.SendBreak()) << c.mode << " " << link.m_errorText;
        // The first confirmation ends the break; in mode 2 the instrument may
        // still be answering the second one, or not yet have read it.
        for (int i = 0; i < 200 && (inst.Sim().SoftBreaks() < c.soft || inst.Sim().HardwareBreaks() < c.hard); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(inst.Sim().WaitIdle()) << c.mode;
        EXPECT_EQ(inst.Sim().SoftBreaks(), c.soft) << c.mode;
        EXPECT_EQ(inst.Sim().HardwareBreaks(), c.hard) << c.mode;
        EXPECT_EQ(inst.Sim().State(), 5) << c.mode;
    }
    // The soft break that carries the command-mode request.
    link.m_breakMode = 1;
    // With this set, one soft break takes a measuring instrument straight to state 2 instead of
    // stopping at state 5.
    link.m_breakToCommandMode = 1;
    inst.Sim().SetState(1);
    EXPECT_TRUE(link.SendBreak());
    EXPECT_EQ(inst.Sim().State(), 2);
}

TEST_F(Link, ABreakLeavesACommandModeInstrumentInCommandMode)
{
    // In command mode the instrument answers a break with its banner and
    // stays; a measuring one asks for the confirmation and waits for it.
    struct Case {
        std::uint16_t state;
        const char* answerEnd;
        std::uint16_t stateAfter;
    } cases[] = {{2, "Command mode\r\n\x06\x06", 2}, {1, "Confirm:\r\n\x06\x06", 5}};
    for (const auto& c : cases) {
        inst.Sim().SetState(c.state);
        link.m_breakMode = 1;
        ASSERT_TRUE(link.SendBreak()) << c.state << " " << link.m_errorText;
        ASSERT_TRUE(inst.Sim().WaitIdle());
        // The length comes from m_replyCount, as the buffer is not a terminated string and may
        // hold bytes beyond the current reply.
        const std::string reply(reinterpret_cast<const char*>(link.m_replyBuffer.data()),
                                static_cast<std::size_t>(link.m_replyCount));
        const std::string end = c.answerEnd;
        // Has to stop the test: with a reply shorter than the expected end, the unsigned
        // subtraction below would wrap and substr would throw.
        ASSERT_GE(reply.size(), end.size()) << c.state;
        EXPECT_EQ(reply.substr(reply.size() - end.size()), end) << c.state;
        EXPECT_EQ(inst.Sim().State(), c.stateAfter) << c.state;
    }
    // The banner names the instrument.
    EXPECT_NE(inst.Sim().CommandModeBanner().find("QMR 1234"), std::string::npos);
}

TEST_F(PtyLink, HardwareBreakThatNeverArrivesFallsBackToSoftBreak)
{
    // A pseudo-terminal cannot carry a break: mode 0 fails, mode 1 works and stays.
    inst.Sim().SetState(1);
    link.m_breakMode = 0;
    EXPECT_FALSE(link.SendBreak());
    EXPECT_EQ(link.m_errorId, 2133u);
    EXPECT_EQ(link.m_errorText, "Break failed!\rAcknowledge not received.");
    // Tries again with the other break mode after mode 0 fails, and keeps the mode that worked in
    // m_breakMode.
    EXPECT_EQ(link.BreakAndGetState(), 5);
    EXPECT_EQ(link.m_breakMode, 1);

    // Without automatic connection nothing else is tried.
    link.m_breakMode = 0;
    link.m_autoConnect = 0;
    EXPECT_EQ(link.BreakAndGetState(), 0xFFFF);
    EXPECT_EQ(link.m_breakMode, 0);
}

TEST_F(Link, BreakAnswersThatAreNotAConfirmation)
{
    // Acknowledged without "Confirm" or "mode": success only after the time-out.
    inst.Sim().SetBreakAnswer("xyz");
    EXPECT_TRUE(link.SendBreak());
    // A wake-up answer repeats the break once.
    inst.Sim().SetBreakAnswer("");
    inst.Sim().ClearLog();
    // The fault applies once, so the first break gets the wake-up answer and the repeat gets a
    // normal one: two soft breaks together.
    inst.Sim().InjectFault({Fault::WakeUp, "break", 1});
    EXPECT_TRUE(link.SendBreak());
    EXPECT_EQ(inst.Sim().SoftBreaks(), 2);
    // No answer at all.
    inst.Sim().InjectFault({Fault::NoAck, "break", 1});
    EXPECT_FALSE(link.SendBreak());
    EXPECT_EQ(link.m_errorText, "Break failed!\rAcknowledge not received.");
}

TEST_F(Link, EveryStateAndAnUnknownOne)
{
    for (WORD s : {0, 1, 2, 3, 4, 5}) {
        inst.Sim().SetState(s);
        EXPECT_EQ(link.GetState(), s);
    }
    // 6 is the first state the link does not know; both reply bytes count.
    const std::pair<WORD, const char*> unknown[] = {{6, "0006"}, {7, "0007"}, {0x0102, "0102"}};
    for (const auto& [state, hex] : unknown) {
        inst.Sim().SetState(state);
        // Cleared so that the number left by the previous state cannot satisfy the check.
        link.m_errorId = 0;
        EXPECT_EQ(link.GetState(), 0xFFFF) << state;
        EXPECT_EQ(link.m_errorId, 2135u) << state;
        EXPECT_EQ(link.m_errorText, std::string("Command failed! (GetState)\rUnknown state (") + hex + ").");
    }
    // A lost acknowledge returns the same 0xFFFF as an unknown state; the error text is what tells
    // the two apart.
    inst.Sim().InjectFault({Fault::NoAck, "II", 1});
    EXPECT_EQ(link.GetState(), 0xFFFF);
    EXPECT_EQ(link.m_errorText, "Command failed! (GetState)\rAcknowledge not received.");
}

TEST_F(Link, QueryStateBreaksWhenThereIsNoState)
{
    inst.Sim().SetState(1);
    inst.Sim().InjectFault({Fault::NoAck, "II", 1});
    // The unanswered query leads to a soft break, which moves the measuring instrument to state 5.
    // QueryState also stores the result in m_state, which the mode checks of other commands rely
    // on.
    EXPECT_EQ(link.QueryState(), 5);
    EXPECT_EQ(link.m_state, 5);
    EXPECT_EQ(inst.Sim().SoftBreaks(), 1);
}

TEST_F(Link, BatteryInCommandModeOnly)
{
    inst.Sim().SetBattery(0x0123);
    link.m_state = 2;
    EXPECT_EQ(link.GetBattery(), 0x0123);
    // The check goes by the link's m_state, not by the simulator's state. The command is refused
    // before it is sent, so "BV" still counts 1, and the 0 returned looks like a reading of 0
    // unless the error is consulted.
    link.m_state = 1;
    EXPECT_EQ(link.GetBattery(), 0);
    EXPECT_EQ(link.m_errorText, "Command failed! (GetBattery)\rInstrument not in command mode.");
    EXPECT_EQ(inst.Sim().CountOf("BV"), 1u);
    // State 4 passes the mode check too: the error is the missing acknowledge, 2133, and not the
    // refusal seen for state 1.
    link.m_state = 4;
    inst.Sim().InjectFault({Fault::NoAck, "BV", 1});
    EXPECT_EQ(link.GetBattery(), 0);
    EXPECT_EQ(link.m_errorId, 2133u);
}

TEST_F(Link, AutoBaudFindsTheInstrumentAndMovesIt)
{
    testsupport::ScriptedProgress progress;
    link.SetProgress(&progress);
    // The instrument starts at a rate other than the port's, so the link has to find it at 38400
    // before it can move it to 9600.
    inst.Sim().SetBaudRate(38400);
    inst.Sim().SetState(2);
    EXPECT_TRUE(link.AutoBaud(9600)) << link.m_errorText;
    EXPECT_EQ(link.m_baudRate, 9600u);
    EXPECT_EQ(link.m_linkBaud, 9600u);
    EXPECT_EQ(inst.Sim().BaudRate(), 9600u);
    EXPECT_EQ(inst.Sim().CountOf("BR"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("SB"), 1u);
    // A pass counts 12 steps: two passes make 24 here, and the three passes of break mode 2 make
    // 36.
    EXPECT_EQ(progress.upper_, 24);   // two passes with the soft break
    auto has = [&](const std::string& text) {
        return std::find(progress.messages.begin(), progress.messages.end(), text) != progress.messages.end();
    };
    EXPECT_TRUE(has("Searching (38400 bps)"));
    EXPECT_TRUE(has("Found instrument (38400 bps) ..."));
    EXPECT_TRUE(has("Connecting at 9600 bps."));
    EXPECT_FALSE(has("Searching (1200000 bps)"));   // no USB-serial adapter here
    EXPECT_EQ(link.m_cmdTimeout, 1000u);             // the search settings are put back
    EXPECT_EQ(link.m_readConstant, 5u);
    // The link still talks to the instrument at the new rate.
    EXPECT_NE(link.GetState(), 0xFFFF);
}

// On a plain port the search starts at 9600 baud, the first rate after the
// two adapter rates.
TEST_F(Link, SearchFindsAnInstrumentAt9600FromAnotherRate)
{
    // Moves the port away from 9600, so that finding the instrument there takes a change of rate
    // by the search.
    ASSERT_TRUE(link.Configure(19200, 8, 0, 0, 2, 5, 1000));
    testsupport::ScriptedProgress progress;
    link.SetProgress(&progress);
    inst.Sim().SetBaudRate(9600);
    inst.Sim().SetState(2);
    DWORD found = 0;
    EXPECT_TRUE(link.SearchBaudRate(found)) << link.m_errorText;
    EXPECT_EQ(found, 9600u);
    EXPECT_EQ(link.m_baudRate, 9600u);
    EXPECT_EQ(link.m_state, 2);
    // Keeps the search messages alone. A single entry proves that the first rate tried was the
    // right one, in line with the one "II" counted below.
    std::vector<std::string> searched;
    for (const std::string& m : progress.messages)
        if (m.rfind("Searching", 0) == 0)
            searched.push_back(m);
    EXPECT_EQ(searched, std::vector<std::string>{"Searching (9600 bps)"});
    ASSERT_FALSE(progress.messages.empty());
    EXPECT_EQ(progress.messages.back(), "Found instrument (9600 bps) ...");
    EXPECT_EQ(inst.Sim().CountOf("II"), 1u);
}

TEST_F(SilentLink, SearchThatFindsNothingRestoresEverything)
{
    testsupport::ScriptedProgress progress;
    link.SetProgress(&progress);
    inst.Sim().SetBaudRate(14400);   // a rate the search does not try
    // Mode 2 is set because the search works through break modes of its own and has to put this
    // one back.
    link.m_breakMode = 2;
    DWORD found = 0;
    EXPECT_FALSE(link.SearchBaudRate(found));
    EXPECT_EQ(progress.upper_, 36);   // three passes
    EXPECT_EQ(link.m_errorId, 2152u);
    EXPECT_EQ(link.m_errorText, "Unable to detect baud rate.\r\rPlease check the serial port configuration.");
    // The output receives the original rate even though the search failed, so the return value
    // must be tested before it is used.
    EXPECT_EQ(found, 9600u);
    EXPECT_EQ(link.m_baudRate, 9600u);
    EXPECT_EQ(link.m_breakMode, 2);
    EXPECT_EQ(link.m_cmdTimeout, 1000u);
    EXPECT_EQ(link.m_readConstant, 5u);
}

TEST_F(Link, SearchCancelledByTheUser)
{
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    // Queued beforehand, because the question whether to cancel comes up while the search is
    // running. The third cancel check triggers it.
    prompt.QueueAnswer(IDYES);
    testsupport::ScriptedProgress progress;
    progress.cancelAtCheck = 3;
    link.SetProgress(&progress);
    // At a rate the search does not try, the instrument cannot be found before the user cancels.
    inst.Sim().SetBaudRate(14400);
    DWORD found = 0;
    EXPECT_FALSE(link.SearchBaudRate(found));
    EXPECT_TRUE(link.m_userCancelled);
    EXPECT_EQ(link.m_errorId, 2185u);
    EXPECT_EQ(link.m_errorText, "Connection cancelled by user.");
    EXPECT_EQ(link.m_baudRate, 9600u);
}

TEST_F(Link, BaudRateCodes)
{
    std::vector<std::string> codes;
    // Replaces the simulator's own handler to record the two-character code, and acknowledges with
    // no data.
    inst.Sim().AddCommand("BR", 2, [&](InstrumentSimulator&, const std::string& args) {
        codes.push_back(args);
        return Reply::Data({});
    });
    struct Case {
        DWORD rate;
        const char* code;
    } cases[] = {{14400, "66"}, {100000, "55"}, {300, "00"}, {57600, "88"}, {1250000, "12"}, {600000, "10"}};
    for (const auto& c : cases) {
        // The port moves to the new rate; so does the instrument, to answer there.
        ASSERT_TRUE(link.Configure(9600, 8, 0, 0, 2, 5, 1000));
        // Port and simulator both go back to 9600 for each rate, since the previous case left the
        // port at its own rate and "BR" has to be sent at a rate both share.
        inst.Sim().SetBaudRate(9600);
        EXPECT_TRUE(link.SetInstrumentBaudRate(c.rate, FALSE)) << c.rate;
        EXPECT_EQ(link.m_baudRate, c.rate);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), c.code) << c.rate;
    }
}

TEST_F(Link, RefusedCommitFallsBackToStartAndCommandMode)
{
    inst.Sim().SetState(2);
    // With "SB" refused, the link commits the rate by starting acquisition with "ST" and then
    // returns with "MC", so the call still succeeds and ends in state 2.
    inst.Sim().AddCommand("SB", 4, [](InstrumentSimulator&, const std::string&) { return Reply::Refused(); });
    EXPECT_TRUE(link.SetInstrumentBaudRate(19200, TRUE)) << link.m_errorText;
    EXPECT_EQ(inst.Sim().CountOf("ST"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("MC"), 1u);
    EXPECT_EQ(inst.Sim().State(), 2);

    // The refusal of "SB" is still in force, so now both ways of committing fail and the error
    // names the acquisition start.
    inst.Sim().AddCommand("ST", 0, [](InstrumentSimulator&, const std::string&) { return Reply::Refused(); });
    EXPECT_FALSE(link.SetInstrumentBaudRate(19200, TRUE));
    EXPECT_EQ(link.m_errorId, 2188u);
    EXPECT_EQ(link.m_errorText, "Unable to enter data acquisition mode!");

    // Here the first command already fails, and the error is that of the rate change itself, not
    // of the commit.
    inst.Sim().InjectFault({Fault::NoAck, "BR", 1});
    EXPECT_FALSE(link.SetInstrumentBaudRate(9600, TRUE));
    EXPECT_EQ(link.m_errorId, 2134u);
    EXPECT_EQ(link.m_errorText, "Command failed! (SetInstrumentBaudRate)");
}

TEST_F(Link, IdentificationByState)
{
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    link.m_showErrors = 1;
    // The explicit length keeps the two trailing zero bytes. GetID returns the identification
    // untrimmed, so its size is 8 and not 6.
    inst.Sim().SetIdentification(std::string("QMR 12\0\0", 8));

    link.m_state = 1;
    EXPECT_EQ(link.GetID(), "");
    EXPECT_EQ(link.m_errorId, 2138u);
    EXPECT_EQ(link.m_errorText, "Command failed! (GetID)\rInstrument not in command or firmware upgrade mode.");
    EXPECT_EQ(inst.Sim().CountOf("ID"), 0u);
    EXPECT_EQ(prompt.Count(), 1u);

    // Both sides are set: the link checks its own m_state before sending, and the simulator
    // answers according to its own state.
    inst.Sim().SetState(4);
    link.m_state = 4;
    std::string id = link.GetID();
    EXPECT_EQ(id, std::string("QMR 12\0\0", 8));
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(link.m_instrumentId, id);

    // The probe's identification only in command mode; a failed exchange shows nothing.
    EXPECT_EQ(link.GetHeadID(), "");
    EXPECT_EQ(link.m_errorId, 2137u);
    inst.Sim().SetState(2);
    link.m_state = 2;
    EXPECT_EQ(link.GetHeadID(), "QHD 5678");
    // Drops the prompts of the refusals above, so that the count below covers the failed exchange
    // alone.
    prompt.Clear();
    inst.Sim().InjectFault({Fault::NoAck, "RP", 1});
    EXPECT_EQ(link.GetHeadID(), "");
    EXPECT_EQ(link.m_errorText, "Command failed! (GetHeadID)\rAcknowledge not received.");
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(Link, ConfigurationErrorAndPressureOffset)
{
    inst.Sim().SetConfigurationError(0x0042);
    inst.Sim().SetPressureOffset(-321);
    link.m_state = 2;
    EXPECT_EQ(link.GetConfErr(), 0x0042);
    EXPECT_EQ(link.GetPressOffset(), -321);
    link.m_state = 4;
    // Offsets may be zero or negative, so failure is reported as -32768 instead. GetConfErr
    // returns 0 when refused, and there the error text has to be consulted.
    EXPECT_EQ(link.GetPressOffset(), static_cast<short>(0x8000));
    EXPECT_EQ(link.m_errorId, 2137u);
    EXPECT_EQ(link.GetConfErr(), 0);
    EXPECT_EQ(link.m_errorText, "Command failed! (GetConfErr)\rInstrument not in command mode.");
}

TEST_F(Link, CommandModeFromEachStartingPoint)
{
    // Already there: only the state query goes out.
    inst.Sim().SetState(2);
    EXPECT_TRUE(link.SetCommandMode());
    EXPECT_EQ(inst.Sim().Commands(), std::vector<std::string>{"II"});

    // From confirmation mode: "MC", 1000 ms and the character time, then "II".
    inst.Sim().ClearLog();
    inst.Sim().SetState(5);
    inst.Clock().ClearSleeps();
    EXPECT_TRUE(link.SetCommandMode());
    EXPECT_EQ(inst.Sim().Commands(), (std::vector<std::string>{"II", "MC", "II"}));
    auto sleeps = inst.Clock().Sleeps();
    const unsigned waits[] = {1000u, 104u};
    // Looks for the two waits next to each other and in this order; other sleeps may come before
    // or after them.
    auto at = std::search(sleeps.begin(), sleeps.end(), std::begin(waits), std::end(waits));
    EXPECT_NE(at, sleeps.end()) << ::testing::PrintToString(sleeps);

    // From measuring: a break first.
    inst.Sim().ClearLog();
    inst.Sim().SetState(1);
    EXPECT_TRUE(link.SetCommandMode());
    EXPECT_EQ(inst.Sim().State(), 2);
    EXPECT_EQ(inst.Sim().SoftBreaks(), 1);

    // Data retrieval mode the same way, with "RM".
    inst.Sim().SetState(1);
    EXPECT_TRUE(link.SetDataRetMode());
    EXPECT_EQ(inst.Sim().State(), 4);
    // The mode change must leave the command time-out as configured; the silent instrument test
    // checks the same after a failure.
    EXPECT_EQ(link.m_cmdTimeout, 1000u);
}

TEST_F(SilentLink, CommandModeAgainstASilentInstrumentGivesUpAfterThreeBreaks)
{
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    link.m_showErrors = 1;
    // The empty command name makes the fault apply to whatever is sent, and 1000 is far more than
    // the attempts use up. The break answers are switched off separately, since a break would
    // still wake the instrument.
    inst.Sim().InjectFault({Fault::NoAck, "", 1000});
    inst.Sim().SetAnswersSoftBreak(false);
    inst.Sim().SetAnswersHardwareBreak(false);
    EXPECT_FALSE(link.SetCommandMode());
    EXPECT_EQ(link.m_errorId, 2134u);
    ASSERT_TRUE(inst.Sim().WaitIdle());
    // The state query's own round and three more, each trying both break modes.
    EXPECT_EQ(inst.Sim().SoftBreaks(), 4);
    EXPECT_EQ(inst.Sim().HardwareBreaks(), 4);
    // The failed rounds inside show nothing of their own; one prompt appears at the end. It puts
    // the operation's name in front, while m_errorText keeps the inner message without it.
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Command failed! (SetCommandMode)\r" + link.m_errorText);

    EXPECT_FALSE(link.SetDataRetMode());
    EXPECT_EQ(link.m_cmdTimeout, 1000u);
}

TEST(LinkRate, ZeroRateFailsBreakAndModeChangeWithoutDividing)
{
    // No port is opened and no simulator is attached: the zero rate has to be caught before any
    // time is computed from it. The error is 2132 without the acknowledge text, so the break fails
    // before an answer is awaited.
    CXqComm link;
    link.m_baudRate = 0;
    EXPECT_FALSE(link.SoftBreak());
    EXPECT_FALSE(link.SendBreak());
    EXPECT_EQ(link.m_errorId, 2132u);
    EXPECT_EQ(link.m_errorText, "Break failed!");
}

}  // namespace
