// The disk-recording file settings dialog under the offscreen platform: the
// controls follow the rules as boxes are clicked, the limit is checked, the
// browse button gives the base name, Start ends like OK.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "dialogs/disk_files_dlg.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace
{

using testsupport::GuiApp;
using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

// The dialog with a scripted browse.
class TestDiskFilesDlg : public CDiskFilesDlg
{
public:
    std::string chosen;
    int browses = 0;

protected:
    bool ChooseFile(std::string& path) override
    {
        ++browses;
        path = chosen;
        return !chosen.empty();
    }
};

class DiskFilesDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { GuiApp(); }
    static void Click(QWidget* dlg, int id) { qobject_cast<QAbstractButton*>(FindControl(dlg, id))->click(); }
    static bool Enabled(QWidget* dlg, int id) { return FindControl(dlg, id)->isEnabled(); }
    static bool Checked(QWidget* dlg, int id)
    {
        return qobject_cast<QAbstractButton*>(FindControl(dlg, id))->isChecked();
    }
    static void Prepare(CDiskFilesDlg& dlg)
    {
        dlg.m_strBaseName = "/data/run";
        dlg.m_bBinary = 1;
        dlg.m_bAscii = 1;
        dlg.m_bWaveSpectrum = 1;
        dlg.m_nMaxLength = 10000;
        dlg.m_nUnit = 2;
        dlg.m_nOnMaxSize = 1;
        dlg.m_bAppend = 1;
        dlg.m_bMarker = 1;
    }

    ScriptedPrompt prompt;
    PromptScope scope{prompt};
};

TEST_F(DiskFilesDlgTest, ControlsFollowTheChoices)
{
    for (bool wp : {false, true}) {
        SCOPED_TRACE(wp ? "with wave processing" : "without");
        TestDiskFilesDlg dlg;
        Prepare(dlg);
        dlg.m_bWaveProcessing = wp;
        dlg.InitDialog();
        using D = CDiskFilesDlg;
        EXPECT_EQ(FindControl(&dlg, D::kWaveSpectrum)->isVisibleTo(&dlg), wp);
        EXPECT_EQ(dlg.m_cbUnit->currentText(), "minutes");
        EXPECT_EQ(dlg.m_cbUnit->count(), 4);
        EXPECT_FALSE(Enabled(&dlg, D::kMaxLength)); // no limit yet
        EXPECT_TRUE(Enabled(&dlg, D::kMarker));

        // ASCII off: the spectrum box is disabled but keeps its mark.
        Click(&dlg, D::kAscii);
        EXPECT_FALSE(Enabled(&dlg, D::kWaveSpectrum));
        EXPECT_TRUE(Checked(&dlg, D::kWaveSpectrum));
        EXPECT_EQ(dlg.m_bWaveSpectrum, 1);

        // A limit that stops the recording: append and marker cleared, names free.
        Click(&dlg, D::kMaxSize);
        EXPECT_TRUE(Enabled(&dlg, D::kMaxLength));
        EXPECT_TRUE(Enabled(&dlg, D::kAutoName));
        EXPECT_FALSE(Enabled(&dlg, D::kAppend));
        EXPECT_FALSE(Checked(&dlg, D::kAppend));
        EXPECT_FALSE(Checked(&dlg, D::kMarker));
        EXPECT_FALSE(Checked(&dlg, D::kAutoName));

        // New files at the limit: date and time forced into their names.
        Click(&dlg, D::kCreateNew);
        EXPECT_TRUE(Checked(&dlg, D::kAutoName));
        EXPECT_FALSE(Enabled(&dlg, D::kAutoName));
        EXPECT_FALSE(Enabled(&dlg, D::kFormatText));
        EXPECT_EQ(dlg.m_bAutoName, 1);
    }
}

TEST_F(DiskFilesDlgTest, LimitIsChecked)
{
    struct Case {
        const char* text;
        bool accepted;
        const char* message;
    } cases[] = {
        {"1", true, ""},
        {"4294967295", true, ""},
        {"0", false, "Enter an integer between 1 and 4294967295."},
        {"x12", false, "Enter a positive integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestDiskFilesDlg dlg;
        Prepare(dlg);
        dlg.InitDialog();
        prompt.Clear();
        qobject_cast<QLineEdit*>(FindControl(&dlg, CDiskFilesDlg::kMaxLength))->setText(c.text);
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), c.accepted ? IDOK : 0);
        EXPECT_EQ(prompt.Count() ? prompt.History().back().text : std::string(), c.message);
    }
    // A limit of 0 handed in is reported as the dialog opens.
    TestDiskFilesDlg dlg;
    Prepare(dlg);
    dlg.m_nMaxLength = 0;
    prompt.Clear();
    dlg.InitDialog();
    ASSERT_GE(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text, "Enter an integer between 1 and 4294967295.");
}

TEST_F(DiskFilesDlgTest, BrowseStartAndCancel)
{
    TestDiskFilesDlg dlg;
    Prepare(dlg);
    dlg.InitDialog();
    dlg.chosen = "/data/deep/run1.qmr";
    Click(&dlg, CDiskFilesDlg::kBrowse);
    EXPECT_EQ(dlg.m_strBaseName, "/data/deep/run1");
    EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(&dlg, CDiskFilesDlg::kBaseName))->text(), "/data/deep/run1");
    dlg.chosen.clear(); // cancelled: the name stays
    Click(&dlg, CDiskFilesDlg::kBrowse);
    EXPECT_EQ(dlg.m_strBaseName, "/data/deep/run1");
    EXPECT_EQ(dlg.browses, 2);

    Click(&dlg, CDiskFilesDlg::kStart);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_bStart, 1);

    TestDiskFilesDlg other;
    Prepare(other);
    other.InitDialog();
    Click(&other, IDCANCEL);
    EXPECT_EQ(other.result(), IDCANCEL);
    EXPECT_EQ(other.m_bStart, 0);
}

// "Start" without a base name (or with blanks only) says what is missing
// and keeps the dialog open on the name; OK stores the empty name.
TEST_F(DiskFilesDlgTest, StartNeedsABaseName)
{
    for (const char* name : {"", "   "}) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        TestDiskFilesDlg dlg;
        dlg.SetPrompt(&prompt);
        Prepare(dlg);
        dlg.m_strBaseName = name;
        dlg.InitDialog();
        prompt.Clear();
        Click(&dlg, CDiskFilesDlg::kStart);
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(dlg.m_bStart, 0);
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_EQ(prompt.History()[0].text, "Enter a base name and folder for the recorded data files.");

        qobject_cast<QLineEdit*>(FindControl(&dlg, CDiskFilesDlg::kBaseName))->setText(QStringLiteral("/data/run9"));
        Click(&dlg, CDiskFilesDlg::kStart);
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.m_strBaseName, "/data/run9");
        EXPECT_EQ(dlg.m_bStart, 1);
    }
    TestDiskFilesDlg ok;
    ok.SetPrompt(&prompt);
    Prepare(ok);
    ok.m_strBaseName.clear();
    ok.InitDialog();
    prompt.Clear();
    Click(&ok, IDOK);
    EXPECT_EQ(ok.result(), IDOK);
    EXPECT_EQ(prompt.Count(), 0u);
}

} // namespace
