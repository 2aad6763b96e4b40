// The one QApplication of a GUI test program (tests run with the offscreen
// platform), created on first use.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication& GuiApp()
{
    static int argc = 1;
    static char name[] = "qumo_gui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing the GUI down among the exit handlers of Qt's
    // own statics crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace testsupport
