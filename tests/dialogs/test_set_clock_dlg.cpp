// The set-clock, start-with-recorder and SDI-12 dialogs under the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/set_clock_dlg.h"
#include "platform/calendar.h"
#include "platform/string_table.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

using testsupport::GuiApp;
using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

// Gives a date and time as an OLE date: whole days counted from 30 December 1899, with the time of
// day as the fraction, so 12:00 adds 0.5. Expected values built here go through one conversion,
// which is why the tests can compare doubles for exact equality.
double Ole(int y, int mo, int d, int h, int mi, int s) { return plat::OleDateTime(y, mo, d, h, mi, s).GetDate(); }

// Each test gets a fresh fixture, so the prompt history starts empty and a count of 1 means that
// this test's own click raised the message.
class SetClockDlgTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed, so the tests create
    // their dialogs in their bodies, after this has run.
    void SetUp() override { GuiApp(); }
    // The id must belong to a button, since the cast yields null for other widgets. Qt's click()
    // toggles a check box and does nothing on a disabled button.
    static void Click(QWidget* dlg, int id) { qobject_cast<QAbstractButton*>(FindControl(dlg, id))->click(); }

    ScriptedPrompt prompt;
    // Declared after prompt because it refers to it: members are built in order and destroyed in
    // reverse, so the prompt outlives its scope.
    PromptScope scope{prompt};
};

TEST_F(SetClockDlgTest, TimeToSet)
{
    // Differs from both field values below, so the result shows which source was used.
    const double now = Ole(2026, 12, 17, 5, 30, 0);
    // The PC time wins over edited fields.
    EXPECT_EQ(ClockTimeToSet(true, Ole(2020, 1, 1, 0, 0, 0), Ole(2020, 1, 1, 1, 2, 3), now), now);
    // The date's day with the time of day's clock, whatever day the time value carries.
    EXPECT_EQ(ClockTimeToSet(false, Ole(2026, 3, 4, 23, 59, 59), Ole(1999, 9, 9, 10, 20, 30), now),
              Ole(2026, 3, 4, 10, 20, 30));
}

TEST_F(SetClockDlgTest, PickersFollowThePcTimeBox)
{
    // No member is set here, so this also pins the default: PC time is on and the pickers are off.
    // The click updates m_bUsePcTime at once, without OK.
    CSetClockDlg dlg;
    dlg.InitDialog();
    EXPECT_FALSE(FindControl(&dlg, CSetClockDlg::kDate)->isEnabled());
    EXPECT_FALSE(FindControl(&dlg, CSetClockDlg::kTime)->isEnabled());
    EXPECT_EQ(qobject_cast<QPushButton*>(FindControl(&dlg, IDOK))->text(), "OK");
    Click(&dlg, CSetClockDlg::kUsePcTime);
    EXPECT_EQ(dlg.m_bUsePcTime, 0);
    EXPECT_TRUE(FindControl(&dlg, CSetClockDlg::kDate)->isEnabled());
    EXPECT_TRUE(FindControl(&dlg, CSetClockDlg::kTime)->isEnabled());
}

TEST_F(SetClockDlgTest, DeploymentFormAsksYesOrNo)
{
    // The members are set before show(), which fills the controls from them and picks the button
    // texts.
    CSetClockDlg dlg;
    dlg.m_bDeployment = 1;
    dlg.m_date = dlg.m_time = Ole(2026, 6, 1, 12, 34, 56);
    dlg.m_bUsePcTime = 0;
    dlg.show();
    EXPECT_EQ(qobject_cast<QPushButton*>(FindControl(&dlg, IDOK))->text(), "Yes");
    EXPECT_EQ(qobject_cast<QPushButton*>(FindControl(&dlg, IDCANCEL))->text(), "No");
    EXPECT_TRUE(FindControl(&dlg, CSetClockDlg::kDate)->isEnabled());
    Click(&dlg, IDCANCEL);
    EXPECT_EQ(dlg.result(), IDCANCEL);

    // The same values without m_bDeployment, closed with OK: date and time must come back from the
    // pickers unchanged to the second.
    CSetClockDlg yes;
    yes.m_date = yes.m_time = Ole(2026, 6, 1, 12, 34, 56);
    yes.m_bUsePcTime = 0;
    yes.show();
    Click(&yes, IDOK);
    EXPECT_EQ(yes.result(), IDOK);
    // A current time of 0.0 cannot be mistaken for the expected result, so a match proves that the
    // pickers' values were used.
    EXPECT_EQ(ClockTimeToSet(false, yes.m_date, yes.m_time, 0.0), Ole(2026, 6, 1, 12, 34, 56));
}

TEST_F(SetClockDlgTest, TextVariantReadsItsDateAndTime)
{
    const double t = Ole(2026, 2, 28, 23, 5, 9);
    double back = 0.0;
    // Written and read back, so the check holds whatever format DateTimeText chooses; the fixed
    // text below pins one accepted form.
    ASSERT_TRUE(CSetClock2Dlg::ReadDateTimeText(CSetClock2Dlg::DateTimeText(t), back));
    EXPECT_EQ(back, t);
    EXPECT_TRUE(CSetClock2Dlg::ReadDateTimeText("2026-02-28 23:05:09", back));
    EXPECT_EQ(back, t);
    EXPECT_FALSE(CSetClock2Dlg::ReadDateTimeText("tomorrow", back));

    CSetClock2Dlg dlg;
    dlg.m_dateTime = t;
    dlg.m_bUsePcTime = 1;
    dlg.show();
    EXPECT_FALSE(FindControl(&dlg, CSetClock2Dlg::kDateTime)->isEnabled());
    Click(&dlg, CSetClock2Dlg::kUsePcTime);
    auto* edit = qobject_cast<QLineEdit*>(FindControl(&dlg, CSetClock2Dlg::kDateTime));
    EXPECT_TRUE(edit->isEnabled());
    // Neither month 31 nor hour 99 exists, so OK raises one message and leaves the dialog open for
    // the corrected text.
    edit->setText("31.31.2026 99:00");
    Click(&dlg, IDOK);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Enter a date and/or time.");
    EXPECT_TRUE(dlg.isVisible());
    edit->setText("2026-03-01 08:00:00");
    Click(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_dateTime, Ole(2026, 3, 1, 8, 0, 0));
    EXPECT_EQ(dlg.m_bUsePcTime, 0);
}

TEST_F(SetClockDlgTest, DeploymentNames)
{
    // An error of 0 means the name is accepted. An empty name has its own message, while a blank
    // or one of the listed punctuation characters gets the general one; a hyphen passes.
    struct {
        const char* name;
        unsigned error;
    } cases[] = {
        {"", IDS_PLAN_ENTER_DEPLOYMENT_NAME}, {"AB", 0}, {"A B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME},
        {"A/B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME}, {"A\\B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME},
        {"A:B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME}, {"A*B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME},
        {"A?B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME}, {"A\"B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME},
        {"A<B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME}, {"A>B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME},
        {"A|B", IDS_PLAN_ENTER_VALID_DEPLOYMENT_NAME}, {"SDI-12", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeploymentNameError(c.name), c.error) << c.name;
}

TEST_F(SetClockDlgTest, StartWithRecorderChecksTheName)
{
    CStartRecDlg dlg;
    dlg.m_strName = "ABCDEF";
    dlg.show();
    auto* name = qobject_cast<QLineEdit*>(FindControl(&dlg, CStartRecDlg::kName));
    EXPECT_EQ(name->maxLength(), 6);
    // Three characters fit the limit of six, so the refusal comes from the blank and not from the
    // length.
    name->setText("A B");
    Click(&dlg, IDOK);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Please enter a valid deployment name.");
    EXPECT_TRUE(dlg.isVisible());
    name->setText("AB");
    qobject_cast<QPlainTextEdit*>(FindControl(&dlg, CStartRecDlg::kComment))->setPlainText("north pier");
    Click(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strName, "AB");
    EXPECT_EQ(dlg.m_strComment, "north pier");
}

TEST_F(SetClockDlgTest, Sdi12AddressTakesOneCharacter)
{
    CStartSDI12Dlg dlg;
    dlg.m_strAddress = "3";
    dlg.show();
    auto* address = qobject_cast<QLineEdit*>(FindControl(&dlg, CStartSDI12Dlg::kAddress));
    EXPECT_EQ(address->text(), "3");
    EXPECT_EQ(address->maxLength(), 1);
    EXPECT_EQ(qobject_cast<QPushButton*>(FindControl(&dlg, IDOK))->text(), "Start");
    // The box starts clear, so one click sets it and OK must leave m_bRs485 at 1.
    Click(&dlg, CStartSDI12Dlg::kRs485);
    Click(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_bRs485, 1);
}

}  // namespace
