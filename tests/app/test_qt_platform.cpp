#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/main_frame.h"
#include "app/qt_platform.h"
#include "support/gui_app.h"
#include "support/temp_dir.h"

namespace {

QApplication& App()
{
    return testsupport::GuiApp();
}

TEST(MainFrame, TitleWithoutADocument)
{
    App();
    CMainFrame frame;
    EXPECT_EQ(frame.windowTitle().toStdString(), "QUMO - Zenith Level Ranging - v2.00.02");
}

TEST(QtSettingsStore, ProfileOperationsSurviveAReopen)
{
    App();
    testsupport::TempDir dir;
    const QString ini = QString::fromStdString(dir.File("qumo.ini"));
    {
        QtSettingsStore s(ini);
        s.WriteProfileInt("Settings", "Baud", 115200);
        s.WriteProfileString("Settings", "Port", "/dev/ttyUSB0");
        s.WriteProfileBinary("Settings", "WindowPos", {0, 1, 2, 255});
        s.WriteProfileInt("Settings\\CT", "Baud", 9600);
        s.WriteProfileString("Settings", "Corrupt", "9x");
    }
    QtSettingsStore s(ini);
    EXPECT_EQ(s.GetProfileInt("Settings", "Baud", 0), 115200);
    EXPECT_EQ(s.GetProfileString("Settings", "Port"), "/dev/ttyUSB0");
    EXPECT_EQ(s.GetProfileInt("Settings\\CT", "Baud", 0), 9600);
    EXPECT_EQ(s.GetProfileInt("Settings", "Corrupt", 7), 7);
    EXPECT_EQ(s.GetProfileInt("Settings", "Missing", -1), -1);
    std::vector<std::uint8_t> bin;
    ASSERT_TRUE(s.GetProfileBinary("Settings", "WindowPos", bin));
    EXPECT_EQ(bin, (std::vector<std::uint8_t>{0, 1, 2, 255}));
    s.Remove("Settings");
    EXPECT_EQ(s.GetProfileInt("Settings\\CT", "Baud", 1), 1);
}

TEST(QtPrompt, MapsButtonsToAnswersAndShowsLineBreaks)
{
    App();
    QtPrompt prompt;
    QString shownText;
    // Press the second button of the box once it is up.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shownText = box->text();
                box->button(QMessageBox::No)->click();
            }
        }
    });
    EXPECT_EQ(prompt.MessageBox("Stop data collection?\rNow?", MB_YESNO | MB_ICONQUESTION, ""), IDNO);
    EXPECT_EQ(shownText, QString("Stop data collection?\nNow?"));
}

TEST(QtPrompt, AShortMessageKeepsRoomForItsTitle)
{
    App();
    QtPrompt prompt;
    const std::string title = "Deployment planning - configuration check";
    int width = 0;
    int wanted = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                width = box->width();
                wanted = MessageBoxTitleRoom(box->windowTitle(), box->font());
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    EXPECT_EQ(prompt.MessageBox("Done.", MB_OK, title), IDOK);
    // A bold title of 41 characters needs far more than the 5 of the text.
    EXPECT_GT(wanted, QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(title)));
    EXPECT_GE(width, wanted);
}

}  // namespace
