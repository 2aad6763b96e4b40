/*
 * Checks how a dialog moves values between its controls and plain members. InitDialog fills the
 * controls from the members and UpdateData(true) reads them back, both in the order in which
 * DoDataExchange lists the fields, so that order decides what has been stored when an entry is
 * refused. ScriptedPrompt takes the place of the message box and records each text with its flags,
 * which the tests compare with the expected messages. The length check and the number formatting
 * are also called directly, without text typed into an edit.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>

#include "dialogs/data_exchange.h"
#include "dialogs/dialog_base.h"
#include "platform/calendar.h"
#include "platform/string_table.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

using testsupport::GuiApp;
using testsupport::ScriptedPrompt;

// A dialog with one control of each kind, exchanging with plain members.
class SampleDialog : public DialogBase {
public:
    // The ids must match those in DoDataExchange. A control's object name is its id in decimal,
    // which is why the tests can find the check box as "1005". The dialog is the parent of each
    // control, so Qt deletes them with it.
    SampleDialog()
    {
        WithId(new QLineEdit(this), 1001);
        WithId(new QLineEdit(this), 1002);
        WithId(new QLineEdit(this), 1003);
        WithId(new QLineEdit(this), 1004);
        WithId(new QCheckBox(this), 1005);
        WithId(new QRadioButton(this), 1006);
        WithId(new QRadioButton(this), 1007);
        auto* combo = WithId(new QComboBox(this), 1008);
        combo->addItems({"4800", "9600", "19200"});
        WithId(new QDateTimeEdit(this), 1009);
        // bin has no range check in DoDataExchange: the spin box itself holds its value to 1
        // through 128.
        WithId(new QSpinBox(this), 1010)->setRange(1, 128);
    }
    // Pass an id from 1001 to 1004: findChild gives null when no line edit has that name, and the
    // callers use the result directly.
    QLineEdit* Edit(int id) { return findChild<QLineEdit*>(ControlName(id)); }

    // The starting values lie inside the limits set in DoDataExchange, so in a test that spoils
    // one entry the other entries still pass.
    unsigned limit = 100;
    double depth = 12.5;
    int count = 7;
    std::string name = "ABC";
    bool enabled = true;
    int choice = 1;
    int baudIndex = 2;
    double start = 0;
    int bin = 12;

protected:
    // Each range or length check follows the transfer of the same control, so on save it sees the
    // value just read. The four edits come before the check box, which lets a test see that a
    // refused edit stops the rest.
    void DoDataExchange(DataExchange& dx) override
    {
        dx.Text(1001, limit);
        // The upper limit is the largest 32-bit unsigned value. A text of 4294967296 is therefore
        // refused while it is converted, with a message that starts at 0, whereas "0" converts and
        // is then refused here, with a message that starts at 1.
        dx.MinMaxUInt(1001, limit, 1, 4294967295u);
        dx.Text(1002, depth);
        dx.MinMaxDouble(1002, depth, 0.5, 200.0);
        dx.Text(1003, count);
        dx.MinMaxInt(1003, count, -5, 60);
        dx.Text(1004, name);
        dx.MaxChars(1004, name, 6);
        dx.Check(1005, enabled);
        // The member holds the position in this list, not the id: 1 stands for button 1007.
        dx.Radio({1006, 1007}, choice);
        dx.CBIndex(1008, baudIndex);
        dx.DateTime(1009, start);
        dx.Text(1010, bin);
    }
};

TEST(DataExchange, LoadFillsControlsAndSaveReadsThemBack)
{
    GuiApp();
    SampleDialog dlg;
    // 15 March 2024, 10:20:30. The day of the week is given as 0 although that day was a Friday,
    // and the conversion must succeed all the same.
    SYSTEMTIME st{2024, 3, 0, 15, 10, 20, 30, 0};
    ASSERT_TRUE(plat::SystemTimeToOleDate(st, dlg.start));
    // Kept aside because the member is set to 0 before the save; getting this value back shows
    // that it came from the control.
    const double start = dlg.start;
    dlg.InitDialog();
    EXPECT_EQ(dlg.Edit(1001)->text(), "100");
    EXPECT_EQ(dlg.Edit(1002)->text(), "12.5");
    EXPECT_EQ(dlg.Edit(1003)->text(), "7");
    EXPECT_EQ(dlg.Edit(1004)->text(), "ABC");
    EXPECT_EQ(dlg.Edit(1004)->maxLength(), 6);
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1005")->isChecked());
    EXPECT_FALSE(dlg.findChild<QRadioButton*>("1006")->isChecked());
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("1007")->isChecked());
    EXPECT_EQ(dlg.findChild<QComboBox*>("1008")->currentIndex(), 2);
    EXPECT_EQ(dlg.findChild<QSpinBox*>("1010")->value(), 12);

    // Blanks around a number are accepted. This entry and the next two sit exactly on a limit, so
    // they also show that the limits are inclusive.
    dlg.Edit(1001)->setText(" 4294967295 ");
    dlg.Edit(1002)->setText("0.5");
    dlg.Edit(1003)->setText("-5");
    dlg.Edit(1004)->setText("XYZ");
    dlg.findChild<QCheckBox*>("1005")->setChecked(false);
    // Checking 1006 unchecks 1007, as radio buttons with the same parent exclude each other in Qt.
    dlg.findChild<QRadioButton*>("1006")->setChecked(true);
    dlg.findChild<QComboBox*>("1008")->setCurrentIndex(0);
    dlg.findChild<QSpinBox*>("1010")->setValue(128);
    dlg.start = 0;
    ScriptedPrompt prompt;
    dlg.SetPrompt(&prompt);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(dlg.limit, 4294967295u);
    EXPECT_EQ(dlg.depth, 0.5);
    EXPECT_EQ(dlg.count, -5);
    EXPECT_EQ(dlg.name, "XYZ");
    EXPECT_FALSE(dlg.enabled);
    EXPECT_EQ(dlg.choice, 0);
    EXPECT_EQ(dlg.baudIndex, 0);
    EXPECT_DOUBLE_EQ(dlg.start, start);
    EXPECT_EQ(dlg.bin, 128);
}

// Each bad entry shows its message, takes the focus and leaves the members
// after it untouched.
TEST(DataExchange, BadEntriesShowTheirMessageAndStop)
{
    GuiApp();
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {1001, "abc", "Enter a positive integer."},
        {1001, "-1", "Enter a positive integer."},
        {1001, "0", "Enter an integer between 1 and 4294967295."},
        {1001, "4294967296", "Enter an integer between 0 and 4294967295."},
        {1002, "1,5", "Enter a number."},
        {1002, "", "Enter a number."},
        {1002, "200.01", "Enter a number between 0.5 and 200."},
        {1003, "7.5", "Enter an integer."},
        {1003, "0x10", "Enter an integer."},
        {1003, "61", "Enter an integer between -5 and 60."},
        {1003, "99999999999", "Enter an integer between -2147483648 and 2147483647."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        SampleDialog dlg;
        ScriptedPrompt prompt;
        dlg.SetPrompt(&prompt);
        dlg.InitDialog();
        dlg.Edit(c.id)->setText(c.text);
        // The box is cleared on screen while the member is still true, so reading it by mistake
        // would show as false.
        dlg.findChild<QCheckBox*>("1005")->setChecked(false);
        EXPECT_FALSE(dlg.UpdateData(true));
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text, c.message);
        EXPECT_EQ(prompt.History()[0].flags & MB_ICONMASK, MB_ICONEXCLAMATION);
        // The check box comes after every edit: it was not read.
        EXPECT_TRUE(dlg.enabled);
    }
}

TEST(DataExchange, OkEndsOnlyWhenTheEntriesPass)
{
    GuiApp();
    SampleDialog dlg;
    ScriptedPrompt prompt;
    dlg.SetPrompt(&prompt);
    dlg.InitDialog();
    dlg.Edit(1003)->setText("100");
    // Sets a known result, so that a refused OK can be told from one that ended the dialog.
    dlg.setResult(0);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(prompt.Count(), 1u);
    dlg.Edit(1003)->setText("60");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.count, 60);
    dlg.OnCancel();
    EXPECT_EQ(dlg.result(), IDCANCEL);
}

TEST(DataExchange, LongTextIsCutByTheEditAndRefusedFromElsewhere)
{
    GuiApp();
    SampleDialog dlg;
    dlg.InitDialog();
    dlg.Edit(1004)->setText("ABCDEFGH");
    EXPECT_EQ(dlg.Edit(1004)->text(), "ABCDEF");
    // A text that reaches the member another way is still checked on save.
    ScriptedPrompt prompt;
    // Built by hand in the save direction, so MaxChars can be given a text of 7 characters that
    // the edit would have cut to 6.
    DataExchange dx(&dlg, true, &prompt);
    dx.MaxChars(1004, "ABCDEFG", 6);
    EXPECT_TRUE(dx.Failed());
    EXPECT_EQ(dx.FailedControl(), 1004);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Enter no more than 6 characters.");
}

TEST(DataExchange, NumberFormsAreLocaleIndependent)
{
    // 15 significant digits for doubles, 6 for floats: what the edits show
    // and what the range messages quote.
    EXPECT_EQ(ddx::DoubleText(0.1), "0.1");
    EXPECT_EQ(ddx::DoubleText(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(ddx::FloatText(1.0f / 3.0f), "0.333333");
    // 1e20 needs more than 15 digits before the decimal point, so it takes the exponent form.
    EXPECT_EQ(ddx::DoubleText(1e20), "1e+20");
    EXPECT_EQ(ddx::IntText(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(ddx::FormatMessage(IDS_DDX_PARSE_REAL_RANGE, "1", "2"), "Enter a number between 1 and 2.");
}

}  // namespace
