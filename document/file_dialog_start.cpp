/*
 * Picks the path a file dialog opens with by testing candidates against the disk in a fixed order.
 * StartPath expands a leading "~", asks the stored callback for the data folder, creates that
 * folder when the choice would fall to it, and passes all three to FileDialogStartPath.
 * RememberFile and RememberFolder set the shared last folder that later StartPath calls read.
 */
#include "document/file_dialog_start.h"

#include <cstdlib>
#include <filesystem>

namespace {

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string Join(const std::string& folder, const std::string& name)
{
    // back() needs a non-empty folder: the callers pass "/" or one that IsFolder accepted, and
    // IsFolder is false for empty text.
    if (name.empty())
        return folder;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// An absolute path that is a folder, or a file in a folder, that exists.
bool HasOwnFolder(const std::string& path)
{
    return !path.empty() && path.front() == '/' &&
           (IsFolder(path) || IsFolder(std::filesystem::path(path).parent_path().string()));
}

}  // namespace

std::string FileDialogStartPath(const std::string& initial, const std::string& lastFolder,
                                const std::string& dataFolder)
{
    namespace fs = std::filesystem;
    if (HasOwnFolder(initial))
        return initial;
    // A name without a usable folder keeps only its file name.
    const std::string name = initial.empty() || IsFolder(initial) ? std::string()
                                                                   : fs::path(initial).filename().string();
    // With initial "run.qmr", a vanished last folder and an existing "/data", the result is
    // "/data/run.qmr".
    for (const std::string& folder : {lastFolder, dataFolder}) {
        if (IsFolder(folder))
            return Join(folder, name);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && IsFolder(home))
        return Join(home, name);
    return Join("/", name);
}

std::string HomeExpanded(const std::string& path)
{
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return path;
    std::string folder = home;
    // HOME "/home/u/" with "~/a" gives "/home/u/a", not a doubled slash; a bare "~" returns HOME
    // unchanged.
    if (path.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + path.substr(1);
}

FileDialogStart& FileDialogStart::Instance()
{
    static FileDialogStart start;
    return start;
}

std::string FileDialogStart::StartPath(const std::string& typed) const
{
    const std::string initial = HomeExpanded(typed);
    const std::string data = dataFolder_ ? dataFolder_() : std::string();
    // The data folder is made the first time a dialog is to open in it.
    if (!HasOwnFolder(initial) && !IsFolder(last_) && !data.empty() && data.front() == '/') {
        std::error_code ec;
        // A failure is ignored here, since FileDialogStartPath tests the folder again and moves on
        // to the home folder.
        std::filesystem::create_directories(data, ec);
    }
    return FileDialogStartPath(initial, last_, data);
}

void FileDialogStart::RememberFile(const std::string& path)
{
    // A bare file name has an empty parent path and leaves the last folder as it was.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty())
        last_ = folder;
}

void FileDialogStart::RememberFolder(const std::string& folder)
{
    if (!folder.empty())
        last_ = folder;
}
