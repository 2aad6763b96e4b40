// The recorder data retrieval and SD-card dialogs under the offscreen
// platform: the rows as the models give them, the space texts, and the
// controls that the split, dump, all and FAT boxes enable.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "dialogs/data_retrieval_dlg.h"
#include "support/config_builders.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace
{

using testsupport::GuiApp;

// Gives each test its own communication object, stub file dialogs and frame, and a prompt that
// records messages. The models are built on these members, which outlive the models and dialogs
// made inside a test body.
class RetrievalDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because Qt needs an application object before any widget is built.
        GuiApp();
        testsupport::HardwareFields hw;
        // The dump test relies on this size: with 16 here, ticking All fills in an amount of 1024.
        hw.recorderSize = 16;
        const testsupport::Bytes bytes = testsupport::BuildHardwareConfig(hw);
        std::copy(bytes.begin(), bytes.end(), comm.m_conf.Hardware().begin());
    }
    template <class W>
    W* Control(QWidget* dlg, int id)
    {
        // A missing control and one of another class both give null. The expectation then records
        // the id as a failure but does not end the test.
        auto* w = qobject_cast<W*>(FindControl(dlg, id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    CXqComm comm;
    NullFileDialogs files;
    NullDocFrame frame;
    testsupport::ScriptedPrompt prompt;
    // Declared after prompt because it is bound to it: members are built in this order and
    // destroyed in reverse, so the scope ends while prompt still exists.
    testsupport::PromptScope scope{prompt};
};

TEST_F(RetrievalDlgTest, RowsSpaceAndControls)
{
    DataRetrievalModel model(comm, files, frame, false);
    // The first row has a date text, "N/A", which is shown in place of its date of 0. The second
    // has none, so its date 45418.5, noon on 6 May 2024, is formatted. The leading numbers 1 and 0
    // differ from the row positions 0 and 1, so the UserRole check can tell the stored number from
    // the position.
    model.m_rows = {{1, "LOG01.TXT", 300, 0.0, "N/A", "", ""}, {0, "DEMO01", 645120, 45418.5, "", "R-O", "site 1"}};
    model.m_space.usedBytes = "645420";
    model.m_space.freeBytes = "?";
    CDataRetrievalDlg dlg(model);
    // Set before InitDialog, so that the list shows the rows put into the model above.
    dlg.m_bReadList = false;
    dlg.InitDialog();
    ASSERT_EQ(dlg.m_list->topLevelItemCount(), 2);
    const QTreeWidgetItem* second = dlg.m_list->topLevelItem(1);
    EXPECT_EQ(second->text(0), "DEMO01");
    EXPECT_EQ(second->text(1), "645120");
    EXPECT_TRUE(second->textAlignment(1) & Qt::AlignRight);
    EXPECT_EQ(second->text(2), LocaleDateTimeText(45418.5));
    EXPECT_FALSE(second->text(2).isEmpty());
    EXPECT_EQ(second->text(3), "R-O");
    EXPECT_EQ(second->data(0, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(dlg.m_list->topLevelItem(0)->text(2), "N/A");
    EXPECT_EQ(Control<QLabel>(&dlg, CDataRetrievalDlg::kUsedBytes)->text(), "645420");
    EXPECT_EQ(Control<QLabel>(&dlg, CDataRetrievalDlg::kFreeBytes)->text(), "?");

    // Split off: its size and header controls are off.
    auto* maxSize = Control<QLineEdit>(&dlg, CDataRetrievalDlg::kMaxSize);
    EXPECT_FALSE(maxSize->isEnabled());
    Control<QAbstractButton>(&dlg, CDataRetrievalDlg::kSplit)->click();
    EXPECT_TRUE(maxSize->isEnabled());
    EXPECT_EQ(model.m_split, 1);

    // Dump: the range controls on, the list off; All fills the whole
    // recorder and locks the range.
    auto* amount = Control<QLineEdit>(&dlg, CDataRetrievalDlg::kAmount);
    EXPECT_FALSE(amount->isEnabled());
    Control<QAbstractButton>(&dlg, CDataRetrievalDlg::kDump)->click();
    EXPECT_TRUE(amount->isEnabled());
    EXPECT_FALSE(dlg.m_list->isEnabled());
    Control<QAbstractButton>(&dlg, CDataRetrievalDlg::kAll)->click();
    EXPECT_EQ(amount->text(), "1024");
    EXPECT_FALSE(amount->isEnabled());
    EXPECT_TRUE(Control<QAbstractButton>(&dlg, CDataRetrievalDlg::kIncludeFat)->isChecked());
    // Clearing All puts the amount at 100 instead of leaving the 1024 it had filled in.
    Control<QAbstractButton>(&dlg, CDataRetrievalDlg::kAll)->click();
    EXPECT_EQ(amount->text(), "100");
    // Include FAT locks the offset at 0.
    auto* offset = Control<QLineEdit>(&dlg, CDataRetrievalDlg::kOffset);
    // A value other than 0 is needed here, or the reset by the next click would not show.
    offset->setText("12");
    Control<QAbstractButton>(&dlg, CDataRetrievalDlg::kIncludeFat)->click();
    EXPECT_EQ(offset->text(), "0");
    EXPECT_TRUE(offset->isReadOnly());
}

// "Done" with split set refuses a maximum size below 1 kB and stays open;
// the smallest size, or any size without split, ends the dialog.
TEST_F(RetrievalDlgTest, DoneRefusesASplitSizeBelowOneKib)
{
    // The limit is 1/1024 MB, which is 0.0009765625 exactly and has an exact binary form, so the
    // entry on the limit compares equal and passes. 0.0005 MB is about 524 bytes and is refused.
    // The last case has the same size as the first but no split, so the size does not matter.
    struct Case {
        const char* size;
        bool split;
        bool refused;
    } cases[] = {{"0", true, true}, {"0.0005", true, true}, {"0.0009765625", true, false}, {"0", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        DataRetrievalModel model(comm, files, frame, false);
        model.m_split = c.split;
        CDataRetrievalDlg dlg(model);
        dlg.m_bReadList = false;
        dlg.InitDialog();
        Control<QLineEdit>(&dlg, CDataRetrievalDlg::kMaxSize)->setText(QString::fromLatin1(c.size));
        // The prompt is shared by all the cases of this test, so it is emptied just before OK to
        // count the messages of that click alone.
        prompt.Clear();
        dlg.OnOK();
        EXPECT_EQ(dlg.result() == IDOK, !c.refused);
        ASSERT_EQ(prompt.Count(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(prompt.History().back().text,
                      "The maximum part size must be at least 1 kB (0.0009765625 MB):\rno part of a split file is "
                      "smaller.");
        }
    }
}

TEST_F(RetrievalDlgTest, DumpIsOffWithTheDataLogger)
{
    testsupport::HardwareFields hw;
    hw.recorderSize = 16;
    hw.status = 1 << 4;
    hw.firmwareVersion = "3.50";
    const testsupport::Bytes bytes = testsupport::BuildHardwareConfig(hw);
    std::copy(bytes.begin(), bytes.end(), comm.m_conf.Hardware().begin());
    // Runs after the copy, so that the instrument is classified from the new configuration. The
    // assertion that follows keeps a failed setup from looking like a fault of the Dump button.
    comm.m_conf.ClassifyInstrument();
    ASSERT_TRUE(comm.m_conf.HasTallor());
    DataRetrievalModel model(comm, files, frame, false);
    CDataRetrievalDlg dlg(model);
    dlg.m_bReadList = false;
    dlg.InitDialog();
    EXPECT_FALSE(Control<QAbstractButton>(&dlg, CDataRetrievalDlg::kDump)->isEnabled());
}

TEST_F(RetrievalDlgTest, SdCardRowsInDirectoryOrder)
{
    SdCardModel model(comm, frame);
    // 5000000000 is above the 32-bit limit of 4294967295, so the size column is right only if the
    // size stays 64 bits wide all the way to its text.
    model.m_rows = {{0, "C00001", 5000000000ULL, 45366.5, "00000101"}, {1, "D00001", 12, 45366.6, "00000000"}};
    model.m_space.capacityMb = "7629.39";
    COviRecorderDlg dlg(model);
    dlg.m_bReadList = false;
    dlg.InitDialog();
    ASSERT_EQ(dlg.m_list->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.m_list->topLevelItem(0)->text(1), "5000000000");
    EXPECT_EQ(dlg.m_list->topLevelItem(0)->text(3), "00000101");
    EXPECT_EQ(dlg.m_list->topLevelItem(1)->text(0), "D00001");
    EXPECT_EQ(Control<QLabel>(&dlg, COviRecorderDlg::kCapacityMb)->text(), "7629.39");
}

}  // namespace
