// The terminal's reader, log file and sending against a pseudo-terminal
// whose far end echoes everything back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "comm/xq_comm.h"
#include "dialogs/term_session.h"
#include "support/scripted.h"
#include "support/serial_line_fixture.h"
#include "support/temp_dir.h"

using testsupport::LineKind;
using testsupport::QueueMessageTarget;
using testsupport::TestLine;

namespace {

// The far end of a pty that sends back what it receives.
class EchoLine {
public:
    EchoLine() : line_(LineKind::Pty)
    {
        thread_ = std::thread([this] {
            while (running_) {
                const std::string got = line_.Receive(4096, 20);
                // Every byte goes back, however long the line makes it wait.
                std::size_t at = 0;
                while (at < got.size() && running_) {
                    std::size_t written = 0;
                    line_.Far().Write(got.data() + at, got.size() - at, written, 200);
                    at += written;
                }
            }
        });
    }
    ~EchoLine()
    {
        running_ = false;
        thread_.join();
    }
    const std::string& PortName() const { return line_.PortName(); }
    TestLine& Line() { return line_; }

private:
    TestLine line_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class TermSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(echo.Line().Ok());
        ASSERT_TRUE(port.Open(echo.PortName()));
        ASSERT_TRUE(port.Configure(115200, 8, 0, 0, 2, 1000, 1000));
        ASSERT_TRUE(session.Start(&target));
    }

    // What the window is handed until count bytes have come (or time is up):
    // every message is answered by taking the whole queue.
    std::string Collect(std::size_t count, unsigned timeoutMs = 5000)
    {
        std::string shown;
        QueueMessageTarget::Message m{};
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (shown.size() < count && std::chrono::steady_clock::now() < until)
            if (target.Take(m, 50) && m.msg == CTermSession::kDataMessage)
                shown += session.TakeReceived();
        shown += session.TakeReceived();
        return shown;
    }

    EchoLine echo;
    CXqComm port;
    QueueMessageTarget target;
    CTermSession session{&port};
    testsupport::TempDir dir;
};

TEST_F(TermSession, LogHoldsWhatArrivedWhileLogging)
{
    ASSERT_TRUE(session.Send("BEFORE", 6));
    EXPECT_EQ(Collect(6), "BEFORE");

    const std::string log = dir.Write("term.log", "old content that must go");
    ASSERT_TRUE(session.StartLog(log));
    EXPECT_TRUE(session.Logging());
    ASSERT_TRUE(session.Send("MC\x06\x06", 4));
    EXPECT_EQ(Collect(4), "MC\x06\x06");
    session.StopLog();
    EXPECT_FALSE(session.Logging());
    ASSERT_TRUE(session.Send("AFTER", 5));
    EXPECT_EQ(Collect(5), "AFTER");
    // Only the bytes received while logging, unchanged; the file was truncated.
    EXPECT_EQ(testsupport::TempDir::Read(log), "MC\x06\x06");

    // A log left on is closed with the reader, with all it received.
    const std::string second = dir.File("second.log");
    ASSERT_TRUE(session.StartLog(second));
    ASSERT_TRUE(session.Send("ID", 2));
    EXPECT_EQ(Collect(2), "ID");
    EXPECT_TRUE(session.StopReader());
    EXPECT_FALSE(session.Logging());
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(testsupport::TempDir::Read(second), "ID");

    // A log that cannot be created says so.
    EXPECT_FALSE(session.StartLog(dir.File("no/such/folder/x.log")));
    EXPECT_FALSE(session.Logging());
}

TEST_F(TermSession, LargeCommandFileGoesOutWholeAndEveryEchoArrives)
{
    // Larger than any single write or read buffer.
    std::string content;
    for (int i = 0; content.size() < 200000; ++i)
        content += static_cast<char>(i * 7 + (i >> 8));
    const std::string path = dir.Write("big.xqc", content);
    const std::string log = dir.File("big.log");
    ASSERT_TRUE(session.StartLog(log));
    ASSERT_TRUE(session.SendFile(path));
    const std::string shown = Collect(content.size(), 20000);
    EXPECT_EQ(shown.size(), content.size());
    EXPECT_TRUE(shown == content);

    session.StopLog();
    EXPECT_TRUE(testsupport::TempDir::Read(log) == content);

    EXPECT_FALSE(session.SendFile(dir.File("missing.xqc")));
}

TEST_F(TermSession, ClosedPortSendsNothing)
{
    EXPECT_TRUE(session.StopReader());
    port.Close();
    EXPECT_FALSE(session.PortOpen());
    EXPECT_FALSE(session.Send("X", 1));
    EXPECT_FALSE(session.SendBreak());
    // Stopping again is harmless.
    EXPECT_TRUE(session.StopReader());
}

}  // namespace
