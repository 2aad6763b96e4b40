// The per-user settings store with the profile operations: text, integer and
// binary values in named sections. A missing value gives the caller's default.
// The GUI backs it with QSettings; tests and tools use the in-memory store.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plat {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual std::string GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue = {}) = 0;
    virtual int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) = 0;
    // False (and data untouched) when the value is missing.
    virtual bool GetProfileBinary(const std::string& section, const std::string& entry,
                                  std::vector<std::uint8_t>& data) = 0;

    virtual bool WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value) = 0;
    virtual bool WriteProfileInt(const std::string& section, const std::string& entry, int value) = 0;
    virtual bool WriteProfileBinary(const std::string& section, const std::string& entry,
                                    const std::vector<std::uint8_t>& data) = 0;

    // Removes one entry, or a whole section (and its sub-sections) when entry is empty.
    virtual void Remove(const std::string& section, const std::string& entry = {}) = 0;
};

class MemorySettingsStore final : public SettingsStore {
public:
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

    bool Contains(const std::string& section, const std::string& entry) const;

private:
    struct Value {
        enum Kind { Text, Integer, Binary } kind = Text;
        std::string text;
        int integer = 0;
        std::vector<std::uint8_t> binary;
    };
    using Key = std::pair<std::string, std::string>;
    mutable std::mutex mutex_;
    std::map<Key, Value> values_;
};

// Integer text as a profile integer: a whole decimal number, else the default.
int ProfileIntFromText(const std::string& text, int defaultValue);

// The process's settings store (an in-memory one unless the program installed another).
SettingsStore& GetSettings();
SettingsStore* SetSettings(SettingsStore* store);

}  // namespace plat
