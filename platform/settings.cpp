/*
 * Keeps settings in a map keyed by section and entry, and holds the pointer to the store that the
 * process uses. Each value remembers the kind it was written as; text and integer reads convert
 * between those two, while binary values are returned only by the binary read. Each store
 * operation takes the store's mutex, and the store pointer is swapped atomically.
 */
#include "settings.h"

#include <atomic>

#include "format.h"

namespace plat {

int ProfileIntFromText(const std::string& text, int defaultValue)
{
    long long v = 0;
    // Parsing into a wider type lets values outside int be noticed: 3000000000 gives the default
    // instead of wrapping.
    if (!ParseInt(text, v) || v < INT32_MIN || v > INT32_MAX)
        return defaultValue;
    return static_cast<int>(v);
}

std::string MemorySettingsStore::GetProfileString(const std::string& section, const std::string& entry,
                                                  const std::string& defaultValue)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find({section, entry});
    if (it == values_.end())
        return defaultValue;
    switch (it->second.kind) {
    case Value::Text: return it->second.text;
    // An integer written as 42 reads back as the text "42".
    case Value::Integer: return Format("%d", it->second.integer);
    case Value::Binary: return defaultValue;
    }
    return defaultValue;
}

int MemorySettingsStore::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find({section, entry});
    if (it == values_.end())
        return defaultValue;
    switch (it->second.kind) {
    case Value::Integer: return it->second.integer;
    case Value::Text: return ProfileIntFromText(it->second.text, defaultValue);
    case Value::Binary: return defaultValue;
    }
    return defaultValue;
}

bool MemorySettingsStore::GetProfileBinary(const std::string& section, const std::string& entry,
                                           std::vector<std::uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find({section, entry});
    if (it == values_.end() || it->second.kind != Value::Binary)
        return false;
    data = it->second.binary;
    return true;
}

bool MemorySettingsStore::WriteProfileString(const std::string& section, const std::string& entry,
                                             const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A fresh value replaces the old one whole, so writing text over an integer changes the kind
    // as well.
    Value v;
    v.kind = Value::Text;
    v.text = value;
    values_[{section, entry}] = std::move(v);
    return true;
}

bool MemorySettingsStore::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Value v;
    v.kind = Value::Integer;
    v.integer = value;
    values_[{section, entry}] = std::move(v);
    return true;
}

bool MemorySettingsStore::WriteProfileBinary(const std::string& section, const std::string& entry,
                                             const std::vector<std::uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Value v;
    v.kind = Value::Binary;
    v.binary = data;
    values_[{section, entry}] = std::move(v);
    return true;
}

void MemorySettingsStore::Remove(const std::string& section, const std::string& entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!entry.empty()) {
        values_.erase({section, entry});
        return;
    }
    // The separator is part of the prefix, so removing "Ports" also takes "Ports\A" but leaves
    // "PortsOld".
    const std::string prefix = section + "\\";
    for (auto it = values_.begin(); it != values_.end();) {
        const std::string& s = it->first.first;
        if (s == section || s.compare(0, prefix.size(), prefix) == 0)
            it = values_.erase(it);
        else
            ++it;
    }
}

bool MemorySettingsStore::Contains(const std::string& section, const std::string& entry) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.count({section, entry}) != 0;
}

namespace {
// Defined before g_store, which starts out pointing at it.
MemorySettingsStore g_memoryStore;
std::atomic<SettingsStore*> g_store{&g_memoryStore};
}  // namespace

SettingsStore& GetSettings()
{
    return *g_store.load();
}

// Returns the store used until now, so a caller can put it back. Null selects the in-memory store,
// which keeps the pointer from ever being null. Ownership is not taken: an installed store must
// outlive its use.
SettingsStore* SetSettings(SettingsStore* store)
{
    return g_store.exchange(store ? store : &g_memoryStore);
}

}  // namespace plat
