// The progress window of the link's long operations in the program: it
// shows in front of the disabled main window, repaints and lets timers run
// while the operation checks for Cancel, takes a press of Cancel only while
// Cancel can be pressed, and the main window runs a command that arrives
// during another one only after that one has ended.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/main_frame.h"
#include "app/qt_seams_progress.h"
#include "dialogs/progress_dlg.h"
#include "document/commands.h"
#include "document/deploy_doc.h"
#include "document/doc_fakes.h"
#include "support/gui_app.h"

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

template <typename T>
T* Control(CProgressDlg& dlg, int id)
{
    return dlg.findChild<T*>(ControlName(id));
}

TEST(LinkProgressWindow, ShowsInFrontRepaintsAndRunsTimersBetweenSteps)
{
    testsupport::GuiApp();
    QMainWindow owner;
    owner.resize(400, 300);
    owner.show();
    QtLinkProgress progress(&owner);
    CProgressDlg& dlg = progress.Dialog();
    auto* bar = Control<QProgressBar>(dlg, CProgressDlg::IDC_PROGRESS);
    auto* percent = Control<QLabel>(dlg, CProgressDlg::IDC_PERCENT);
    auto* cancel = Control<QPushButton>(dlg, IDCANCEL);
    ASSERT_TRUE(bar && percent && cancel);

    ASSERT_TRUE(progress.Open());
    progress.SetCaption("Connecting, please wait...");
    progress.SetMessage("Searching (9600 bps)");
    progress.SetRange(0, 10);
    progress.SetStep(1);
    progress.SetPos(0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(dlg.windowTitle(), "Connecting, please wait...");

    // An operation of ten steps on this thread: each look for Cancel runs
    // the pending events, so the new message line is painted and a timer
    // that came due meanwhile fires.
    auto* message = Control<QLabel>(dlg, CProgressDlg::IDC_MESSAGE);
    ASSERT_TRUE(message);
    PaintCounter messagePaints(message);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    for (int step = 1; step <= 10; ++step) {
        progress.StepIt();
        progress.SetMessage("Transmitting block " + std::to_string(step));
        const int before = messagePaints.paints;
        EXPECT_FALSE(progress.CheckCancel());
        EXPECT_GT(messagePaints.paints, before) << "step " << step;
        EXPECT_EQ(bar->value(), step);
    }
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(percent->text(), "100%");

    // An erase: the bar moves without counting, no percentage, and Cancel,
    // Escape and the close box do nothing while the instrument works.
    progress.SetRange(0, 0);
    progress.SetCancelEnabled(false);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_TRUE(percent->text().isEmpty());
    EXPECT_FALSE(cancel->isEnabled());
    cancel->click();
    dlg.close();
    QMetaObject::invokeMethod(&dlg, "reject");
    EXPECT_FALSE(progress.CheckCancel());
    EXPECT_TRUE(dlg.isVisible());
    progress.SetCancelEnabled(true);
    QTimer::singleShot(0, cancel, &QPushButton::click);
    EXPECT_TRUE(progress.CheckCancel());
    EXPECT_FALSE(progress.CheckCancel());

    // The end of an upgrade waits for "OK".
    progress.SetButtonText("OK");
    EXPECT_EQ(cancel->text(), "OK");
    progress.Close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(owner.isEnabled());

    // The next operation starts with the window's own title and Cancel.
    progress.SetRange(0, 100);
    ASSERT_TRUE(progress.Open());
    EXPECT_EQ(dlg.windowTitle(), "Firmware Upgrade");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_TRUE(cancel->isEnabled());
    progress.Close();
}

TEST(LinkProgressWindow, TheMainWindowLendsItsWindowToTheLinkAndRunsOneCommandAtATime)
{
    testsupport::GuiApp();
    CCmdLineInfo switches;
    FrameInfo info;
    info.switches = &switches;
    CMainFrame frame(info);
    frame.show();
    plat::MemorySettingsStore store;
    store.WriteProfileString("Settings", "SerialPort", "/nonexistent/ttyS0");
    apptest::FakeDialogs dialogs;
    DocAppInfo app;
    app.cmdInfo = &switches;
    DocSeams seams;
    seams.frame = &frame;
    seams.views = &frame;
    seams.dialogs = &dialogs;
    seams.settings = &store;
    auto doc = std::make_unique<CDeployDoc>(app, seams);
    frame.AttachDocument(doc.get());
    EXPECT_EQ(doc->m_comm.m_progress, frame.LinkProgress());

    // While the planning sheet is up (a dialog's event loop, like the
    // progress window's), the automatic start posts a command: it waits.
    // The outer command also forgets its progress window open.
    int nested = 0;
    dialogs.planning = [&](PlanningModel&) {
        if (nested++ == 0) {
            frame.PostCommand(cmd::kUseExisting);
            QCoreApplication::processEvents();
            EXPECT_EQ(dialogs.planningSeen.size(), 1u);
            doc->m_comm.CreateProgress("Reading data...");
        }
        return DialogResult::Cancel;
    };
    frame.RunCommand(cmd::kUseExisting);
    EXPECT_EQ(dialogs.planningSeen.size(), 1u);
    // The window is closed with the command, the main window usable again.
    EXPECT_FALSE(doc->m_comm.ProgressCreated());
    EXPECT_TRUE(frame.isEnabled());
    // The waiting command runs once the first has ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.planningSeen.size(), 2u);
}

}  // namespace
