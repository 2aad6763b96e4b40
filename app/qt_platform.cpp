#include "app/qt_platform.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "dialogs/qt_text.h"
#include "platform/string_table.h"

int MessageBoxTitleRoom(const QString& title, const QFont& font)
{
    // The window manager draws the title in a bold face beside its menu
    // and its three buttons.
    QFont bold(font);
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 140;
}

int QtPrompt::MessageBox(const std::string& text, UINT flags, const std::string& caption)
{
    QMessageBox box(parent_);
    box.setWindowTitle(DisplayText(caption.empty() ? plat::LoadString(AFX_IDS_APP_TITLE) : caption));
    box.setText(DisplayText(text));
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button {
        QMessageBox::StandardButton qt;
        int answer;
    };
    std::vector<Button> buttons;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const auto& b : buttons)
        all |= b.qt;
    box.setStandardButtons(all);
    std::size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].qt);
    // A short message makes a narrow box, whose title bar would cut the
    // title: the box is at least as wide as its title needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(MessageBoxTitleRoom(box.windowTitle(), box.font()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    int chosen = box.exec();
    for (const auto& b : buttons)
        if (chosen == b.qt)
            return b.answer;
    // Closed with Escape or the window's close button.
    return (flags & MB_TYPEMASK) == MB_OK ? IDOK : (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
}

QtSettingsStore::QtSettingsStore() : settings_(QSettings::IniFormat, QSettings::UserScope, "Velmar", "QUMO ZLR") {}

QtSettingsStore::QtSettingsStore(const QString& iniPath) : settings_(iniPath, QSettings::IniFormat) {}

QString QtSettingsStore::Key(const std::string& section, const std::string& entry)
{
    QString s = QString::fromStdString(section);
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return entry.empty() ? s : s + QLatin1Char('/') + QString::fromStdString(entry);
}

std::string QtSettingsStore::GetProfileString(const std::string& section, const std::string& entry,
                                              const std::string& defaultValue)
{
    QVariant v = settings_.value(Key(section, entry));
    if (!v.isValid())
        return defaultValue;
    return v.toString().toStdString();
}

int QtSettingsStore::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue)
{
    QVariant v = settings_.value(Key(section, entry));
    if (!v.isValid())
        return defaultValue;
    return plat::ProfileIntFromText(v.toString().toStdString(), defaultValue);
}

bool QtSettingsStore::GetProfileBinary(const std::string& section, const std::string& entry,
                                       std::vector<std::uint8_t>& data)
{
    QVariant v = settings_.value(Key(section, entry));
    if (!v.isValid())
        return false;
    QByteArray bytes = v.toByteArray();
    data.assign(bytes.begin(), bytes.end());
    return true;
}

bool QtSettingsStore::WriteProfileString(const std::string& section, const std::string& entry,
                                         const std::string& value)
{
    settings_.setValue(Key(section, entry), QString::fromStdString(value));
    return settings_.status() == QSettings::NoError;
}

bool QtSettingsStore::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    settings_.setValue(Key(section, entry), value);
    return settings_.status() == QSettings::NoError;
}

bool QtSettingsStore::WriteProfileBinary(const std::string& section, const std::string& entry,
                                         const std::vector<std::uint8_t>& data)
{
    settings_.setValue(Key(section, entry),
                       QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    return settings_.status() == QSettings::NoError;
}

void QtSettingsStore::Remove(const std::string& section, const std::string& entry)
{
    settings_.remove(Key(section, entry));
}
