// The deployment dialogs' output rules and name check, and the confirmation
// dialog, under the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QTextDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "dialogs/confirm_dlg.h"
#include "document/clock_time.h"
#include "dialogs/deployment_dlg.h"
#include "dialogs/deployment_outputs.h"
#include "platform/calendar.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

using testsupport::GuiApp;
using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

// Creates the application before each test and collects the messages of the dialogs in prompt. The
// helpers work on controls found by id, and Click presses the real button, so the dialog's own
// handlers run as they do for a user.
class DeploymentDlgTest : public ::testing::Test {
protected:
    void SetUp() override { GuiApp(); }
    static void Click(QWidget* dlg, int id) { qobject_cast<QAbstractButton*>(FindControl(dlg, id))->click(); }
    static bool Checked(QWidget* dlg, int id) { return qobject_cast<QCheckBox*>(FindControl(dlg, id))->isChecked(); }
    static bool Enabled(QWidget* dlg, int id) { return FindControl(dlg, id)->isEnabled(); }

    ScriptedPrompt prompt;
    // Must follow prompt, to which it is bound, so that it is destroyed first.
    PromptScope scope{prompt};
};

TEST(DeploymentOutputRulesTest, ForcedSerialOutputAndEnabledBoxes)
{
    // Both output structures hold pairs in the order TellTale, modem, serial: first whether the
    // output is allowed, then whether it is chosen. In "telltale" the input reads allowed and on,
    // allowed and off, allowed and off; Update then turns the last value on, because TellTale
    // needs the serial output. The enabled flags follow the same order, one for each box.
    struct Case {
        const char* name;
        bool textVariant;
        DeploymentOutputs in;
        DeploymentOutputs out;
        DeploymentOutputsEnabled enabled;
    } cases[] = {
        // TellTale or the modem forces the serial output on, its box off.
        {"telltale", false, {true, true, true, false, true, false}, {true, true, true, false, true, true},
         {true, true, false}},
        {"modem", false, {true, false, true, true, true, false}, {true, false, true, true, true, true},
         {true, true, false}},
        // Neither: an allowed serial output is cleared, a forced one kept.
        {"neither, allowed", false, {true, false, true, false, true, true}, {true, false, true, false, true, false},
         {true, true, true}},
        {"neither, not allowed", false, {false, false, true, false, false, true},
         {false, false, true, false, false, true}, {false, true, false}},
        // The text variant clears it whether allowed or not.
        {"text variant, not allowed", true, {false, false, true, false, false, true},
         {false, false, true, false, false, false}, {false, true, false}},
        // Nothing allowed: every box disabled.
        {"nothing allowed", false, {false, false, false, false, false, false},
         {false, false, false, false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Update changes its argument in place and returns the enabled flags, so it works on a
        // copy and the table keeps its input.
        DeploymentOutputs o = c.in;
        const DeploymentOutputsEnabled e = DeploymentOutputRules(c.textVariant).Update(o);
        EXPECT_EQ(o.tellTale, c.out.tellTale);
        EXPECT_EQ(o.modem, c.out.modem);
        EXPECT_EQ(o.serial, c.out.serial);
        EXPECT_EQ(e.tellTale, c.enabled.tellTale);
        EXPECT_EQ(e.modem, c.enabled.modem);
        EXPECT_EQ(e.serial, c.enabled.serial);
    }
}

TEST_F(DeploymentDlgTest, TellTaleAndModemExcludeEachOther)
{
    CDeploymentDlg dlg;
    // Set before InitDialog, which applies the rules to the opening choices without waiting for a
    // click.
    dlg.m_outputs.modem = true;
    dlg.InitDialog();
    // The modem forces the serial output on at once.
    EXPECT_TRUE(Checked(&dlg, CDeploymentDlg::kSerial));
    EXPECT_FALSE(Enabled(&dlg, CDeploymentDlg::kSerial));

    // Ticking TellTale unticks the modem. The serial output stays forced throughout, now by
    // TellTale.
    Click(&dlg, CDeploymentDlg::kTellTale);
    EXPECT_TRUE(Checked(&dlg, CDeploymentDlg::kTellTale));
    EXPECT_FALSE(Checked(&dlg, CDeploymentDlg::kModem));
    EXPECT_TRUE(Checked(&dlg, CDeploymentDlg::kSerial));
    EXPECT_FALSE(Enabled(&dlg, CDeploymentDlg::kSerial));

    // TellTale off again: the serial output is free and cleared.
    Click(&dlg, CDeploymentDlg::kTellTale);
    // The modem does not come back when TellTale is cleared, so nothing forces the serial output
    // any more. As it is allowed here, it is cleared and its box enabled.
    EXPECT_FALSE(Checked(&dlg, CDeploymentDlg::kSerial));
    EXPECT_TRUE(Enabled(&dlg, CDeploymentDlg::kSerial));
}

TEST_F(DeploymentDlgTest, ForbiddenSerialOutputStaysDisabled)
{
    CDeploymentDlg dlg;
    dlg.m_outputs.serialAllowed = false;
    dlg.m_outputs.serial = true;   // forced by the plan's wave processing
    dlg.InitDialog();
    EXPECT_TRUE(Checked(&dlg, CDeploymentDlg::kSerial));
    EXPECT_FALSE(Enabled(&dlg, CDeploymentDlg::kSerial));
    // The first click ticks the modem, which forces the serial output; the second unticks it.
    // Coming back must neither enable the box nor clear it, since a serial output that is not
    // allowed keeps its state in this dialog.
    Click(&dlg, CDeploymentDlg::kModem);
    Click(&dlg, CDeploymentDlg::kModem);
    EXPECT_FALSE(Enabled(&dlg, CDeploymentDlg::kSerial));
    EXPECT_TRUE(Checked(&dlg, CDeploymentDlg::kSerial));
}

TEST_F(DeploymentDlgTest, OkChecksTheNameAndReadsTheChoices)
{
    const double start = plat::OleDateTime(2026, 7, 1, 9, 30, 0).GetDate();
    CDeploymentDlg dlg;
    dlg.m_strName = "ABCDEF";
    // The date and the time are separate members, and both start from the same full value, 1 July
    // 2026 at 09:30.
    dlg.m_startDate = dlg.m_startTime = start;
    dlg.m_outputs.serial = true;
    // The dialog has to be shown, because the loop below takes isVisible as the sign that a
    // refused OK left it open.
    dlg.show();
    auto* name = qobject_cast<QLineEdit*>(FindControl(&dlg, CDeploymentDlg::kName));
    EXPECT_EQ(name->maxLength(), 6);
    // A blank inside the name and a control character are refused with the same message. An empty
    // name, tried after the loop, has a message of its own.
    for (const char* bad : {"A B", "A\x01"}) {
        prompt.Clear();
        name->setText(bad);
        Click(&dlg, IDOK);
        ASSERT_EQ(prompt.Count(), 1u) << bad;
        EXPECT_EQ(prompt.History()[0].text, "Please enter a valid deployment name.");
        EXPECT_TRUE(dlg.isVisible());
    }
    prompt.Clear();
    name->setText("");
    Click(&dlg, IDOK);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Please enter a deployment name.");

    name->setText("AB");
    // Start now is what turns m_nStartMode into 1, as checked after OK.
    Click(&dlg, CDeploymentDlg::kStartNow);
    Click(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strName, "AB");
    EXPECT_EQ(dlg.m_nStartMode, 1);
    // The serial box kept the opener's choice: OK reads the boxes.
    EXPECT_TRUE(dlg.m_outputs.serial);
    // Putting the two members together again must give the opening value exactly, so the trip
    // through the controls may not shift the start by even a fraction of a second.
    EXPECT_EQ(ClockTimeToSet(false, dlg.m_startDate, dlg.m_startTime, 0.0), start);
}

TEST_F(DeploymentDlgTest, TextVariantReadsTheStart)
{
    // This variant keeps the start in one member and shows it as one text, so date and time are
    // read together. A text that cannot be read is refused, and the same dialog then accepts a
    // corrected one.
    CDeployment2Dlg dlg;
    dlg.m_strName = "NORTH";
    dlg.m_start = plat::OleDateTime(2026, 7, 1, 9, 30, 0).GetDate();
    dlg.show();
    auto* edit = qobject_cast<QLineEdit*>(FindControl(&dlg, CDeployment2Dlg::kStartText));
    edit->setText("no date");
    Click(&dlg, IDOK);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Enter a date and/or time.");
    edit->setText("2026-08-02 10:11:12");
    Click(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_start, plat::OleDateTime(2026, 8, 2, 10, 11, 12).GetDate());
}

TEST_F(DeploymentDlgTest, ConfirmationScrollsAndFollowsTheSize)
{
    CConfirmDlg dlg;
    std::string text;
    // Enough lines, each long enough, to overflow the box both ways. With wrapping off, the 120
    // letters must lead to a horizontal scroll range instead of extra rows.
    for (int i = 0; i < 80; ++i)
        text += "Line " + std::to_string(i) + " : " + std::string(120, 'x') + "\r\n";
    dlg.m_strText = text;
    dlg.m_strConfirmCaption = "Ok";
    dlg.show();
    auto* box = qobject_cast<QPlainTextEdit*>(FindControl(&dlg, CConfirmDlg::kText));
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(QFontInfo(box->font()).fixedPitch()) << box->font().family().toStdString();
    EXPECT_EQ(box->document()->blockCount(), 81);   // 80 lines and the empty end
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(box->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(qobject_cast<QPushButton*>(FindControl(&dlg, IDOK))->text(), "Ok");

    // The positions are taken after show and before the resize, so the checks below compare
    // changes and do not depend on the absolute layout.
    const QRect boxBefore = box->geometry();
    const QRect okBefore = FindControl(&dlg, IDOK)->geometry();
    const QRect cancelBefore = FindControl(&dlg, IDCANCEL)->geometry();
    // The box must take up the whole increase, 100 by 60, with its top left corner fixed, while
    // both buttons move by the same amount and keep their size.
    dlg.resize(dlg.size() + QSize(100, 60));
    EXPECT_EQ(box->geometry().topLeft(), boxBefore.topLeft());
    EXPECT_EQ(box->geometry().size(), boxBefore.size() + QSize(100, 60));
    EXPECT_EQ(FindControl(&dlg, IDOK)->geometry(), okBefore.translated(100, 60));
    EXPECT_EQ(FindControl(&dlg, IDCANCEL)->geometry(), cancelBefore.translated(100, 60));
}

}  // namespace
