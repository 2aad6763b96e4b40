// The serial port on a pseudo-terminal (real termios path) and on the
// in-process line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "comm/serial_port.h"
#include "platform/serial_ports.h"
#include "support/serial_line_fixture.h"
#include "support/temp_dir.h"

using testsupport::LineKind;
using testsupport::TestLine;

namespace {

class SerialPortOnLine : public ::testing::TestWithParam<LineKind> {
protected:
    void SetUp() override
    {
        line = std::make_unique<TestLine>(GetParam());
        ASSERT_TRUE(line->Ok());
        // Short read constant so that empty reads end quickly.
        port.m_readConstant = 20;
        ASSERT_TRUE(port.Open(line->PortName())) << port.m_lastError;
    }

    // Waits until the port has n bytes queued (bytes cross the line
    // asynchronously).
    bool WaitQueued(DWORD n)
    {
        for (int i = 0; i < 2000 && port.QueuedBytes() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return port.QueuedBytes() >= n;
    }

    std::unique_ptr<TestLine> line;
    CSerialPort port;
};

TEST_P(SerialPortOnLine, CarriesBytesBothWaysAndReopens)
{
    DWORD written = 0;
    ASSERT_TRUE(port.Write("hello", 5, written));
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(line->Receive(5), "hello");

    line->Send("world");
    // The read's time-out is short: the bytes must have crossed first.
    ASSERT_TRUE(WaitQueued(5));
    char buf[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(port.Read(buf, 5, got));
    EXPECT_EQ(std::string(buf, got), "world");

    // Open on an open port closes it first and opens it again.
    EXPECT_TRUE(port.Open(line->PortName()));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Close());   // closing a closed port succeeds
}

TEST_P(SerialPortOnLine, ReadEndsAtItsTimeOutWithWhatCame)
{
    line->Send("abc");
    ASSERT_TRUE(WaitQueued(3));
    char buf[16] = {};
    DWORD got = 99;
    EXPECT_TRUE(port.Read(buf, 10, got));
    EXPECT_EQ(std::string(buf, got), "abc");
    EXPECT_TRUE(port.Read(buf, 10, got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(port.m_lastError, 0u);
}

TEST_P(SerialPortOnLine, ConfigureSetsPerCharacterTimeOutAndRefusesImpossibleLines)
{
    struct Case {
        DWORD baud;
        DWORD perChar;
    } cases[] = {{9600, 2}, {115200, 1}, {300, 34}, {1200000, 1}, {600000, 1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(port.Configure(c.baud, 8, 0, 0, 2, 500, 600)) << c.baud;
        EXPECT_EQ(port.m_readMultiplier, c.perChar) << c.baud;
        EXPECT_EQ(port.m_writeMultiplier, c.perChar) << c.baud;
        EXPECT_EQ(port.m_readConstant, 500u);
        EXPECT_EQ(port.m_writeConstant, 600u);
        EXPECT_EQ(port.m_baudRate, c.baud);
    }
    // The other end of either line sees the rate the port was set to.
    EXPECT_EQ(line->Far().PeerBaud(), 600000u);

    struct Bad {
        DWORD baud;
        BYTE dataBits, parity, stopBits;
    } bad[] = {{0, 8, 0, 0}, {9600, 9, 0, 0}, {9600, 4, 0, 0}, {9600, 8, 5, 0}, {9600, 8, 0, 3}};
    for (const auto& b : bad) {
        EXPECT_FALSE(port.Configure(b.baud, b.dataBits, b.parity, b.stopBits, 2, 1000, 1000));
        EXPECT_EQ(port.m_lastError, plat::kErrorInvalidParameter);
        EXPECT_EQ(port.m_baudRate, 600000u);   // the stored settings stay
        EXPECT_EQ(port.m_dataBits, 8);
    }
}

TEST_P(SerialPortOnLine, WatchModeZeroWakesOnEveryArrival)
{
    ASSERT_NE(port.StartWatch(0, 0, nullptr, 0), nullptr);
    char buf[64] = {};
    DWORD got = 0;
    // Nothing came: a time-out is a failure with no error code.
    EXPECT_FALSE(port.ReadWait(buf, sizeof buf, 30, got));
    EXPECT_EQ(port.m_lastError, 0u);
    // The next wake-up is still delivered.
    line->Send("xyz");
    std::string all;
    for (int i = 0; i < 20 && all.size() < 3; ++i)
        if (port.ReadWait(buf, sizeof buf, 200, got))
            all.append(buf, got);
    EXPECT_EQ(all, "xyz");
    EXPECT_TRUE(port.StopWatch());
    EXPECT_FALSE(port.IsWatching());
}

TEST_P(SerialPortOnLine, WatchModeTwoWakesOnlyOnTheEventCharacter)
{
    const BYTE sync = 0xA5;
    ASSERT_NE(port.StartWatch(2, 2, &sync, 1), nullptr);
    char buf[64] = {};
    DWORD got = 0;
    line->Send("abc");
    ASSERT_TRUE(WaitQueued(3));
    EXPECT_FALSE(port.ReadWait(buf, sizeof buf, 50, got));
    EXPECT_EQ(port.m_lastError, 0u);
    line->Send("\xA5");
    ASSERT_TRUE(WaitQueued(4));
    ASSERT_TRUE(port.ReadWait(buf, sizeof buf, 2000, got));
    EXPECT_EQ(std::string(buf, got), "abc\xA5");
}

TEST_P(SerialPortOnLine, WatchModeThreeTakesBytesUntilAWakeCharacter)
{
    const BYTE wake[20] = {'#', '$', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '!', '!', '!', '!'};
    ASSERT_NE(port.StartWatch(3, 0, wake, 20), nullptr);
    EXPECT_EQ(port.m_wakeCharCount, 16);   // only the first 16 take effect
    char buf[64] = {};
    DWORD got = 0;
    line->Send("ab!");   // '!' is the 17th character: not a wake character
    EXPECT_FALSE(port.ReadWait(buf, sizeof buf, 100, got));
    line->Send("cd$ef");
    std::string all;
    for (int i = 0; i < 20 && all.find("ef") == std::string::npos; ++i)
        if (port.ReadWait(buf, sizeof buf, 200, got))
            all.append(buf, got);
    // The watch thread took the bytes up to and with the wake character.
    EXPECT_EQ(all, "ef");
}

TEST_P(SerialPortOnLine, WatchModeOutOfRangeStartsNoThread)
{
    EXPECT_EQ(port.StartWatch(4, 0, nullptr, 0), nullptr);
    EXPECT_EQ(port.m_lastError, plat::kErrorInvalidParameter);
    EXPECT_FALSE(port.IsWatching());
}

TEST_P(SerialPortOnLine, ReadWaitWithoutWatchReturnsWhatIsQueued)
{
    char buf[8] = {};
    DWORD got = 7;
    EXPECT_TRUE(port.ReadWait(buf, sizeof buf, 5000, got));
    EXPECT_EQ(got, 0u);
    line->Send("0123456789");
    ASSERT_TRUE(WaitQueued(10));
    EXPECT_TRUE(port.ReadWait(buf, sizeof buf, 5000, got));
    EXPECT_EQ(std::string(buf, got), "01234567");   // bounded by the buffer
}

TEST_P(SerialPortOnLine, PurgeAndDrainDiscardInput)
{
    line->Send("stale");
    ASSERT_TRUE(WaitQueued(5));
    EXPECT_TRUE(port.PurgeInput());
    EXPECT_EQ(port.QueuedBytes(), 0u);

    testsupport::FastClock clock;
    plat::Clock* previous = plat::SetClock(&clock);
    line->Send("more");
    ASSERT_TRUE(WaitQueued(4));
    port.DrainInput(2000);
    plat::SetClock(previous);
    EXPECT_EQ(port.QueuedBytes(), 0u);
}

TEST_P(SerialPortOnLine, ReadStringReturnsAtMost512Characters)
{
    line->Send(std::string(600, 'q'));
    ASSERT_TRUE(WaitQueued(600));
    std::string text;
    ASSERT_TRUE(port.ReadString(text));
    EXPECT_EQ(text, std::string(512, 'q'));
}

TEST_P(SerialPortOnLine, VanishedOtherEndIsAnErrorNotAHang)
{
    ASSERT_NE(port.StartWatch(0, 0, nullptr, 0), nullptr);
    line->Vanish();
    char buf[8] = {};
    DWORD got = 0;
    // The watch thread wakes the reader, which meets the failed line.
    EXPECT_FALSE(port.ReadWait(buf, sizeof buf, 5000, got));
    EXPECT_EQ(port.m_lastError, plat::kErrorDeviceNotConnected);
    EXPECT_FALSE(port.Read(buf, 1, got));
    EXPECT_EQ(port.m_lastError, plat::kErrorDeviceNotConnected);
    DWORD written = 0;
    EXPECT_FALSE(port.Write("x", 1, written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(port.Close());
}

// A port whose line's failure the test can see.
class ProbedPort : public CSerialPort {
public:
    bool LineFailed() const { return Device() != nullptr && Device()->Input().Failed() != 0; }
};

// Bytes that came just before the line went (the terminal's last lines, the
// CT sensor's last sample) are still read, with the watch (the terminal,
// the sensor reader) and without; the read after them meets the failure.
TEST_P(SerialPortOnLine, BytesReceivedBeforeTheLineWentAreStillRead)
{
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "not watched");
        TestLine going(GetParam());
        ASSERT_TRUE(going.Ok());
        ProbedPort p;
        p.m_readConstant = 20;
        ASSERT_TRUE(p.Open(going.PortName())) << p.m_lastError;
        if (watched) {
            ASSERT_NE(p.StartWatch(0, 0, nullptr, 0), nullptr);
        }
        going.Send("last words");
        for (int i = 0; i < 2000 && p.QueuedBytes() < 10; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(p.QueuedBytes(), 10u);
        going.Vanish();
        for (int i = 0; i < 2000 && !p.LineFailed(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(p.LineFailed());

        std::string read;
        char buf[64] = {};
        DWORD got = 0;
        for (int i = 0; i < 10 && p.ReadWait(buf, sizeof buf, 5000, got); ++i)
            read.append(buf, got);
        EXPECT_EQ(read, "last words");
        EXPECT_EQ(p.m_lastError, plat::kErrorDeviceNotConnected);
        EXPECT_TRUE(p.Close());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SerialPortOnLine, ::testing::Values(LineKind::Pty, LineKind::InProcess),
                         [](const auto& info) { return std::string(testsupport::LineKindName(info.param)); });

// A command written just before the watch starts still goes out (the
// sensors-only start does not wait for its acknowledge), even when the other
// end has not read it yet; what had arrived before is dropped.
TEST(SerialPort, StartingTheWatchKeepsUnreadOutputAndDropsOldInput)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    CSerialPort port;
    port.m_readConstant = 20;
    ASSERT_TRUE(port.Open(slave)) << port.m_lastError;
    ASSERT_EQ(::write(master, "stale", 5), 5);
    for (int i = 0; i < 400 && port.QueuedBytes() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(port.QueuedBytes(), 5u);

    // The kernel hands a terminal's output to the other end a moment after
    // the write; a purge of the output in that moment would drop it, so the
    // start is repeated enough times to meet that moment.
    int lost = 0;
    for (int round = 0; round < 300; ++round) {
        DWORD written = 0;
        ASSERT_TRUE(port.Write("SS", 2, written));
        ASSERT_NE(port.StartWatch(0, 0, nullptr, 0), nullptr);
        if (round == 0) {
            EXPECT_EQ(port.QueuedBytes(), 0u);
        }
        // Only now does the other end read.
        std::string got;
        for (int i = 0; i < 20 && got.size() < 2; ++i) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, i == 0 ? 0 : 10) == 1) {
                char buf[16];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<std::size_t>(n));
            }
        }
        lost += got == "SS" ? 0 : 1;
        port.StopWatch();
    }
    EXPECT_EQ(lost, 0);
    port.Close();
    ::close(master);
}

TEST(SerialPort, BreakReachesTheOtherEndOfTheInProcessLine)
{
    TestLine line(LineKind::InProcess);
    CSerialPort port;
    ASSERT_TRUE(port.Open(line.PortName()));
    testsupport::FastClock clock;
    plat::Clock* previous = plat::SetClock(&clock);
    EXPECT_TRUE(port.HoldBreak(500));
    plat::SetClock(previous);
    EXPECT_EQ(line.Far().Input().BreakCount(), 1u);
    EXPECT_EQ(clock.Sleeps(), std::vector<unsigned>{500});
}

TEST(SerialPort, ClosedPortFailsEveryOperationWithInvalidHandle)
{
    CSerialPort port;
    char buf[4];
    DWORD n = 0;
    std::string text;
    const std::vector<std::pair<const char*, std::function<BOOL()>>> ops = {
        {"Configure", [&] { return port.Configure(9600, 8, 0, 0, 2, 1000, 1000); }},
        {"SetReadTimeouts", [&] { return port.SetReadTimeouts(0, 1, 1); }},
        {"SetWriteTimeouts", [&] { return port.SetWriteTimeouts(1, 1); }},
        {"StartWatch", [&] { return port.StartWatch(0, 0, nullptr, 0) != nullptr ? TRUE : FALSE; }},
        {"StopWatch", [&] { return port.StopWatch(); }},
        {"Read", [&] { return port.Read(buf, 1, n); }},
        {"ReadWait", [&] { return port.ReadWait(buf, 1, 10, n); }},
        {"Write", [&] { return port.Write("x", 1, n); }},
        {"ReadString", [&] { return port.ReadString(text); }},
        {"HoldBreak", [&] { return port.HoldBreak(1); }},
        {"PurgeInput", [&] { return port.PurgeInput(); }},
        {"PurgeOutput", [&] { return port.PurgeOutput(); }},
    };
    for (const auto& [name, op] : ops) {
        EXPECT_FALSE(op()) << name;
        EXPECT_EQ(port.m_lastError, plat::kErrorInvalidHandle) << name;
    }
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(port.m_lastError, 0u);
}

TEST(SerialPort, OpenFailuresLeaveThePortClosed)
{
    CSerialPort port;
    EXPECT_FALSE(port.Open("/dev/qumo-no-such-port"));
    EXPECT_EQ(port.m_lastError, plat::kErrorFileNotFound);
    EXPECT_FALSE(port.IsOpen());

    // A file that is not a terminal.
    testsupport::TempDir dir;
    EXPECT_FALSE(port.Open(dir.Write("plain", "x")));
    EXPECT_FALSE(port.IsOpen());

    // A stored rate of 0 is refused before the line is touched.
    TestLine line(LineKind::Pty);
    port.m_baudRate = 0;
    EXPECT_FALSE(port.Open(line.PortName()));
    EXPECT_EQ(port.m_lastError, plat::kErrorInvalidParameter);
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, SecondOpenOfTheSameLineIsRefused)
{
    for (LineKind kind : {LineKind::Pty, LineKind::InProcess}) {
        TestLine line(kind);
        CSerialPort first, second;
        ASSERT_TRUE(first.Open(line.PortName()));
        EXPECT_FALSE(second.Open(line.PortName())) << testsupport::LineKindName(kind);
        EXPECT_EQ(second.m_lastError, plat::kErrorAccessDenied);
        first.Close();
        EXPECT_TRUE(second.Open(line.PortName())) << testsupport::LineKindName(kind);
    }
}

class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        root = dir.Path();
        for (const char* name : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1"})
            fs::create_directories(root / "class" / name / "device");
        fs::create_directories(root / "class" / "tty0");   // no device: not a port
        fs::create_directories(root / "drivers" / "ftdi_sio");
        fs::create_symlink(root / "drivers" / "ftdi_sio", root / "class" / "ttyUSB0" / "device" / "driver");
        std::ofstream(root / "class" / "ttyUSB0" / "device" / "latency_timer") << "16\n";
        fs::create_directories(root / "by-id");
        fs::create_symlink(root / "dev" / "ttyUSB0", root / "by-id" / "usb-Adapter_A1-if00-port0");
        previous = plat::SetSerialSysRoots({(root / "class").string(), (root / "by-id").string(),
                                            (root / "dev").string()});
    }
    void TearDown() override { plat::SetSerialSysRoots(previous); }

    std::string Latency()
    {
        std::ifstream in(root / "class" / "ttyUSB0" / "device" / "latency_timer");
        std::string s;
        in >> s;
        return s;
    }

    testsupport::TempDir dir;
    std::filesystem::path root;
    plat::SerialSysRoots previous;
};

TEST_F(FakeSysfs, PortListInNaturalOrderWithByIdLinks)
{
    CSerialPort port;
    std::vector<std::string> names;
    EXPECT_TRUE(port.EnumeratePorts(names));
    const std::string dev = (root / "dev").string() + "/";
    EXPECT_EQ(names, (std::vector<std::string>{dev + "ttyACM1", dev + "ttyS2", dev + "ttyS10", dev + "ttyUSB0",
                                              (root / "by-id" / "usb-Adapter_A1-if00-port0").string()}));
}

TEST_F(FakeSysfs, LatencyTimerAndDriverTest)
{
    CSerialPort port;
    port.m_portName = "/dev/ttyUSB0";
    EXPECT_TRUE(port.SetFtdiLatency(2));
    EXPECT_EQ(Latency(), "2");
    EXPECT_FALSE(port.IsOpen());   // a closed port stays closed
    EXPECT_TRUE(plat::SerialPortOnFastAdapter("ttyUSB0"));
    EXPECT_FALSE(plat::SerialPortOnFastAdapter("/dev/ttyS2"));
    EXPECT_FALSE(plat::SerialPortOnFastAdapter("ttyS99"));

    // A port without an adapter file is no error, and an open port stays open.
    TestLine line(LineKind::Pty);
    ASSERT_TRUE(port.Open(line.PortName()));
    EXPECT_TRUE(port.SetFtdiLatency(1));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(Latency(), "2");
    // A name that climbs out of the folder is not followed.
    EXPECT_FALSE(plat::SetSerialLatency("..", 1));
}

}  // namespace
