// The one QApplication of a GUI test program (tests run with the offscreen
// platform), created on first use. It is never destroyed: destroyed among the
// static objects at exit, it takes down input devices that windows shown by
// the tests registered after the platform plugin was gone.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication& GuiApp()
{
    static int argc = 1;
    static char name[] = "qumo_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace testsupport
