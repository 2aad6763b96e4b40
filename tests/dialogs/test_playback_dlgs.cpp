// The playback, file-mark, filter and mounting dialogs and the data-record
// window under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/data_record_dlg.h"
#include "dialogs/playback_dlgs.h"
#include "document/deploy_doc.h"
#include "document/doc_seams.h"
#include "platform/calendar.h"
#include "platform/settings.h"
#include "support/gui_app.h"
#include "support/recording_files.h"
#include "support/scripted.h"
#include "support/temp_dir.h"

namespace {

using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

class PlaybackDlgsTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::GuiApp(); }
    static void SetText(QWidget* dlg, int id, const QString& text)
    {
        QWidget* w = FindControl(dlg, id);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(text);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            plain->setPlainText(text);
    }
    static QString Text(QWidget* dlg, int id) { return qobject_cast<QLineEdit*>(FindControl(dlg, id))->text(); }
    static void Click(QWidget* dlg, int id) { qobject_cast<QAbstractButton*>(FindControl(dlg, id))->click(); }

    ScriptedPrompt prompt;
    PromptScope scope{prompt};
};

// A file dialog that answers with a chosen path.
class ChosenFile : public FileDialogs {
public:
    bool OpenFile(const std::string& t, const std::string&, const std::string& start, std::string& path) override
    {
        title = t;
        initial = start;
        path = chosen;
        return !chosen.empty();
    }
    bool SaveFile(const std::string&, const std::string&, const std::string&, const std::string&,
                  std::string&) override
    {
        return false;
    }
    std::string BrowseForFolder(const std::string&, const std::string& initial) override { return initial; }
    std::string chosen;
    std::string title;
    std::string initial;
};

}  // namespace

// The limits of the playback rate and the filter time constant: values at
// the limits are taken, values beyond them refused with the range message
// and the dialog stays open.
TEST_F(PlaybackDlgsTest, RangesOfRateAndTimeConstant)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case rates[] = {{"1", true}, {"3600000", true}, {"0", false}, {"3600001", false}, {"fast", false}};
    for (const Case& c : rates) {
        SCOPED_TRACE(c.text);
        CPlaybackDlg dlg(nullptr);
        dlg.InitDialog();
        SetText(&dlg, CPlaybackDlg::kRate, c.text);
        prompt.Clear();
        dlg.OnOK();
        EXPECT_EQ(dlg.result() == IDOK, c.accepted);
        if (c.accepted)
            EXPECT_EQ(dlg.m_nRate, std::stoi(c.text));
        else
            EXPECT_EQ(prompt.Count(), 1u);
    }
    prompt.Clear();
    CPlaybackDlg refused(nullptr);
    refused.InitDialog();
    SetText(&refused, CPlaybackDlg::kRate, "0");
    refused.OnOK();
    EXPECT_EQ(prompt.History().back().text, "Enter an integer between 1 and 3600000.");

    const Case constants[] = {{"65535.0", true}, {"0", true}, {"65535.5", false}, {"-1", false}};
    for (const Case& c : constants) {
        SCOPED_TRACE(c.text);
        CFilterDlg dlg;
        dlg.InitDialog();
        SetText(&dlg, CFilterDlg::kTimeConstant, c.text);
        prompt.Clear();
        dlg.OnOK();
        EXPECT_EQ(dlg.result() == IDOK, c.accepted);
        if (c.accepted)
            EXPECT_DOUBLE_EQ(dlg.m_dTimeConstant, std::stod(c.text));
        else
            EXPECT_EQ(prompt.Count(), 1u);
    }
}

// "..." opens in the folder of the file before, puts the chosen file into its
// edit and writes the rate member back, so a rate typed before browsing
// returns to the preset one; a cancelled file dialog changes nothing.
TEST_F(PlaybackDlgsTest, BrowseWritesTheMembersBack)
{
    ChosenFile files;
    CPlaybackDlg dlg(&files);
    dlg.m_strFile = "/data/old.qmr";
    dlg.m_nRate = 250;
    dlg.InitDialog();
    EXPECT_EQ(Text(&dlg, CPlaybackDlg::kFile), "/data/old.qmr");
    EXPECT_EQ(Text(&dlg, CPlaybackDlg::kRate), "250");
    SetText(&dlg, CPlaybackDlg::kRate, "999");
    Click(&dlg, CPlaybackDlg::kBrowse);   // cancelled
    EXPECT_EQ(Text(&dlg, CPlaybackDlg::kRate), "999");
    files.chosen = "/data/new.qmr";
    Click(&dlg, CPlaybackDlg::kBrowse);
    EXPECT_EQ(files.title, "Playback File");
    // The file dialog opened in the folder of the file before, no name preset.
    EXPECT_EQ(files.initial, "/data/");
    EXPECT_EQ(Text(&dlg, CPlaybackDlg::kFile), "/data/new.qmr");
    EXPECT_EQ(Text(&dlg, CPlaybackDlg::kRate), "250");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strFile, "/data/new.qmr");
}

// A tag keeps its lines; a negative mounting height is taken; text in the
// mounting edit is refused.
TEST_F(PlaybackDlgsTest, TagAndMountingHeight)
{
    CFileMarkDlg mark;
    mark.InitDialog();
    SetText(&mark, CFileMarkDlg::kTag, "buoy 3 in place\nwind rising");
    mark.OnOK();
    EXPECT_EQ(mark.result(), IDOK);
    EXPECT_EQ(mark.m_strTag, "buoy 3 in place\nwind rising");

    CMountingDlg mounting;
    mounting.m_dHeight = 0.75;
    mounting.InitDialog();
    EXPECT_EQ(Text(&mounting, CMountingDlg::kHeight), "0.75");
    SetText(&mounting, CMountingDlg::kHeight, "-2.5");
    mounting.OnOK();
    EXPECT_EQ(mounting.result(), IDOK);
    EXPECT_DOUBLE_EQ(mounting.m_dHeight, -2.5);

    CMountingDlg text;
    text.InitDialog();
    SetText(&text, CMountingDlg::kHeight, "high");
    prompt.Clear();
    text.OnOK();
    EXPECT_NE(text.result(), IDOK);
    EXPECT_EQ(prompt.Count(), 1u);
}

// The data-record window lists a recording's measurements by time, marks
// those with a wave burst, shows the chosen one through the document
// ("&Update" without a choice shows the last chosen), and tells the
// document when it closes.
TEST_F(PlaybackDlgsTest, DataRecordWindowListsAndShows)
{
    testsupport::TempDir dir;
    testsupport::RecordingSpec spec;
    spec.profiles = 3;
    spec.burstsAfter = {1};
    const std::string path = testsupport::WriteRecording(dir.Path(), spec);

    DocAppInfo app;
    plat::MemorySettingsStore store;
    store.WriteProfileString("Settings", "SerialPort", "/nonexistent/ttyS0");
    DocSeams seams{nullptr, nullptr, nullptr, nullptr, &store, nullptr};
    CDeployDoc doc(app, seams);
    doc.m_settings.playbackFile = path;
    doc.m_bDataRecordOpen = true;

    auto* dlg = new CDataRecordDlg(&doc, path);
    QPointer<CDataRecordDlg> alive(dlg);
    dlg->Create();
    EXPECT_EQ(dlg->windowTitle().toStdString(), path);
    // The listing runs in the window's event loop.
    QElapsedTimer clock;
    clock.start();
    while (dlg->Listing() && clock.elapsed() < 10000)
        QApplication::processEvents();
    auto* list = qobject_cast<QListWidget*>(FindControl(dlg, CDataRecordDlg::kList));
    ASSERT_EQ(list->count(), 3);
    EXPECT_FALSE(list->item(0)->text().endsWith(" + wave data"));
    EXPECT_TRUE(list->item(1)->text().endsWith(" + wave data"));
    EXPECT_EQ(list->item(1)->text(), CDataRecordDlg::EntryText(dlg->Scan().Entries()[1]));
    // The time in the user's format: 07:01 of 6 May 2024.
    const QDateTime expected(QDate(2024, 5, 6), QTime(7, 1, 0));
    EXPECT_TRUE(list->item(1)->text().startsWith(QLocale::system().toString(expected, QLocale::ShortFormat)));

    Click(dlg, CDataRecordDlg::kUpdate);   // nothing chosen: position 0
    EXPECT_EQ(doc.m_nDataRecordPos, 0u);
    list->setCurrentRow(2);
    Click(dlg, CDataRecordDlg::kUpdate);
    EXPECT_EQ(doc.m_nDataRecordPos, dlg->Scan().Entries()[2].position);
    EXPECT_NEAR(doc.m_current.m_cell[0].velocity[0], testsupport::RecordingVelocity(spec, 2), 1e-9);
    list->setCurrentRow(1);
    Click(dlg, IDOK);
    EXPECT_EQ(doc.m_nDataRecordPos, dlg->Scan().Entries()[1].position);
    EXPECT_FALSE(doc.m_bDataRecordOpen);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// A file that cannot be listed gives its message and an empty window; Stop
// ends the listing with what was listed so far.
TEST_F(PlaybackDlgsTest, DataRecordWindowOnAMissingFileAndStop)
{
    CDataRecordDlg missing(nullptr, "/nonexistent/data.qmr");
    missing.InitDialog();
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History().back().text, "/nonexistent/data.qmr\rFile not found.");
    EXPECT_EQ(qobject_cast<QListWidget*>(FindControl(&missing, CDataRecordDlg::kList))->count(), 0);
    EXPECT_FALSE(missing.Listing());

    testsupport::TempDir dir;
    testsupport::RecordingSpec spec;
    spec.profiles = 3000;
    CDataRecordDlg dlg(nullptr, testsupport::WriteRecording(dir.Path(), spec));
    dlg.InitDialog();
    EXPECT_TRUE(dlg.Listing());
    EXPECT_TRUE(FindControl(&dlg, CDataRecordDlg::kStop)->isVisibleTo(&dlg));
    Click(&dlg, CDataRecordDlg::kStop);
    EXPECT_FALSE(dlg.Listing());
    EXPECT_FALSE(FindControl(&dlg, CDataRecordDlg::kStop)->isVisibleTo(&dlg));
    EXPECT_LT(dlg.Scan().Entries().size(), 3000u);
}
