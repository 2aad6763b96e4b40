// The communication base: worker with the pause hand-shake, the recording
// data file and its log lines; and the modem settings.
#include <gtest/gtest.h>


#include "comm/modem.h"
#include "support/scripted.h"
#include "support/serial_line_fixture.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

using testsupport::LineKind;
using testsupport::TestLine;

namespace {

// A link whose worker follows the hand-shake and reads what arrives.
class CountingLink : public CDevComm {
public:
    // The worker runs the override below on this object's members, so it has to end here, before
    // they are destroyed; the base destructor would come too late.
    ~CountingLink() override { StopWorker(); }
    int AcquisitionLoop() override
    {
        while (m_running) {
            // This is the pause point. A refused pass goes back to the loop condition, so a stop
            // request is still seen and the port is not touched.
            if (!WorkerPassAllowed())
                continue;
            ++passes;
            DWORD got = 0;
            // Only reads that brought bytes count, so a wait that runs out leaves the total as it
            // was.
            if (ReadWait(m_readBuffer.data(), m_bufferSize, m_waitBase, got) && got > 0)
                received.fetch_add(got);
        }
        StopWatch();
        // The value comes back through WorkerResult(), which shows that this loop ran to its end.
        return 7;
    }
    // The worker writes both counters while the test thread reads them, hence the atomics.
    std::atomic<int> passes{0};
    std::atomic<DWORD> received{0};
};

// Polls up to 5000 times with 2 ms between, so it gives up after 10 seconds at the earliest. The
// last call catches a condition met during the final sleep.
bool WaitFor(const std::function<bool()>& ready)
{
    // Generous: a loaded machine may take long to schedule the worker.
    for (int i = 0; i < 5000; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ready();
}

TEST(DevComm, StartAcquisitionOnAClosedPortFails)
{
    CountingLink link;
    EXPECT_FALSE(link.StartAcquisition());
    EXPECT_EQ(link.m_errorText, "EnableCommEvent failed!");
    EXPECT_FALSE(link.m_running);
    EXPECT_FALSE(link.WorkerRunning());
}

TEST(DevComm, WorkerPausesForACommandAndGoesOnAfterwards)
{
    TestLine line(LineKind::InProcess);
    CountingLink link;
    link.m_waitBase = 50;
    ASSERT_TRUE(link.Open(line.PortName()));
    ASSERT_TRUE(link.StartAcquisition());
    EXPECT_TRUE(link.StartAcquisition());   // a second start starts nothing
    line.Send("abc");
    // The first three bytes must be read before the pause, or they would still be queued and spoil
    // the count of two below.
    ASSERT_TRUE(WaitFor([&] { return link.received >= 3; }));

    auto how = link.PauseWorker();
    ASSERT_EQ(how, CDevComm::PauseResult::Paused);
    EXPECT_TRUE(link.m_pausedEvent.IsSet());
    // While paused the worker leaves the port alone: bytes stay queued.
    line.Send("zz");
    ASSERT_TRUE(WaitFor([&] { return link.QueuedBytes() == 2; }));
    // Gives a worker that ignored the pause time to take the bytes; the total must still be 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(link.received, 3u);
    // The pause result is handed back so that only a pause made by this caller is lifted. The two
    // queued bytes then bring the total to 5.
    link.ResumeWorker(how);
    EXPECT_TRUE(WaitFor([&] { return link.received >= 5; }));

    link.StopWorker();
    EXPECT_FALSE(link.WorkerRunning());
    EXPECT_EQ(link.WorkerResult(), 7);
}

TEST(DevComm, PauseSetByPlaybackIsLeftInPlace)
{
    TestLine line(LineKind::InProcess);
    CountingLink link;
    link.m_waitBase = 50;
    ASSERT_TRUE(link.Open(line.PortName()));
    ASSERT_TRUE(link.StartAcquisition());
    link.PausePlayback();
    // The worker must already be standing at its pause point, so that the next call finds nothing
    // left to do.
    ASSERT_TRUE(WaitFor([&] { return link.m_pausedEvent.IsSet(); }));
    auto how = link.PauseWorker();
    EXPECT_EQ(how, CDevComm::PauseResult::NotNeeded);
    link.ResumeWorker(how);
    // NotNeeded leaves the flag alone; clearing it here would set the worker going in the middle
    // of a playback pause.
    EXPECT_TRUE(link.m_paused);
    link.StopWorker();
}

TEST(DevComm, PauseThatRunsOutIsTakenBackAndReported)
{
    // A worker stuck outside its pause point.
    class StuckLink : public CDevComm {
    public:
        ~StuckLink() override { StopWorker(); }
        int AcquisitionLoop() override
        {
            release.Wait();
            return 0;
        }
        plat::Event release{true, false};
    };
    TestLine line(LineKind::InProcess);
    StuckLink link;
    link.m_waitBase = 0;   // the wait is then the fixed 5000 ms
    ASSERT_TRUE(link.Open(line.PortName()));
    ASSERT_TRUE(link.StartAcquisition());
    EXPECT_EQ(link.PauseWorker(), CDevComm::PauseResult::TimedOut);
    // A flag left set would hold the worker at its next pause point, with no caller due to resume
    // it.
    EXPECT_FALSE(link.m_paused);
    // This loop waits on the event alone and never looks at m_running, so the event must be set
    // before the worker can be stopped.
    link.release.Set();
    link.StopWorker();
}

TEST(DevComm, DataFileAppendTruncateAndSecondOpen)
{
    testsupport::TempDir dir;
    const std::string path = dir.Write("rec.qmr", "old");
    {
        CDevComm link;
        ASSERT_TRUE(link.OpenDataFile(path, TRUE));
        EXPECT_TRUE(link.m_headerDue);
        EXPECT_EQ(link.m_flushPeriod, 10000u);
        EXPECT_TRUE(link.WriteData("new", 3));
        // A second open while one is open keeps the first file.
        EXPECT_TRUE(link.OpenDataFile(dir.File("other.qmr"), FALSE));
        EXPECT_EQ(link.m_dataFilePath, path);
        EXPECT_TRUE(link.WriteData("!", 1));
    }
    // Read only after the link has gone out of scope and closed its file. TRUE appended, so "old"
    // is followed by "new" and "!".
    EXPECT_EQ(testsupport::TempDir::Read(path), "oldnew!");
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.qmr")));
    {
        CDevComm link;
        ASSERT_TRUE(link.OpenDataFile(path, FALSE));
        EXPECT_TRUE(link.WriteData("x", 1));
    }
    // FALSE emptied the file first, so just the new byte is left.
    EXPECT_EQ(testsupport::TempDir::Read(path), "x");

    CDevComm link;
    EXPECT_FALSE(link.OpenDataFile(dir.File("missing/sub/rec.qmr"), FALSE));
    EXPECT_FALSE(link.IsDataFileOpen());
}

TEST(DevComm, DataFileFlushesOncePerPeriod)
{
    testsupport::ManualClock clock;
    testsupport::ClockScope scope(clock);
    testsupport::TempDir dir;
    CDevComm link;
    ASSERT_TRUE(link.OpenDataFile(dir.File("rec.qmr"), FALSE));
    EXPECT_TRUE(link.WriteData("12345", 5));
    // The length is brought up to date by a flush, not by each write.
    EXPECT_EQ(link.m_dataFileLength, 0u);   // not flushed yet
    clock.Advance(10000);
    EXPECT_TRUE(link.WriteData("67", 2));
    EXPECT_EQ(link.m_dataFileLength, 0u);   // exactly the period is not more than it
    clock.Advance(1);
    EXPECT_TRUE(link.WriteData("8", 1));
    // At 10001 ms the flush takes in all three writes: 5 + 2 + 1 = 8 bytes.
    EXPECT_EQ(link.m_dataFileLength, 8u);
}

TEST(DevComm, WriteFailureEndsTheRecordingCleanly)
{
    testsupport::TempDir dir;
    const std::string full = dir.File("full.qmr");
    testsupport::FullDisk fullDisk(full);
    CDevComm link;
    ASSERT_TRUE(link.OpenDataFile(full, FALSE));
    // Cleared by hand, so that the check after the failed write proves it was set again.
    link.m_headerDue = 0;
    EXPECT_FALSE(link.WriteData("abc", 3));
    EXPECT_FALSE(link.IsDataFileOpen());
    EXPECT_TRUE(link.m_headerDue);
    EXPECT_FALSE(link.WriteLogLine("after"));
    // The next open starts afresh.
    EXPECT_TRUE(link.OpenDataFile(dir.File("next.qmr"), FALSE));
    EXPECT_TRUE(link.WriteData("ok", 2));
}

TEST(DevComm, LogLinesCarryDateAndTimeToHundredths)
{
    testsupport::ManualClock clock;
    // The third field is the day of the week, so this is 5 March 2024, 07:08:09.456. The
    // milliseconds are cut, not rounded: 456 gives 45.
    SYSTEMTIME st{2024, 3, 0, 5, 7, 8, 9, 456};
    clock.Set(st);
    testsupport::ClockScope scope(clock);
    testsupport::TempDir dir;
    CDevComm link;
    EXPECT_FALSE(link.WriteLogLine("nothing open"));
    ASSERT_TRUE(link.OpenDataFile(dir.File("log.qmr"), FALSE));
    EXPECT_TRUE(link.WriteLogLine("Start"));
    link.CloseDataFile();
    std::string text = testsupport::TempDir::Read(dir.File("log.qmr"));
    // "<", the date (no blank), the time to hundredths, the text.
    const std::string tail = " 07:08:09.45> Start\r\n";
    // Guards the unsigned subtractions below against wrapping, and leaves room for "<" and at
    // least one character of date.
    ASSERT_GT(text.size(), tail.size() + 1) << text;
    EXPECT_EQ(text.front(), '<');
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    std::string date = text.substr(1, text.size() - tail.size() - 1);
    EXPECT_FALSE(date.empty());
    EXPECT_EQ(date.find_first_of(" <>"), std::string::npos) << date;
}

TEST(DevComm, StepPlaybackWithoutAFileDoesNothing)
{
    class StepLink : public CDevComm {
    public:
        int PlaybackStep() override { return ++steps; }
        int steps = 0;
    };
    StepLink link;
    link.m_playbackPos = 42;
    // With no file open the position comes back unchanged and PlaybackStep is not called.
    EXPECT_EQ(link.StepPlayback(), 42u);
    EXPECT_EQ(link.steps, 0);
}

TEST(Modem, InitStringIsUpperCaseWithoutAT)
{
    struct Case {
        // Each "AT" is dropped wherever it stands and in either case: "AT&FATE0" loses two and
        // "atat" ends up empty. Blanks inside the string stay.
        const char* in;
        const char* stored;
    } cases[] = {{"atm0&d2", "M0&D2"}, {"AT&FATE0", "&FE0"}, {"", ""}, {"atat", ""}, {"x1 s0=1", "X1 S0=1"}};
    CModem modem;
    EXPECT_EQ(modem.m_initString, "M0&D2");
    for (const auto& c : cases) {
        modem.SetInitString(c.in);
        EXPECT_EQ(modem.m_initString, c.stored) << c.in;
    }
}

}  // namespace
