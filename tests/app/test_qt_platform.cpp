#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QRect>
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

TEST(QtPrompt, ALongPathWrapsWithinTheScreenAndCopiesWhole)
{
    // A download's message names a file of 255 bytes and its part file: the
    // box wraps them within the screen (a name without spaces has no place
    // to break of its own), shows every character, and what is copied of
    // its text (where the style lets it be selected) is the text as it was,
    // without the places to break.
    App();
    const std::string folder = "/home/observer/deployments/harbour-mouth-2024/recorder/";
    const std::string name = folder + std::string(251, 'n') + ".qmr";
    const std::string part = folder + std::string(241, 'n') + "~3f9c2a7e.part";
    const std::string text = name + "\rUnable to write the retrieved data:\rwrite failed: No space left on device"
                                    "\rThe data read are kept in:\r" + part;
    PromptBox box(nullptr, text, MB_OK | MB_ICONEXCLAMATION, "");
    box.show();
    QApplication::processEvents();
    EXPECT_LE(box.frameGeometry().width(), box.screen()->availableGeometry().width());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // Every line fits the label: none runs past its edge and is cut off.
    const QRect lines = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                          Qt::TextWordWrap, label->text());
    EXPECT_LE(lines.width(), label->width());
    EXPECT_LE(lines.height(), label->height());
    EXPECT_GE(lines.height(), 8 * label->fontMetrics().height());   // wrapped onto many lines
    QString shown = label->text();
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, QString::fromStdString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(label->text());   // as a copy of the selected text would
    EXPECT_EQ(clipboard->text(), shown);
    box.hide();
}

TEST(QtPrompt, OnlyLongRunsGetPlacesToBreak)
{
    const QChar zw(0x200B);
    struct Case {
        const char* name;
        std::string text;
        QString shown;
    } cases[] = {
        {"words and line breaks", "Stop data collection?\rNow?", "Stop data collection?\nNow?"},
        {"a short path", "Saved in /tmp/site.dep", "Saved in /tmp/site.dep"},
        {"40 characters", std::string(40, 'a'), QString(40, QLatin1Char('a'))},
        {"a long path: after each slash", "/srv/deployments/harbour/site_2024_03.qmr",
         QString("/") + zw + "srv/" + zw + "deployments/" + zw + "harbour/" + zw + "site_2024_03.qmr"},
        {"a long name: every 16 characters", std::string(41, 'n'),
         QString(16, QLatin1Char('n')) + zw + QString(16, QLatin1Char('n')) + zw + QString(9, QLatin1Char('n'))},
        // A character of two code units and one with a combining mark stay whole.
        {"never inside a character", std::string(15, 'x') + "\xF0\x9F\x8C\x8A" + std::string(15, 'y') + "e\xCC\x81" +
                                         std::string(12, 'z'),
         QString(15, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x8C\x8A") + zw + QString(15, QLatin1Char('y')) +
             QString::fromUtf8("e\xCC\x81") + zw + QString(12, QLatin1Char('z'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageBoxText(c.text), c.shown);
    }
}

}  // namespace
