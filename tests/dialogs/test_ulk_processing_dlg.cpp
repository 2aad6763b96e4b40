// The Ulk "Processing" dialog: its values into the controls and back, the
// cell control's range from the plan's cells, and the checks that keep it
// open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "dialogs/ulk_processing_dlg.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

// The cast is unchecked, so W must be the control's real class and the id must exist in the
// dialog.
template <class W>
W* Control(QWidget* dlg, int id)
{
    return static_cast<W*>(FindControl(dlg, id));
}

using D = CUlkProcessingDlg;

}  // namespace

// InitDialog() moves the fields into the controls and OnOK() moves them back, so fields are set
// before the first and read after the second.
TEST(UlkProcessingDlg, ValuesToTheControlsAndBack)
{
    testsupport::GuiApp();
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    D dlg;
    dlg.m_nAverageInterval = 60;
    dlg.m_dNormSpeed = 3.25;
    dlg.m_nWarningLevel = 35;
    dlg.m_nSpeedSource = 1;
    // The plan's cell count becomes the upper limit of the cell control, so it has to be set
    // before InitDialog(); with 12 cells the control runs from 1 to 12.
    dlg.m_nCells = 12;
    dlg.m_nCellNumber = 4;
    dlg.m_dGain = 2.5;
    dlg.m_dOffset = -0.75;
    dlg.m_bTwoBeams = 1;
    dlg.InitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Processing");
    EXPECT_EQ(Control<QLineEdit>(&dlg, D::kAverageInterval)->text(), "60");
    EXPECT_EQ(Control<QLineEdit>(&dlg, D::kNormSpeed)->text(), "3.25");
    EXPECT_EQ(Control<QSpinBox>(&dlg, D::kWarningLevel)->value(), 35);
    EXPECT_EQ(Control<QSpinBox>(&dlg, D::kWarningLevel)->maximum(), 100);
    // Speed source 1 is the kSwSensor button and 0 is kDeflector, as the way back below confirms.
    EXPECT_TRUE(Control<QRadioButton>(&dlg, D::kSwSensor)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(&dlg, D::kDeflector)->isChecked());
    QSpinBox* cell = Control<QSpinBox>(&dlg, D::kCellNumber);
    EXPECT_EQ(cell->value(), 4);
    EXPECT_EQ(cell->minimum(), 1);
    EXPECT_EQ(cell->maximum(), 12);
    EXPECT_EQ(Control<QLineEdit>(&dlg, D::kGain)->text(), "2.5");
    EXPECT_EQ(Control<QLineEdit>(&dlg, D::kOffset)->text(), "-0.75");
    EXPECT_TRUE(Control<QCheckBox>(&dlg, D::kTwoBeams)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(&dlg, D::kTiltCompensate)->isChecked());

    // The person's edits come back on OK.
    Control<QLineEdit>(&dlg, D::kAverageInterval)->setText("120");
    Control<QLineEdit>(&dlg, D::kNormSpeed)->setText("5.5");
    Control<QRadioButton>(&dlg, D::kDeflector)->setChecked(true);
    // The highest cell allowed; a spin box would cut anything larger back to its maximum.
    cell->setValue(12);
    Control<QCheckBox>(&dlg, D::kTiltCompensate)->setChecked(true);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_nAverageInterval, 120);
    EXPECT_EQ(dlg.m_dNormSpeed, 5.5);
    EXPECT_EQ(dlg.m_nSpeedSource, 0);
    EXPECT_EQ(dlg.m_nCellNumber, 12);
    EXPECT_EQ(dlg.m_bTiltCompensate, 1);
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST(UlkProcessingDlg, BadValuesKeepTheDialogOpen)
{
    testsupport::GuiApp();
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    // 40000 and -1 lie on either side of 0 to 32767. An empty gain is refused like text, not read
    // as zero.
    const Case cases[] = {
        {D::kAverageInterval, "40000", "Enter an integer between 0 and 32767."},
        {D::kAverageInterval, "-1", "Enter an integer between 0 and 32767."},
        {D::kNormSpeed, "fast", "Enter a number."},
        {D::kGain, "", "Enter a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new prompt and dialog for each case, so the one message counted belongs to this text.
        testsupport::ScriptedPrompt prompt;
        testsupport::PromptScope scope(prompt);
        D dlg;
        dlg.m_nCells = 5;
        dlg.InitDialog();
        Control<QLineEdit>(&dlg, c.id)->setText(c.text);
        // Cleared first, so that IDOK could only come from this OnOK().
        dlg.setResult(0);
        dlg.OnOK();
        EXPECT_NE(dlg.result(), IDOK);
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text, c.message);
    }
}
