// The one QApplication of a GUI benchmark, offscreen unless a platform is
// chosen. Never destroyed: tearing the GUI down among the exit handlers of
// Qt's own statics crashes.
#pragma once

#include <QApplication>

inline QApplication& BenchApp()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
