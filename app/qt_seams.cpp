/*
 * Asks the user for files, folders and fonts, and shows the about box, through modal Qt dialogs
 * that hold the caller until they are closed. The path and font arguments are written only after
 * the user accepts, so a cancelled dialog leaves the caller's values alone. The three file methods
 * share the FileDialogStart instance: each gets its starting path there before the dialog opens
 * and reports the choice back afterwards.
 */
#include "app/qt_seams.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/main_frame.h"
#include "dialogs/qt_text.h"
#include "document/commands.h"
#include "document/file_dialog_start.h"
#include "platform/format.h"
#include "platform/string_table.h"

#ifndef QUMO_WEB_ADDRESS
// Applies only when the build has not defined the address itself.
#define QUMO_WEB_ADDRESS ""
#endif
#ifndef QUMO_SUPPORT_ADDRESS
#define QUMO_SUPPORT_ADDRESS ""
#endif

bool QtFileDialogs::OpenFile(const std::string& title, const std::string& filter, const std::string& initialPath,
                             std::string& path)
{
    const std::string start = FileDialogStart::Instance().StartPath(initialPath);
    QString chosen = QFileDialog::getOpenFileName(parent_, QString::fromStdString(title),
                                                  QString::fromStdString(start), QtFilter(filter));
    // An empty name is how Qt reports a cancelled dialog; nothing is remembered then.
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    FileDialogStart::Instance().RememberFile(path);
    return true;
}

bool QtFileDialogs::SaveFile(const std::string& title, const std::string& filter, const std::string& defaultExt,
                             const std::string& initialPath, std::string& path)
{
    const std::string start = FileDialogStart::Instance().StartPath(initialPath);
    // A dialog object rather than Qt's static save function, which has no way to take a default
    // suffix.
    QFileDialog dialog(parent_, QString::fromStdString(title), QString::fromStdString(start),
                       QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The extension may come with or without its dot: ".txt" and "txt" both end as "txt".
    QString ext = QString::fromStdString(defaultExt);
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    // A name is filled in only when the caller proposed one; without it, start serves just as the
    // place to open at.
    if (!initialPath.empty())
        dialog.selectFile(QString::fromStdString(start));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    FileDialogStart::Instance().RememberFile(path);
    return true;
}

// Cancelling hands back initialFolder, so a caller that stores the result keeps the folder it had.
std::string QtFileDialogs::BrowseForFolder(const std::string& title, const std::string& initialFolder)
{
    QString chosen = QFileDialog::getExistingDirectory(
        parent_, QString::fromStdString(title),
        QString::fromStdString(FileDialogStart::Instance().StartPath(initialFolder)));
    if (chosen.isEmpty())
        return initialFolder;
    FileDialogStart::Instance().RememberFolder(chosen.toStdString());
    return chosen.toStdString();
}

// The dialog lives on the stack and owns its labels, buttons and layouts, so they go with it on
// return. The result is OK however the box is closed, as it asks nothing.
DialogResult QtDialogHost::RunAbout(const AboutModel& model)
{
    QDialog dialog(parent_);
    dialog.setObjectName(QStringLiteral("dlg100"));
    dialog.setWindowTitle(QString::fromStdString(plat::Format(plat::LoadString(IDS_ABOUT_CAPTION).c_str(),
                                                              model.title.c_str())));
    auto* icon = new QLabel(&dialog);
    icon->setObjectName(QStringLiteral("ctl1135"));
    icon->setPixmap(CommandIcon(cmd::kUseExisting, 32).pixmap(32, 32));
    auto* name = new QLabel(QString::fromStdString(model.title + plat::LoadString(IDS_ABOUT_SUBTITLE)), &dialog);
    name->setObjectName(QStringLiteral("ctl1131"));
    auto* version = new QLabel(QString::fromStdString(model.version), &dialog);
    version->setObjectName(QStringLiteral("ctl1134"));
    // Has no parent yet; row takes it over below, and row in turn goes to the dialog's layout.
    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    // Adds one clickable line under the version. The scheme goes into the target only, so a mail
    // link shows the bare address without "mailto:".
    auto link = [&dialog, text](const char* address, const char* scheme, const char* tip, const char* objectName) {
        if (address[0] == '\0')
            return;
        // Both values go into a single arg call: with two chained calls, a "%" followed by a digit
        // in the first value could be taken for a placeholder by the second.
        auto* label = new QLabel(QStringLiteral("<a href=\"%1%2\">%2</a>").arg(QString::fromUtf8(scheme),
                                                                              QString::fromUtf8(address)),
                                 &dialog);
        label->setObjectName(QString::fromUtf8(objectName));
        label->setOpenExternalLinks(true);
        label->setToolTip(QString::fromUtf8(tip));
        text->addWidget(label);
    };
    link(QUMO_WEB_ADDRESS, "", "Visit Velmar site", "ctl1589");
    link(QUMO_SUPPORT_ADDRESS, "mailto:", "Send e-mail to Velmar", "ctl1590");
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(buttons);
    dialog.exec();
    return DialogResult::OK;
}

DialogResult QtDialogHost::ChooseFont(LogFont& font)
{
    bool ok = false;
    // Cancelling still returns a usable font, so only ok tells whether the user chose one.
    QFont chosen = QFontDialog::getFont(&ok, FontFromLogFont(font, parent_ != nullptr ? parent_->font() : QFont()),
                                        parent_);
    if (!ok)
        return DialogResult::Cancel;
    font = LogFontFromFont(chosen);
    return DialogResult::OK;
}
