// Clock, start and stop, and the online reader on its worker thread against
// the simulated instrument's stream, with injected faults.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "comm/xq_comm.h"
#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "platform/file.h"
#include "platform/messages.h"
#include "platform/string_table.h"
#include "support/data_builders.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"

using testsupport::Bytes;
using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;

namespace
{

using testsupport::AsString;

// The marker makes one structure tell apart from another. The stream test finds it again as the
// last velocity: marker 199 is decoded as 0.199.
Bytes Profile(std::int16_t marker = 100)
{
    return testsupport::MarkerProfile(marker);
}

// Returns a time as a count of days, so a difference times 86400 gives seconds. The result of the
// conversion is not checked; d starts at 0.0.
double Ole(const SYSTEMTIME& t)
{
    double d = 0.0;
    plat::SystemTimeToOleDate(t, d);
    return d;
}

// Shared fixture: a link joined to the simulated instrument, with its state set by hand instead of
// asked for. The two classes derived from it differ only in the kind of line they pass to the
// constructor.
class MeasureOn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inst.Connect(link));
        // With this at 0 the tests read a failure from m_errorText; StartRefusals sets it to 1 to
        // get the report through the prompt.
        link.m_showErrors = 0;
        link.m_state = protocol::kStateCommand;
        link.m_ownerWnd = &owner;
        // Three beams and two cells make m_cell[1].velocity[2] the last velocity of a profile, the
        // one the stream test checks.
        link.m_beamCount = 3;
        link.m_cellCount = 2;
        link.m_currentData.m_configuredCells = 2;
        // The instrument's configuration, as read at connection.
        const Bytes hw = testsupport::BuildHardwareConfig();
        std::copy(hw.begin(), hw.end(), link.m_conf.Hardware().begin());
    }

    // Waits until the reader has taken the structure as its latest.
    bool WaitForLatest(const Bytes& structure, unsigned timeoutMs = 5000)
    {
        // Polls until the deadline. A structure replaced by the next one between two looks is
        // missed, so wait only for the last structure of a stream.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            {
                // The reader thread stores the record while this thread compares it. The inner
                // block ends before the sleep, so the reader is not held up while the test waits.
                plat::CriticalSectionLock lock(link.m_dataLock);
                // Compares only as many bytes as the structure has; whatever lies behind them in
                // the buffer does not count.
                if (std::equal(structure.begin(), structure.end(), link.m_latestRecord.begin()))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::size_t CountOf(const std::vector<testsupport::QueueMessageTarget::Message>& messages, UINT msg,
                        LPARAM lParam = -1)
    {
        // An lParam of -1 stands for any value, so messages that really carry -1 cannot be counted
        // on their own.
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const auto& m) {
            return m.msg == msg && (lParam == -1 || m.lParam == lParam);
        }));
    }

    explicit MeasureOn(LineKind kind) : inst(kind) {}
    // A test that ended early leaves no reader posting to the owner below.
    ~MeasureOn() override { link.StopWorker(); }

    // The order of the members matters: they are destroyed from the last to the first, so the link
    // goes before the instrument it is connected to. The owner goes before the link, which is why
    // the destructor's body stops the worker first.
    SimulatedInstrument inst;
    CXqComm link;
    testsupport::QueueMessageTarget owner;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope promptScope{prompt};
};

// Commands on the in-process line; streams on a pseudo-terminal, whose
// writer waits while the reader is behind (the in-process line drops what
// does not fit its queue, as an overrun port does).
class Measure : public MeasureOn
{
protected:
    Measure() : MeasureOn(LineKind::InProcess) {}
};
class Stream : public MeasureOn
{
protected:
    Stream() : MeasureOn(LineKind::Pty) {}
};

// ---------------------------------------------------------------------------
// Clock

TEST_F(Measure, ClockReadWithTheTransferTime)
{
    ASSERT_TRUE(link.Configure(9600, 8, 0, 0, 2, 5, 1000));
    inst.Sim().SetBaudRate(9600); // the transfer time grows with the bit time
    // The PC time is taken on both sides of the call. The moment the link noted lies somewhere
    // between, so the checks are ranges and not exact values.
    const double before = Ole(plat::GetClock().LocalNow());
    const double clock = link.GetClock();
    const double after = Ole(plat::GetClock().LocalNow());
    EXPECT_DOUBLE_EQ(clock, plat::OleDateTime(2024, 5, 6, 7, 8, 9).GetDate());
    // 80 bit times at 9600 baud take 8.33 ms; with the fixed 0.412 ms that is about 8.75 ms,
    // divided by 86400 to get days. The link must set its noted PC time back by this much.
    const double transferDays = (80.0 / 9600 + 0.000412) / 86400.0;
    // Two milliseconds of tolerance, also in days.
    const double slack = 0.002 / 86400.0;
    EXPECT_GE(link.m_pcTimeAtClock.GetDate(), before - transferDays - slack);
    EXPECT_LE(link.m_pcTimeAtClock.GetDate(), after - transferDays + slack);
    // The difference is in seconds, PC time minus instrument time, and is positive when the PC is
    // ahead. One second of tolerance is allowed on either side.
    EXPECT_GE(link.m_clockDifference, (before - clock) * 86400.0 - 1.0);
    EXPECT_LE(link.m_clockDifference, (after - clock) * 86400.0 + 1.0);
    EXPECT_GE(link.m_pcFraction, 0.0);
    EXPECT_LT(link.m_pcFraction, 1.0);
}

TEST_F(Measure, ClockThatCannotBeRead)
{
    struct Case {
        const char* name;
        WORD state;
        std::string clockBytes;
        // Number of "RC" commands expected: while measuring, the read is refused before anything
        // is sent; with month 0 the command goes out and its answer is rejected.
        std::size_t rcSent;
    } cases[] = {
        {"measuring", protocol::kStateMeasuring, std::string("\x08\x09\x06\x07\x24\x05", 6), 0},
        {"month 0", protocol::kStateCommand, std::string("\x08\x09\x06\x07\x24\x00", 6), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.Sim().ClearLog();
        inst.Sim().SetClockBytes(c.clockBytes);
        link.m_state = c.state;
        // Zero is the failure value of GetClock, in place of a date.
        EXPECT_EQ(link.GetClock(), 0.0);
        // Counted before the start attempt below, so only the read made by GetClock is covered.
        EXPECT_EQ(inst.Sim().CountOf("RC"), c.rcSent);
        // A recording start is refused with the clock problem; an online start is not.
        EXPECT_FALSE(link.StartMeasurement(kStartSerialOutputWithRecorder));
        // rfind with position 0 tests for a prefix; text that follows the message is not compared.
        EXPECT_EQ(link.m_errorText.rfind("There is a problem with the Real Time clock", 0), 0u);
        EXPECT_EQ(inst.Sim().CountOf("SR"), 0u);
    }
    // The last case left the link in command state and the clock still at month 0, so this start
    // succeeds in spite of an unreadable clock.
    EXPECT_TRUE(link.StartMeasurement(kStartSerialOutput));
    EXPECT_TRUE(link.StopMeasuring());
}

TEST_F(Measure, ClockSetting)
{
    // The cases are all on 31 December at 23:59, so that one added second can carry through every
    // field up to the year.
    auto time = [](int year, int second) { return testsupport::MakeSystemTime(year, 12, 31, 23, 59, second); };
    struct Case {
        const char* name;
        SYSTEMTIME time;
        bool late;        // the PC is past the moment of the last reading by more than half a second
        // The bytes are BCD, and the year keeps two digits: 2100 goes out as 00. In the last case
        // 23:59:59 plus one second is 2025-01-01 00:00:00, sent as 00 00 01 00 25 01.
        std::string sent; // minute, second, day, hour, year, month
    } cases[] = {
        {"2099", time(2099, 30), false, std::string("\x59\x30\x31\x23\x99\x12", 6)},
        {"2100", time(2100, 30), false, std::string("\x59\x30\x31\x23\x00\x12", 6)},
        {"one second later", time(2024, 30), true, std::string("\x59\x31\x31\x23\x24\x12", 6)},
        {"into the next year", time(2024, 59), true, std::string("\x00\x00\x01\x00\x25\x01", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SYSTEMTIME now = plat::GetClock().LocalNow();
        // The fraction of a second noted at the last reading decides whether a second is added.
        // 2.0 is more than a second away from any current fraction, which is below 1. The current
        // fraction plus 0.25 stays within the half second and leaves a margin for the time until
        // the call.
        link.m_pcFraction = c.late ? 2.0 : now.wMilliseconds * 0.001 + 0.25;
        ASSERT_TRUE(link.SetClock(c.time)) << link.m_errorText;
        EXPECT_EQ(inst.Sim().ClockBytes(), c.sent);
    }
    // The state is checked on the PC side, and the message names the command that was refused.
    link.m_state = protocol::kStateMeasuring;
    EXPECT_FALSE(link.SetClock(time(2024, 1)));
    EXPECT_EQ(link.m_errorText, "Command failed! (SetClock)\rInstrument not in command mode.");
}

TEST_F(Measure, FirmwareCrcOnlyInUpgradeMode)
{
    inst.Sim().SetCrc(0xBEEF);
    WORD crc = 0;
    // SetUp left the link in command state, so the query fails without a "CR" on the line, as the
    // count below shows.
    EXPECT_FALSE(link.GetCRC(crc));
    EXPECT_EQ(link.m_errorId, DWORD(IDS_NOT_IN_COMMAND_OR_UPGRADE_MODE));
    EXPECT_EQ(inst.Sim().CountOf("CR"), 0u);
    // Simulator and link each keep a state of their own; both must be moved to upgrade mode.
    inst.Sim().SetState(protocol::kStateFirmwareUpgrade);
    link.m_state = protocol::kStateFirmwareUpgrade;
    EXPECT_TRUE(link.GetCRC(crc));
    EXPECT_EQ(crc, 0xBEEF);
}

// ---------------------------------------------------------------------------
// Start and stop

TEST_F(Measure, StartInEachModeAndStopBackToCommandMode)
{
    // Only mode 9 sends these two. The value goes out low byte first, 0x1234 as 34 12, and the
    // flag 7 is reduced to 1, sent as 01 00.
    link.m_distanceValue = 0x1234;
    link.m_distanceFlag = 7;
    struct Case {
        int mode;
        std::string bytes; // the start command as it went out; empty: none
    } cases[] = {
        {0, "SS"},  {1, "ST"},  {2, "SR"},  {3, "SD"},  {4, "SA"},
        {5, "DD"},  {6, "AA"},  {7, "AA"},  {8, "CS"},  {9, std::string("DI\x34\x12\x01\x00", 6)},
        {10, "AD"}, {11, "ST"}, {19, "ST"}, {21, "ST"}, {20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case starts from an empty log and from command state on both sides, so the count of
        // one start below belongs to this mode alone.
        inst.Sim().ClearLog();
        inst.Sim().SetState(protocol::kStateCommand);
        link.m_state = protocol::kStateCommand;
        ASSERT_TRUE(link.StartMeasurement(c.mode)) << link.m_errorText;
        EXPECT_TRUE(link.WorkerRunning());
        // A second start sends nothing.
        EXPECT_TRUE(link.StartMeasurement(c.mode));
        // The simulator must have dealt with all that was sent before its log and state are read.
        inst.Sim().WaitIdle();
        const auto commands = inst.Sim().Commands();
        if (c.bytes.empty()) {
            EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        } else {
            EXPECT_EQ(inst.Sim().LastStart(), c.bytes);
            // The log is searched by the two-letter name, so the parameter bytes of "DI" are left
            // out. Exactly one entry proves that the second start was silent.
            EXPECT_EQ(std::count(commands.begin(), commands.end(), c.bytes.substr(0, 2)), 1);
        }
        ASSERT_TRUE(link.StopMeasuring()) << link.m_errorText;
        // Stopping must end the reader thread and bring both the instrument and the link back to
        // command state, mode 20 included.
        EXPECT_FALSE(link.WorkerRunning());
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        EXPECT_EQ(link.m_state, protocol::kStateCommand);
    }
}

TEST_F(Measure, StartRefusals)
{
    // Not in command or measuring state.
    link.m_state = protocol::kStateDataRetrieval;
    link.m_conf.Hardware()[42] = '1'; // firmware below 2.0: no clock check
    EXPECT_FALSE(link.StartMeasurement(kStartSerialOutput));
    EXPECT_EQ(link.m_errorText, "\rInstrument not in command or measurement mode.");

    // Already measuring: no command, only the reader.
    link.m_state = protocol::kStateMeasuring;
    // Clears the log so that the "ST" count after the stop covers this start alone.
    inst.Sim().ClearLog();
    ASSERT_TRUE(link.StartMeasurement(kStartSerialOutput));
    EXPECT_TRUE(link.WorkerRunning());
    EXPECT_TRUE(link.StopMeasuring());
    EXPECT_EQ(inst.Sim().CountOf("ST"), 0u);

    // A refused start command, with the instrument's reason in the report.
    link.m_state = protocol::kStateCommand;
    // Now the failure goes to the prompt, where its whole text can be compared.
    link.m_showErrors = 1;
    inst.Sim().RefuseWithReason("ST", 12);
    EXPECT_FALSE(link.StartOnline());
    EXPECT_FALSE(link.WorkerRunning());
    // ASSERT and not EXPECT, since the next line reads the first entry of the history.
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Unable to enter data acquisition mode!" + GetErrorText(12));
}

TEST_F(Measure, DataLoggerCardChecks)
{
    // The card status below is set up for this instrument type, and a recorder start is what
    // consults it.
    link.m_conf.SetInstrumentType(kInstrumentQumo);
    struct Case {
        WORD status;
        int answer;
        BOOL started;
        // A missing card costs one prompt too, although no answer is queued for it.
        std::size_t questions;
    } cases[] = {
        {0x0010, 0, FALSE, 1},                               // no card
        {0x0010 | 0x0400, IDNO, FALSE, 1},                   // card of another type: No
        {0x0010 | 0x0400 | 0x2000 | 0x0200, IDNO, FALSE, 1}, // write protected: No
        {0x0010 | 0x0400 | 0x2000, 0, TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        link.m_conf.SetHardwareWord(9, c.status);
        // The count of prompts is compared case by case, so earlier ones must go.
        prompt.Clear();
        if (c.answer != 0)
            prompt.QueueAnswer(c.answer);
        inst.Sim().SetState(protocol::kStateCommand);
        link.m_state = protocol::kStateCommand;
        EXPECT_EQ(link.StartMeasurement(kStartRecorderDeployment), c.started);
        EXPECT_EQ(prompt.Count(), c.questions);
        if (c.started) {
            EXPECT_TRUE(link.StopMeasuring());
        }
    }
}

// ---------------------------------------------------------------------------
// The reader on its thread

struct StreamCase {
    // One fault scenario: the pieces to send, in order, and what the reader must make of them. The
    // error counts are lower bounds, because one damaged stretch may be reported more than once.
    const char* name;
    std::vector<Bytes> items;
    std::size_t accepted;       // structures taken (ASCII sensor lines)
    std::size_t checksumErrors; // at least
    std::size_t overflows;      // at least
};

TEST_F(Stream, IsDecodedRecordedAndAnnounced)
{
    testsupport::TempDir dir;
    std::vector<std::string> items;
    std::string all;
    // Markers 0 to 199 make each structure unique, so a lost, doubled or swapped one shows up in
    // the comparison of the file.
    for (int i = 0; i < 200; ++i) {
        items.push_back(AsString(Profile(static_cast<std::int16_t>(i))));
        all += items.back();
    }
    inst.Sim().SetStream({items, 1, 0.0, 0, false});
    link.m_asciiOutput = 1;
    // The files are opened before the start, so that the first structure is recorded as well.
    ASSERT_TRUE(link.OpenOnlineFiles(dir.File("rec"), FALSE, FALSE, FALSE));
    ASSERT_TRUE(link.StartOnline()) << link.m_errorText;
    ASSERT_TRUE(inst.Sim().WaitStreamDone());
    // The end of the stream means only that the simulator has written everything; the reader may
    // still be behind. Stopping before the last structure is taken could cut the recording short.
    ASSERT_TRUE(WaitForLatest(Profile(199)));
    EXPECT_EQ(link.m_currentData.m_cell[1].velocity[2], 199 * 0.001);
    // Stopping also closes the files, so their contents are complete when they are read below.
    ASSERT_TRUE(link.StopMeasuring());
    EXPECT_FALSE(link.m_filesOpen);

    std::vector<std::uint8_t> binary;
    ASSERT_TRUE(plat::BinaryFile::ReadAll(dir.File("rec.qmr"), binary));
    // The recording begins with 784 bytes ahead of the first structure; after them the stream must
    // follow byte for byte.
    ASSERT_EQ(binary.size(), 784 + all.size());
    EXPECT_EQ(std::string(binary.begin() + 784, binary.end()), all);
    const std::string ascii = testsupport::TempDir::Read(dir.File("rec.qma"));
    // Each structure gives three lines of ASCII output, 600 for the 200 sent.
    EXPECT_EQ(std::count(ascii.begin(), ascii.end(), '\n'), 200 * 3);

    const auto messages = owner.Drain();
    const std::size_t announced = CountOf(messages, WM_NEW_RECORD);
    EXPECT_GE(announced, 1u);
    EXPECT_LT(announced, 200u); // one per 100 ms at most
    EXPECT_EQ(CountOf(messages, WM_COMM_ERROR), 0u);
}

TEST_F(Stream, InjectedFaultsEndInErrorsOrSkippedStructures)
{
    const Bytes p = Profile();
    // Repeats a whole group of pieces: a structure and its fault, 20 times, give 40 items.
    auto repeat = [](const std::vector<Bytes>& unit, int n) {
        std::vector<Bytes> out;
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), unit.begin(), unit.end());
        return out;
    };
    auto bytesOf = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // Only the first 40 bytes of a structure, so the bytes that follow it on the line are read as
    // its missing rest.
    const Bytes cut(p.begin(), p.begin() + 40);
    const StreamCase cases[] = {
        {"garbage between structures", repeat({p, bytesOf(InstrumentSimulator::Garbage(37))}, 20), 20, 0, 0},
        {"checksum errors", repeat({p, testsupport::WithBadChecksum(p)}, 20), 20, 20, 0},
        // A cut structure takes the start of the next with it: one checksum
        // error, and the next is found again.
        {"cut structures", repeat({cut, p, p}, 10), 20, 10, 0},
        // A false structure longer than any profile is passed over at once:
        // nothing behind it is lost, the buffer never overflows.
        {"noise burst",
         [&] {
             std::vector<Bytes> v{bytesOf(InstrumentSimulator::NoiseBurst())};
             auto more = repeat({p}, 120);
             v.insert(v.end(), more.begin(), more.end());
             return v;
         }(),
         120, 0, 0},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::vector<std::string> items;
        for (const Bytes& b : c.items)
            items.push_back(AsString(b));
        // A sound structure with a marker of its own ends each stream. Once it is the latest,
        // everything before it has been dealt with, even where the case itself ends in a damaged
        // piece.
        items.push_back(AsString(Profile(777))); // the end marker
        inst.Sim().SetStream({items, 1, 0.0, 0, false});
        inst.Sim().SetState(protocol::kStateCommand);
        link.m_state = protocol::kStateCommand;
        link.m_asciiOutput = 1;
        link.m_binaryOutput = 0;
        // The case before ended with the same marker 777. Without this the wait below would
        // succeed at once on the old record.
        link.m_latestRecord.fill(0);
        // Discards messages left from the case before, which would otherwise be counted here.
        owner.Drain();
        ASSERT_TRUE(link.OpenOnlineFiles(dir.File("f"), FALSE, FALSE, FALSE));
        ASSERT_TRUE(link.StartOnline()) << link.m_errorText;
        ASSERT_TRUE(inst.Sim().WaitStreamDone());
        ASSERT_TRUE(WaitForLatest(Profile(777)));
        ASSERT_TRUE(link.StopMeasuring());
        const std::string ascii = testsupport::TempDir::Read(dir.File("f.qma"));
        const auto lines = static_cast<std::size_t>(std::count(ascii.begin(), ascii.end(), '\n'));
        // Also guards the subtraction below: with no lines, the unsigned 0 - 1 would wrap to a
        // huge number.
        ASSERT_GE(lines, 3u) << ascii;
        // For 20 accepted structures the file has 63 lines with the end marker; 63 / 3 - 1 = 20.
        const std::size_t accepted = lines / 3 - 1; // without the end marker
        if (c.overflows == 0) {
            EXPECT_EQ(accepted, c.accepted);
        } else {
            EXPECT_GE(accepted, c.accepted);
            EXPECT_LT(accepted, c.items.size() - 1);
        }
        const auto messages = owner.Drain();
        // The lParam of WM_COMM_ERROR tells the kind: 1 for a checksum error, 2 for an overflow.
        EXPECT_GE(CountOf(messages, WM_COMM_ERROR, 1), c.checksumErrors);
        EXPECT_GE(CountOf(messages, WM_COMM_ERROR, 2), c.overflows);
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    }
}

TEST_F(Stream, VanishedPortEndsWithAnErrorNotAHang)
{
    // The last setting makes the port disappear once the one structure has been sent.
    inst.Sim().SetStream({{AsString(Profile())}, 1, 0.0, 0, true});
    ASSERT_TRUE(link.StartOnline());
    // Shows that the reader was working before the port went.
    ASSERT_TRUE(WaitForLatest(Profile()));
    ASSERT_TRUE(inst.Sim().WaitStreamDone());
    // Gives the reader time to meet the dead port while it is still running, before it is told to
    // stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    // The instrument can no longer confirm the stop, so failure is the right result; the reader
    // thread must have ended all the same.
    EXPECT_FALSE(link.StopMeasuring());
    EXPECT_FALSE(link.WorkerRunning());
    // A generous limit: it checks that the waits inside the stop come to an end, not how fast they
    // are.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
