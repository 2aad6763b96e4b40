// The serial CT sensor link against the simulated sensor on its own line:
// wake-up, configuration in both command dialects of both models, samples
// once a second, refused commands, a vanished port; and the line handling
// of the record buffer on bytes fed straight in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "comm/micro_cat_comm.h"
#include "platform/messages.h"
#include "support/ct_sensor_simulator.h"
#include "support/scripted.h"
#include "support/temp_dir.h"

using testsupport::CtSensorSimulator;
using testsupport::LineKind;
using testsupport::QueueMessageTarget;
using testsupport::SimulatedCtSensor;
using Model = CtSensorSimulator::Model;
using Dialect = CtSensorSimulator::Dialect;

namespace {

// The port as the set-up dialog prepares it: reads return what has arrived,
// waiting up to 100 ms for the first byte.
bool OpenLink(CMicroCatComm& link, const std::string& port, Model model)
{
    if (!link.Open(port) || !link.Configure(9600, 8, 0, 0, 2, 100, 1000) ||
        !link.SetReadTimeouts(plat::kMaxDword, plat::kMaxDword, 100))
        return false;
    link.m_sensorModel = model == Model::Si ? CMicroCatComm::kModelSi : 1;
    link.m_averageCount = 4;
    link.m_replyTimeout = 2;
    return true;
}

std::size_t CountSleeps(const std::vector<unsigned>& sleeps, unsigned ms)
{
    return static_cast<std::size_t>(std::count(sleeps.begin(), sleeps.end(), ms));
}

bool WaitFor(const std::function<bool()>& done, unsigned timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct SessionCase {
    const char* name;
    Model model;
    Dialect dialect;
    std::vector<std::string> commands;   // as the sensor receives them
};

const std::vector<std::string> kSiWake = {"", "STOP", "", "STOP"};
const std::vector<std::string> kSmWake = {"", ""};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Woken, configured in the sensor's dialect, then a sample line for every
// space, one space a second; every line is a sample, a message to the owner
// and a line of the data file.
TEST(CtSensorLink, WokenConfiguredAndSampledOnceASecond)
{
    const SessionCase cases[] = {
        {"SI, FORMAT dialect", Model::Si, Dialect::Format,
         Joined(kSiWake, {"FORMAT=1", "NCYCLES=4", "SINGLESAMPLE=Y", "AUTORUN=Y", "FORMAT=1", "REFPRESS=1",
                          "OUTPUTTIME=N", "OUTPUTBINARY=N", "OUTPUTSAL=N", "OUTPUTSV=N", "QS"})},
        {"SI, OUTPUTFORMAT dialect", Model::Si, Dialect::OutputFormat,
         Joined(kSiWake, {"FORMAT=1", "OUTPUTEXECUTEDTAG=N", "SAMPLEMODE=1", "OUTPUTFORMAT=4", "OUTPUTTIME=N",
                          "OUTPUTSAL=N", "OUTPUTSV=N", "STOREDATA=N", "AUTORUN=Y", "START"})},
        {"SM, FORMAT dialect", Model::Sm, Dialect::Format,
         Joined(kSmWake, {"FORMAT=1", "NAVG=4", "SAMPLENUM=0", "FORMAT=1", "REFPRESS=1", "STORETIME=N",
                          "SYNCWAIT=0", "SYNCMODE=Y", "QS"})},
        {"SM, OUTPUTFORMAT dialect", Model::Sm, Dialect::OutputFormat,
         Joined(kSmWake, {"FORMAT=1", "OUTPUTFORMAT=1", "REFERENCEPRESSURE=1", "OUTPUTSAL=N", "OUTPUTSV=N",
                          "SYNCMODE=Y", "QS"})},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedCtSensor sensor(LineKind::Pty, c.model, c.dialect);
        ASSERT_TRUE(sensor.Ok());
        sensor.Sim().SetValues(-1.5, 0.25, 4.2914, 0.0);
        testsupport::TempDir dir;
        QueueMessageTarget owner;
        CMicroCatComm link;
        ASSERT_TRUE(OpenLink(link, sensor.PortName(), c.model));
        link.m_ownerWnd = &owner;
        link.m_deviceIndex = 2;
        ASSERT_TRUE(link.OpenDataFile(dir.File("ct.txt"), FALSE));

        ASSERT_TRUE(link.Start()) << link.m_response;
        // The last command goes without waiting for its answer: the sensor
        // has taken it once it samples.
        ASSERT_TRUE(sensor.Sim().WaitForSamples(6)) << testing::PrintToString(sensor.Sim().Commands());
        EXPECT_EQ(sensor.Sim().Commands(), c.commands);
        ASSERT_TRUE(WaitFor([&] { return owner.CountOf(WM_AUX_DATA) >= 4; }, 5000));
        link.StopWorker();
        EXPECT_FALSE(link.WorkerRunning());
        EXPECT_FALSE(link.IsDataFileOpen());

        // Every message carries the CT sensor kind and the device index.
        const std::vector<QueueMessageTarget::Message> messages = owner.Drain();
        for (const auto& m : messages) {
            EXPECT_EQ(m.msg, WM_AUX_DATA);
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_EQ(m.lParam, 3 | (2 << 16));
        }

        // The data file holds the lines in order, each from the character
        // eight before its first comma to its carriage return; the first
        // sample may have been asked for before the worker listened.
        const std::string file = testsupport::TempDir::Read(dir.File("ct.txt"));
        const int first = file.rfind(sensor.Sim().SampleLine(0).substr(1, 20), 0) == 0 ? 0 : 1;
        std::string expected;
        for (int n = first; n < first + static_cast<int>(messages.size()); ++n) {
            const std::string line = sensor.Sim().SampleLine(n);
            expected += line.substr(1, line.size() - 2);
        }
        EXPECT_EQ(file, expected);

        // The last sample is the last line's first and second value.
        const int last = first + static_cast<int>(messages.size()) - 1;
        EXPECT_DOUBLE_EQ(link.m_sample.m_temperature, -1.5 + 0.25 * last);
        EXPECT_DOUBLE_EQ(link.m_sample.m_conductivity, 4.2914);
        EXPECT_EQ(link.m_sample.m_thirdValue, 0.0);
        EXPECT_EQ(link.m_sample.m_valid, 1u);

        // One request a second: half a second before and after each space.
        const std::vector<unsigned> sleeps = sensor.Clock().Sleeps();
        EXPECT_GE(CountSleeps(sleeps, 500), 2 * (messages.size() - 1));
        EXPECT_LE(CountSleeps(sleeps, 500), 2 * static_cast<std::size_t>(sensor.Sim().SamplesSent()));
        EXPECT_EQ(link.m_lineError.load(), 0u);
    }
}

// A sensor that stops answering is asked on, once a second; nothing is
// posted, and a quiet line is no lost line.
TEST(CtSensorLink, QuietSensorIsAskedOnAndNothingIsPosted)
{
    SimulatedCtSensor sensor(LineKind::Pty, Model::Sm, Dialect::Format);
    ASSERT_TRUE(sensor.Ok());
    QueueMessageTarget owner;
    CMicroCatComm link;
    ASSERT_TRUE(OpenLink(link, sensor.PortName(), Model::Sm));
    link.m_ownerWnd = &owner;
    link.m_waitBase = 100;   // each pass waits this long for a reply
    ASSERT_TRUE(link.Start());
    ASSERT_TRUE(WaitFor([&] { return owner.CountOf(WM_AUX_DATA) >= 1; }, 5000));
    sensor.Sim().SetSilent(true);
    const int asked = sensor.Sim().Requests();
    owner.Drain();
    const std::uint64_t slept = sensor.Clock().TotalSlept();
    ASSERT_TRUE(WaitFor([&] { return sensor.Sim().Requests() >= asked + 4; }, 5000));
    link.StopWorker();
    EXPECT_LE(owner.Size(), 1u);   // at most the answer to a request made before the silence
    EXPECT_GE(sensor.Clock().TotalSlept() - slept, 3000u);
    EXPECT_EQ(link.m_lineError.load(), 0u);
}

struct RefusalCase {
    const char* name;
    Model model;
    Dialect dialect;
    std::string refused;
    bool started;
    std::string lastCommand;   // the last the sensor received
};

// A reply that holds "Error" refuses the command (though the prompt follows);
// the newer SI dialect falls back from output format 4 to 1.
TEST(CtSensorLink, ErrorRepliesRefuseTheCommand)
{
    const RefusalCase cases[] = {
        {"SI refuses REFPRESS", Model::Si, Dialect::Format, "REFPRESS", false, "REFPRESS=1"},
        {"SM refuses SYNCMODE", Model::Sm, Dialect::Format, "SYNCMODE", false, "SYNCMODE=Y"},
        {"SM refuses the output format", Model::Sm, Dialect::OutputFormat, "OUTPUTFORMAT=1", false, "OUTPUTFORMAT=1"},
        {"SI refuses output format 4", Model::Si, Dialect::OutputFormat, "OUTPUTFORMAT=4", true, "START"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedCtSensor sensor(LineKind::Pty, c.model, c.dialect);
        ASSERT_TRUE(sensor.Ok());
        sensor.Sim().Refuse(c.refused);
        CMicroCatComm link;
        ASSERT_TRUE(OpenLink(link, sensor.PortName(), c.model));
        EXPECT_EQ(link.Start(), c.started ? TRUE : FALSE);
        EXPECT_EQ(link.WorkerRunning(), c.started);
        if (c.started) {
            ASSERT_TRUE(sensor.Sim().WaitForSamples(1));
        }
        const std::vector<std::string> commands = sensor.Sim().Commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), c.lastCommand);
        if (!c.started) {
            EXPECT_NE(link.m_response.find("Error"), std::string::npos) << link.m_response;
        }
        link.StopWorker();
    }

    // The fallback format's samples come through.
    SimulatedCtSensor sensor(LineKind::Pty, Model::Si, Dialect::OutputFormat);
    sensor.Sim().Refuse("OUTPUTFORMAT=4");
    QueueMessageTarget owner;
    CMicroCatComm link;
    ASSERT_TRUE(OpenLink(link, sensor.PortName(), Model::Si));
    link.m_ownerWnd = &owner;
    ASSERT_TRUE(link.Start());
    EXPECT_EQ(sensor.Sim().CountOf("OUTPUTFORMAT=1"), 1u);
    ASSERT_TRUE(WaitFor([&] { return owner.CountOf(WM_AUX_DATA) >= 2; }, 5000));
    link.StopWorker();
    EXPECT_EQ(link.m_sample.m_valid, 1u);
}

// SendCommand on its own: the reply decides, not the prompt alone.
TEST(CtSensorLink, CommandRepliesAndSilence)
{
    SimulatedCtSensor sensor(LineKind::Pty, Model::Si, Dialect::Format, 20);
    ASSERT_TRUE(sensor.Ok());
    CMicroCatComm link;
    ASSERT_TRUE(OpenLink(link, sensor.PortName(), Model::Si));
    EXPECT_TRUE(link.SendCommand("OUTPUTSV=N\r", TRUE));
    EXPECT_NE(link.m_response.find("S>"), std::string::npos);
    // An unknown command: an "Error" line and the prompt.
    EXPECT_FALSE(link.SendCommand("SAMPLEMODE=1\r", TRUE));
    EXPECT_NE(link.m_response.find("S>"), std::string::npos);
    // Nothing at all within the reply time-out.
    sensor.Sim().SetSilent(true);
    EXPECT_FALSE(link.SendCommand("OUTPUTSV=N\r", TRUE));
    EXPECT_TRUE(link.m_response.empty());
    // Without waiting only the write counts.
    EXPECT_TRUE(link.SendCommand("QS\r", FALSE));
}

// A sleeping sensor: the SM model wakes on the line break (which only the
// in-process line carries), the SI model on the first character it gets.
// A silent SI still counts as woken, but its configuration fails.
TEST(CtSensorLink, WakeUp)
{
    {
        SimulatedCtSensor sensor(LineKind::InProcess, Model::Sm, Dialect::Format);
        sensor.Sim().SetAsleep(true);
        CMicroCatComm link;
        ASSERT_TRUE(OpenLink(link, sensor.PortName(), Model::Sm));
        EXPECT_TRUE(link.WakeUp());
        EXPECT_EQ(sensor.Sim().Breaks(), 1);
        const std::vector<unsigned> sleeps = sensor.Clock().Sleeps();
        EXPECT_EQ(std::vector<unsigned>(sleeps.begin(), sleeps.begin() + 2), (std::vector<unsigned>{6000, 1000}));
    }
    {
        // Over a pseudo-terminal the break never arrives: no answer, no wake-up.
        SimulatedCtSensor sensor(LineKind::Pty, Model::Sm, Dialect::Format, 20);
        sensor.Sim().SetAsleep(true);
        CMicroCatComm link;
        ASSERT_TRUE(OpenLink(link, sensor.PortName(), Model::Sm));
        EXPECT_FALSE(link.WakeUp());
        EXPECT_FALSE(link.Start());
        EXPECT_TRUE(sensor.Sim().Commands().empty());
    }
    {
        SimulatedCtSensor sensor(LineKind::Pty, Model::Si, Dialect::Format);
        sensor.Sim().SetAsleep(true);
        CMicroCatComm link;
        ASSERT_TRUE(OpenLink(link, sensor.PortName(), Model::Si));
        EXPECT_TRUE(link.WakeUp());
        // The first carriage return woke it; the first STOP was answered and one more followed.
        EXPECT_EQ(sensor.Sim().Commands(), (std::vector<std::string>{"STOP", "", "STOP"}));
        EXPECT_EQ(link.m_replyTimeout, 2);
    }
    {
        SimulatedCtSensor sensor(LineKind::Pty, Model::Si, Dialect::Format, 20);
        sensor.Sim().SetSilent(true);
        CMicroCatComm link;
        ASSERT_TRUE(OpenLink(link, sensor.PortName(), Model::Si));
        EXPECT_FALSE(link.Start());
        const std::vector<std::string> commands = sensor.Sim().Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOP"), 6);
        EXPECT_EQ(commands.back(), "OUTPUTEXECUTEDTAG=N");
    }
}

// The port goes away: configuration fails at once; a running worker asks on,
// posts nothing, keeps the failure and stops when told.
TEST(CtSensorLink, VanishedPortIsReported)
{
    for (LineKind kind : {LineKind::Pty, LineKind::InProcess}) {
        SCOPED_TRACE(testsupport::LineKindName(kind));
        SimulatedCtSensor sensor(kind, Model::Si, Dialect::Format);
        ASSERT_TRUE(sensor.Ok());
        QueueMessageTarget owner;
        CMicroCatComm link;
        ASSERT_TRUE(OpenLink(link, sensor.PortName(), Model::Si));
        link.m_ownerWnd = &owner;
        ASSERT_TRUE(link.Start());
        ASSERT_TRUE(WaitFor([&] { return owner.CountOf(WM_AUX_DATA) >= 2; }, 5000));

        sensor.Sim().Vanish();
        ASSERT_TRUE(WaitFor([&] { return link.m_lineError.load() != 0u; }, 10000));
        EXPECT_EQ(link.m_lineError.load(), plat::kErrorDeviceNotConnected);
        {
            plat::CriticalSectionLock lock(link.m_dataLock);
            EXPECT_EQ(link.m_errorText, "Connection to the CT sensor lost.");
        }
        EXPECT_TRUE(link.WorkerRunning());
        const std::size_t posted = owner.Size();
        const auto before = std::chrono::steady_clock::now();
        link.StopWorker();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
        EXPECT_EQ(owner.Size(), posted);

        // Starting again on the dead port fails at the first write.
        EXPECT_FALSE(link.Start());
        EXPECT_EQ(link.m_lastError.load(), plat::kErrorDeviceNotConnected);
        EXPECT_FALSE(link.WorkerRunning());
    }
}

// ---------------------------------------------------------------- line handling

struct Feed {
    std::vector<std::string> reads;   // one TakeBytes each
    std::vector<std::pair<double, double>> samples;   // first and second value of each sample, in order
    std::string rest;                 // left in the buffer
};

// The record buffer on bytes fed straight in: a sample for every complete
// line, lines split across reads, short lines at the start of the buffer,
// text that is no sample line.
TEST(CtSensorLines, EveryCompleteLineIsOneSample)
{
    const std::string a = "  15.0000,   4.29140,     0.000\r\n";
    const std::string b = "  -1.2500,   3.00000,     0.000\r\n";
    const Feed feeds[] = {
        {{a}, {{15.0, 4.2914}}, ""},
        {{a + b}, {{15.0, 4.2914}, {-1.25, 3.0}}, ""},
        {{a.substr(0, 12), a.substr(12)}, {{15.0, 4.2914}}, ""},
        // The line is complete at its carriage return; the line feed may come later.
        {{a.substr(0, a.size() - 1), "\n" + b}, {{15.0, 4.2914}, {-1.25, 3.0}}, ""},
        // Fewer than eight characters before the first comma, at the buffer's start.
        {{"1.5,2.25,0\r\n"}, {{1.5, 2.25}}, ""},
        // Never across the end of an earlier line.
        {{"S>\r\n7,8\r\n"}, {{7.0, 8.0}}, ""},
        {{"x\r\n" + a}, {{15.0, 4.2914}}, ""},
        // Without its end, or without a comma, a line waits.
        {{a.substr(0, 25)}, {}, a.substr(0, 25)},
        {{"S>"}, {}, "S>"},
        {{"S>", "\r\n" + a}, {{15.0, 4.2914}}, ""},
        {{"abc,def\r\n"}, {{0.0, 0.0}}, ""},
    };
    for (const Feed& f : feeds) {
        SCOPED_TRACE(testing::PrintToString(f.reads));
        QueueMessageTarget owner;
        CMicroCatComm link;
        link.m_ownerWnd = &owner;
        std::vector<std::pair<double, double>> seen;
        for (const std::string& r : f.reads) {
            link.TakeBytes(reinterpret_cast<const BYTE*>(r.data()), static_cast<DWORD>(r.size()));
            for (std::size_t i = seen.size(); i < owner.Size(); ++i)
                seen.push_back({link.m_sample.m_temperature, link.m_sample.m_conductivity});
        }
        // Two lines of one read: the sample holds the last; the count says both came.
        ASSERT_EQ(owner.Size(), f.samples.size());
        if (!f.samples.empty()) {
            EXPECT_DOUBLE_EQ(link.m_sample.m_temperature, f.samples.back().first);
            EXPECT_DOUBLE_EQ(link.m_sample.m_conductivity, f.samples.back().second);
            EXPECT_EQ(link.m_sample.m_valid, 1u);
        }
        EXPECT_EQ(link.BufferedBytes(), f.rest.size());
    }
}

// Garbage that fills the receive buffer is dropped up to its last line end
// (or as a whole) so that later lines still come through; the buffer never
// grows past its size.
TEST(CtSensorLines, GarbageNeverBlocksLaterLines)
{
    const std::string line = "  15.0000,   4.29140,     0.000\r\n";
    auto repeated = [](const std::string& unit) {
        std::string s;
        while (s.size() < 20000)
            s += unit;
        return s;
    };
    struct Case {
        const char* name;
        std::string garbage;
    } cases[] = {
        {"no line end", std::string(20000, 'g')},
        {"commas without line ends", repeated("12,34,")},
        {"lines without commas", repeated("S> nothing here\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueMessageTarget owner;
        CMicroCatComm link;
        ASSERT_EQ(link.m_bufferSize, 8192u);
        link.m_ownerWnd = &owner;
        auto feed = [&](const std::string& bytes) {
            link.TakeBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
            ASSERT_LT(link.BufferedBytes(), 8192u);
        };
        // Nearly full: no sample line fits beside it any more.
        feed(c.garbage.substr(0, 8181));
        EXPECT_EQ(owner.Size(), 0u);
        for (int i = 1; i <= 3; ++i) {
            feed(line);
            EXPECT_EQ(owner.Size(), static_cast<std::size_t>(i));
        }
        EXPECT_DOUBLE_EQ(link.m_sample.m_temperature, 15.0);
        EXPECT_DOUBLE_EQ(link.m_sample.m_conductivity, 4.2914);
        EXPECT_EQ(link.BufferedBytes(), 0u);
        // A long run of garbage in reads of 1000 bytes never fills it.
        for (std::size_t at = 0; at < c.garbage.size(); at += 1000)
            feed(c.garbage.substr(at, 1000));
        // The line end closes what came before it (a line of its own when it
        // has a comma); the sample line after it comes through.
        const std::size_t before = owner.Size();
        feed("\r\n" + line);
        EXPECT_GE(owner.Size(), before + 1);
        EXPECT_DOUBLE_EQ(link.m_sample.m_temperature, 15.0);
        EXPECT_EQ(link.BufferedBytes(), 0u);
    }

    // One read larger than the buffer keeps its end.
    QueueMessageTarget owner;
    CMicroCatComm link;
    link.m_ownerWnd = &owner;
    const std::string big = std::string(9000, 'g') + "\r\n" + line;
    link.TakeBytes(reinterpret_cast<const BYTE*>(big.data()), static_cast<DWORD>(big.size()));
    EXPECT_EQ(owner.Size(), 1u);
    EXPECT_DOUBLE_EQ(link.m_sample.m_temperature, 15.0);
}

}  // namespace
