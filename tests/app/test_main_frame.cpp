// The main window under the offscreen platform: menus, shown items, enable
// rules and check marks, accelerators, toolbar, status panes, title, and
// messages from other threads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QTest>
#include <QToolBar>

#include <set>
#include <chrono>
#include <functional>
#include <thread>

#include "app/accel_first.h"
#include "document/commands.h"
#include "app/frame_text.h"
#include "app/main_frame.h"
#include "document/recent_files.h"
#include "app/results_listener.h"
#include "document/doc_fakes.h"
#include "platform/messages.h"
#include "support/gui_app.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "views/data_views.h"

namespace {

// A main window with a document attached, as the program builds them.
struct Window {
    explicit Window(std::vector<std::string> args = {}, bool brinemar = false)
    {
        testsupport::GuiApp();
        switches.Parse(args);
        FrameInfo info;
        info.switches = &switches;
        info.brinemarInstalled = brinemar;
        info.recent = &recent;
        frame = std::make_unique<CMainFrame>(info);
        store.WriteProfileString("Settings", "SerialPort", "/nonexistent/ttyS0");
        DocAppInfo app;
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.frame = frame.get();
        seams.views = frame.get();
        seams.settings = &store;
        seams.recent = &recent;
        doc = std::make_unique<CDeployDoc>(app, seams);
        frame->AttachDocument(doc.get());
        doc->OnNewDocument();
    }
    ~Window() { doc.reset(); }

    QMenu* Menu(const char* text) { return frame->TopMenu(QString::fromUtf8(text)); }
    // Opens a menu the way the person does: its items are brought up to date.
    void Open(QMenu* menu) { Q_EMIT menu->aboutToShow(); }
    bool Shown(UINT id, const char* menu)
    {
        QMenu* m = Menu(menu);
        Open(m);
        return frame->Action(id)->isVisible();
    }

    CCmdLineInfo switches;
    RecentFileList recent;
    plat::MemorySettingsStore store;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CDeployDoc> doc;
};

std::vector<std::string> TopMenus(CMainFrame& frame, bool visibleOnly)
{
    std::vector<std::string> names;
    for (QAction* a : frame.menuBar()->actions())
        if (!visibleOnly || a->isVisible())
            names.push_back(a->text().toStdString());
    return names;
}

TEST(MainWindow, MenuBarAndOptionalMenus)
{
    Window plain;
    EXPECT_EQ(TopMenus(*plain.frame, false),
              (std::vector<std::string>{"&File", "&Communication", "Co&nfiguration", "&Deployment", "&Online",
                                        "&Playback", "P&rocessing", "&Brinemar", "&View", "&Help"}));
    EXPECT_EQ(TopMenus(*plain.frame, true),
              (std::vector<std::string>{"&File", "&Communication", "Co&nfiguration", "&Deployment", "&Online",
                                        "&Playback", "&View", "&Help"}));
    Window waves({"-wp"}, true);
    EXPECT_EQ(TopMenus(*waves.frame, true).size(), 10u);
}

TEST(MainWindow, OptionalItemsFollowTheSwitches)
{
    struct Case {
        UINT id;
        const char* menu;
        std::vector<std::string> args;  // with these the item is shown
    };
    const Case cases[] = {
        {cmd::kStartTest, "&Online", {"-x"}},
        {cmd::kMagnetometerCalibration, "&Online", {"-mag"}},
        {cmd::kTemperatureCalibration, "&Online", {"-prod"}},
        {cmd::kStartSensors, "&Online", {"-prod"}},
        {cmd::kSdMemoryCard, "&Deployment", {"-ovi"}},
        // The data-logger upgrade and the modem settings.
        {cmd::kTallorUpgrade, "Co&nfiguration", {"-x"}},
        {cmd::kModem, "&Communication", {"-x"}},
        {cmd::kDialModem, "&Communication", {"-x"}},
        {cmd::kHangUp, "&Communication", {"-x"}},
    };
    for (const Case& c : cases) {
        Window without;
        EXPECT_FALSE(without.Shown(c.id, c.menu)) << c.id;
        Window with(c.args);
        EXPECT_TRUE(with.Shown(c.id, c.menu)) << c.id;
    }
    // Never shown in this program's menus, whatever the switches.
    Window all({"-x", "-mag", "-prod", "-ovi", "-wp"});
    for (auto [id, menu] : {std::pair{cmd::kViewReset, "&View"}, {cmd::kLargeButtons, "&View"}})
        EXPECT_FALSE(all.Shown(id, menu)) << id;
    // The separator before the modem items goes with them.
    Window plain;
    QMenu* comm = plain.Menu("&Communication");
    plain.Open(comm);
    int visible = 0;
    for (QAction* a : comm->actions())
        visible += a->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 4);   // with Auxilary Devices
    EXPECT_TRUE(all.Shown(cmd::kStartTest, "&Online"));
}

TEST(MainWindow, EnableRulesFollowTheDocument)
{
    Window w;
    auto enabled = [&w](UINT id) {
        w.frame->UpdateCommandUi();
        return w.frame->Action(id)->isEnabled();
    };
    // Commands this program carries out now, idle.
    for (UINT id : {cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave, cmd::kFileSaveAs, cmd::kAppExit,
                    cmd::kViewToolbar, cmd::kViewStatusBar, cmd::kFormat, cmd::kColorBlue, cmd::kColorBlack,
                    cmd::kAppAbout})
        EXPECT_TRUE(enabled(id)) << id;
    // Commands whose handlers are not there yet stay disabled.
    std::set<UINT> built = {cmd::kFileNew,      cmd::kFileOpen,   cmd::kFileSave,   cmd::kFileSaveAs,
                            cmd::kLargeButtons, cmd::kFormat,     cmd::kColorBlue,  cmd::kColorGray,
                            cmd::kColorWhite,   cmd::kColorBlack, cmd::kUseExisting, cmd::kLoadFromInstrument,
                            cmd::kLoadFromFile, cmd::kSetClock,  cmd::kConnect,   cmd::kStartDataCollection, cmd::kEraseRecorder,
                            cmd::kStopDataCollection, cmd::kDiskRecording, cmd::kStartDiskRecording,
                            cmd::kStopDiskRecording, cmd::kSerialPort, cmd::kFirmwareUpgrade, cmd::kSensorHead,
                            cmd::kSetPressureOffset, cmd::kCompassCalibration, cmd::kMagnetometerCalibration,
                            cmd::kTemperatureCalibration, cmd::kSetZeroPressure, cmd::kAnalogInputs, cmd::kFilter,
                            // Terminal, probe, gain table and CT sensor.
                            cmd::kTerminal, cmd::kPointeloProbe, cmd::kGainTable, cmd::kSerialCtSensor,
                            // Recorder deployment.
                            cmd::kStartRecorderDeployment, cmd::kStartSdi12Mode, cmd::kStopRecorderDeployment};
    // Playback, data record, file mark and mounting.
    built.insert({cmd::kOpenFile, cmd::kDataRecord, cmd::kShowLast, cmd::kPlaybackFile, cmd::kPlay, cmd::kPause,
                  cmd::kStep, cmd::kStopAndRewind, cmd::kMounting});
    // Auxiliary devices and the modem dial commands.
    built.insert({cmd::kAuxDevices, cmd::kDialModem, cmd::kHangUp});
    // Other document commands: modem settings, Ulk processing, data-logger
    // upgrade, deployment log, help documents and web pages.
    built.insert({cmd::kModem, cmd::kUlkProcessing, cmd::kTallorUpgrade, cmd::kViewLog, cmd::kQuickGuide,
                  cmd::kReleaseNotes, cmd::kWebPage, cmd::kSupportPage});
    // Instrument checks and the other online starts.
    built.insert({cmd::kStartWithRecorder, cmd::kStartProbeCheck, cmd::kStartRangeCheck, cmd::kStartStageCheck,
                  cmd::kStartTest, cmd::kStartSingleWaveBurst, cmd::kStartSensors, cmd::kStartDistanceCheck});
    // Recorder data retrieval and the SD card.
    built.insert({cmd::kRecorderDataRetrieval, cmd::kSdMemoryCard, cmd::kDataConversion});
    // Companion-service deployment.
    built.insert({cmd::kStartBrinemarDeployment, cmd::kStartBrinemarProgram});
    // The wave-processing window.
    built.insert({cmd::kWaveProcessing});
    for (const cmd::Command& c : cmd::Commands())
        if (c.route == cmd::Route::Document && built.count(c.id) == 0) {
            EXPECT_FALSE(enabled(c.id)) << c.id;
        }
    // New and Open wait while a collection runs, a data-record window is open
    // or the automatic download is on.
    w.doc->m_bCollecting = 1;
    for (UINT id : {cmd::kTerminal, cmd::kPointeloProbe, cmd::kGainTable, cmd::kSerialCtSensor})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(enabled(cmd::kFileNew));
    EXPECT_FALSE(enabled(cmd::kFileOpen));
    EXPECT_TRUE(enabled(cmd::kFileSave));
    // The port settings stay open to a running collection (its port is locked there).
    EXPECT_TRUE(enabled(cmd::kSerialPort));
    // The uploads wait for the collection to end.
    EXPECT_FALSE(enabled(cmd::kFirmwareUpgrade));
    EXPECT_FALSE(enabled(cmd::kSensorHead));
    w.doc->m_bCollecting = 0;
    w.doc->m_bDataRecordOpen = true;
    EXPECT_FALSE(enabled(cmd::kFileOpen));
    w.doc->m_bDataRecordOpen = false;
    w.doc->m_settings.autoDownload = 1;
    EXPECT_FALSE(enabled(cmd::kFileNew));
}

TEST(MainWindow, LinkBusyShowsTheWaitCursorUntilTheEventLoopRuns)
{
    Window w;
    // The event loop once it has nothing left to do and waits.
    auto idle = [] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    };
    idle();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    // Each exchange of an operation asks again; the cursor is set once.
    for (int exchange = 0; exchange < 3; ++exchange)
        w.frame->LinkBusy();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(w.frame->LinkBusyShown());
    // Events handled on the way (a pane repainted, a queued call) leave it.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(w.frame->LinkBusyShown());
    // Back in the waiting event loop (the operation ended, or a dialog waits
    // for the person) the cursor is the normal one again.
    idle();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.frame->LinkBusyShown());
    // A notice from another thread is not the window's business.
    std::thread([&] { w.frame->LinkBusy(); }).join();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MainWindow, RulesOfCommandsNotYetBuilt)
{
    // The rules themselves, for when their handlers arrive.
    Window w;
    CDeployDoc& d = *w.doc;
    auto rule = [&d](UINT id) { return cmd::FindCommand(id)->enable(d); };
    EXPECT_TRUE(rule(cmd::kStartDataCollection));
    EXPECT_TRUE(rule(cmd::kStopDataCollection));
    EXPECT_TRUE(rule(cmd::kStartDiskRecording));
    EXPECT_FALSE(rule(cmd::kStopDiskRecording));
    d.m_config.SerialCtSensor = 1;  // SDI-12 mode
    EXPECT_FALSE(rule(cmd::kStartDataCollection));
    EXPECT_FALSE(rule(cmd::kStopDataCollection));
    EXPECT_TRUE(rule(cmd::kConnect));
    d.m_config.SerialCtSensor = 0;
    d.m_config.WpEnabled = 1;
    EXPECT_FALSE(rule(cmd::kStartSingleWaveBurst));
    EXPECT_TRUE(rule(cmd::kStartRangeCheck));
    d.m_bCollecting = 1;
    d.m_bDiskRecording = 1;
    for (UINT id : {cmd::kConnect, cmd::kStartRecorderDeployment, cmd::kStartRangeCheck, cmd::kSetClock,
                    cmd::kStartDiskRecording, cmd::kPlaybackFile})
        EXPECT_FALSE(rule(id)) << id;
    EXPECT_TRUE(rule(cmd::kStopDiskRecording));
    EXPECT_TRUE(rule(cmd::kStopDataCollection));
}

TEST(MainWindow, AcceleratorsAndTexts)
{
    Window w;
    const std::pair<UINT, const char*> keys[] = {
        {cmd::kFileNew, "Ctrl+N"},          {cmd::kFileOpen, "Ctrl+O"},          {cmd::kStartDataCollection, "Ctrl+G"},
        {cmd::kStopDataCollection, "Ctrl+H"}, {cmd::kStartDiskRecording, "Ctrl+R"}, {cmd::kStopDiskRecording, "Ctrl+T"},
        {cmd::kUseExisting, "Ctrl+D"},      {cmd::kRecorderDataRetrieval, "Ctrl+A"}, {cmd::kSerialPort, "Alt+S"},
        {cmd::kTerminal, "Alt+T"},          {cmd::kConnect, "Alt+C"},
    };
    for (auto [id, key] : keys)
        EXPECT_EQ(w.frame->Action(id)->shortcut().toString().toStdString(), key) << id;
    EXPECT_EQ(w.frame->Action(cmd::kStartSingleWaveBurst)->text().toStdString(), "St&art Single Wave Burst ");
    EXPECT_EQ(w.frame->Action(cmd::kConnect)->statusTip().toStdString(),
              "Connect to instrument and check communication");
    EXPECT_EQ(w.frame->Action(cmd::kConnect)->toolTip().toStdString(), "Check communication");
}

// "&Communication" underlines C, and Connect's accelerator is Alt+C: the
// accelerator wins, the other Alt keys of the menu bar still open their menus.
TEST(MainWindow, AcceleratorWinsOverMenuMnemonic)
{
    Window w;
    w.frame->show();
    w.frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.frame.get()));
    w.frame->UpdateCommandUi();
    QAction* connectAction = w.frame->Action(cmd::kConnect);
    ASSERT_TRUE(connectAction->isEnabled());
    int connects = 0;
    QObject::connect(connectAction, &QAction::triggered, [&] { ++connects; });

    QTest::keyClick(w.frame.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(connects, 1);
    // The port of this window does not exist: the connect command said so.
    ASSERT_FALSE(w.prompt.History().empty());

    // Keys that no accelerator claims are left to the menu bar and the window.
    AccelFirst filter(w.frame.get());
    QKeyEvent file(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier);
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QKeyEvent altC(QEvent::KeyPress, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(filter.Contested(file), nullptr);
    EXPECT_EQ(filter.Contested(ctrlC), nullptr);
    EXPECT_EQ(filter.Contested(altC), connectAction);
}

TEST(MainWindow, TitleStatusPanesAndToolbar)
{
    Window w;
    EXPECT_EQ(w.frame->windowTitle().toStdString(), "Untitled - QUMO - Zenith Level Ranging - v2.00.02");
    w.frame->SetTitleSuffix(" - [Brinemar running]");
    w.frame->SetTitleSuffix(" - [Brinemar running]");
    EXPECT_EQ(w.frame->windowTitle().toStdString(),
              "Untitled - QUMO - Zenith Level Ranging - v2.00.02 - [Brinemar running]");
    EXPECT_EQ(ComposeFrameTitle("site.dep - QUMO - Zenith Level Ranging - v2.00.02", "Version 2.00.02"),
              "site.dep - QUMO - Zenith Level Ranging - v2.00.02");

    EXPECT_EQ(w.frame->StatusPaneText(2).toStdString(), "Disconnected");
    EXPECT_EQ(w.frame->StatusPaneText(3).toStdString(), "/nonexistent/ttyS0 - 9600 - 1s");

    const auto buttons = w.frame->ToolBar()->actions();
    int commands = 0;
    for (QAction* a : buttons)
        commands += a->isSeparator() ? 0 : 1;
    EXPECT_EQ(commands, 18);  // no companion button without the companion program
    Window brinemar({}, true);
    commands = 0;
    for (QAction* a : brinemar.frame->ToolBar()->actions())
        commands += a->isSeparator() ? 0 : 1;
    EXPECT_EQ(commands, 19);

    EXPECT_EQ(w.frame->ToolbarIconSize(), 24);
    w.frame->RunCommand(cmd::kLargeButtons);
    EXPECT_EQ(w.frame->ToolbarIconSize(), 36);
    w.frame->RunCommand(cmd::kLargeButtons);
    EXPECT_EQ(w.frame->ToolbarIconSize(), 24);

    w.frame->RunCommand(cmd::kColorBlack);
    EXPECT_EQ(w.doc->m_nColorScheme, kSchemeBlack);
    w.frame->UpdateCommandUi();
    EXPECT_TRUE(w.frame->Action(cmd::kColorBlack)->isChecked());
    EXPECT_FALSE(w.frame->Action(cmd::kColorWhite)->isChecked());

    w.frame->RunCommand(cmd::kViewToolbar);
    EXPECT_FALSE(w.frame->ToolbarVisible());
    EXPECT_EQ(w.frame->DataTabs()->tabText(0).toStdString(), "Current");
    EXPECT_EQ(w.frame->GraphTabs()->tabText(0).toStdString(), "Profile");
    Window waves({"-wp"});
    EXPECT_EQ(waves.frame->DataTabs()->tabText(0).toStdString(), "Wave");
    EXPECT_EQ(waves.frame->GraphTabs()->tabText(0).toStdString(), "Polar");
}

TEST(MainWindow, SettingsAreWrittenWhenACommandChangesThem)
{
    // A program that is killed keeps what its commands changed: the store
    // holds the new value while the document is still alive.
    Window w;
    w.frame->RunCommand(cmd::kColorBlack);
    EXPECT_EQ(w.store.GetProfileString("Settings", "ColorScheme"), "3");
    // A command that changes no setting writes nothing.
    w.store.WriteProfileString("Settings", "ColorScheme", "marker");
    w.frame->RunCommand(cmd::kViewToolbar);
    w.frame->RunCommand(cmd::kViewToolbar);
    EXPECT_EQ(w.store.GetProfileString("Settings", "ColorScheme"), "marker");
    w.frame->RunCommand(cmd::kColorGray);
    EXPECT_EQ(w.store.GetProfileString("Settings", "ColorScheme"), "1");
}

TEST(MainWindow, MessagesFromOtherThreads)
{
    Window w;
    std::thread worker([&w] { w.frame->Post(WM_COMM_ERROR, 0, 2); });
    worker.join();
    QApplication::processEvents();
    EXPECT_EQ(w.frame->StatusPaneText(1).toStdString(), "Data buffer overflow");

    // A send waits for the GUI thread's answer, or gives up after its time-out.
    LRESULT result = -1;
    bool answered = false;
    std::thread sender([&] { answered = w.frame->Send(WM_COMM_ERROR, 0, 1, 5000, &result); });
    while (!answered && result == -1)
        QApplication::processEvents();
    sender.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(w.frame->StatusPaneText(1).toStdString(), "Checksum error");
    bool timedOut = true;
    std::thread late([&] { timedOut = !w.frame->Send(WM_COMM_ERROR, 0, 1, 50, nullptr); });
    late.join();
    EXPECT_TRUE(timedOut);
    QApplication::processEvents();
    // Kind 0 is no error.
    EXPECT_EQ(w.frame->HandleMessage(WM_COMM_ERROR, 0, 0), 0);
}

TEST(MainWindow, AutomaticStartPostsTheStartCommand)
{
    Window w({"-s"});
    w.frame->ArmAutoStartTimer(60000);
    w.frame->OnTimer(1);
    EXPECT_TRUE(w.frame->TimerArmed(1));  // re-armed with its period
    Window recorder({"-s", "-d"});
    recorder.doc->m_bAutoStarted = 1;
    recorder.frame->OnTimer(1);  // already started: nothing posted
    recorder.doc->m_bAutoStarted = 0;
    recorder.frame->ArmAutoStartTimer(0);
    for (int i = 0; i < 20 && recorder.frame->TimerArmed(1); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(recorder.frame->TimerArmed(1));  // a period of 0 fires once
}

TEST(MainWindow, AutomaticDownloadTicksEverySecond)
{
    // The modem command's timer 1 repeats: each tick re-arms it, and the
    // refresh falls due once the connection interval has passed.
    Window w;
    w.doc->m_settings.interval = 0;
    w.frame->SetTimer(1, 1000);
    EXPECT_TRUE(w.frame->TimerArmed(1));
    w.frame->OnTimer(1);
    EXPECT_TRUE(w.frame->TimerArmed(1));
    EXPECT_EQ(w.doc->m_bRefreshDue, 0);  // the first tick starts the interval
    w.frame->OnTimer(1);
    EXPECT_EQ(w.doc->m_bRefreshDue, 1);
    EXPECT_TRUE(w.frame->TimerArmed(1));
    w.frame->KillTimer(1);
    EXPECT_FALSE(w.frame->TimerArmed(1));
}

}  // namespace

namespace {

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

TEST(ResultsNotice, ArrivesThroughTheUsersLocalSocket)
{
    Window w;
    testsupport::TempDir dir;
    ResultsListener listener(*w.frame);
    ASSERT_TRUE(listener.Listen(QString::fromStdString(dir.Path().string()), 0));
    struct stat st {};
    ASSERT_EQ(stat(listener.SocketPath().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    QLocalSocket client;
    client.connectToServer(listener.SocketPath());
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write("1 1700000000\n");
    client.flush();
    EXPECT_TRUE(WaitFor([&] { return w.frame->m_tLastRefresh == 1700000000 - 30 * 60; }));

    w.doc->m_settings.deployment = "SITE01";
    w.doc->m_settings.address = 4;
    client.write("0 0\n");
    client.flush();
    EXPECT_TRUE(WaitFor([&] { return w.store.GetProfileString("Settings", "Deployment") == "SITE01"; }));
    EXPECT_EQ(w.store.GetProfileInt("Settings", "Address", 0), 4);

    // Other notices are not handled; an endless line ends the connection.
    EXPECT_EQ(w.frame->HandleMessage(WM_RESULTS_UPDATED, 2, 0), 0);
    client.write(QByteArray(200, '7'));
    client.flush();
    EXPECT_TRUE(WaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }));
}

TEST(RecentFiles, NewestFirstAtMostEight)
{
    RecentFileList list;
    for (int i = 1; i <= 10; ++i)
        list.Add("/data/f" + std::to_string(i) + ".dep");
    list.Add("/data/f5.dep");
    ASSERT_EQ(list.Files().size(), RecentFileList::kSize);
    EXPECT_EQ(list.Files()[0], "/data/f5.dep");
    EXPECT_EQ(list.Files()[1], "/data/f10.dep");
    EXPECT_EQ(list.Files()[7], "/data/f3.dep");
    plat::MemorySettingsStore store;
    list.Save(store);
    EXPECT_EQ(store.GetProfileString("Recent File List", "File1"), "/data/f5.dep");
    RecentFileList back;
    back.Load(store);
    EXPECT_EQ(back.Files(), list.Files());
    list.Remove("/data/f5.dep");
    list.Save(store);
    EXPECT_FALSE(store.Contains("Recent File List", "File8"));
}

TEST(MainWindow, RecentFilesInTheFileMenu)
{
    Window w;
    QMenu* file = w.Menu("&File");
    w.Open(file);
    QAction* first = w.frame->Action(cmd::kFileMru1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isEnabled());  // the empty list's place
    EXPECT_FALSE(w.frame->Action(cmd::kFileMru1 + 1)->isVisible());

    testsupport::TempDir dir;
    const std::string path = dir.File("recent.dep");
    ASSERT_TRUE(w.doc->OnSaveDocument(path));
    w.recent.Add(path);
    w.recent.Add("/nonexistent/gone.dep");
    w.Open(file);
    EXPECT_EQ(first->text().toStdString(), "&1 /nonexistent/gone.dep");
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(w.frame->Action(cmd::kFileMru1 + 1)->text().toStdString(), "&2 " + path);
    w.doc->m_bCollecting = 1;
    w.Open(file);
    EXPECT_FALSE(first->isEnabled());
    w.doc->m_bCollecting = 0;

    // A file that is gone leaves the list; one that opens moves to the top.
    w.prompt.Clear();
    w.frame->RunCommand(cmd::kFileMru1);
    EXPECT_EQ(w.recent.Files(), std::vector<std::string>{path});
    w.recent.Add("/other.dep");
    w.frame->RunCommand(cmd::kFileMru1 + 1);
    EXPECT_EQ(w.doc->GetPathName(), path);
    EXPECT_EQ(w.recent.Files().front(), path);
}

TEST(MainWindow, FirstStartSizesTheLeftPaneFromItsTables)
{
    Window w;
    CMainFrame& f = *w.frame;
    CDataTabbedView& tabs = *f.DataTabView();
    const int tables = tabs.ContentWidth();
    // The widest table shows whole: the Sensors table with its second column
    // (attitude, analog inputs) and its units, and every column of the list.
    EXPECT_GT(tables, tabs.m_pSensorView->ContentSize().width());
    EXPECT_GT(tables, tabs.m_pProfileView->ContentWidth());
    EXPECT_GT(tables, 260) << "wider than the pane of old";

    // A large screen: the pane as wide as the tables, the window within it.
    EXPECT_EQ(f.FitToContent(QRect(0, 0, 1920, 1080)), tables);
    EXPECT_LE(f.width(), 1920 * 95 / 100);
    EXPECT_LE(f.height(), 1080 * 95 / 100);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.SplitterWidth(), tables);
    EXPECT_GE(f.GraphTabs()->width(), 420);

    // A small screen: the graphs keep a useful width beside the pane.
    const int left = f.FitToContent(QRect(0, 0, 1024, 700));
    QApplication::processEvents();
    EXPECT_LT(left, tables);
    EXPECT_EQ(f.SplitterWidth(), left);
    EXPECT_GE(f.GraphTabs()->width(), 400);

    // A larger table font widens the pane to the grown tables.
    f.FitToContent(QRect(0, 0, 1920, 1080));
    QApplication::processEvents();
    LogFont big = w.doc->m_settings.tabFont;
    big.height = -24;
    f.SetDataViewFont(big);
    QApplication::processEvents();
    EXPECT_GT(tabs.ContentWidth(), tables);
    EXPECT_GT(f.SplitterWidth(), tables);
    f.hide();
}

}  // namespace

// The resume message, the periodic task of timer 1 and the companion's
// results notice reach the document.
namespace {

TEST(MainWindowRefresh, ResumeMessageConnectsOnlyWhenIdle)
{
    Window w;
    w.doc->m_bCollecting = 1;
    EXPECT_EQ(w.frame->HandleMessage(WM_RESUME_COLLECTION, 1, 0), 1);
    EXPECT_EQ(w.doc->m_bResumed, 0);
    w.doc->m_bCollecting = 0;
    // No instrument on the port: the connection fails, nothing is started.
    w.prompt.Clear();
    EXPECT_EQ(w.frame->HandleMessage(WM_RESUME_COLLECTION, 1, 0), 1);
    EXPECT_EQ(w.doc->m_bResumed, 1);
    ASSERT_GE(w.prompt.Count(), 1u);
    EXPECT_EQ(w.prompt.History().back().text, "Unable to connect to instrument!");
    EXPECT_EQ(w.frame->StatusPaneText(2).toStdString(), "Disconnected");
}

TEST(MainWindowRefresh, TimerAndResultsNoticeLoadTheNewestFile)
{
    testsupport::TempDir dir;
    testsupport::RecordingSpec spec;
    spec.profiles = 2;
    const std::string path = testsupport::WriteRecording(dir.Path(), spec, "newest");
    Window w;
    w.doc->m_settings.dataFolder = dir.Path();
    w.doc->m_settings.number = "fpHd";
    w.doc->m_settings.interval = 30;
    w.doc->m_bLatestFileMode = 1;

    // The first tick loads at once; a later one only when the interval is up.
    w.frame->m_bAutoTimerFirst = true;
    w.frame->OnTimer(1);
    EXPECT_EQ(w.doc->m_strDownloadFolder, path);
    EXPECT_FALSE(w.frame->m_bAutoTimerFirst);
    w.doc->m_strDownloadFolder.clear();
    w.frame->OnTimer(1);
    EXPECT_TRUE(w.doc->m_strDownloadFolder.empty());
    EXPECT_EQ(w.doc->m_bRefreshDue, 0);
    w.frame->m_tLastRefresh -= 30 * 60;
    w.frame->OnTimer(1);
    EXPECT_EQ(w.doc->m_strDownloadFolder, path);
    EXPECT_EQ(w.doc->m_bRefreshDue, 1);

    // The notice "0": loaded afresh; "1" only moves the next refresh.
    w.doc->m_strDownloadFolder.clear();
    EXPECT_EQ(w.frame->HandleMessage(WM_RESULTS_UPDATED, 0, 0), 1);
    EXPECT_EQ(w.doc->m_strDownloadFolder, path);
    EXPECT_EQ(w.frame->HandleMessage(WM_RESULTS_UPDATED, 1, 100000), 1);
    EXPECT_EQ(w.frame->m_tLastRefresh, 100000 - 30 * 60);
}

}  // namespace
