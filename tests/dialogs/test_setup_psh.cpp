// The planning sheet under the offscreen platform: its pages by switches, the
// page it opens on, page changes refused by the plan, and how OK, Update,
// Enter and Cancel end it against the real recalculation.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "config/error_message.h"
#include "config/record_helpers.h"
#include "dialogs/data_exchange.h"
#include "dialogs/setup_psh.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

using testsupport::GuiApp;
using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

// Messages the sheet raises go to the scripted prompt instead of a window, so a test can count
// them and read their text. The tests find controls by id, act on them, then check m_config, the
// active page or the dialog's result.
class SetupPshTest : public ::testing::Test {
protected:
    // The beam angle and the error message live outside the fixture, so what one test leaves there
    // would reach the next.
    void SetUp() override
    {
        GuiApp();
        ResetGlobalBeamAngle();
        ResetErrorMessage();
    }
    void TearDown() override { ResetErrorMessage(); }

    // A sheet over a Qumo plan, shown (not modal) on its first page.
    std::unique_ptr<CSetupPsh> Sheet(const PlanSwitches& switches = {}, int keepExtra = 0, int follow = 0)
    {
        auto sheet = std::make_unique<CSetupPsh>();
        // The plan is filled in before AddPages, since the pages show its values and the opening
        // page depends on the two register fields. Clearing the error message afterwards keeps
        // anything SetInstrument reported out of the test.
        sheet->m_config.SetInstrument(3, CConfig::kQumo, 0, 1000000.0);
        sheet->m_config.KeepExtraRegisters = keepExtra;
        sheet->m_config.FollowRegisters = follow;
        ResetErrorMessage();
        sheet->AddPages(switches);
        sheet->show();
        QApplication::processEvents();
        return sheet;
    }

    // Gives null when the id names another kind of control; callers use the result unchecked, so
    // the id must belong to a line edit.
    static QLineEdit* Edit(QWidget* w, int id) { return qobject_cast<QLineEdit*>(FindControl(w, id)); }
    // click() runs the button's handlers before it returns, so results can be checked on the next
    // line. Unlike a mouse click it leaves the focus where it was.
    static void Click(QWidget* sheet, int id) { qobject_cast<QPushButton*>(FindControl(sheet, id))->click(); }

    // Declared before scope, so it is still alive when scope is destroyed.
    ScriptedPrompt prompt;
    PromptScope scope{prompt};
};

TEST_F(SetupPshTest, PagesBySwitches)
{
    auto plain = Sheet();
    ASSERT_EQ(plain->GetPageCount(), 3);
    EXPECT_EQ(plain->TabBar()->tabText(2), "Wave processing");
    EXPECT_EQ(plain->windowTitle(), "Deployment Planning");

    PlanSwitches all;
    all.station = true;
    all.advancedWaves = true;
    all.expert = true;
    auto full = Sheet(all);
    ASSERT_EQ(full->GetPageCount(), 7);
    const char* titles[] = {"Standard", "Advanced", "Wave processing", "Station", "Advanced - Wave processing",
                            "Hardware", "Hardware - Wave spectra"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(full->TabBar()->tabText(i).toStdString(), titles[i]);
    // Every page can be shown in turn.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(full->SetActivePage(i)) << titles[i];
}

// The second argument is KeepExtraRegisters, the third FollowRegisters: the first alone selects
// page 1, and with both set FollowRegisters wins with page 2.
TEST_F(SetupPshTest, OpensOnThePageTheFlagsSelect)
{
    EXPECT_EQ(Sheet({}, 0, 0)->GetActiveIndex(), 0);
    EXPECT_EQ(Sheet({}, 1, 0)->GetActiveIndex(), 1);
    EXPECT_EQ(Sheet({}, 1, 1)->GetActiveIndex(), 2);
}

TEST_F(SetupPshTest, StandardPageShowsThePlan)
{
    auto sheet = Sheet();
    QWidget* page = sheet->GetPage(0);
    EXPECT_EQ(Edit(page, CZezozurPpg::kProfileInterval)->text(), QString::number(sheet->m_config.ProfileInterval));
    EXPECT_EQ(Edit(page, CZezozurPpg::kCells)->text(), QString::number(sheet->m_config.NumberOfCells));
    auto* frequency = qobject_cast<QComboBox*>(FindControl(page, CZezozurPpg::kFrequency));
    EXPECT_EQ(frequency->currentText(), " 1 MHz");
    EXPECT_TRUE(Edit(page, planid::kBattery)->isReadOnly());
    EXPECT_EQ(Edit(page, planid::kBattery)->text().toStdString(),
              ddx::DoubleText(sheet->m_config.BatteryUtilization));
    EXPECT_EQ(Edit(page, planid::kPowerText)->text(), "HIGH");
    // Switch-only controls stay hidden.
    EXPECT_TRUE(FindControl(page, CZezozurPpg::kUseHardware)->isHidden());
    // isHidden looks at the control itself, whereas a false isVisible could also come from a
    // hidden parent.
    EXPECT_TRUE(FindControl(page, CZezozurPpg::kDataLogger)->isHidden());
}

TEST_F(SetupPshTest, LeavingAnEditRecalculatesTheResults)
{
    auto sheet = Sheet();
    QWidget* page = sheet->GetPage(0);
    const QString before = Edit(page, planid::kBattery)->text();
    QLineEdit* duration = Edit(page, planid::kDuration);
    // The edit must hold the focus first, or moving on to the cell size below would not count as
    // leaving it.
    duration->setFocus();
    duration->setText("300");
    Edit(page, CZezozurPpg::kCellSize)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(sheet->m_config.AssumedDuration, 300.0);
    EXPECT_NE(Edit(page, planid::kBattery)->text(), before);
}

TEST_F(SetupPshTest, InvalidPageKeepsTheFocus)
{
    auto sheet = Sheet();
    QWidget* page = sheet->GetPage(0);
    // A depth the plan refuses.
    Edit(page, planid::kDepth)->setText("50");
    // The tab bar moves on its own before the sheet can object, so a refusal has to move it back
    // as well; hence both the page and the tab are checked.
    sheet->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(sheet->TabBar()->currentIndex(), 0);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_NE(prompt.History()[0].text.find("depth"), std::string::npos) << prompt.History()[0].text;

    // Values the data exchange refuses stop with its own messages.
    prompt.Clear();
    // A depth of 20 is accepted, which leaves the cell count as the only bad value: 200 lies
    // outside 1 to 96.
    Edit(page, planid::kDepth)->setText("20");
    Edit(page, CZezozurPpg::kCells)->setText("200");
    sheet->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Enter an integer between 1 and 96.");

    prompt.Clear();
    Edit(page, CZezozurPpg::kCells)->setText("20");
    Edit(page, CZezozurPpg::kProfileInterval)->setText("abc");
    sheet->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Enter an integer.");

    prompt.Clear();
    // With depth 20, 20 cells and an interval of 600 the page passes, and leaving it stores the
    // cells in the plan.
    Edit(page, CZezozurPpg::kProfileInterval)->setText("600");
    sheet->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(sheet->m_config.NumberOfCells, 20);
}

// The plan tells two degrees apart: a depth of 50 is refused and the sheet stays, a depth of 38
// brings one notice and the sheet still closes.
TEST_F(SetupPshTest, UpdateClosesAfterAWarningButNotAfterAnError)
{
    auto sheet = Sheet();
    QWidget* page = sheet->GetPage(0);
    Edit(page, planid::kDepth)->setText("50");
    Click(sheet.get(), planid::kUpdate);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(prompt.Count(), 1u);

    prompt.Clear();
    Edit(page, planid::kDepth)->setText("38");  // valid, with a notice about the wave data
    Click(sheet.get(), planid::kUpdate);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_NE(prompt.History()[0].text.find("degraded"), std::string::npos);
    EXPECT_FALSE(sheet->isVisible());
    // Update ends the sheet with its own button id, whereas OK and Cancel end it with IDOK and
    // IDCANCEL.
    EXPECT_EQ(sheet->result(), planid::kUpdate);
    EXPECT_EQ(sheet->m_config.EstimatedDepth, 38.0);
}

TEST_F(SetupPshTest, OkClosesWithIdOk)
{
    auto sheet = Sheet();
    // The test never moves the focus out of the edit, so OK itself has to fetch the typed 25.
    Edit(sheet->GetPage(0), CZezozurPpg::kCells)->setText("25");
    Click(sheet.get(), planid::kOk);
    EXPECT_EQ(sheet->result(), IDOK);
    EXPECT_EQ(sheet->m_config.NumberOfCells, 25);
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(SetupPshTest, EnterInAnEditRecalculatesAndStaysOpen)
{
    auto sheet = Sheet();
    QLineEdit* cells = Edit(sheet->GetPage(0), CZezozurPpg::kCells);
    cells->setFocus();
    cells->setText("30");
    // sendEvent delivers the key at once, so no event processing is needed. In a plain QDialog,
    // Return would press the default button; here it may only take the value over.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(cells, &enter);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->m_config.NumberOfCells, 30);
}

TEST_F(SetupPshTest, CancelAfterTypingDoesNotRecalculate)
{
    auto sheet = Sheet();
    const std::uint16_t cells = sheet->m_config.NumberOfCells;
    QLineEdit* edit = Edit(sheet->GetPage(0), CZezozurPpg::kCells);
    edit->setFocus();
    // 200 is outside 1 to 96, so an attempt to read the page would raise a prompt. The empty
    // prompt list at the end thus shows that neither Cancel nor the closing tried.
    edit->setText("200");
    Click(sheet.get(), planid::kCancel);
    EXPECT_EQ(sheet->result(), IDCANCEL);
    EXPECT_EQ(sheet->m_config.NumberOfCells, cells);
    sheet.reset();  // the lost focus while the sheet goes is ignored
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(SetupPshTest, ApplyFollowsModifiedPages)
{
    auto sheet = Sheet();
    auto* apply = qobject_cast<QPushButton*>(FindControl(sheet.get(), planid::kApply));
    EXPECT_FALSE(apply->isEnabled());
    auto* waves = qobject_cast<QCheckBox*>(FindControl(sheet->GetPage(0), CZezozurPpg::kWaves));
    // The box starts checked, so one click switches waves off. That reaches the plan at once,
    // marks the page as modified and disables the ice mode, which depends on waves.
    waves->click();
    EXPECT_EQ(sheet->m_config.WavesEnabled, 0);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_FALSE(FindControl(sheet->GetPage(0), CZezozurPpg::kIceMode)->isEnabled());
    apply->click();
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(SetupPshTest, SpinAndTypedSampleCount)
{
    PlanSwitches ws;
    ws.freeSamples = true;
    auto sheet = Sheet(ws);
    QWidget* page = sheet->GetPage(0);
    const int cells = sheet->m_config.NumberOfCells;
    // The cells spin steps its edit, and the step is stored at once.
    auto* spin = FindControl(page, CZezozurPpg::kCellsSpin);
    ASSERT_NE(spin, nullptr);
    spin->findChildren<QAbstractButton*>().front()->click();
    EXPECT_EQ(sheet->m_config.NumberOfCells, cells + 1);
    EXPECT_EQ(Edit(page, CZezozurPpg::kCells)->text(), QString::number(cells + 1));

    // A typed sample count reaches the plan when the combo is left.
    auto* samples = qobject_cast<QComboBox*>(FindControl(page, CZezozurPpg::kSampleEdit));
    ASSERT_TRUE(samples->isEditable());
    samples->lineEdit()->setFocus();
    samples->setEditText("3000");
    Edit(page, CZezozurPpg::kCellSize)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(sheet->m_config.WaveSamples, 3000);
    EXPECT_EQ(samples->count(), 5);
}

// The battery capacity of "Other (see Help)" takes 1 to 100000 Wh: less
// makes the battery use of a long deployment a number beyond any meaning.
TEST_F(SetupPshTest, BatteryCapacityKeepsToItsRange)
{
    auto sheet = Sheet();
    QWidget* page = sheet->GetPage(0);
    auto* packs = qobject_cast<QComboBox*>(FindControl(page, CZezozurPpg::kBatteryPack));
    ASSERT_NE(packs, nullptr);
    packs->setCurrentIndex(packs->count() - 1);
    // setCurrentIndex() from code does not send activated(), which Qt keeps for a person's choice,
    // so the test sends it itself.
    emit packs->activated(packs->count() - 1);
    QApplication::processEvents();
    QLineEdit* capacity = Edit(page, CZezozurPpg::kBatteryCapacity);
    ASSERT_FALSE(capacity->isReadOnly());
    const double before = sheet->m_config.BatteryCapacity;
    // One value below and one above the range; each must leave the page active and the stored
    // capacity untouched.
    for (const char* text : {"0.001", "100001"}) {
        SCOPED_TRACE(text);
        prompt.Clear();
        capacity->setText(text);
        sheet->TabBar()->setCurrentIndex(1);
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text, "Enter a number between 1 and 100000.");
        EXPECT_EQ(sheet->m_config.BatteryCapacity, before);
    }
    prompt.Clear();
    capacity->setText("1");
    sheet->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(sheet->m_config.BatteryCapacity, 1.0);
}

}  // namespace
