#include <QApplication>

#include "app/deploy_app.h"
#include "app/main_frame.h"
#include "app/qt_platform.h"

int main(int argc, char* argv[])
{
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
            rc = QApplication::exec();
        }
        prompt.SetParent(nullptr);
        deployApp.ExitInstance();
    }
    plat::SetPrompt(nullptr);
    plat::SetSettings(nullptr);
    return rc;
}
