// The companion-deployment dialogs under the offscreen platform: the UTC form
// of the start follows the pickers, and "Details" opens the full summary as
// often as it is clicked without ending the confirmation.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "dialogs/brinemar_dlg.h"
#include "dialogs/confirm_dlg.h"
#include "platform/calendar.h"
#include "support/gui_app.h"
#include "support/scripted.h"
#include "support/temp_dir.h"

namespace {

struct DetailsRun {
    std::string text;
    std::string caption;
};
std::vector<DetailsRun> g_details;

int RecordDetails(QWidget* w)
{
    auto* dlg = static_cast<CConfirmDlg*>(w);
    g_details.push_back({dlg->m_strText, dlg->m_strConfirmCaption});
    return IDOK;
}

TEST(BrinemarDlgTest, UtcFollowsThePickers)
{
    // The zone is set before the application reads it (each test runs in a
    // process of its own).
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    testsupport::GuiApp();
    {
        CBrinemarDeploymentDlg dlg;
        dlg.m_startDate = dlg.m_startTime = plat::OleDateTime(2024, 5, 7, 10, 10, 0).GetDate();
        dlg.InitDialog();
        const QString utc = qobject_cast<QLineEdit*>(FindControl(&dlg, CBrinemarDeploymentDlg::kUtc))->text();
        // The zone's conversion is the platform's; here the zone is UTC itself.
        EXPECT_TRUE(utc.contains(QStringLiteral("10:10"))) << utc.toStdString();
        EXPECT_TRUE(utc.contains(QStringLiteral("2024")) || utc.contains(QStringLiteral("24"))) << utc.toStdString();
        qobject_cast<QTimeEdit*>(FindControl(&dlg, CBrinemarDeploymentDlg::kTime))->setTime(QTime(23, 30, 0));
        const QString later = qobject_cast<QLineEdit*>(FindControl(&dlg, CBrinemarDeploymentDlg::kUtc))->text();
        EXPECT_TRUE(later.contains(QStringLiteral("23:30")) || later.contains(QStringLiteral("11:30")))
            << later.toStdString();
        // The members change only at OK.
        EXPECT_EQ(dlg.m_startTime, plat::OleDateTime(2024, 5, 7, 10, 10, 0).GetDate());
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(BrinemarDlgTest, DetailsOpenEachTimeAndKeepTheConfirmationOpen)
{
    testsupport::GuiApp();
    g_details.clear();
    CConfirmKwDlg dlg;
    dlg.m_strSummary = "Start time (local):\t\t05/07/2024 10:10:00\r\n";
    dlg.m_strDetails = "Deployment   : Online\r\n";
    dlg.m_runDetails = &RecordDetails;
    dlg.show();
    dlg.OnDetailsClick();
    dlg.OnDetailsClick();
    ASSERT_EQ(g_details.size(), 2u);
    for (const DetailsRun& run : g_details) {
        EXPECT_EQ(run.text, "Deployment   : Online\r\n");
        EXPECT_EQ(run.caption, "Ok");
    }
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(qobject_cast<QPushButton*>(FindControl(&dlg, IDOK))->text(), "Start");

    // No details: an empty details dialog.
    dlg.m_strDetails.clear();
    dlg.OnDetailsClick();
    ASSERT_EQ(g_details.size(), 3u);
    EXPECT_TRUE(g_details.back().text.empty());
}

// OK refuses a data folder the files cannot go to, names it and the reason,
// and stays open; a new folder is made and taken.
TEST(BrinemarDlgTest, OkRefusesAnUnusableDataFolder)
{
    testsupport::GuiApp();
    testsupport::ScriptedPrompt prompt;
    testsupport::TempDir dir;
    dir.Write("plain", "a file, not a folder");
    const std::string empty = "Please choose a data folder:\rthe Brinemar data files need a folder of their own.";
    struct Case {
        std::string folder;
        std::string message;   // empty: taken
    } cases[] = {
        {"", empty},
        {"   ", empty},
        {dir.File("plain/data"), "The data folder\r" + dir.File("plain/data") + "\rcannot be created:\rNot a directory"},
        {dir.File("new/data"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        prompt.Clear();
        CBrinemarDeploymentDlg dlg;
        dlg.SetPrompt(&prompt);
        dlg.m_strDataFolder = c.folder;
        dlg.InitDialog();
        dlg.OnOK();
        if (c.message.empty()) {
            EXPECT_EQ(dlg.result(), IDOK);
            EXPECT_EQ(prompt.Count(), 0u);
            EXPECT_EQ(dlg.m_strDataFolder, c.folder);
            // Made, and left as empty as it was.
            EXPECT_TRUE(std::filesystem::is_directory(c.folder));
            EXPECT_TRUE(std::filesystem::is_empty(c.folder));
        } else {
            EXPECT_NE(dlg.result(), IDOK);
            ASSERT_EQ(prompt.Count(), 1u);
            EXPECT_EQ(prompt.History().back().text, c.message);
        }
    }
}

}  // namespace
