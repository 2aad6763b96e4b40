// The main road of the program: connect, start the collection, take the
// records as they arrive, record them to disk, stop; the wave-burst status,
// the recording split and the communication log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "comm/protocol_values.h"
#include "doc_fakes.h"
#include "online_fixture.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "support/config_builders.h"
#include "support/data_file_builder.h"
#include "support/data_builders.h"
#include "support/file_size_limit.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"
#include "support/wave_burst_stream.h"

using apptest::DocFixture;
using apptest::Profile;
using apptest::S;
using testsupport::Bytes;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;

namespace {

std::vector<std::string> Files(const std::string& folder, const std::string& ext)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ext)
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

using Online = apptest::OnlineFixture;

TEST_F(Online, CollectRecordAndStop)
{
    CDeployDoc& doc = Make();
    std::vector<std::string> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(S(Profile(static_cast<std::int16_t>(i))));
    inst.Sim().SetStream({items, 1, 200.0, 0, false});

    // The recording is chosen before the start; its files wait for records.
    doc.m_settings.asciiFormat = 1;
    doc.m_settings.binaryFormat = 1;
    doc.m_strDiskFile = dir.File("run1");
    doc.OnStartDiskRecording();
    ASSERT_EQ(doc.m_bDiskRecording, 1);

    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << (f.prompt.Count() ? f.prompt.History().back().text : "");
    EXPECT_EQ(f.frame.panes[2], "Collecting...");
    EXPECT_GE(inst.Sim().CountOf("CC"), 1u);   // the configuration went first
    EXPECT_EQ(inst.Sim().LastStart().substr(0, 2), "ST");
    EXPECT_EQ(doc.m_comm.m_conf.GetStartCommand(), kStartSerialOutput);

    EXPECT_GE(Pump(doc), 1);
    // The document holds a profile from the stream (announcements are paced,
    // so not necessarily the last one).
    EXPECT_GT(doc.m_current.m_cell[1].velocity[2], 0.0);
    const auto qmr = std::filesystem::file_size(dir.File("run1.qmr"));
    EXPECT_EQ(qmr, 784 + 40 * Profile(0).size());
    EXPECT_GT(std::filesystem::file_size(dir.File("run1.qma")), 0u);

    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 0);
    EXPECT_EQ(doc.m_bDiskRecording, 0);
    EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    EXPECT_EQ(f.frame.panes[2], "Disconnected");
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

// The wait cursor of the link comes from one place: every exchange with the
// instrument on the program's own thread asks the frame for it, the
// reader thread never does, and no command sets one of its own around
// its link work.
TEST_F(Online, TheLinksWaitCursorComesFromItsExchangesOnTheProgramsThreadOnly)
{
    CDeployDoc& doc = Make();
    const std::thread::id self = std::this_thread::get_id();
    auto fromHereOnly = [&] {
        std::lock_guard<std::mutex> lock(f.frame.busyMutex);
        return !f.frame.busyThreads.empty() &&
               std::all_of(f.frame.busyThreads.begin(), f.frame.busyThreads.end(),
                           [&](std::thread::id t) { return t == self; });
    };
    f.dialogs.zeroPressure = DialogResult::OK;
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"zero pressure", [&] { doc.OnSetZeroPressure(); }},
        {"erase", [&] {
             f.prompt.QueueAnswer(IDYES);
             doc.OnEraseRecorder();
         }},
        {"set clock", [&] { doc.OnSetClock(); }},
        {"collection", [&] {
             inst.Sim().SetStream({{S(Profile(1)), S(Profile(2))}, 3, 20.0, 0, false});
             doc.OnStartDataCollection();
             EXPECT_GE(Pump(doc), 1);
             f.prompt.QueueAnswer(IDYES);
             doc.OnStopDataCollection();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(f.frame.busyMutex);
            f.frame.busyThreads.clear();
        }
        f.frame.waitCursors = 0;
        c.run();
        EXPECT_TRUE(fromHereOnly());
        EXPECT_EQ(f.frame.waitCursors, 0);
        EXPECT_FALSE(doc.m_comm.IsOpen());
    }
}

// The stop after a start with the instrument's recorder reports the two
// clocks; after a plain online start it does not.
TEST_F(Online, StopReportsTheClocksAfterARecorderStart)
{
    struct Case {
        WORD mode;
        const char* start;   // the start command the instrument got
        bool report;
    } cases[] = {{kStartSerialOutput, "ST", false}, {kStartSerialOutputWithRecorder, "SR", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        inst.Sim().SetState(protocol::kStateCommand);
        inst.Sim().SetStream({{S(Profile(1))}, 2, 20.0, 0, false});
        CDeployDoc& doc = Make();
        doc.StartCollection(c.mode);
        ASSERT_EQ(doc.m_bCollecting, 1) << (f.prompt.Count() ? f.prompt.History().back().text : "");
        EXPECT_EQ(inst.Sim().LastStart().substr(0, 2), c.start);
        Pump(doc);
        f.prompt.Clear();
        f.prompt.QueueAnswer(IDYES);
        doc.OnStopDataCollection();
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        const std::string last = f.prompt.Count() ? f.prompt.History().back().text : "";
        EXPECT_EQ(last.rfind("Deployment stopped!\r\rComputer time: \t", 0) == 0, c.report) << last;
        if (c.report) {
            EXPECT_NE(last.find("\rInstrument time: \t"), std::string::npos);
            EXPECT_NE(last.find(" seconds"), std::string::npos);
        }
        f.Close();
    }
}

TEST_F(Online, StopAnsweredNoKeepsCollecting)
{
    CDeployDoc& doc = Make();
    inst.Sim().SetStream({{S(Profile(1))}, 0, 20.0, 0, false});
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1);
    f.prompt.QueueAnswer(IDNO);
    doc.OnStopDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 1);
    EXPECT_TRUE(doc.m_comm.IsOpen());
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 0);
    EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
}

TEST_F(Online, ConnectInEachState)
{
    struct Case {
        const char* name;
        WORD state;
        int answer;           // to the question about a running instrument
        bool connected;
        const char* message;  // last message shown ("" none)
        const char* pane2;
    } cases[] = {
        {"command mode", protocol::kStateCommand, IDYES, true, "", "Connected"},
        {"firmware upgrade", protocol::kStateFirmwareUpgrade, IDYES, false,
         "The firmware upgrade was not completed.\rPlease try upgrading again.", "Disconnected"},
        {"measuring, stopped", protocol::kStateMeasuring, IDYES, true, "", "Connected"},
        {"measuring, left running", protocol::kStateMeasuring, IDNO, false, "", "Measuring..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDeployDoc& doc = Make();
        inst.Sim().SetState(c.state);
        if (c.state == protocol::kStateMeasuring)
            inst.Sim().SetStream({{S(Profile(1))}, 0, 20.0, 0, false});
        f.prompt.Clear();
        f.prompt.QueueAnswer(c.answer);
        EXPECT_EQ(doc.Connect(true, false, false), c.connected);
        const std::string last = f.prompt.Count() ? f.prompt.History().back().text : "";
        if (std::string(c.message).empty())
            EXPECT_TRUE(last.empty() || last.find("collecting data") != std::string::npos) << last;
        else
            EXPECT_EQ(last, c.message);
        EXPECT_EQ(f.frame.panes[2], c.pane2);
        doc.Disconnect();
        f.Close();
    }
}

TEST_F(Online, ListenOnlyWritesNothingToTheInstrument)
{
    CCmdLineInfo switches;
    switches.m_bListenSwitch = 1;
    f.app.cmdInfo = &switches;
    CDeployDoc& doc = Make();
    inst.Sim().SetStream({{S(Profile(5)), S(Profile(6))}, 1, 50.0, 0, false});
    doc.OnStartDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 1);
    EXPECT_EQ(doc.m_bListenOnly, 1);
    // The instrument streams once the reader listens: opening the port and
    // starting the reader empty its input.
    inst.Sim().StartMeasuringNow();
    EXPECT_GE(Pump(doc), 1);
    EXPECT_EQ(inst.Sim().CountOf("CC"), 0u);
    EXPECT_TRUE(inst.Sim().LastStart().empty());
    doc.OnStopDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 0);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

// The disk fills up while the instrument streams: the recording stops with
// the file and the system's reason in a message, everything written before
// stays in the file, the recording commands are those after a stop, and the
// records keep coming to the views.
TEST_F(Online, AFailedWriteStopsTheRecordingButNotTheCollection)
{
    const std::uint64_t profile = Profile(0).size();
    struct Case {
        const char* name;
        std::uint64_t limit; // file-size limit; 0: the disk is full for the data file
        const char* reason;
    } cases[] = {
        {"full disk", 0, "No space left on device"},
        {"file-size limit", 784 + 10 * profile + 5, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> items;
        for (int i = 0; i < 40; ++i)
            items.push_back(S(Profile(static_cast<std::int16_t>(i))));
        inst.Sim().SetState(protocol::kStateCommand);
        inst.Sim().SetStream({items, 1, 200.0, 0, false});
        CDeployDoc& doc = Make();
        const std::string base = dir.File(c.limit == 0 ? "full" : "limit");
        std::optional<testsupport::FullDisk> full;
        if (c.limit == 0)
            full.emplace(base + ".qmr");
        doc.m_settings.binaryFormat = 1;
        doc.m_settings.asciiFormat = 0;
        doc.m_settings.append = 1;
        doc.m_strDiskFile = base;
        doc.OnStartDiskRecording();
        ASSERT_EQ(doc.m_bDiskRecording, 1);
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.limit != 0)
                limit.emplace(c.limit);
            doc.OnStartDataCollection();
            ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
            Pump(doc);
        }
        // The instrument measures on: its records still reach the views.
        inst.Sim().SetStream({{S(Profile(99))}, 1, 0.0, 0, false});
        inst.Sim().StartMeasuringNow();
        EXPECT_GE(Pump(doc), 1);
        const std::string last = LastMessage();
        EXPECT_EQ(last.rfind("Disk recording stopped!", 0), 0u) << last;
        EXPECT_NE(last.find(base + ".qmr"), std::string::npos) << last;
        EXPECT_NE(last.find(c.reason), std::string::npos) << last;
        EXPECT_EQ(doc.m_bDiskRecording, 0);
        EXPECT_EQ(doc.m_bCollecting, 1);
        EXPECT_FALSE(doc.m_comm.IsDataFileOpen());
        if (c.limit != 0) {
            EXPECT_EQ(std::filesystem::file_size(base + ".qmr"), c.limit);
        }
        f.prompt.QueueAnswer(IDYES);
        doc.OnStopDataCollection();
        f.Close();
    }
}

// The port goes away while the instrument streams (the simulator's end of
// the line is closed) and the reader is behind, the whole stream still in
// the port's receive queue: after a short time of failing reads the
// collection ends as after a failed command, the recording keeps every byte
// received, and the person is told in the status bar and in a message.
TEST_F(Online, ALostPortEndsTheCollectionAndSaysWhy)
{
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i)
        items.push_back(S(Profile(static_cast<std::int16_t>(i))));
    const std::size_t streamed = items.size() * items[0].size();
    inst.Sim().HoldStream();
    inst.Sim().SetStream({items, 1, 200.0, 0, false});
    CDeployDoc& doc = Make();
    doc.m_settings.binaryFormat = 1;
    doc.m_strDiskFile = dir.File("lost");
    doc.OnStartDiskRecording();
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
    const std::string port = doc.m_comm.m_portName;
    // The reader stands still while the stream arrives and the port goes.
    ASSERT_EQ(doc.m_comm.PauseWorker(), CDevComm::PauseResult::Paused);
    inst.Sim().ReleaseStream();
    ASSERT_TRUE(inst.Sim().WaitStreamDone());
    auto waitFor = [](const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return doc.m_comm.QueuedBytes() >= streamed; }));
    inst.Sim().Vanish();
    // A read of nothing fails once the port is gone (the queue holds on).
    ASSERT_TRUE(waitFor([&] {
        DWORD got = 0;
        BYTE none = 0;
        return !doc.m_comm.Read(&none, 0, got);
    }));
    EXPECT_EQ(doc.m_comm.QueuedBytes(), streamed);
    doc.m_comm.ResumeWorker(CDevComm::PauseResult::Paused);
    // Messages go to the document until the collection has ended, or long
    // after it should have.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    testsupport::QueueMessageTarget::Message m{};
    while (doc.m_bCollecting && std::chrono::steady_clock::now() < giveUp) {
        if (owner.Take(m, 100))
            Dispatch(doc, m);
    }
    EXPECT_EQ(doc.m_bCollecting, 0);
    EXPECT_EQ(doc.m_bDiskRecording, 0);
    EXPECT_FALSE(doc.m_comm.IsOpen());
    EXPECT_FALSE(doc.m_comm.WorkerRunning());
    EXPECT_EQ(f.frame.panes[2], "Disconnected");
    const std::string where = port + ": " + std::strerror(EIO);
    EXPECT_EQ(f.frame.panes[1], "Connection to the instrument lost (" + where + ")");
    EXPECT_EQ(LastMessage(), "The connection to the instrument was lost.\r\r" + where + "\r\rData collection stopped.");
    // The recording was closed with its header and everything received.
    EXPECT_EQ(std::filesystem::file_size(dir.File("lost.qmr")), 784 + streamed);
}

// A notice of a lost port from a reader that has ended is out of date once
// a new collection runs: the new one goes on and records, nothing is said.
TEST_F(Online, ALostPortNoticeOfAnEarlierReaderLeavesANewCollectionRunning)
{
    inst.Sim().SetStream({{S(Profile(1)), S(Profile(2))}, 1, 200.0, 0, true});
    CDeployDoc& doc = Make();
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
    // The first reader's notice arrives; it is not handed on yet.
    testsupport::QueueMessageTarget::Message notice{};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (notice.msg != WM_LINK_LOST && std::chrono::steady_clock::now() < giveUp)
        owner.Take(notice, 100);
    ASSERT_EQ(notice.msg, static_cast<UINT>(WM_LINK_LOST));
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 0);

    // A second instrument on a port of its own, streaming into a recording.
    SimulatedInstrument other(LineKind::Pty);
    other.Sim().SetBaudRate(115200);
    other.Sim().SetState(protocol::kStateCommand);
    other.Sim().SetConfiguration(inst.Sim().Hardware(), inst.Sim().Head(), inst.Sim().User());
    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(S(Profile(static_cast<std::int16_t>(i))));
    other.Sim().HoldStream();
    other.Sim().SetStream({items, 1, 200.0, 0, false});
    doc.m_settings.link.serialPort = other.PortName();
    doc.m_settings.binaryFormat = 1;
    doc.m_strDiskFile = dir.File("second");
    doc.OnStartDiskRecording();
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
    f.prompt.Clear();
    Dispatch(doc, notice);
    EXPECT_EQ(doc.m_bCollecting, 1);
    EXPECT_EQ(doc.m_bDiskRecording, 1);
    EXPECT_TRUE(doc.m_comm.IsOpen());
    EXPECT_EQ(f.prompt.Count(), 0u) << LastMessage();
    EXPECT_EQ(f.frame.panes[2], "Collecting...");
    other.Sim().ReleaseStream();
    ASSERT_TRUE(other.Sim().WaitStreamDone());
    testsupport::QueueMessageTarget::Message m{};
    while (owner.Take(m, 500))
        Dispatch(doc, m);
    EXPECT_EQ(std::filesystem::file_size(dir.File("second.qmr")), 784 + items.size() * items[0].size());
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 0);
}

// The disk stops storing while the instrument streams (the reader's
// periodic flush fails): the recording stops as after a failed write, with
// the file and the system's reason in a message, and the records keep
// coming to the views.
TEST_F(Online, AFailedFlushStopsTheRecordingAndSaysWhy)
{
    std::vector<std::string> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(S(Profile(static_cast<std::int16_t>(i))));
    inst.Sim().HoldStream();
    inst.Sim().SetStream({items, 1, 200.0, 0, false});
    CDeployDoc& doc = Make();
    doc.m_settings.binaryFormat = 1;
    doc.m_settings.asciiFormat = 0;
    const std::string path = dir.File("flush.qmr");
    doc.m_strDiskFile = dir.File("flush");
    doc.OnStartDiskRecording();
    ASSERT_EQ(doc.m_bDiskRecording, 1);
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
    // The first records reach the disk before it fails.
    inst.Sim().LetItemsGo(4);
    const std::uint64_t first = 784 + 4 * items[0].size();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    testsupport::QueueMessageTarget::Message m{};
    std::error_code ec;
    while (std::filesystem::file_size(path, ec) < first && std::chrono::steady_clock::now() < giveUp) {
        if (owner.Take(m, 10))
            Dispatch(doc, m);
    }
    ASSERT_EQ(std::filesystem::file_size(path), first);
    {
        plat::testing::ScopedFileFaults seam({[](int) { return EIO; }, {}, {}});
        inst.Sim().ReleaseStream();
        EXPECT_GE(Pump(doc), 1);
    }
    EXPECT_EQ(LastMessage(), "Disk recording stopped!\r\rUnable to write to the file\r" + path + "\r\r" +
                                 std::strerror(EIO));
    EXPECT_EQ(doc.m_bDiskRecording, 0);
    EXPECT_EQ(doc.m_bCollecting, 1);
    EXPECT_FALSE(doc.m_comm.IsDataFileOpen());
    // The instrument measures on: its records still reach the views.
    inst.Sim().SetStream({{S(Profile(99))}, 1, 0.0, 0, false});
    inst.Sim().StartMeasuringNow();
    EXPECT_GE(Pump(doc), 1);
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
}

// Wave bursts streamed by the instrument and processed on this computer: a
// burst with too many damaged samples shows the status text and writes no
// result, a good one writes its ".wap" line beside the recording.
TEST_F(Online, WaveBurstsProcessedIntoResults)
{
    CCmdLineInfo switches;
    switches.m_bZezoZurcessing = 1;
    f.app.cmdInfo = &switches;
    struct Case {
        const char* name;
        int damaged;
        const char* pane1;   // "": no error text (a processing status may show)
        std::size_t lines;   // result lines in the ".wap" file afterwards (it is continued)
    } cases[] = {
        {"half the samples damaged", 1024, "Error! Insufficient wave data: 50.0% bad or missing.", 0},
        {"an eighth damaged", 256, "Error! Insufficient wave data: 12.5% bad or missing.", 0},
        {"a good burst", 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WaveBurstStream burst;
        burst.damaged = c.damaged;
        std::vector<std::string> items = testsupport::WaveBurstItems(burst);
        // A profile after the burst closes a burst whose count fell short.
        items.push_back(S(Profile(3)));
        inst.Sim().SetStream({items, 1, 0.0, 200000, false});
        CDeployDoc& doc = Make();
        // The bursts are synthesised at 2 Hz: the plan samples waves at 2 Hz.
        doc.m_config.WaveSamplingRateCode = 1;
        doc.m_settings.asciiFormat = 1;
        doc.m_settings.binaryFormat = 1;
        doc.m_settings.append = 1;
        doc.m_strDiskFile = dir.File("waves");
        doc.OnStartDiskRecording();
        ASSERT_EQ(doc.m_bDiskRecording, 1);
        doc.OnStartDataCollection();
        ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
        f.frame.panes[1] = "before";
        Pump(doc);
        EXPECT_EQ(doc.m_waveData.m_missing, c.damaged);
        EXPECT_EQ(doc.m_waveData.m_sampleCount, 2048);
        if (c.pane1[0] != '\0') {
            EXPECT_EQ(f.frame.panes[1], c.pane1);
            EXPECT_FALSE(doc.m_waveData.m_resultsValid);
        } else {
            EXPECT_TRUE(doc.m_waveData.m_resultsValid);
            EXPECT_EQ(f.frame.panes[1].rfind("Error!", 0), std::string::npos) << f.frame.panes[1];
            // The sea the burst was made from comes back out of the chain.
            const XqWavePar& par = doc.m_waveData.m_wavePar;
            EXPECT_NEAR(par.hm0, burst.sea.hs, 0.15 * burst.sea.hs);
            EXPECT_NEAR(par.tp, burst.sea.tp, 1.0);
        }
        f.prompt.QueueAnswer(IDYES);
        doc.OnStopDataCollection();
        const std::string wap = testsupport::TempDir::Read(dir.File("waves.wap"));
        std::size_t lines = 0;
        for (char ch : wap)
            lines += ch == '\n' ? 1 : 0;
        EXPECT_EQ(lines, c.lines) << wap;
        f.Close();
    }
}

// ---- Without an instrument ---------------------------------------------------

TEST(WaveStatus, TextsOfABurst)
{
    CCmdLineInfo switches;
    switches.m_bZezoZurcessing = 1;
    DocFixture f(&switches);
    CDeployDoc& doc = f.Make();
    struct Case {
        const char* name;
        int samples, missing;
        bool valid;
        unsigned code;
        const char* pane1;
    } cases[] = {
        {"an eighth missing", 2048, 256, false, 0, "Error! Insufficient wave data: 12.5% bad or missing."},
        {"half missing", 2048, 1024, false, 0, "Error! Insufficient wave data: 50.0% bad or missing."},
        {"no sample count", 0, 10, false, 0, "before"},
        {"valid with a status", 2048, 0, true, 16, "Warning! Processing status: 00010000"},
        {"valid", 2048, 0, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.frame.panes[1] = "before";
        doc.m_waveData.m_sampleCount = c.samples;
        doc.m_waveData.m_missing = c.missing;
        doc.m_waveData.m_resultsValid = c.valid;
        doc.m_waveData.m_wavePar.errorCode = c.code;
        doc.ShowWaveStatus();
        EXPECT_EQ(f.frame.panes[1], c.pane1);
    }
}

TEST(WaveBurst, EndOfBurstEmptiesTheReadersBuffer)
{
    CCmdLineInfo switches;
    switches.m_bZezoZurcessing = 1;
    DocFixture f(&switches);
    CDeployDoc& doc = f.Make();
    doc.m_comm.m_waveData.m_sampleCount = 2048;
    doc.m_comm.m_waveData.m_sampleIndex = 1792;
    doc.m_comm.m_waveData.m_missing = 256;
    doc.OnNewData(0x34);
    EXPECT_EQ(doc.m_waveData.m_missing, 256);
    EXPECT_EQ(doc.m_comm.m_waveData.m_sampleIndex, 0);
    EXPECT_EQ(doc.m_comm.m_waveData.m_missing, 0);
    EXPECT_FALSE(doc.m_waveData.m_resultsValid);
    EXPECT_EQ(f.frame.panes[1], "Error! Insufficient wave data: 12.5% bad or missing.");
}

TEST(CellSummary, CellsAndDirections)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    doc.m_config.CellSize = 1.0;
    struct Case {
        int cells;
        int first, mid, last;
    } cases[] = {{20, 6, 11, 16}, {1, 1, 1, 1}, {3, 1, 2, 3}};
    for (const Case& c : cases) {
        CCurrentData p;
        p.m_cells = c.cells;
        doc.UpdateCellSummary(p);
        EXPECT_EQ(doc.m_cellSummary[0].distance, c.first);
        EXPECT_EQ(doc.m_cellSummary[1].distance, c.mid);
        EXPECT_EQ(doc.m_cellSummary[2].distance, c.last);
    }
    struct Dir {
        double e, n, direction;
    } dirs[] = {{0.1, 0.0, 90.0}, {-0.1, 0.0, 270.0}, {0.0, 0.0, 0.0}};
    for (const Dir& d : dirs) {
        CCurrentData p;
        p.m_cells = 1;
        p.m_cell[0].velocity[0] = d.e;
        p.m_cell[0].velocity[1] = d.n;
        doc.UpdateCellSummary(p);
        EXPECT_NEAR(doc.m_cellSummary[0].direction, d.direction, 1e-9);
    }
}

TEST(SurfaceCell, ClampedAndGuarded)
{
    DocFixture f;
    CDeployDoc& doc = f.Make();
    struct Case {
        const char* name;
        double pressure, hm0, blankingCm, cellSize;
        int cells;
        int index;
    } cases[] = {
        {"mid water", 10, 2, 50, 1, 20, 7},
        {"below the first", 0.5, 2, 50, 1, 20, 1},
        {"beyond the last", 100, 0, 50, 1, 20, 19},
        {"no cells", 10, 2, 50, 1, 0, -1},
        {"cell size 0", 10, 2, 50, 0, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.m_config.BlankingDistance = c.blankingCm;
        doc.m_config.CellSize = c.cellSize;
        doc.m_config.NumberOfCells = static_cast<std::uint16_t>(c.cells);
        EXPECT_EQ(doc.SurfaceCellIndex(c.pressure, c.hm0), c.index);
    }
}

TEST(DiskRecording, SplitsAtTheLimitIntoStampedFiles)
{
    testsupport::ManualClock clock;
    testsupport::ClockScope clockScope{clock};
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        int unit, length, onMaxSize;
        int records;
        std::int64_t stepMs;
        std::size_t files;
        int recordingAfter;
        int profileInterval = 0;
        int instrumentType = CConfig::kQumo;
    } cases[] = {
        {"two samples, new files", 0, 2, 0, 5, 1000, 3, 1},
        {"two samples, then stop", 0, 2, 1, 5, 1000, 1, 0},
        {"one minute, new files", 2, 1, 0, 4, 30000, 2, 1},
        // A file split by time ends one measurement interval early, so that
        // the profile due at the limit starts the next file.
        {"one minute of 30 s profiles", 2, 1, 0, 4, 30000, 3, 1, 30},
        {"one minute of 20 s profiles", 2, 1, 0, 6, 20000, 3, 1, 20},
        // Velocimeters split at the limit itself.
        {"one minute of a Stilon", 2, 1, 0, 4, 30000, 2, 1, 30, CConfig::kStilon},
        {"one minute of a Pointelo", 2, 1, 0, 4, 30000, 2, 1, 30, CConfig::kPointelo},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        CDeployDoc& doc = f.Make();
        const std::string folder = dir.File(plat::Format("case%d", n++));
        std::filesystem::create_directories(folder);
        doc.m_config.InstrumentType = c.instrumentType;
        doc.m_config.ProfileInterval = static_cast<std::uint16_t>(c.profileInterval);
        doc.m_settings.binaryFormat = 1;
        doc.m_settings.asciiFormat = 0;
        doc.m_settings.autoName = 1;
        doc.m_settings.maxSize = 1;
        doc.m_settings.maxSizeUnit = c.unit;
        doc.m_settings.maxLength = c.length;
        doc.m_settings.onMaxSize = c.onMaxSize;
        doc.m_strDiskFile = folder + "/run";
        doc.OnStartDiskRecording();
        ASSERT_EQ(doc.m_bDiskRecording, 1);
        for (int i = 0; i < c.records; ++i) {
            clock.Advance(c.stepMs);
            doc.OnNewData(0x20);
        }
        EXPECT_EQ(Files(folder, ".qmr").size(), c.files);
        EXPECT_EQ(doc.m_bDiskRecording, c.recordingAfter);
        doc.StopDiskRecording();
    }
}

TEST(DiskRecording, ReplaceQuestionAndFailures)
{
    testsupport::TempDir dir;
    DocFixture f;
    CDeployDoc& doc = f.Make();
    dir.Write("run1.qmr", "old");
    doc.m_settings.autoName = 0;
    doc.m_settings.append = 0;
    doc.m_strDiskFile = dir.File("run1");
    f.prompt.Clear();
    // No opens the dialog; cancelling it starts nothing.
    f.prompt.QueueAnswer(IDNO);
    doc.OnStartDiskRecording();
    EXPECT_EQ(doc.m_bDiskRecording, 0);
    ASSERT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History()[0].text, dir.File("run1.qmr") + " already exists.\rDo you want to replace it?");
    f.prompt.QueueAnswer(IDYES);
    doc.OnStartDiskRecording();
    EXPECT_EQ(doc.m_bDiskRecording, 1);
    doc.StopDiskRecording();
    EXPECT_EQ(doc.m_bDiskRecording, 0);
}

TEST(DiskRecording, FileSettingsDialog)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string chosen;
        DialogResult end;
        std::string diskFile;   // afterwards
        int recording;
    } cases[] = {
        {"OK drops the data extension", dir.File("run1.qmr"), DialogResult::OK, dir.File("run1"), 0},
        {"another case of the extension stays", dir.File("x.QMR"), DialogResult::OK, dir.File("x.QMR"), 0},
        {"a folder named like a data file stays", dir.File("old.qmr_files/run"), DialogResult::OK,
         dir.File("old.qmr_files/run"), 0},
        {"Start begins the recording", dir.File("run2"), DialogResult::Start, dir.File("run2"), 1},
        {"Cancel keeps everything", dir.File("run3"), DialogResult::Cancel, dir.File("before"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCmdLineInfo switches;
        switches.m_bZezoZurcessing = 1;
        DocFixture f(&switches);
        CDeployDoc& doc = f.Make();
        doc.m_strDiskFile = dir.File("before");
        doc.m_settings.maxLength = 7;
        doc.m_settings.binaryFormat = 1;
        doc.m_settings.autoName = 1;
        f.dialogs.diskFiles = [&](DiskFilesModel& m) {
            m.baseName = c.chosen;
            m.maxSize = 1;
            m.unit = 2;
            return c.end;
        };
        EXPECT_EQ(doc.OnDiskRecording(), c.end != DialogResult::Cancel);
        ASSERT_EQ(f.dialogs.diskFilesSeen.size(), 1u);
        const DiskFilesModel& seen = f.dialogs.diskFilesSeen[0];
        EXPECT_EQ(seen.baseName, dir.File("before"));
        EXPECT_EQ(seen.maxLength, 7u);
        EXPECT_TRUE(seen.waveProcessing);
        EXPECT_EQ(doc.m_strDiskFile, c.diskFile);
        EXPECT_EQ(doc.m_settings.maxSize, c.end == DialogResult::Cancel ? 0 : 1);
        EXPECT_EQ(doc.m_bDiskRecording, c.recording);
        if (c.recording) {
            EXPECT_EQ(doc.m_nSplitLimit, 7 * 60);
            doc.StopDiskRecording();
        }
    }
}

TEST(DiskRecording, WaveResultFilesFollowTheDataFileAndAppend)
{
    CCmdLineInfo switches;
    switches.m_bZezoZurcessing = 1;
    testsupport::TempDir dir;
    DocFixture f(&switches);
    CDeployDoc& doc = f.Make();
    dir.Write("run1.2024.wap", "kept\n");
    doc.m_settings.append = 1;
    doc.m_settings.asciiFormat = 0;
    doc.m_strDiskFile = dir.File("run1.2024");
    doc.OnStartDiskRecording();
    ASSERT_EQ(doc.m_bDiskRecording, 1);
    EXPECT_EQ(doc.m_waveData.m_logPath, std::filesystem::absolute(dir.File("run1.2024.wap")).string());
    EXPECT_TRUE(doc.m_waveData.IsLogOpen());
    doc.StopDiskRecording();
    EXPECT_FALSE(doc.m_waveData.IsLogOpen());
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("run1.2024.wap")), "kept\n");
}

// The wave history reads back the results the document writes beside its
// recording (a daily file, named by its date).
TEST(DiskRecording, TheWaveHistoryReadsTheRecordingsResults)
{
    CCmdLineInfo switches;
    switches.m_bZezoZurcessing = 1;
    testsupport::TempDir dir;
    DocFixture f(&switches);
    CDeployDoc& doc = f.Make();
    doc.m_settings.asciiFormat = 0;
    doc.m_strDiskFile = dir.File("site_2024_03_05");
    doc.OnStartDiskRecording();
    ASSERT_EQ(doc.m_bDiskRecording, 1);
    doc.m_waveData.m_receiveTime = testsupport::MakeSystemTime(2024, 3, 5, 10, 20, 0);
    doc.m_waveData.m_wavePar.hm0 = 1.25f;
    ASSERT_TRUE(doc.m_waveData.LogRecord());
    doc.StopDiskRecording();

    const double day = plat::OleDateTime(2024, 3, 5, 0, 0, 0).GetDate();
    ASSERT_EQ(doc.m_waveHistory.LoadHistory(day, day), 1);
    EXPECT_NEAR(doc.m_waveHistory.m_results.front().m_values[0], 1.25, 1e-6);
}

// The last records of a data file, and of the newest data file of the data
// folder, become the document's records with the file's plan.
TEST(DataFiles, LastRecordsOfAFileAndOfTheNewest)
{
    testsupport::TempDir dir;
    auto write = [&](const std::string& title, std::int16_t marker, int cells) {
        testsupport::DataFileBuilder builder(testsupport::HolderSpec(), cells);
        testsupport::ProfileFields p;
        p.id = 0x20;
        p.beams = 3;
        p.cells = cells;
        p.velocity.assign(3, std::vector<std::int16_t>(static_cast<std::size_t>(cells), marker));
        p.amplitude.assign(3, std::vector<BYTE>(static_cast<std::size_t>(cells), 60));
        builder.Add(testsupport::BuildProfile(p));
        return builder.Write(dir.Path(), title);
    };
    const std::string older = write("older", 100, 4);
    const std::string newer = write("newer", 200, 6);
    dir.Write("empty.qmr", "");
    dir.Write("notes.txt", "x");
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(older, now - std::chrono::hours(2));
    std::filesystem::last_write_time(newer, now - std::chrono::hours(1));
    std::filesystem::last_write_time(dir.File("empty.qmr"), now);

    DocFixture f;
    CDeployDoc& doc = f.Make();
    EXPECT_FALSE(doc.LoadLastDataFromFile("", 0));
    EXPECT_FALSE(doc.LoadLastDataFromFile(dir.File("missing.qmr"), 0));
    ASSERT_TRUE(doc.LoadLastDataFromFile(older, 0));
    EXPECT_EQ(doc.m_current.Cells(), 4);
    EXPECT_EQ(doc.m_config.NumberOfCells, 4);
    EXPECT_NEAR(doc.m_current.m_cell[0].velocity[0], 0.1, 1e-9);

    doc.m_settings.dataFolder = dir.Path();
    std::string path = "unchanged";
    ASSERT_TRUE(doc.LoadLatestFile(path));
    EXPECT_EQ(path, newer);
    EXPECT_EQ(doc.m_current.Cells(), 6);
    EXPECT_EQ(doc.m_config.NumberOfCells, 6);

    // No data file: false, the path as it was.
    doc.m_settings.dataFolder = dir.File("nothing");
    path = "unchanged";
    EXPECT_FALSE(doc.LoadLatestFile(path));
    EXPECT_EQ(path, "unchanged");
}

TEST(CommLog, NamesLinesAndReopening)
{
    testsupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    struct Restore {
        std::filesystem::path p;
        ~Restore() { std::filesystem::current_path(p); }
    } restore{previous};
    testsupport::ManualClock clock;
    testsupport::ClockScope clockScope{clock};

    for (int instance : {0, 2}) {
        DocFixture f;
        f.app.instance = instance;
        CDeployDoc& doc = f.Make();
        EXPECT_EQ(doc.CommLogName(), instance == 0 ? "Comm.Log" : "Comm02.log");
    }
    {
        DocFixture f;
        f.app.instance = 2;
        CDeployDoc& doc = f.Make();
        doc.AppendCommLog("", 0, 1);   // ignored
        doc.AppendCommLog("Unable to read file configuration!", 0, 1);
        doc.AppendCommLog("two\rwords", 0, 1);
        doc.AppendCommLog("\rkept\rreturns", 0, 1);
        doc.AppendCommLog("raw", 0, 0);
        EXPECT_EQ(f.frame.panes[1], "raw");
    }
    const std::string first = testsupport::TempDir::Read("Comm02.log");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t p; (p = first.find("\r\n", start)) != std::string::npos; start = p + 2)
        lines.push_back(first.substr(start, p - start));
    ASSERT_EQ(lines.size(), 3u) << first;
    EXPECT_NE(lines[0].find(" - Unable to read file configuration!"), std::string::npos);
    EXPECT_NE(lines[1].find(" - two words"), std::string::npos);
    EXPECT_NE(lines[2].find(" - \rkept\rreturns"), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 3), "raw");
    {
        // A new run adds one LF before its first line.
        DocFixture f;
        f.app.instance = 2;
        CDeployDoc& doc = f.Make();
        doc.AppendCommLog("next", 0, 0);
    }
    EXPECT_EQ(testsupport::TempDir::Read("Comm02.log"), first + "\nnext");
}

}  // namespace

namespace {

using OnlineLayout = apptest::OnlineFixture;

TEST_F(OnlineLayout, ProfilesOfOtherCellsThanPlannedAreShownAndNotedOnce)
{
    // A 40-cell plan, an instrument that sends two-cell profiles: the
    // document shows the profiles' own values, and the status bar says once
    // that records and plan differ.
    CDeployDoc& doc = Make();
    doc.m_config.NumberOfCells = 40;
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i)
        items.push_back(S(Profile(static_cast<std::int16_t>(300 + i))));
    inst.Sim().SetStream({items, 1, 200.0, 0, false});
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << (f.prompt.Count() ? f.prompt.History().back().text : "");
    EXPECT_GE(Pump(doc), 1);
    EXPECT_EQ(doc.m_current.m_cells, 2);
    EXPECT_GE(doc.m_current.m_cell[1].velocity[2], 0.3);
    EXPECT_EQ(f.frame.panes[0], "The instrument sends profiles of 2 cells; the plan has 40. Shown as received.");
    f.frame.panes[0].clear();
    doc.OnNewData(0x20);
    EXPECT_EQ(f.frame.panes[0], "");
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
}

}  // namespace
