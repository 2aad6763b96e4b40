// The two graph scaling dialogs under the offscreen platform: what each shows
// by its flags, Auto making the range read-only, the checks that refuse an
// entry and keep the dialog open with it, and the values taken back on OK.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "dialogs/graph_scaling_dlg.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

using testsupport::GuiApp;
using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

// Creates the application before each test and records the dialogs' messages in prompt. The
// helpers find controls by id; Edit gives null for a control that is not a line edit.
class ScalingDlgTest : public ::testing::Test {
protected:
    void SetUp() override { GuiApp(); }
    static QLineEdit* Edit(QWidget* dlg, int id) { return qobject_cast<QLineEdit*>(FindControl(dlg, id)); }
    static void Click(QWidget* dlg, int id) { qobject_cast<QAbstractButton*>(FindControl(dlg, id))->click(); }
    // The dialog is shown so that "hidden" means hidden by the dialog.
    static bool Shown(QWidget* dlg, int id) { return FindControl(dlg, id)->isVisible(); }

    ScriptedPrompt prompt;
    // Bound to prompt, so it has to be declared after it and is destroyed before it.
    PromptScope scope{prompt};
};

TEST_F(ScalingDlgTest, PolarAutoMakesTheRangeReadOnlyAtOnce)
{
    CPolarDlg dlg;
    dlg.m_bAuto = 1;
    dlg.m_dMinimum = -2.0;
    dlg.m_dMaximum = 3.0;
    // The time-span row stays hidden in this test, yet OK must hand the 7 back unchanged.
    dlg.m_nTimeSpan = 7;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Scaling");
    EXPECT_TRUE(Edit(&dlg, CPolarDlg::kMinimum)->isReadOnly());
    EXPECT_TRUE(Edit(&dlg, CPolarDlg::kMaximum)->isReadOnly());
    EXPECT_EQ(Edit(&dlg, CPolarDlg::kMinimum)->text(), "-2");
    // The time-span row is hidden unless asked for.
    for (int id : {CPolarDlg::kSeparator, CPolarDlg::kTimeSpanLabel, CPolarDlg::kTimeSpan})
        EXPECT_FALSE(Shown(&dlg, id)) << id;
    Click(&dlg, CPolarDlg::kAuto);
    EXPECT_FALSE(Edit(&dlg, CPolarDlg::kMinimum)->isReadOnly());
    EXPECT_FALSE(Edit(&dlg, CPolarDlg::kMaximum)->isReadOnly());
    // 4.5 is above the minimum of -2, so with Auto now off the order check lets OK through.
    Edit(&dlg, CPolarDlg::kMaximum)->setText("4.5");
    Click(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_bAuto, 0);
    EXPECT_EQ(dlg.m_dMaximum, 4.5);
    EXPECT_EQ(dlg.m_nTimeSpan, 7);
}

TEST_F(ScalingDlgTest, RefusedEntriesKeepTheDialogOpen)
{
    // The polar cases start from a range of 0 to 5 and the sweep cases from the same range with a
    // span of 60; one entry is then replaced. A minimum of 5 makes both ends equal, which is
    // refused like a reversed range. With Auto on, the minimum of 9 is taken, because the order of
    // the ends is not checked then. For the days, both limits, 1 and 65536, belong to the range.
    struct Case {
        const char* name;
        bool polar;
        int auto_;
        int id;
        const char* typed;
        const char* message;   // empty: taken
    } cases[] = {
        {"no days", true, 1, CPolarDlg::kTimeSpan, "0", "Enter an integer between 1 and 65536."},
        {"too many days", true, 1, CPolarDlg::kTimeSpan, "65537", "Enter an integer between 1 and 65536."},
        {"most days", true, 1, CPolarDlg::kTimeSpan, "65536", ""},
        {"minimum above maximum", true, 0, CPolarDlg::kMinimum, "9", "The minimum must be less than the maximum."},
        {"equal ends", true, 0, CPolarDlg::kMinimum, "5", "The minimum must be less than the maximum."},
        {"minimum above maximum, automatic", true, 1, CPolarDlg::kMinimum, "9", ""},
        {"not a number", true, 0, CPolarDlg::kMaximum, "five", "Enter a number."},
        {"sweep range reversed", false, 0, CGraphDlg::kMaximum, "-1", "The minimum must be less than the maximum."},
        {"sweep range", false, 0, CGraphDlg::kMaximum, "12.5", ""},
        {"sweep span not a number", false, 0, CGraphDlg::kTimeSpan, "1h", "Enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompt is shared by the cases, so messages of an earlier one must not be counted.
        prompt.Clear();
        // Held through the common base class, so the steps after the setup are the same for both
        // dialogs.
        std::unique_ptr<DialogBase> dlg;
        if (c.polar) {
            auto* p = new CPolarDlg;
            // Shows the time-span row, which is hidden by default and is where the cases about
            // days type their entry.
            p->m_bShowTimeSpan = 1;
            p->m_bAuto = c.auto_;
            p->m_dMinimum = 0.0;
            p->m_dMaximum = 5.0;
            p->m_nTimeSpan = 7;
            dlg.reset(p);
        } else {
            auto* g = new CGraphDlg;
            g->m_dMinimum = 0.0;
            g->m_dMaximum = 5.0;
            g->m_nTimeSpan = 60;
            dlg.reset(g);
        }
        dlg->show();
        // setText also works on a read-only edit, which is how the automatic case gets a 9 into
        // the locked minimum.
        Edit(dlg.get(), c.id)->setText(c.typed);
        Click(dlg.get(), IDOK);
        if (*c.message) {
            ASSERT_EQ(prompt.Count(), 1u);
            EXPECT_EQ(prompt.History()[0].text, c.message);
            EXPECT_TRUE(dlg->isVisible());
            // The refused text must stay as typed, so the user can correct it.
            EXPECT_EQ(Edit(dlg.get(), c.id)->text(), c.typed);
        } else {
            EXPECT_EQ(prompt.Count(), 0u);
            EXPECT_EQ(dlg->result(), IDOK);
        }
    }
}

TEST_F(ScalingDlgTest, GraphRowsAndBinSpinner)
{
    // Subtype 1 numbers the cells from 0 and subtype 0 from 1, so 20 cells give 0 to 19 or 1 to
    // 20. The number of bins is the same; both ends move by one.
    struct Case {
        int subType;
        int cells;
        int low, high;
    } cases[] = {{1, 20, 0, 19}, {0, 20, 1, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subType);
        EXPECT_EQ(scaling::BinRange(c.subType, c.cells), std::make_pair(c.low, c.high));
        CGraphDlg dlg;
        dlg.m_bShowBin = 1;
        dlg.m_bSubType = c.subType;
        dlg.m_nCells = c.cells;
        dlg.m_nBin = 3;
        // OK is refused unless the minimum is below the maximum, so the range has to be valid
        // before the bin can be read back.
        dlg.m_dMaximum = 1.0;
        dlg.show();
        auto* spin = qobject_cast<QSpinBox*>(FindControl(&dlg, CGraphDlg::kBin));
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), c.low);
        EXPECT_EQ(spin->maximum(), c.high);
        EXPECT_EQ(spin->value(), 3);
        // The top of the range is the value most likely to be lost if the spinner and the member
        // counted from different starts.
        spin->setValue(c.high);
        Click(&dlg, IDOK);
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.m_nBin, c.high);
    }
    // By default: the time span shows; bin, Lag2 and Apply to all do not.
    CGraphDlg dlg;
    dlg.m_dMaximum = 1.0;
    dlg.show();
    EXPECT_TRUE(Shown(&dlg, CGraphDlg::kTimeSpan));
    EXPECT_FALSE(Shown(&dlg, CGraphDlg::kBin));
    EXPECT_FALSE(Shown(&dlg, CGraphDlg::kLag2));
    EXPECT_FALSE(Shown(&dlg, CGraphDlg::kApplyToAll));
    // A second dialog, because the flags for the rows have to be set before it is shown.
    CGraphDlg lag;
    lag.m_bShowTimeSpan = 0;
    lag.m_bShowLag2 = 1;
    lag.m_dMaximum = 1.0;
    lag.show();
    EXPECT_FALSE(Shown(&lag, CGraphDlg::kTimeSpan));
    EXPECT_TRUE(Shown(&lag, CGraphDlg::kLag2));
    // The click ticks the box, and OK carries that into m_bLag2 as 1.
    Click(&lag, CGraphDlg::kLag2);
    Click(&lag, IDOK);
    EXPECT_EQ(lag.m_bLag2, 1);
}

}  // namespace
