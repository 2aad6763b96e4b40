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
    if (name.empty())
        return folder;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string FileDialogStartPath(const std::string& initial, const std::string& lastFolder,
                                const std::string& dataFolder)
{
    namespace fs = std::filesystem;
    if (!initial.empty() && initial.front() == '/') {
        const fs::path given(initial);
        if (IsFolder(initial) || IsFolder(given.parent_path().string()))
            return initial;
    }
    // A name without a usable folder keeps only its file name.
    const std::string name = initial.empty() || IsFolder(initial) ? std::string()
                                                                   : fs::path(initial).filename().string();
    for (const std::string& folder : {lastFolder, dataFolder}) {
        if (IsFolder(folder))
            return Join(folder, name);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && IsFolder(home))
        return Join(home, name);
    return Join("/", name);
}

FileDialogStart& FileDialogStart::Instance()
{
    static FileDialogStart start;
    return start;
}

std::string FileDialogStart::StartPath(const std::string& initial) const
{
    return FileDialogStartPath(initial, last_, dataFolder_ ? dataFolder_() : std::string());
}

void FileDialogStart::RememberFile(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty())
        last_ = folder;
}

void FileDialogStart::RememberFolder(const std::string& folder)
{
    if (!folder.empty())
        last_ = folder;
}
