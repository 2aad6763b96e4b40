// The progress window of the document's long link operations: the link gets
// the frame's window for its whole life, its bar only moves forward during
// an operation, Cancel stops what can be stopped and leaves the instrument
// and the link in a known state, and the operations that the instrument
// finishes once begun show their window without Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "comm/xq_comm.h"
#include "online_fixture.h"
#include "platform/file.h"
#include "support/instrument_simulator.h"

using apptest::S;

namespace
{

class LinkProgress : public apptest::OnlineFixture
{
protected:
    LinkProgress() { f.frame.progress = &progress; }

    bool Shown(const std::string& text) const
    {
        for (const auto& m : f.prompt.History())
            if (m.text == text)
                return true;
        return false;
    }

    // A firmware file the simulated boot loader takes: the image and its
    // check word.
    std::string FirmwareFile(std::string& image)
    {
        image.assign(CXqComm::kFirmwareSectionBytes - 2, '\0');
        std::uint32_t seed = 7;
        for (char& c : image) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        const WORD crc = testsupport::InstrumentSimulator::Crc16(image);
        const std::string file = image + std::string{static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
        const std::string path = dir.File("fluxora341.bin");
        EXPECT_TRUE(plat::BinaryFile::WriteAll(path, file.data(), file.size()));
        inst.Sim().SetFirmwareUpload(image.size(), true);
        return path;
    }

    apptest::RecordingProgress progress;
};

TEST_F(LinkProgress, TheLinkHoldsTheFramesWindowForItsLife)
{
    CDeployDoc& doc = Make();
    EXPECT_EQ(doc.m_comm.m_progress, &progress);
    // Without a window the link works without one.
    apptest::DocFixture bare;
    EXPECT_EQ(bare.Make().m_comm.m_progress, nullptr);
}

TEST_F(LinkProgress, FirmwareUpgradeMovesTheBarToItsEndAndWaitsForOk)
{
    std::string image;
    f.files.openPath = FirmwareFile(image);
    CDeployDoc& doc = Make();
    f.prompt.QueueAnswer(IDOK);
    doc.OnFirmwareUpgrade();

    EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
    EXPECT_EQ(inst.Sim().Boots(), 1);
    // One block per step, 64 blocks of 4096 bytes, never going back.
    EXPECT_EQ(progress.upper, 64);
    EXPECT_TRUE(progress.Rising());
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.back(), 64);
    EXPECT_GE(progress.positions.size(), 64u);
    EXPECT_EQ(progress.messages.back(), "Successful firmware upgrade!");
    // The end waits for the person's OK; the window is closed afterwards and
    // the link with it.
    EXPECT_EQ(progress.button, "OK");
    EXPECT_FALSE(progress.open);
    EXPECT_EQ(progress.opens, progress.closes);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(LinkProgress, FirmwareCancelIsNeverASuccessAndSaysWhatItLeft)
{
    std::string image;
    f.files.openPath = FirmwareFile(image);
    CDeployDoc& doc = Make();
    progress.cancelAtPos = 3;
    f.prompt.QueueAnswer(IDOK);
    doc.OnFirmwareUpgrade();

    // Three blocks went out, then nothing more: no boot of a half image.
    EXPECT_EQ(progress.presses, 1);
    EXPECT_LT(inst.Sim().FirmwareReceived().size(), image.size());
    EXPECT_EQ(inst.Sim().Boots(), 0);
    EXPECT_NE(inst.Sim().State(), protocol::kStateCommand);
    EXPECT_TRUE(Shown("Firmware upgrade cancelled by user.\r\rThe instrument stays in firmware upgrade mode and its "
                      "firmware may be\rincomplete: it cannot measure until a whole firmware file has been "
                      "uploaded.\rRun Firmware Upgrade again before using the instrument."))
        << LastMessage();
    for (const auto& m : f.prompt.History())
        EXPECT_EQ(m.text.find("Successful"), std::string::npos) << m.text;
    EXPECT_FALSE(progress.open);
    EXPECT_FALSE(doc.m_comm.IsOpen());

    // The upgrade run again from the boot loader finishes the job.
    progress.cancelAtPos = 0;
    progress.presses = 0;
    f.prompt.QueueAnswer(IDOK);
    doc.OnFirmwareUpgrade();
    EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
    EXPECT_EQ(inst.Sim().Boots(), 1);
    EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
}

TEST_F(LinkProgress, BaudSearchShowsEachRateAndTheOneFound)
{
    inst.Sim().SetBaudRate(115200);
    f.store.WriteProfileString("Settings", "BaudRate", "9600");
    f.store.WriteProfileInt("Settings", "BaudSearch", 1);
    CDeployDoc& doc = Make();
    doc.OnConnect();

    EXPECT_EQ(LastMessage().rfind("Connected!", 0), 0u) << LastMessage();
    ASSERT_FALSE(progress.captions.empty());
    EXPECT_EQ(progress.captions.front(), "Connecting, please wait...");
    const std::vector<std::string> wanted = {"Searching (9600 bps)", "Searching (115200 bps)"};
    std::vector<std::string> searched;
    for (const std::string& m : progress.messages)
        if (m.rfind("Searching", 0) == 0)
            searched.push_back(m);
    EXPECT_EQ(searched, wanted);
    // The search counts its tries (12 rates a pass) in the connect's window,
    // never going back, up to its end; it offers Cancel.
    const auto counted = std::find_if(progress.ranges.begin(), progress.ranges.end(),
                                      [](const auto& r) { return r.second > 0 && r.second % 12 == 0; });
    ASSERT_NE(counted, progress.ranges.end());
    const std::vector<int> tries = progress.PositionsUpTo(counted->second);
    ASSERT_FALSE(tries.empty());
    EXPECT_TRUE(std::is_sorted(tries.begin(), tries.end()));
    EXPECT_EQ(tries.back(), counted->second);
    EXPECT_EQ(progress.opens, 1);
    EXPECT_FALSE(progress.open);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(LinkProgress, BaudSearchCancelledWhileARateIsTriedStopsTheSearch)
{
    // The press lands while the first rate waits for its answer; the search
    // must not go on and connect after the person said Yes.
    inst.Sim().SetBaudRate(115200);
    f.store.WriteProfileString("Settings", "BaudRate", "9600");
    f.store.WriteProfileInt("Settings", "BaudSearch", 1);
    CDeployDoc& doc = Make();
    progress.cancelAtPos = 1;
    f.prompt.QueueAnswer(IDYES);
    doc.OnConnect();

    EXPECT_EQ(progress.presses, 1);
    EXPECT_EQ(f.prompt.History().front().text, "Are you sure you want to Cancel?");
    for (const auto& m : f.prompt.History())
        EXPECT_EQ(m.text.rfind("Connected!", 0), std::string::npos) << m.text;
    // The search ended at the next rate without trying it.
    for (const std::string& m : progress.messages)
        EXPECT_EQ(m.rfind("Found instrument", 0), std::string::npos) << m;
    EXPECT_EQ(inst.Sim().CountOf("II"), 0u);
    // The instrument was left as it was; the link and the window are closed.
    EXPECT_EQ(inst.Sim().BaudRate(), 115200u);
    EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    EXPECT_FALSE(progress.open);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(LinkProgress, EraseAndHeadUploadShowTheirWindowWithoutCancel)
{
    const std::string head = S(testsupport::BuildHeadConfig());
    const std::string headPath = dir.File("head.bin");
    ASSERT_TRUE(plat::BinaryFile::WriteAll(headPath, head.data(), head.size()));
    struct Case {
        const char* caption;
        const char* text;
        const char* done;
        std::function<void(CDeployDoc&)> run;
    };
    const Case cases[] = {
        {"Erase Recorder", "Erasing recorder...\rAn erase runs to its end once begun.",
         "Recorder erased.",
         [&](CDeployDoc& doc) {
             f.prompt.QueueAnswer(IDYES);
             doc.OnEraseRecorder();
         }},
        {"Sensor Head Configuration", "Loading head configuration...", "Head configuration succeeded!",
         [&](CDeployDoc& doc) {
             f.files.openPath = headPath;
             f.prompt.QueueAnswer(IDOK);
             doc.OnSensorHead();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CDeployDoc& doc = Make();
        inst.Sim().ClearLog();
        progress = apptest::RecordingProgress{};
        // The person presses Cancel at every look: the erase goes on to its end.
        progress.keepPressing = true;
        c.run(doc);

        EXPECT_EQ(inst.Sim().CountOf("FO"), 1u);
        EXPECT_EQ(LastMessage(), c.done);
        // The connect's window first, then the operation's own.
        EXPECT_EQ(progress.captions, (std::vector<std::string>{"Connecting, please wait...", c.caption}));
        EXPECT_NE(std::find(progress.messages.begin(), progress.messages.end(), c.text), progress.messages.end());
        // A bar that moves without counting, looked at while the instrument
        // worked, and no press taken.
        ASSERT_FALSE(progress.ranges.empty());
        EXPECT_NE(std::find(progress.ranges.begin(), progress.ranges.end(), std::make_pair(0, 0)),
                  progress.ranges.end());
        EXPECT_GT(progress.refusedPresses, 0);
        EXPECT_EQ(progress.presses, 0);
        // The window is closed, ready for the next operation with its Cancel.
        EXPECT_FALSE(progress.open);
        EXPECT_EQ(progress.opens, 2);
        EXPECT_TRUE(progress.enabled);
        EXPECT_EQ(progress.ranges.back(), std::make_pair(0, 100));
        EXPECT_FALSE(doc.m_comm.IsOpen());
        f.Close();
    }
}

TEST_F(LinkProgress, TheWindowIsLookedAtOftenWhileTheInstrumentWorks)
{
    // Two seconds of erasing, answered by nothing until it is done: the
    // window gets its events many times meanwhile, not once per read
    // time-out of the link (a second).
    inst.Sim().SetEraseDuration(2000);
    CDeployDoc& doc = Make();
    ASSERT_EQ(doc.m_comm.m_readConstant, 1000u);
    f.prompt.QueueAnswer(IDYES);
    doc.OnEraseRecorder();
    EXPECT_EQ(LastMessage(), "Recorder erased.");
    EXPECT_LT(progress.longestGap, std::chrono::milliseconds(400))
        << std::chrono::duration_cast<std::chrono::milliseconds>(progress.longestGap).count() << " ms";
    // The link's own read time-out is what it was.
    EXPECT_EQ(doc.m_comm.m_readConstant, 1000u);
}

TEST_F(LinkProgress, ZeroPressureCancelStopsTheInstrumentAndPutsItsSetupBack)
{
    testsupport::HeadFields head;
    head.sensorFlags = 0x0007;
    head.words = {{60, 0}, {61, 4096}, {62, 1000}};
    inst.Sim().SetConfiguration(inst.Sim().Hardware(), S(testsupport::BuildHeadConfig(head)), inst.Sim().User());
    // No reading ever comes: the calibration waits, a step a poll.
    inst.Sim().SetPressureReadings({});
    const std::string userBefore = inst.Sim().User();
    const std::string headBefore = inst.Sim().Head();
    CDeployDoc& doc = Make();
    doc.m_comm.m_calPollMs = 20;
    f.dialogs.zeroPressure = DialogResult::OK;
    progress.cancelAtPos = 8;
    f.prompt.QueueAnswer(IDYES);
    doc.OnSetZeroPressure();

    EXPECT_EQ(progress.presses, 1);
    EXPECT_EQ(progress.captions.back(), "Pressure sensor calibration");
    EXPECT_TRUE(progress.Rising());
    // Stopped, its own set-up back, nothing of the head changed.
    EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    EXPECT_EQ(inst.Sim().User(), userBefore);
    EXPECT_EQ(inst.Sim().Head(), headBefore);
    EXPECT_EQ(LastMessage().rfind("The pressure sensor calibration failed!", 0), 0u) << LastMessage();
    EXPECT_FALSE(progress.open);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

}  // namespace

namespace
{

// Connecting takes seconds over a slow line: one window without a count or
// Cancel from the open port to the end of the checks, looked at while the
// instrument answers, and closed before every question, message and dialog.
TEST_F(LinkProgress, ConnectShowsOneWindowThatClosesBeforeTheNextQuestion)
{
    struct Case {
        const char* name;
        WORD state;
        std::function<void(CDeployDoc&)> run;
        const char* question;   // shown after the connect
    };
    bool dialogOverWindow = true;
    const Case cases[] = {
        {"connect", protocol::kStateCommand, [](CDeployDoc& doc) { doc.OnConnect(); }, "Connected!"},
        {"set clock", protocol::kStateCommand,
         [&](CDeployDoc& doc) {
             f.dialogs.setClock = [&](SetClockModel&) {
                 dialogOverWindow = progress.open;
                 return DialogResult::Cancel;
             };
             doc.OnSetClock();
         },
         nullptr},
        {"measuring instrument", protocol::kStateMeasuring,
         [&](CDeployDoc& doc) {
             f.prompt.QueueAnswer(IDNO);
             doc.OnConnect();
         },
         "The instrument is collecting data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.Sim().SetState(c.state);
        CDeployDoc& doc = Make();
        progress = apptest::RecordingProgress{};
        progress.keepPressing = true;
        apptest::WindowWatchingPrompt watcher(f.prompt, progress);
        testsupport::PromptScope scope(watcher);
        c.run(doc);

        ASSERT_FALSE(progress.captions.empty());
        EXPECT_EQ(progress.captions.front(), "Connecting, please wait...");
        ASSERT_FALSE(progress.messages.empty());
        EXPECT_EQ(progress.messages.front(), "Connecting to the instrument and reading its configuration...");
        EXPECT_EQ(progress.ranges.front(), std::make_pair(0, 0));
        // Looked at while the instrument answered; Cancel could not be
        // pressed, and the connect went through.
        EXPECT_GT(progress.refusedPresses, 0);
        EXPECT_EQ(progress.presses, 0);
        EXPECT_EQ(progress.opens, 1);
        // The link's own step shows what it does, and the window stays open
        // after it with the connect's text while the configuration is read.
        if (c.state == protocol::kStateCommand) {
            EXPECT_GE(progress.lookedAt.size(), 3u);
            EXPECT_EQ(progress.lookedAt.back(), progress.messages.front());
        }
        EXPECT_FALSE(progress.open);
        EXPECT_TRUE(watcher.OverTheWindow().empty()) << watcher.OverTheWindow().front();
        if (c.question != nullptr) {
            ASSERT_FALSE(watcher.shown.empty());
            EXPECT_EQ(watcher.shown.front().first.rfind(c.question, 0), 0u) << watcher.shown.front().first;
        } else {
            ASSERT_EQ(f.dialogs.setClockSeen.size(), 1u);
            EXPECT_FALSE(dialogOverWindow);
        }
        doc.Disconnect();
        f.Close();
    }
}

}  // namespace
