#include "process_list.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace {

// Command lines and link targets longer than this are cut; an image name
// never needs more.
constexpr std::size_t kMaxRead = 4096;

bool IsNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The executable's name from the "exe" link; "" when it cannot be read.
std::string ExeName(const std::string& dir)
{
    char buffer[kMaxRead];
    const ssize_t n = ::readlink((dir + "/exe").c_str(), buffer, sizeof buffer);
    if (n <= 0)
        return {};
    std::string target(buffer, static_cast<std::size_t>(n));
    // The kernel marks a replaced or removed executable.
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    return BaseName(target);
}

// The name the command line starts with; "" when it cannot be read.
std::string Argv0Name(const std::string& dir)
{
    const int fd = ::open((dir + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[kMaxRead];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return {};
    std::size_t len = 0;
    while (len < static_cast<std::size_t>(n) && buffer[len] != '\0')
        ++len;
    return BaseName(std::string(buffer, len));
}

}  // namespace

std::vector<std::string> ListProcessImageNames(const std::string& procRoot)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(procRoot.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsNumber(entry->d_name))
            continue;
        const std::string path = procRoot + "/" + entry->d_name;
        const std::string exe = ExeName(path);
        const std::string argv0 = Argv0Name(path);
        if (!exe.empty())
            names.push_back(exe);
        if (!argv0.empty() && argv0 != exe)
            names.push_back(argv0);
    }
    ::closedir(dir);
    return names;
}

bool IsProcessRunning(const std::string& imageName, const std::string& procRoot)
{
    if (imageName.empty())
        return false;
    for (const auto& name : ListProcessImageNames(procRoot))
        if (name == imageName)
            return true;
    return false;
}

}  // namespace plat
