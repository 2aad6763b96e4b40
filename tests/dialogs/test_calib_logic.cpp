// The calibration dialogs' logic against the simulated instrument: the
// compass run from the turn to the words in the head, the magnetometer's
// two steps with their orientation checks, the pressure offset run, the
// temperature correction, and the plots' axes and rings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "comm/xq_comm.h"
#include "config/structures.h"
#include "dialogs/calib_logic.h"
#include "document/doc_fakes.h"
#include "platform/file.h"
#include "platform/messages.h"
#include "support/config_builders.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"

using testsupport::Bytes;
using testsupport::InstrumentSimulator;

namespace {

std::int16_t WordOf(const std::string& record, int n)
{
    const auto at = static_cast<std::size_t>(2 * n);
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(record[at]) |
                                     (static_cast<std::uint8_t>(record[at + 1]) << 8));
}

// A link in command mode to a simulated Qumo with the given head and user words.
class CalibLogic : public ::testing::Test {
protected:
    void Install(testsupport::HeadFields head = {}, std::map<int, WORD> userWords = {})
    {
        ASSERT_TRUE(inst.Connect(link));
        link.SetReadTimeouts(0, 0, 300);
        link.m_showErrors = 0;
        link.m_state = protocol::kStateCommand;
        link.m_ownerWnd = &owner;
        testsupport::HardwareFields hw;
        hw.recorderSize = 4;
        const Bytes hardware = testsupport::BuildHardwareConfig(hw);
        const Bytes headBytes = testsupport::BuildHeadConfig(head);
        testsupport::UserFields uf;
        uf.words = std::move(userWords);
        const Bytes user = testsupport::BuildUserConfig(uf);
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        std::copy(headBytes.begin(), headBytes.end(), link.m_conf.Head().begin());
        std::copy(user.begin(), user.end(), link.m_conf.User().begin());
        link.m_instrumentType = link.m_conf.ClassifyInstrument();
        link.m_conf.UpdateUserChecksum();
        userRecord.assign(link.m_conf.User().begin(), link.m_conf.User().end());
        inst.Sim().SetConfiguration(testsupport::AsString(hardware), testsupport::AsString(headBytes), userRecord);
        link.SetupRecords();
        // The collector starts from the calibration the head holds, as after a connect.
        CCompassCalib::Words words{};
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::int16_t>(link.m_conf.GetHeadWord(75 + static_cast<int>(i)));
        link.m_compassCalib.LoadFromInstrument(words);
    }

    // Starts a run with the stream held until start() has returned: the start
    // drops what came in before the link's reader runs, so on a loaded
    // machine an item sent early would be lost to the run.
    template <class F>
    bool StartHeld(F start)
    {
        inst.Sim().HoldStream();
        const bool started = start();
        inst.Sim().ReleaseStream();
        return started;
    }

    // Hands every record the link announces to handle until the stream has
    // been sent and nothing more comes; the number handed.
    template <class F>
    int Pump(F handle)
    {
        int n = 0;
        testsupport::QueueMessageTarget::Message m{};
        for (;;) {
            const bool done = !inst.Sim().Streaming();
            if (!owner.Take(m, done ? 300 : 50)) {
                if (done)
                    break;
                continue;
            }
            if (m.msg == WM_NEW_RECORD) {
                handle(static_cast<int>(m.wParam & 0xFF));
                ++n;
            }
        }
        return n;
    }

    // Lets a held stream go one record at a time and hands each record to
    // handle as the link announces it: the clock moves past the link's
    // announcement interval (100 ms) in between, so every record is
    // announced, whatever the load. The number handed.
    template <class F>
    int PumpEach(std::size_t items, F handle)
    {
        int n = 0;
        testsupport::QueueMessageTarget::Message m{};
        for (std::size_t i = 0; i < items; ++i) {
            inst.Sim().LetItemsGo(1);
            bool announced = false;
            while (!announced && owner.Take(m, 20000))
                announced = m.msg == WM_NEW_RECORD;
            if (!announced)
                break;
            handle(static_cast<int>(m.wParam & 0xFF));
            ++n;
            inst.Clock().Sleep(100);
        }
        return n;
    }

    testsupport::SimulatedInstrument inst{testsupport::LineKind::InProcess};
    CXqComm link;
    testsupport::QueueMessageTarget owner;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    apptest::FakeFiles files;
    testsupport::TempDir dir;
    std::string userRecord;
};

InstrumentSimulator::MagTurn Turn(bool down, int turns = 2)
{
    InstrumentSimulator::MagTurn turn;
    turn.horizontal = 1000;
    turn.offset = {300, -200, 50};
    turn.samplesPerTurn = 64;
    turn.turns = turns;
    turn.down = down;
    turn.itemsPerSecond = 400;
    return turn;
}

TEST_F(CalibLogic, CompassTurnIsPlottedFittedAndItsTwelveWordsStored)
{
    Install();
    inst.Sim().SetMagnetometerTurn(Turn(false));
    calib::CompassCalibLogic logic(&link, &files);
    EXPECT_EQ(logic.Title(), "Compass Calibration - [Head: " + link.m_conf.GetHeadSerialNumber() + "]");
    EXPECT_EQ(logic.MaxErrorText(), "N/A");
    inst.Sim().HoldStream();
    ASSERT_TRUE(logic.Start(false));
    // The start goes out without an answer to wait for.
    ASSERT_TRUE(inst.Sim().WaitIdle(20000));
    EXPECT_EQ(inst.Sim().LastStart(), "SS");
    EXPECT_TRUE(logic.running);

    // The plot fills while the instrument turns: every point lies on the
    // circle of the horizontal field (10 counts / 100 about the offsets).
    // The first point sets both axes to 1.2 times its magnitude; the axes
    // then widen alike so that every point of the off-centre circle is
    // inside them.
    const int records = PumpEach(128, [&](int id) {
        const int before = logic.pointCounter;
        EXPECT_TRUE(logic.OnNewRecord(id));
        const auto& p = logic.plot.At(0);
        const double x = p.x[static_cast<std::size_t>(before)], y = p.y[static_cast<std::size_t>(before)];
        if (before == 0) {
            EXPECT_EQ(logic.yMax, std::round(1.2 * std::hypot(x, y)));
            EXPECT_EQ(logic.xMin, -std::round(1.2 * std::hypot(x, y)));
        }
        EXPECT_NEAR(std::hypot(x - 3.0, y + 2.0), 10.0, 0.02);
        EXPECT_LE(std::fabs(x), logic.xMax);
        EXPECT_LE(std::fabs(y), logic.yMax);
        EXPECT_EQ(logic.xMin, -logic.xMax);
        EXPECT_EQ(logic.yMin, -logic.yMax);
    });
    ASSERT_EQ(records, 128);
    EXPECT_EQ(logic.pointCounter, records);
    // The circle reaches 13 counts / 100 to the right: the axes followed it.
    EXPECT_GE(logic.xMax, 13.0);
    EXPECT_FALSE(logic.live.mx.empty());

    prompt.QueueAnswer(IDYES);
    logic.Stop();
    EXPECT_FALSE(logic.running);
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.History()[0].text, "Update instrument?");
    EXPECT_EQ(prompt.History()[1].text, "The calibration has been written into the instrument.");
    EXPECT_EQ(logic.result.samples, 128u);
    // An error below one degree is shown as 1.0.
    EXPECT_EQ(logic.MaxErrorText(), "1.0");
    // Written: the shown result is cleared.
    EXPECT_EQ(logic.OffsetText(0), " 0.000 ");
    EXPECT_EQ(logic.MatrixText(0), " 0.000 ");

    // The instrument's head holds the unit matrix and the offsets, read back.
    const std::string head = inst.Sim().Head();
    const std::int16_t expected[12] = {0x7FFF, 0, 0, 0, 0x7FFF, 0, 0, 0, 0x7FFF, -300, 200, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(WordOf(head, 75 + i), expected[i]) << "word " << 75 + i;

    // "Sa&ve..." writes the whole head record with its checksum.
    files.savePath = dir.File("head.bin");
    ASSERT_TRUE(logic.SaveHeadConfig());
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(plat::BinaryFile::ReadAll(files.savePath, saved));
    ASSERT_EQ(saved.size(), 224u);
    EXPECT_EQ(std::string(saved.begin(), saved.end()), head);
    EXPECT_EQ(CalcChecksum(ByteView(saved.data(), saved.size()), 111), static_cast<WORD>(saved[222] | (saved[223] << 8)));
}

TEST_F(CalibLogic, CompassSaveToAFileThatCannotBeMadeSaysWhy)
{
    Install();
    calib::CompassCalibLogic logic(&link, &files);
    files.savePath = dir.File("missing/head.bin");
    EXPECT_FALSE(logic.SaveHeadConfig());
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_NE(prompt.History().back().text.find("missing/head.bin"), std::string::npos);
    // Cancelled: nothing asked, nothing said.
    files.savePath.clear();
    EXPECT_FALSE(logic.SaveHeadConfig());
    EXPECT_EQ(prompt.Count(), 1u);
}

TEST_F(CalibLogic, CompassStoppedTooEarlyStillAsksButWritesNothing)
{
    // A calibration already in the head; too few samples for a new one.
    testsupport::HeadFields head;
    head.words = {{75, 0x7FFF}, {79, 0x7FFF}, {83, 0x7FFF}, {84, -150 & 0xFFFF}, {85, 80}};
    Install(head);
    InstrumentSimulator::MagTurn turn = Turn(false, 1);
    turn.samplesPerTurn = 20;
    inst.Sim().SetMagnetometerTurn(turn);
    calib::CompassCalibLogic logic(&link, &files);
    ASSERT_TRUE(StartHeld([&] { return logic.Start(false); }));
    Pump([&](int id) { logic.OnNewRecord(id); });
    const std::size_t writes = inst.Sim().HeadWrites().size();
    prompt.QueueAnswer(IDYES);
    logic.Stop();
    // The calibration held stays on screen.
    EXPECT_NEAR(logic.result.offsets[0], 1.5, 1e-9);
    EXPECT_NEAR(logic.result.offsets[1], -0.8, 1e-9);
    ASSERT_GE(prompt.Count(), 2u);
    EXPECT_EQ(prompt.History()[prompt.Count() - 2].text, "Update instrument?");
    EXPECT_EQ(prompt.History().back().text.rfind("There is no calibration result", 0), 0u);
    EXPECT_EQ(inst.Sim().HeadWrites().size(), writes);
    EXPECT_EQ(WordOf(inst.Sim().Head(), 84), -150);
}

TEST_F(CalibLogic, CompassRawLogWithCtrlAndWithoutAFile)
{
    Install();
    inst.Sim().SetMagnetometerTurn(Turn(false, 1));
    calib::CompassCalibLogic logic(&link, &files);
    files.savePath = dir.File("raw.log");
    ASSERT_TRUE(StartHeld([&] { return logic.Start(true); }));
    EXPECT_TRUE(logic.RawLogOpen());
    int lines = 0;
    Pump([&](int id) {
        logic.OnNewRecord(id);
        ++lines;
    });
    prompt.QueueAnswer(IDNO);
    logic.Stop();
    EXPECT_FALSE(logic.RawLogOpen());
    // No: the result stays on screen.
    EXPECT_NEAR(logic.result.offsets[0], 3.0, 0.05);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(plat::BinaryFile::ReadAll(files.savePath, bytes));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), lines);
    // Three raw counts, then heading, pitch and roll with two decimals.
    int x = 0, y = 0, z = 0;
    double h = 0, p = 0, r = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %d %d %lf %lf %lf", &x, &y, &z, &h, &p, &r), 6);
    EXPECT_NEAR(std::hypot(x - 300.0, y + 200.0), 1000.0, 1.5);

    // Ctrl held but the file dialog cancelled: the run starts without a log.
    files.savePath.clear();
    ASSERT_TRUE(logic.Start(true));
    EXPECT_FALSE(logic.RawLogOpen());
    logic.Close();
}

TEST_F(CalibLogic, MagnetometerStepsCheckTheOrientationAndStoreAfterStepTwo)
{
    Install();
    calib::MagnetometerCalibLogic logic(&link, &files);
    EXPECT_EQ(logic.step, calib::MagnetometerCalibLogic::kStepDown);
    EXPECT_NE(logic.Instruction().find("pointing DOWN"), std::string::npos);
    auto run = [&](bool down) {
        inst.Sim().SetMagnetometerTurn(Turn(down));
        EXPECT_TRUE(StartHeld([&] { return logic.Start(); }));
        Pump([&](int id) {
            logic.OnNewRecord(id);
            if (const int code = logic.TakePendingError())
                logic.OnCommError(code);
        });
    };

    // Step 1 with the Z axis up: the first record tells, the step stays.
    run(false);
    EXPECT_EQ(prompt.History().at(0).text,
              "Instrument orientation should be\rwith the Z axis pointing DOWN.\r\rPlease stop and rerun this step.");
    EXPECT_TRUE(logic.orientationError);
    logic.Stop();
    EXPECT_EQ(logic.step, calib::MagnetometerCalibLogic::kStepDown);

    // Rerun the right way round: on to step 2.
    prompt.Clear();
    run(true);
    EXPECT_FALSE(logic.orientationError);
    logic.Stop();
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(logic.step, calib::MagnetometerCalibLogic::kStepUp);
    EXPECT_EQ(logic.HighlightedFields().size(), 9u);

    // Step 2 with the Z axis still down.
    run(true);
    EXPECT_EQ(prompt.History().at(0).text,
              "Instrument orientation should be\rwith the Z axis pointing UP.\r\rPlease stop and rerun this step.");
    prompt.QueueAnswer(IDNO);
    const std::size_t writes = inst.Sim().HeadWrites().size();
    logic.Stop();
    // No: nothing written, still step 2.
    EXPECT_EQ(logic.step, calib::MagnetometerCalibLogic::kStepUp);
    EXPECT_EQ(inst.Sim().HeadWrites().size(), writes);

    prompt.Clear();
    run(false);
    prompt.QueueAnswer(IDYES);
    logic.Stop();
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.History()[0].text, "Update instrument?");
    EXPECT_EQ(prompt.History()[1].text, "The calibration has been written into the instrument.");
    // Written: all twelve words as the result gives them, the dialog on the
    // hidden third step with no instruction.
    const std::string head = inst.Sim().Head();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(WordOf(head, 75 + i), std::lround(32767.0 * logic.result.matrix[static_cast<std::size_t>(i)]));
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(WordOf(head, 84 + j), -std::lround(100.0 * logic.result.offsets[static_cast<std::size_t>(j)]));
    EXPECT_NE(WordOf(head, 84), 0);
    EXPECT_EQ(logic.step, calib::MagnetometerCalibLogic::kStepY);
    EXPECT_EQ(logic.Instruction(), "");

    // The third step only starts and stops the instrument.
    inst.Sim().SetMagnetometerTurn(Turn(false, 1));
    ASSERT_TRUE(StartHeld([&] { return logic.Start(); }));
    Pump([&](int id) { logic.OnNewRecord(id); });
    prompt.Clear();
    logic.Stop();
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(inst.Sim().HeadWrites().size(), writes + 1);   // the store only
}

// Starting a run, stopping it and writing its result take seconds: each
// shows the link's window with the dialog's title and what happens, without
// Cancel, and the window is closed again before "Update instrument?".
TEST_F(CalibLogic, StartStopAndStoreShowTheLinksWindowAndCloseItBeforeTheQuestion)
{
    Install();
    apptest::RecordingProgress window;
    link.SetProgress(&window);
    apptest::WindowWatchingPrompt watcher(prompt, window);
    testsupport::PromptScope watching(watcher);
    calib::CompassCalibLogic compass(&link, &files);
    calib::MagnetometerCalibLogic magnetometer(&link, &files);
    struct Case {
        const char* title;
        std::function<void()> before;   // the magnetometer's step 1
        std::function<bool()> start;
        std::function<void(int)> record;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"Compass Calibration", [] {}, [&] { return compass.Start(false); },
         [&](int id) { compass.OnNewRecord(id); }, [&] { compass.Stop(); }},
        {"Magnetometer Calibration",
         [&] {
             inst.Sim().SetMagnetometerTurn(Turn(true));
             ASSERT_TRUE(StartHeld([&] { return magnetometer.Start(); }));
             Pump([&](int id) { magnetometer.OnNewRecord(id); });
             magnetometer.Stop();
             ASSERT_EQ(magnetometer.step, calib::MagnetometerCalibLogic::kStepUp);
         },
         [&] { return magnetometer.Start(); }, [&](int id) { magnetometer.OnNewRecord(id); },
         [&] { magnetometer.Stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.before();
        window = apptest::RecordingProgress{};
        window.keepPressing = true;
        watcher.shown.clear();
        inst.Sim().SetMagnetometerTurn(Turn(false));
        ASSERT_TRUE(StartHeld(c.start));
        EXPECT_EQ(window.captions, std::vector<std::string>{c.title});
        EXPECT_EQ(window.messages, std::vector<std::string>{"Starting the calibration run..."});
        EXPECT_EQ(window.ranges.front(), std::make_pair(0, 0));
        EXPECT_FALSE(window.open);
        Pump(c.record);

        prompt.QueueAnswer(IDYES);
        c.stop();
        EXPECT_EQ(window.captions, std::vector<std::string>(3, c.title));
        EXPECT_EQ(window.messages, (std::vector<std::string>{"Starting the calibration run...", "Stopping the instrument...",
                                                             "Writing the calibration into the instrument..."}));
        EXPECT_EQ(window.opens, 3);
        EXPECT_EQ(window.closes, 3);
        EXPECT_FALSE(window.open);
        EXPECT_EQ(window.presses, 0);
        // The question, then what became of the answer.
        ASSERT_GE(watcher.shown.size(), 2u);
        EXPECT_EQ(watcher.shown[watcher.shown.size() - 2].first, "Update instrument?");
        EXPECT_EQ(watcher.shown.back().first, "The calibration has been written into the instrument.");
        EXPECT_TRUE(watcher.OverTheWindow().empty()) << watcher.OverTheWindow().front();
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    }
    link.SetProgress(nullptr);
}

// A write the instrument refuses after "Update instrument?" Yes is said, with
// the link's reason when the link does not show its errors itself.
TEST_F(CalibLogic, MagnetometerResultTheInstrumentRefusesIsSaidNotWritten)
{
    Install();
    calib::MagnetometerCalibLogic logic(&link, &files);
    inst.Sim().SetMagnetometerTurn(Turn(true));
    ASSERT_TRUE(StartHeld([&] { return logic.Start(); }));
    Pump([&](int id) { logic.OnNewRecord(id); });
    logic.Stop();
    ASSERT_EQ(logic.step, calib::MagnetometerCalibLogic::kStepUp);
    inst.Sim().SetMagnetometerTurn(Turn(false));
    ASSERT_TRUE(StartHeld([&] { return logic.Start(); }));
    Pump([&](int id) { logic.OnNewRecord(id); });
    const std::string headBefore = inst.Sim().Head();
    inst.Sim().InjectFault({InstrumentSimulator::Fault::Refuse, "HC", 5, 0});
    prompt.Clear();
    prompt.QueueAnswer(IDYES);
    logic.Stop();
    EXPECT_EQ(inst.Sim().Head(), headBefore);
    EXPECT_EQ(logic.step, calib::MagnetometerCalibLogic::kStepUp);
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.History()[0].text, "Update instrument?");
    const std::string said = prompt.History()[1].text;
    EXPECT_EQ(said.rfind("The calibration could not be written into the instrument.\r\r", 0), 0u) << said;
    EXPECT_NE(said.find("WriteHeadConfig"), std::string::npos) << said;
}

// Stopping a sensor run (the temperature's Stop, the pressure offset's
// Cancel, closing either dialog) stops the instrument and writes the
// person's configuration back: seconds, under the link's window with the
// dialog's title, closed again before any question.
TEST_F(CalibLogic, SensorRunStopsShowTheLinksWindow)
{
    Install();
    apptest::RecordingProgress window;
    link.SetProgress(&window);
    apptest::WindowWatchingPrompt watcher(prompt, window);
    testsupport::PromptScope watching(watcher);
    InstrumentSimulator::SensorReadings r;
    r.temperature = 21.5;
    r.repeat = 2;
    r.itemsPerSecond = 200;
    calib::TemperatureCalibLogic temperature(&link);
    calib::PressureCalibLogic pressure(&link, false);
    const std::string kStopping = "Stopping the instrument and putting its configuration back...";
    struct Case {
        const char* name;
        const char* title;
        std::function<bool()> start;
        std::function<void()> stop;
        int answer;                       // to the question, 0: none asked
        std::vector<std::string> asked;   // the questions, none over the window
    };
    const Case cases[] = {
        {"temperature Stop", "Temperature Calibration", [&] { return temperature.Start(45000.0); },
         [&] { temperature.Stop(); }, IDNO, {"Update instrument?"}},
        {"temperature closed", "Temperature Calibration", [&] { return temperature.Start(45000.0); },
         [&] { temperature.Close(); }, 0, {}},
        {"pressure Cancel", "Set Pressure Offset", [&] { return pressure.Start(45000.0); },
         [&] { EXPECT_TRUE(pressure.StopOrCancel()); }, IDYES,
         {"Calibration running!\r\rAre you sure you want to cancel?"}},
        {"pressure closed", "Set Pressure Offset", [&] { return pressure.Start(45000.0); },
         [&] { pressure.Close(); }, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.Sim().SetCalibrationStreams(Turn(false), r);
        ASSERT_TRUE(c.start());
        window = apptest::RecordingProgress{};
        watcher.shown.clear();
        if (c.answer != 0)
            prompt.QueueAnswer(c.answer);
        c.stop();
        EXPECT_EQ(window.captions, std::vector<std::string>{c.title});
        EXPECT_EQ(window.messages, std::vector<std::string>{kStopping});
        EXPECT_EQ(window.opens, 1);
        ASSERT_FALSE(window.ranges.empty());
        EXPECT_EQ(window.ranges.front(), std::make_pair(0, 0));   // a bar to and fro, no Cancel
        EXPECT_FALSE(window.open);
        std::vector<std::string> asked;
        for (const auto& [text, overWindow] : watcher.shown)
            asked.push_back(text);
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(watcher.OverTheWindow().empty()) << watcher.OverTheWindow().front();
        EXPECT_EQ(inst.Sim().User(), userRecord);
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        prompt.Clear();
    }
    link.SetProgress(nullptr);
}

// Starting a sensor run (break, configuration, start) and each step of the
// pressure offset (stop, write the coefficient or send the offset, start
// again) take seconds as well: the link's window shows them with the
// dialog's title, so the dialog never sits still with nothing said; a step
// that has nothing to send opens no window.
TEST_F(CalibLogic, SensorRunStartsAndPressureOffsetStepsShowTheLinksWindow)
{
    const std::string kStarting = "Starting the calibration run...";
    const std::string kSetting = "Setting the pressure offset in the instrument...";
    struct Case {
        const char* name;
        WORD headFlags;   // head word 2: bit 10, the instrument keeps the offset itself
        bool pressure;
        bool pump;        // the records go to the offset steps
        const char* title;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"temperature Start", 0, false, false, "Temperature Calibration", {kStarting}},
        {"pressure Start", 0, true, false, "Set Pressure Offset", {kStarting}},
        {"pressure step, coefficient", 0, true, true, "Set Pressure Offset", {kSetting}},
        {"pressure step, instrument's offset", 1u << 10, true, true, "Set Pressure Offset", {kSetting}},
    };
    testsupport::HeadFields head;
    head.words = {{60, 0}, {61, 4096}};
    Install(head);
    apptest::RecordingProgress window;
    link.SetProgress(&window);
    apptest::WindowWatchingPrompt watcher(prompt, window);
    testsupport::PromptScope watching(watcher);
    InstrumentSimulator::SensorReadings r;
    r.pressure = 10.4;
    r.temperature = 21.5;
    r.items = 4;
    r.repeat = 10;
    r.itemsPerSecond = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.m_conf.SetHeadWord(2, c.headFlags);
        link.m_conf.SetHeadWord(62, 1000);
        inst.Sim().SetCalibrationStreams(Turn(false), r);
        window = apptest::RecordingProgress{};
        watcher.shown.clear();
        calib::TemperatureCalibLogic temperature(&link);
        calib::PressureCalibLogic pressure(&link, false);
        pressure.depth = 10.0;
        ASSERT_TRUE(c.pressure ? pressure.Start(45000.0) : temperature.Start(45000.0));
        if (c.pump) {
            window = apptest::RecordingProgress{};
            double now = 45000.0;
            EXPECT_GE(Pump([&](int id) { pressure.OnNewRecord(id, now += 1.0 / 86400); }), 2);
            if (c.headFlags == 0) {
                EXPECT_TRUE(pressure.OffsetFound()) << link.m_errorText;
            }
            ASSERT_FALSE(window.messages.empty());
            // One window per step that talked; the steps once the offset is
            // found send nothing and show nothing.
            EXPECT_EQ(window.messages.size(), static_cast<std::size_t>(window.opens));
            window.messages.resize(1);
            window.captions.resize(1);
        } else {
            EXPECT_EQ(window.opens, 1);
        }
        EXPECT_EQ(window.captions, std::vector<std::string>{c.title});
        EXPECT_EQ(window.messages, c.messages);
        ASSERT_FALSE(window.ranges.empty());
        EXPECT_EQ(window.ranges.front(), std::make_pair(0, 0));   // a bar to and fro, no Cancel
        EXPECT_FALSE(window.open);
        EXPECT_TRUE(watcher.OverTheWindow().empty()) << watcher.OverTheWindow().front();
        if (c.pressure)
            pressure.Close();
        else
            temperature.Close();
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        prompt.Clear();
    }
    link.SetProgress(nullptr);
}

TEST_F(CalibLogic, StepOneShowsTheUnitCalibration)
{
    Install();
    calib::MagnetometerCalibLogic logic(&link, &files);
    // A result on screen from an earlier step.
    logic.result.matrix = {0.9, 0.1, 0, 0, 1.1, 0, 0, 0, 1};
    logic.result.offsets = {2.5, -1.0, 0.5};
    logic.OnStep(calib::MagnetometerCalibLogic::kStepUp);
    EXPECT_EQ(logic.ResultText(0), " 0.900 ");
    EXPECT_EQ(logic.Instruction(),
              "Rotate the instrument slowly at least 360 degrees around the Z-axis with the Z-axis pointing UP.");
    // Back to step 1: the unit matrix and no offsets.
    logic.OnStep(calib::MagnetometerCalibLogic::kStepDown);
    const char* expected[12] = {" 1.000 ", " 0.000 ", " 0.000 ", " 0.000 ", " 1.000 ", " 0.000 ",
                                " 0.000 ", " 0.000 ", " 1.000 ", " 0.000 ", " 0.000 ", " 0.000 "};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(logic.ResultText(i), expected[i]) << i;
    EXPECT_NE(logic.Instruction().find("pointing DOWN"), std::string::npos);
}

TEST_F(CalibLogic, RawViewUndoesTheShownCalibration)
{
    Install();
    calib::MagnetometerCalibLogic logic(&link, &files);
    // Before any stored calibration the shown matrix is the unit matrix.
    double x = 120, y = -45, z = 300;
    logic.ReverseSample(x, y, z);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, -45);
    EXPECT_EQ(z, 300);
}

// The plot's axes follow the field: the first point of a run sets them, a
// later point beyond them widens both alike (a square plot stays square),
// and a scale set by hand stays until the next run.
TEST_F(CalibLogic, CompassAxesFollowTheFieldUntilAScaleIsSet)
{
    Install();
    calib::CompassCalibLogic logic(&link, &files);
    logic.SquareAxes(300, 300);
    auto sample = [&](int x, int y) {
        link.m_sensorData.m_magX = x;
        link.m_sensorData.m_magY = y;
        ASSERT_TRUE(logic.OnNewRecord(2));
    };
    struct Step {
        int x, y;
        double limit;   // both axes after the sample
    } steps[] = {
        {500, 0, 6.0},        // first point: 1.2 x 5
        {300, -400, 6.0},     // inside
        {1300, -200, 16.0},   // beyond: 1.2 x 13
        {-900, 1200, 16.0},   // inside again
        {1500, 0, 18.0},      // inside, but on the frame: 1.2 x 15
    };
    for (const Step& st : steps) {
        sample(st.x, st.y);
        EXPECT_EQ(logic.xMax, st.limit) << st.x;
        EXPECT_EQ(logic.yMax, st.limit) << st.x;
        EXPECT_EQ(logic.xMin, -st.limit) << st.x;
        EXPECT_EQ(logic.yMin, -st.limit) << st.x;
    }
    logic.ApplyScaling(8.0);
    sample(2000, 0);
    EXPECT_EQ(logic.xMax, 8.0);
    EXPECT_EQ(logic.yMax, 8.0);
}

TEST_F(CalibLogic, MagneticAxesAreSquaredAndScaledSymmetrically)
{
    Install();
    calib::CompassCalibLogic logic(&link, &files);
    logic.ApplyScaling(-7.0);
    EXPECT_EQ(logic.xMin, -7.0);
    EXPECT_EQ(logic.yMax, 7.0);
    // Twice as wide as high: the x range doubles.
    logic.SquareAxes(400, 200);
    EXPECT_EQ(logic.xMax, 14.0);
    EXPECT_EQ(logic.yMax, 7.0);
    EXPECT_EQ(logic.ScalingLimit(), 7.0);
    // Taller than wide: the y range grows (round(300 x 14 / 200) = 21).
    logic.SquareAxes(200, 300);
    EXPECT_EQ(logic.yMax, 21.0);
    EXPECT_EQ(logic.xMax, 14.0);
}

// ---------------------------------------------------------------------------
// Pressure offset

TEST(PressureCalibDepth, HeldWithinZeroTo30000Metres)
{
    const std::pair<double, double> cases[] = {{-5, 0}, {40000, 30000}, {12.5, 12.5}, {std::nan(""), 0}};
    for (auto [in, out] : cases)
        EXPECT_EQ(calib::PressureCalibLogic::LimitDepth(in), out) << in;
}

TEST_F(CalibLogic, PressureOffsetRunSetsTheOffsetAndGivesTheInstrumentItsConfigurationBack)
{
    testsupport::HeadFields head;
    head.words = {{60, 0}, {61, 4096}, {62, 1000}};
    Install(head);
    InstrumentSimulator::SensorReadings r;
    r.pressure = 10.4;
    r.items = 4;
    r.repeat = 10;
    r.itemsPerSecond = 50;
    inst.Sim().SetCalibrationStreams(Turn(false), r);
    calib::PressureCalibLogic logic(&link, false);
    logic.depth = calib::PressureCalibLogic::LimitDepth(10.0);
    EXPECT_EQ(logic.GraphTitle(), "Ready...");
    ASSERT_TRUE(logic.Start(45000.0));
    EXPECT_EQ(logic.yMin, 9.0);
    EXPECT_EQ(logic.yMax, 11.0);
    EXPECT_EQ(logic.ButtonText(), "&Cancel");
    EXPECT_TRUE(logic.DepthReadOnly());
    EXPECT_EQ(logic.GraphTitle(), "Collecting data...");
    // The instrument measured with the sensor-only record.
    ASSERT_FALSE(inst.Sim().UserAtStarts().empty());
    const std::string atStart = inst.Sim().UserAtStarts().back();
    EXPECT_EQ(WordOf(atStart, 8), 1);
    EXPECT_EQ(WordOf(atStart, 19), 1);
    EXPECT_EQ(WordOf(atStart, 29) & 0x00A2, 0x0020);
    EXPECT_EQ(WordOf(atStart, 10) & 3, 2);

    double now = 45000.0;
    const int n = Pump([&](int id) { logic.OnNewRecord(id, now += 1.0 / 86400); });
    EXPECT_GE(n, 2) << link.m_pressCalDone << " " << link.m_errorText;
    EXPECT_NEAR(logic.lastPressure, 10.4, 1e-9);
    EXPECT_TRUE(logic.OffsetFound());
    EXPECT_EQ(logic.GraphTitle(), "Offset OK!");
    EXPECT_EQ(logic.ButtonText(), "&Stop");
    EXPECT_EQ(logic.GraphSubtitle(), "              Pressure: 10.400 dbar||");
    // A0 = 1000 - (10.0 - 10.4) x 1000 x 4096 / 4096.
    EXPECT_EQ(static_cast<WORD>(WordOf(inst.Sim().Head(), 62)), 1400);

    // Found: no question; the person's configuration goes back everywhere.
    ASSERT_TRUE(logic.StopOrCancel());
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(inst.Sim().User(), userRecord);
    EXPECT_EQ(std::memcmp(link.m_conf.User().data(), userRecord.data(), userRecord.size()), 0);
    EXPECT_EQ(logic.GraphTitle(), "Ready...");
    EXPECT_TRUE(logic.OnOK(false));
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(CalibLogic, PressureRunCancelledOnlyAfterTheQuestion)
{
    Install();
    InstrumentSimulator::SensorReadings none;
    none.items = 1;
    none.repeat = 1;
    inst.Sim().SetCalibrationStreams(Turn(false), none);
    calib::PressureCalibLogic logic(&link, false);
    ASSERT_TRUE(logic.Start(45000.0));
    prompt.QueueAnswer(IDNO);
    EXPECT_FALSE(logic.StopOrCancel());
    EXPECT_EQ(prompt.History().back().text, "Calibration running!\r\rAre you sure you want to cancel?");
    EXPECT_TRUE(logic.running);
    // Enter in the depth edit keeps the dialog open without a word.
    EXPECT_FALSE(logic.OnOK(true));
    EXPECT_EQ(prompt.Count(), 1u);
    prompt.QueueAnswer(IDYES);
    EXPECT_TRUE(logic.StopOrCancel());
    EXPECT_FALSE(logic.running);
    EXPECT_EQ(logic.GraphTitle(), "Cancelled...");
    EXPECT_EQ(inst.Sim().User(), userRecord);
}

TEST_F(CalibLogic, PressureFailureWarningHasTheWaveSentenceForWaveInstrumentsInDiagnostics)
{
    struct Case {
        int type;
        WORD diagnostics;   // user word 218 (byte 436)
        bool wave;
    };
    const Case cases[] = {{3, 1, true}, {2, 1, true}, {3, 0, false}, {1, 1, false}, {6, 1, false}};
    Install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 10 + c.diagnostics);
        link.m_conf.SetInstrumentType(c.type);
        link.m_conf.SetUserWord(218, c.diagnostics);
        link.m_pressCalDone = 0;   // a run that did not find the offset
        calib::PressureCalibLogic logic(&link, false);
        prompt.Clear();
        // "&Done" shows the warning and still closes.
        EXPECT_TRUE(logic.OnOK(false));
        const std::string expected =
            std::string("The pressure sensor calibration failed or is incomplete!") +
            (c.wave ? "\r\rPlease be aware that the pressure sensor\ris critical to getting good wave data." : "") +
            "\rThe instrument should not be deployed\rbefore the pressure sensor has been tested.";
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History().back().text, expected);
    }
}

TEST_F(CalibLogic, SensorOnlyStartWordFollowsTheInstrumentKind)
{
    struct Case {
        int type;
        WORD startWord;   // user word 8
    };
    const Case cases[] = {{kInstrumentQumo, 1}, {kInstrumentStilon, 0x100}, {kInstrumentPointelo, 25000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Install({}, {{8, 7}, {226, 5}});
        link.m_instrumentType = c.type;
        ASSERT_TRUE(calib::PrepareSensorOnlyConfig(link, true));
        EXPECT_EQ(link.m_conf.GetUserWord(8), c.startWord);
        EXPECT_NE(link.m_conf.GetUserWord(29) & 0x20, 0);
        if (c.type != kInstrumentQumo) {
            EXPECT_EQ(link.m_conf.GetUserWord(226), 0);
        }
    }
}

TEST_F(CalibLogic, UnknownInstrumentTypeStartsNothing)
{
    Install();
    link.m_instrumentType = 7;
    const std::size_t writes = inst.Sim().CountOf("CC");
    calib::PressureCalibLogic pressure(&link, false);
    EXPECT_FALSE(pressure.Start(45000.0));
    calib::TemperatureCalibLogic temperature(&link);
    EXPECT_FALSE(temperature.Start(45000.0));
    EXPECT_EQ(inst.Sim().CountOf("CC"), writes);
    EXPECT_FALSE(inst.Sim().Streaming());
    EXPECT_EQ(temperature.ButtonText(), "&Start");
}

TEST_F(CalibLogic, PressureProductionLineShowsTheHeadsPressureWords)
{
    testsupport::HeadFields head;
    head.words = {{60, 3}, {61, 4096}, {62, 1000}};
    Install(head);
    EXPECT_EQ(calib::PressureCalibLogic(&link, false).ProductionLine(), "");
    EXPECT_EQ(calib::PressureCalibLogic(&link, true).ProductionLine(), "A0=1000  A1=4096        ");
    link.m_conf.SetHeadWord(2, 0x0407);
    link.m_pressOffset = -10020;
    EXPECT_EQ(calib::PressureCalibLogic(&link, true).ProductionLine(), "A0=1000 A1=4096 A2=3 A3=-10020        ");
}

// ---------------------------------------------------------------------------
// Temperature

// The simulated instrument's readings of a temperature run: degrees, the
// sensor records repeated that often.
void StreamTemperature(InstrumentSimulator& sim, double degrees, int repeat)
{
    InstrumentSimulator::SensorReadings r;
    r.temperature = degrees;
    r.repeat = repeat;
    r.itemsPerSecond = 200;
    sim.SetCalibrationStreams(Turn(false), r);
}

TEST_F(CalibLogic, TemperatureReading21_5AgainstKnown20LowersTheOffsetWordBy300)
{
    testsupport::HeadFields head;
    head.words = {{66, 1000}, {98, 32768}};
    Install(head);
    StreamTemperature(inst.Sim(), 21.5, 5);
    calib::TemperatureCalibLogic logic(&link);
    EXPECT_EQ(logic.knownTemperature, 20.0);
    ASSERT_TRUE(logic.Start(45000.0));
    EXPECT_EQ(logic.ButtonText(), "&Stop");
    double now = 45000.0;
    Pump([&](int) { logic.OnNewRecord(now += 1.0 / 86400); });
    EXPECT_EQ(logic.plot.title, "Temperature  21.50 deg C");
    // Writing the new offset takes seconds: the link's window says so, and
    // is closed again before the result is said.
    apptest::RecordingProgress window;
    link.SetProgress(&window);
    apptest::WindowWatchingPrompt watcher(prompt, window);
    testsupport::PromptScope watching(watcher);
    prompt.QueueAnswer(IDYES);
    logic.Stop();
    link.SetProgress(nullptr);
    EXPECT_EQ(WordOf(inst.Sim().Head(), 66), 700);
    EXPECT_EQ(prompt.History().back().text, "Temperature calibration succeeded!");
    EXPECT_EQ(window.messages, (std::vector<std::string>{"Stopping the instrument and putting its configuration back...",
                                                         "Writing the calibration into the instrument..."}));
    EXPECT_EQ(window.captions, std::vector<std::string>(2, "Temperature Calibration"));
    EXPECT_EQ(window.opens, 2);
    EXPECT_FALSE(window.open);
    EXPECT_TRUE(watcher.OverTheWindow().empty()) << watcher.OverTheWindow().front();
    EXPECT_EQ(logic.ButtonText(), "&Start");
    EXPECT_EQ(inst.Sim().User(), userRecord);
}

// Closing the dialog without a run of its own (none started, or the last
// one stopped) writes no configuration into the instrument: the person's
// record was given back at that run's Stop, and a configuration written
// since stays.
TEST_F(CalibLogic, TemperatureClosedWithoutARunOfItsOwnWritesNoConfiguration)
{
    struct Case {
        const char* name;
        bool earlierRun;   // a run started and stopped in this dialog before
    } cases[] = {{"no run", false}, {"after a run's Stop", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install();
        StreamTemperature(inst.Sim(), 21.5, 2);
        calib::TemperatureCalibLogic logic(&link);
        if (c.earlierRun) {
            ASSERT_TRUE(logic.Start(45000.0));
            double now = 45000.0;
            Pump([&](int) { logic.OnNewRecord(now += 1.0 / 86400); });
            prompt.QueueAnswer(IDNO);
            logic.Stop();
            ASSERT_EQ(inst.Sim().User(), userRecord);
        }
        // A configuration written since (as by the deployment's commands).
        link.m_conf.SetUserWord(20, static_cast<WORD>(link.m_conf.GetUserWord(20) + 7));
        ASSERT_TRUE(link.WriteConfig());
        const std::string written = inst.Sim().User();
        ASSERT_NE(written, userRecord);
        const std::size_t writes = inst.Sim().CountOf("CC");
        logic.Close();
        EXPECT_EQ(inst.Sim().CountOf("CC"), writes);
        EXPECT_EQ(inst.Sim().User(), written);
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        link.Disconnect();
        prompt.Clear();
    }
}

TEST_F(CalibLogic, TemperatureRefusalsWriteNothing)
{
    struct Case {
        const char* name;
        WORD offset, scale;
        double reading;
        bool read;          // a reading arrived in this run
        int answer;
        const char* message;   // start of the message, empty: none
    };
    const Case cases[] = {
        {"no", 1000, 32768, 21.5, true, IDNO, ""},
        {"no scale", 1000, 0, 21.5, true, IDYES, "The sensor head holds no temperature scale"},
        {"outside the word", 32000, 32768, 10.0, true, IDYES, "The corrected temperature offset (34000)"},
        {"no reading this run", 1000, 32768, 21.5, false, IDYES, "No temperature reading has arrived"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HeadFields head;
        head.words = {{66, c.offset}, {98, c.scale}};
        Install(head);
        InstrumentSimulator::SensorReadings r;
        r.temperature = c.reading;
        r.repeat = c.read ? 3 : 0;
        r.itemsPerSecond = 200;
        inst.Sim().SetCalibrationStreams(Turn(false), r);
        const std::string headBefore = inst.Sim().Head();
        calib::TemperatureCalibLogic logic(&link);
        ASSERT_TRUE(logic.Start(45000.0));
        double now = 45000.0;
        Pump([&](int) { logic.OnNewRecord(now += 1.0 / 86400); });
        if (!c.read)
            link.m_sensorData.m_temperature = 99.0;   // a reading from before the run
        prompt.Clear();
        prompt.QueueAnswer(c.answer);
        logic.Stop();
        EXPECT_EQ(inst.Sim().Head(), headBefore);
        EXPECT_EQ(prompt.History().front().text, "Update instrument?");
        if (*c.message == '\0')
            EXPECT_EQ(prompt.Count(), 1u);
        else
            EXPECT_EQ(prompt.History().back().text.rfind(c.message, 0), 0u) << prompt.History().back().text;
        link.Disconnect();
    }
}

TEST(TemperatureOffset, RoundedHalfAwayFromZero)
{
    // 1/256 degree against a scale of 51200 is half an offset step.
    const double d = 1.0 / 256;
    struct Case {
        int offset;
        double difference;
        int word;
    };
    for (const Case& c : {Case{101, d, 101}, Case{-100, d, -101}, Case{0, 1.5, -192}}) {
        int word = 0;
        unsigned why = 0;
        double value = 0;
        ASSERT_TRUE(calib::TemperatureCalibLogic::CorrectedOffset(20.0 + c.difference, 20.0, c.offset, 51200, word,
                                                                  why, value));
        EXPECT_EQ(word, c.word) << c.offset;
    }
}

TEST(TimePlot, FullRingKeepsTheNewest1749PointsAndStoresAt1749)
{
    CXqComm link;
    calib::TemperatureCalibLogic logic(&link);
    logic.ResetTimeAxis(45000.0);
    for (int i = 1; i <= 2000; ++i) {
        link.m_sensorData.m_temperature = i;
        logic.OnNewRecord(45000.0 + i / 86400.0);
    }
    EXPECT_EQ(logic.pointCounter, 1750);
    const auto& s = logic.plot.At(0);
    EXPECT_EQ(s.y[0], 251.0);
    EXPECT_EQ(s.y[1748], 1999.0);
    EXPECT_EQ(s.y[1749], 2000.0);
    EXPECT_EQ(s.y[1750], chart::kNoData);
    // The window follows the newest reading, 30 seconds wide.
    EXPECT_GE(logic.windowEnd, 45000.0 + 2000 / 86400.0);
    EXPECT_NEAR(logic.windowEnd - logic.windowStart, 30.0 / 86400, 1e-9);
    // The scaling is taken as entered, even upside down.
    logic.ApplyScaling(5.0, -5.0);
    EXPECT_EQ(logic.plot.yScale.minimum, 5.0);
    EXPECT_EQ(logic.plot.yScale.maximum, -5.0);
}

}  // namespace
