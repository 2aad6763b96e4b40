// Joining SD-card part files: every name change applies to the file name
// only, never to the folders above it, and the bytes are copied directly
// (no shell, no external program).
#include "data/files/sd_card_merge.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "config/utilities.h"
#include "platform/file.h"
#include "platform/format.h"

namespace fs = std::filesystem;

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
}

// The folder part (with its trailing '/') and the file name of a path.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

bool AppendFile(const std::string& destination, const std::string& source, const MergePump& pump)
{
    std::string folder, name;
    SplitPath(destination, folder, name);
    std::error_code ec;
    if (name.empty() || (!folder.empty() && !fs::is_directory(folder, ec)))
        return false;
    return AppendFileBytes(destination, source, pump);
}

std::string MergeSdCardFiles(const std::string& vmcPath, const std::string& targetFolder, const MergePump& pump)
{
    std::string folder, name;
    SplitPath(vmcPath, folder, name);
    // Only a configuration part can start a merge; the output then never has
    // the name of its input.
    if (!EndsWithNoCase(name, ".vmc") || name.size() <= 4)
        return {};
    const std::string stem = name.substr(0, name.size() - 4);

    std::string outFolder = folder;
    if (!targetFolder.empty()) {
        outFolder = targetFolder;
        if (outFolder.back() != '/')
            outFolder += '/';
    }
    const std::string output = outFolder + stem + ".qmr";
    {
        plat::BinaryFile created;
        if (!created.Open(output, plat::BinaryFile::ModeWrite))
            return {};
    }
    if (!AppendFile(output, vmcPath, pump))
        return {};

    // The names of the configuration and data parts of one number. The
    // instrument names them "<prefix>c_NNNNNN" and "<prefix>d_NNNNNN"; only
    // that "c_" and that number change, so a "c_" or a number elsewhere in
    // the prefix stays as it is. Other names change every "c_" and every
    // copy of the number.
    std::string configName = name;
    std::string dataName = stem;
    const std::string tail = name.size() >= 10 ? name.substr(name.size() - 10) : name;
    long number = std::strtol(tail.c_str(), nullptr, 10);
    std::string numberText = plat::Format("%6.6d", static_cast<int>(number));
    const bool instrumentName = stem.size() >= 8 && stem.compare(stem.size() - 8, 2, "c_") == 0 &&
                                std::all_of(stem.end() - 6, stem.end(),
                                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    const std::string prefix = instrumentName ? stem.substr(0, stem.size() - 8) : std::string();
    const std::string configExt = name.substr(name.size() - 4);
    auto partNames = [&](long n, std::string& config, std::string& data) {
        const std::string digits = plat::Format("%6.6d", static_cast<int>(n));
        config = prefix + "c_" + digits + configExt;
        data = prefix + "d_" + digits + ".vmd";
    };
    if (instrumentName) {
        partNames(number, configName, dataName);
    } else {
        ReplaceAll(dataName, "c_", "d_");
        dataName += ".vmd";
    }

    while (IsFile(folder + dataName)) {
        if (!AppendFile(output, folder + dataName, pump))
            return {};
        ++number;
        const std::string before = dataName;
        if (instrumentName) {
            partNames(number, configName, dataName);
        } else {
            const std::string next = plat::Format("%6.6d", static_cast<int>(number));
            ReplaceAll(configName, numberText, next);
            ReplaceAll(dataName, numberText, next);
            numberText = next;
        }
        // A name without the number cannot move on: the same part would be
        // appended again and again.
        if (dataName == before)
            break;
        if (IsFile(folder + configName))
            break;
    }
    return output;
}
