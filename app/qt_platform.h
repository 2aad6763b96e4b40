// The GUI's implementations of the platform interfaces: message boxes and
// settings through Qt.
#pragma once

#include <QMessageBox>
#include <QSettings>
#include <QWidget>

#include <vector>

#include <QFont>
#include <QString>

#include "platform/prompt.h"
#include "platform/settings.h"

// The width a message box keeps for its title bar to show the whole title.
int MessageBoxTitleRoom(const QString& title, const QFont& font);

// A text as a message box shows it: "\r" line breaks as new lines, and a
// long run without spaces (a path, a file name of 255 bytes) given places
// to break (zero-width spaces, after each "/" and at least every 16
// characters), so that the box wraps it instead of cutting it off at the
// screen's edge. Ordinary words are left as they are.
QString MessageBoxText(const std::string& text);

// The message box of a prompt: text, icon and buttons from the Windows
// flags, at least as wide as its title needs. Text copied from it has no
// places to break in it, so a copied path is the path.
class PromptBox : public QMessageBox {
public:
    PromptBox(QWidget* parent, const std::string& text, UINT flags, const std::string& caption);
    // The answer (IDOK, IDYES, ...) for what exec() returned.
    int Answer(int chosen) const;

private:
    struct Button {
        QMessageBox::StandardButton qt;
        int answer;
    };
    std::vector<Button> buttons_;
    UINT flags_;
};

class QtPrompt : public plat::Prompt {
public:
    explicit QtPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    int MessageBox(const std::string& text, UINT flags, const std::string& caption) override;

private:
    QWidget* parent_;
};

// Settings in an INI file under the user's configuration folder.
class QtSettingsStore : public plat::SettingsStore {
public:
    QtSettingsStore();
    // For tests: a given INI file.
    explicit QtSettingsStore(const QString& iniPath);

    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue = {}) override;
    int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) override;
    bool GetProfileBinary(const std::string& section, const std::string& entry,
                          std::vector<std::uint8_t>& data) override;
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value) override;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value) override;
    bool WriteProfileBinary(const std::string& section, const std::string& entry,
                            const std::vector<std::uint8_t>& data) override;
    void Remove(const std::string& section, const std::string& entry = {}) override;

private:
    static QString Key(const std::string& section, const std::string& entry);
    QSettings settings_;
};
