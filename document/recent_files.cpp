/*
 * Keeps the recent paths free of repeats and within kSize, and copies them to and from numbered
 * entries in the settings store.
 */
#include "document/recent_files.h"

#include <algorithm>

#include "platform/format.h"

namespace {
const char* const kSection = "Recent File List";
}

void RecentFileList::Load(plat::SettingsStore& store)
{
    files_.clear();
    for (std::size_t i = 1; i <= kSize; ++i) {
        std::string path = store.GetProfileString(kSection, plat::Format("File%zu", i), "");
        // Gaps are closed up: File1 and File3 alone load as two neighbouring paths.
        if (!path.empty() && std::find(files_.begin(), files_.end(), path) == files_.end())
            files_.push_back(path);
    }
}

void RecentFileList::Save(plat::SettingsStore& store) const
{
    for (std::size_t i = 1; i <= kSize; ++i) {
        std::string entry = plat::Format("File%zu", i);
        // With three files, File4 to File8 are removed, so dropped paths do not come back at the
        // next Load.
        if (i <= files_.size())
            store.WriteProfileString(kSection, entry, files_[i - 1]);
        else
            store.Remove(kSection, entry);
    }
}

void RecentFileList::Add(const std::string& path)
{
    // A path already listed moves to the front instead of appearing twice.
    Remove(path);
    files_.insert(files_.begin(), path);
    if (files_.size() > kSize)
        files_.resize(kSize);
}

void RecentFileList::Remove(const std::string& path)
{
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
}
