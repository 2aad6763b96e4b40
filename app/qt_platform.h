// The GUI's implementations of the platform interfaces: message boxes and
// settings through Qt.
#pragma once

#include <QSettings>
#include <QWidget>

#include <QFont>
#include <QString>

#include "platform/prompt.h"
#include "platform/settings.h"

// The width a message box keeps for its title bar to show the whole title.
int MessageBoxTitleRoom(const QString& title, const QFont& font);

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
