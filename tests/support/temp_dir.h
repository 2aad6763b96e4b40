// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Path of a file inside the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes to a file inside the folder and returns its path.
    std::string Write(const std::string& name, const std::string& content) const;
    // Reads a whole file.
    static std::string Read(const std::string& path);

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
