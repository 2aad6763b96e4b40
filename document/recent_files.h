// The list of recently used deployment files (newest first, at most 8),
// kept in the settings section "Recent File List" as "File1" to "File8".
#pragma once

#include <string>
#include <vector>

#include "platform/settings.h"

class RecentFileList {
public:
    static constexpr std::size_t kSize = 8;

    void Load(plat::SettingsStore& store);
    void Save(plat::SettingsStore& store) const;
    // Puts the path first (once).
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& Files() const { return files_; }

private:
    std::vector<std::string> files_;
};
