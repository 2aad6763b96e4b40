/*
 * Puts the program's Windows-style prompts and profile settings on top of Qt. A prompt builds one
 * PromptBox per question; the box turns the flag bits into icon, buttons and default button, and
 * Answer turns the button pressed back into an ID code. MessageBoxText puts zero-width breaks into
 * long runs and the box's clipboard handler takes them out again, so both must use the same
 * kBreak. In the settings store, reads, writes and removal build their key through Key, so a value
 * is found under the name it was written with.
 */
#include "app/qt_platform.h"

#include <QByteArray>
#include <QClipboard>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>

#include "dialogs/qt_text.h"
#include "platform/string_table.h"

// Measures in bold because bold text usually runs wider than the box's own font, then adds a fixed
// allowance: a title 200 pixels wide asks for 340.
int MessageBoxTitleRoom(const QString& title, const QFont& font)
{
    // The window manager draws the title in a bold face beside its menu
    // and its three buttons.
    QFont bold(font);
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 140;
}

namespace {

constexpr QChar kBreak(0x200B);   // zero-width space: a place to break, shown as nothing

}  // namespace

// Works run by run, a run being the characters between two white spaces. A run of 40 is copied
// whole; one of 41 letters gets a break after the 16th and the 32nd.
QString MessageBoxText(const std::string& text)
{
    // Converted first, so that run lengths are counted on the text as displayed.
    const QString shown = DisplayText(text);
    // Runs up to this long wrap as words do; longer ones get places to break.
    constexpr int kLongRun = 40;
    constexpr int kStretch = 16;
    QString out;
    // The extra eighth is only a guess at the room for breaks; a text with many slashes just makes
    // the string grow.
    out.reserve(shown.size() + shown.size() / 8);
    int i = 0;
    while (i < shown.size()) {
        // White space is copied one character at a time, so line breaks and double spaces survive.
        if (shown[i].isSpace()) {
            out += shown[i++];
            continue;
        }
        int end = i;
        while (end < shown.size() && !shown[end].isSpace())
            ++end;
        if (end - i <= kLongRun) {
            out += QStringView(shown).mid(i, end - i);
            i = end;
            continue;
        }
        int sinceBreak = 0;
        for (; i < end; ++i) {
            out += shown[i];
            ++sinceBreak;
            // Never inside a character of two code units or before a mark
            // that belongs to the character before it.
            const bool inside = shown[i].isHighSurrogate() || (i + 1 < end && shown[i + 1].isMark());
            // No break follows the last character of a run, since the white space or the end of
            // the text comes next. The test is >= and not ==, because a break held back by a
            // surrogate pair or a mark has to come at the next allowed place, when the count is
            // already past 16.
            if (i + 1 < end && !inside && (shown[i] == QLatin1Char('/') || sinceBreak >= kStretch)) {
                out += kBreak;
                sinceBreak = 0;
            }
        }
    }
    return out;
}

PromptBox::PromptBox(QWidget* parent, const std::string& text, UINT flags, const std::string& caption)
    : QMessageBox(parent), flags_(flags)
{
    // Text of the box copied while it is up (where the style lets its text
    // be selected) loses the places to break, so a copied path is the path.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // Setting the clipboard raises this signal again; the second time no break is left in the
        // text and the handler returns at once. The box as context object ends the connection when
        // the box is destroyed.
        connect(clipboard, &QClipboard::changed, this, [clipboard, plain = DisplayText(text)](QClipboard::Mode mode) {
            QString copied = clipboard->text(mode);
            if (!copied.contains(kBreak))
                return;
            copied.remove(kBreak);
            // Only text that is part of this message is rewritten; zero-width spaces copied from
            // elsewhere stay as they are.
            if (plain.contains(copied))
                clipboard->setText(copied, mode);
        });
    }
    setWindowTitle(DisplayText(caption.empty() ? plat::LoadString(AFX_IDS_APP_TITLE) : caption));
    setText(MessageBoxText(text));
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: setIcon(QMessageBox::Information); break;
    default: break;
    }
    // The order within each list matters: the default button is picked by its index here, and
    // Answer searches the same list.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons_ = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons_ = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons_ = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons_ = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons_ = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons_ = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const auto& b : buttons_)
        all |= b.qt;
    setStandardButtons(all);
    // The default-button bits count from 0 once shifted: MB_DEFBUTTON2 is 0x100 and gives 1, which
    // is No in a MB_YESNO box. An index past the list leaves the choice of default to Qt.
    std::size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons_.size())
        setDefaultButton(buttons_[def].qt);
    // A short message makes a narrow box, whose title bar would cut the
    // title: the box is at least as wide as its title needs.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addItem(new QSpacerItem(MessageBoxTitleRoom(windowTitle(), font()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

// A result that matches none of the box's buttons is answered by type: IDOK for MB_OK, IDNO for
// MB_YESNO, which has no Cancel, and IDCANCEL for the others.
int PromptBox::Answer(int chosen) const
{
    for (const auto& b : buttons_)
        if (chosen == b.qt)
            return b.answer;
    // Closed with Escape or the window's close button.
    return (flags_ & MB_TYPEMASK) == MB_OK ? IDOK : (flags_ & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
}

int QtPrompt::MessageBox(const std::string& text, UINT flags, const std::string& caption)
{
    PromptBox box(parent_, text, flags, caption);
    return box.Answer(box.exec());
}

// The two names decide where the INI file lies, so changing either one makes the program look for
// its settings in another file.
QtSettingsStore::QtSettingsStore() : settings_(QSettings::IniFormat, QSettings::UserScope, "Velmar", "QUMO ZLR") {}

QtSettingsStore::QtSettingsStore(const QString& iniPath) : settings_(iniPath, QSettings::IniFormat) {}

// QSettings separates groups with "/", so the section "A\B" with the entry "C" becomes "A/B/C". An
// empty entry names the section itself, which is what Remove needs to drop a whole section.
QString QtSettingsStore::Key(const std::string& section, const std::string& entry)
{
    QString s = QString::fromStdString(section);
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return entry.empty() ? s : s + QLatin1Char('/') + QString::fromStdString(entry);
}

// The default stands in only for a missing key; a stored empty string comes back empty.
std::string QtSettingsStore::GetProfileString(const std::string& section, const std::string& entry,
                                              const std::string& defaultValue)
{
    QVariant v = settings_.value(Key(section, entry));
    if (!v.isValid())
        return defaultValue;
    return v.toString().toStdString();
}

// Read through text because an INI file keeps no number type: a value set in this run and one
// loaded from the file then take the same path.
int QtSettingsStore::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue)
{
    QVariant v = settings_.value(Key(section, entry));
    if (!v.isValid())
        return defaultValue;
    return plat::ProfileIntFromText(v.toString().toStdString(), defaultValue);
}

// On false the caller's data is left untouched; otherwise its old content is replaced, not
// appended to.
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

// QSettings removes a key together with everything below it, so an empty entry clears the section
// and its subsections. With the section empty as well, the key is empty and all the settings go.
void QtSettingsStore::Remove(const std::string& section, const std::string& entry)
{
    settings_.remove(Key(section, entry));
}
