/*
 * Wraps Qt's folder dialog and shares its start folder through FileDialogStart.
 */
#include "dialogs/folder_choice.h"

#include <QFileDialog>

#include "document/file_dialog_start.h"

QString ChooseFolder(QWidget* parent, const QString& title, const QString& current)
{
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, title, QString::fromStdString(FileDialogStart::Instance().StartPath(current.toStdString())));
    // Cancelling gives an empty string, which must not replace the remembered folder.
    if (!chosen.isEmpty())
        FileDialogStart::Instance().RememberFolder(chosen.toStdString());
    return chosen;
}
