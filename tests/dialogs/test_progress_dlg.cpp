#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "dialogs/progress_dlg.h"
#include "support/gui_app.h"

namespace {

using testsupport::GuiApp;

QString Percent(CProgressDlg& dlg)
{
    return dlg.findChild<QLabel*>(ControlName(CProgressDlg::IDC_PERCENT))->text();
}

QPushButton* CancelButton(CProgressDlg& dlg)
{
    return dlg.findChild<QPushButton*>(ControlName(IDCANCEL));
}

TEST(ProgressDlg, PercentTextOfPositions)
{
    struct Case {
        int position, lower, upper;
        const char* text;
    };
    const Case cases[] = {
        {40, 0, 100, "40%"},  {100, 0, 100, "100%"}, {150, 0, 100, "50%"}, {-20, 0, 100, "-20%"},
        {200, 0, 100, "0%"},  {150, 0, 300, "50%"},  {300, 0, 300, "100%"}, {15, 10, 20, "50%"},
        {299, 0, 300, "99%"}, {5, 5, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProgressDlg::PercentText(c.position, c.lower, c.upper), c.text)
            << c.position << " of " << c.lower << ".." << c.upper;
}

// A long operation that reports its steps and stops when cancelled.
int FakeOperation(plat::Progress& progress, int steps, const std::function<void(int)>& duringStep)
{
    progress.SetRange(0, steps);
    progress.SetMessage("Reading data...");
    for (int i = 1; i <= steps; ++i) {
        progress.SetPos(i);
        duringStep(i);
        if (progress.CheckCancel())
            return i;
    }
    return steps;
}

TEST(ProgressDlg, CancelStopsTheOperationAndIsReportedOnce)
{
    GuiApp();
    QMainWindow owner;
    owner.show();
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Firmware Upgrade");

    // The press arrives through the event loop that the check runs.
    int stoppedAt = FakeOperation(dlg, 300, [&](int step) {
        if (step == 150) {
            EXPECT_EQ(Percent(dlg), "50%");
            QTimer::singleShot(0, CancelButton(dlg), &QPushButton::click);
        }
    });
    EXPECT_EQ(stoppedAt, 150);
    EXPECT_TRUE(dlg.isVisible());  // Cancel only notes the press
    EXPECT_FALSE(dlg.CheckCancelButton());

    // Two presses between two checks are one cancel.
    CancelButton(dlg)->click();
    QMetaObject::invokeMethod(&dlg, "reject");  // Escape
    EXPECT_TRUE(dlg.CheckCancelButton());
    EXPECT_FALSE(dlg.CheckCancelButton());

    dlg.DestroyWindow();
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(dlg.isVisible());

    // Reused: the next operation starts from the template's texts and runs to its end.
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_EQ(Percent(dlg), " 0 %");
    EXPECT_EQ(FakeOperation(dlg, 20, [](int) {}), 20);
    EXPECT_EQ(Percent(dlg), "100%");
    EXPECT_EQ(dlg.findChild<QLabel*>(ControlName(CProgressDlg::IDC_MESSAGE))->text(), "Reading data...");
    dlg.DestroyWindow();
}

TEST(ProgressDlg, StepsPastTheEndWrapTheBarAndThePercentage)
{
    GuiApp();
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.SetStep(30);
    const char* expected[] = {"30%", "60%", "90%", "20%"};
    for (const char* text : expected) {
        dlg.StepIt();
        EXPECT_EQ(Percent(dlg), text);
    }
    EXPECT_EQ(dlg.GetPos(), 20);
    EXPECT_EQ(dlg.findChild<QProgressBar*>(ControlName(CProgressDlg::IDC_PROGRESS))->value(), 20);
    dlg.DestroyWindow();
}

TEST(ProgressDlg, OwnerStateIsRestoredOnlyWhenCreateChangedIt)
{
    GuiApp();
    QMainWindow owner;
    CProgressDlg never;
    EXPECT_TRUE(never.DestroyWindow());
    owner.setEnabled(false);
    EXPECT_TRUE(never.DestroyWindow());
    EXPECT_FALSE(owner.isEnabled());

    // An owner that was disabled before stays disabled.
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_FALSE(dlg.m_bOwnerDisabled);
    dlg.DestroyWindow();
    EXPECT_FALSE(owner.isEnabled());

    // Through the platform interface, with the owner given at construction;
    // the destructor gives an enabled owner back.
    owner.setEnabled(true);
    {
        CProgressDlg scoped(&owner);
        plat::Progress& progress = scoped;
        ASSERT_TRUE(progress.Open());
        EXPECT_FALSE(owner.isEnabled());
    }
    EXPECT_TRUE(owner.isEnabled());
    {
        CProgressDlg closed(&owner);
        closed.Open();
        closed.Close();
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_FALSE(closed.m_bCreated);
    }
    // An owner that goes away while the window is up is not touched afterwards.
    auto* gone = new QMainWindow;
    CProgressDlg orphan(gone);
    ASSERT_TRUE(orphan.Open());
    delete gone;
    orphan.Close();
    EXPECT_FALSE(orphan.m_bCreated);
}

}  // namespace
