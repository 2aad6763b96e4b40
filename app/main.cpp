#include <QApplication>
#include <QElapsedTimer>

#include "app/deploy_app.h"
#include "app/first_paint_probe.h"
#include "app/main_frame.h"
#include "app/qt_platform.h"
#include "platform/write_signals.h"

int main(int argc, char* argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // A write past the file-size limit of the process (EFBIG) or into a pipe
    // whose reader has gone (EPIPE) must fail like any other write, so that
    // the recording or conversion stops with a message and what is unsaved
    // stays; by default the system would end the program instead.
    plat::IgnoreWriteSignals();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmar"));
    QApplication::setApplicationName(QStringLiteral("QUMO ZLR"));
    QtSettingsStore settings;
    plat::SetSettings(&settings);
    QtPrompt prompt;
    plat::SetPrompt(&prompt);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    int rc = 0;
    {
        CDeployApp deployApp;
        if (deployApp.InitInstance(args)) {
            prompt.SetParent(deployApp.Frame());
            if (FirstPaintProbeWanted())
                ArmFirstPaintProbe(deployApp.Frame(), sinceStart);
            rc = QApplication::exec();
        }
        prompt.SetParent(nullptr);
        deployApp.ExitInstance();
    }
    plat::SetPrompt(nullptr);
    plat::SetSettings(nullptr);
    return rc;
}
