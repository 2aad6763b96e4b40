#include "service_link/companion_client.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/process.h"

namespace brinemar {
namespace {

// A code for a program that could not be started: why the folder or the
// program is not usable, or ENOEXEC when both look usable but it still failed.
int StartErrorCode(const std::string& path, const std::string& folder)
{
    if (!folder.empty() && ::access(folder.c_str(), X_OK) != 0 && errno != 0)
        return errno;
    if (::access(path.c_str(), X_OK) != 0 && errno != 0)
        return errno;
    return ENOEXEC;
}

}  // namespace

std::string ProgramPath(const std::string& program, const std::string& folder)
{
    std::filesystem::path p = std::filesystem::path(folder) / program;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(p, ec);
    std::string path = ec ? p.string() : abs.string();
    // A path without a separator would be looked up in the search path.
    if (path.find('/') == std::string::npos)
        path = "./" + path;
    return path;
}

int RunCompanionClient(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, std::string& output)
{
    output.clear();
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(ProgramPath(program, folder));
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    plat::ProcessOptions options;
    options.mergeStderr = true;
    options.workingDirectory = folder;
    plat::ProcessResult result = plat::RunProcess(argv, options);
    if (!result.started) {
        output = result.error.empty() ? std::string("Unknown error!") : result.error;
        return StartErrorCode(argv[0], folder);
    }
    output = std::move(result.out);
    return result.exitCode;
}

}  // namespace brinemar
