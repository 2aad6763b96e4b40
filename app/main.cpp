#include <QApplication>

#include "app/main_frame.h"
#include "app/qt_platform.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QtSettingsStore settings;
    plat::SetSettings(&settings);
    CMainFrame frame;
    QtPrompt prompt(&frame);
    plat::SetPrompt(&prompt);
    frame.show();
    int rc = app.exec();
    plat::SetPrompt(nullptr);
    plat::SetSettings(nullptr);
    return rc;
}
