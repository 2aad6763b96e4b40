#include "app/qt_opener.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

void QtDesktopOpener::Start(const std::vector<std::string>& argv, Ended ended)
{
    if (argv.empty()) {
        ended(OpenerEnd{});
        return;
    }
    // The error output goes to a temporary file rather than a pipe: a viewer
    // that the opener leaves running inherits it and must not meet a closed
    // pipe once the opener's end has been read.
    auto errors = std::make_shared<QTemporaryFile>();
    // No parent: a viewer still open when the program ends is left running.
    auto* process = new QProcess;
    process->setProgram(QString::fromStdString(argv.front()));
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i)
        arguments << QString::fromStdString(argv[i]);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    if (errors->open())
        process->setStandardErrorFile(errors->fileName());
    else
        process->setStandardErrorFile(QProcess::nullDevice());
    ++m_running;
    // finished and a failed start each end the program once.
    auto report = [this, process, ended](OpenerEnd end) {
        process->disconnect();
        process->deleteLater();
        --m_running;
        ended(end);
    };
    QObject::connect(process, &QProcess::finished, [report, errors](int exitCode, QProcess::ExitStatus status) {
        OpenerEnd end;
        end.started = true;
        end.exitCode = status == QProcess::NormalExit ? exitCode : -1;
        errors->seek(0);
        end.message = LastErrorLine(errors->readAll().toStdString());
        report(end);
    });
    QObject::connect(process, &QProcess::errorOccurred, [report, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        OpenerEnd end;
        end.message = process->errorString().toStdString();
        report(end);
    });
    process->start();
}
