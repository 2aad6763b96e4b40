// Joining SD-card part files: every name change applies to the file name
// only, never to the folders above it, and the bytes are copied directly
// (no shell, no external program).
#include "data/files/sd_card_merge.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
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

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == Lower(tail);
}

// The folder part (with its trailing '/') and the file name of a path.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The files of the parts' folder by their names in lower case. The card's
// file system ignores letter case, so a part is found whatever case its name
// was copied in.
class PartFolder {
public:
    explicit PartFolder(const std::string& folder) : folder_(folder)
    {
        std::error_code ec;
        for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError))
                byLower_.emplace(Lower(it->path().filename().string()), it->path().filename().string());
        }
    }
    // The path of the file of that name in any letter case; empty when none.
    std::string Find(const std::string& name) const
    {
        std::error_code ec;
        if (fs::is_regular_file(folder_ + name, ec))
            return folder_ + name;
        const auto it = byLower_.find(Lower(name));
        return it == byLower_.end() ? std::string() : folder_ + it->second;
    }

private:
    std::string folder_;
    std::map<std::string, std::string> byLower_;
};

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

std::string MergeSdCardFiles(const std::string& vmcPath, const std::string& targetFolder, const MergePump& pump,
                             MergeFailure* failure, plat::FileError* error)
{
    MergeFailure unused = MergeFailure::None;
    MergeFailure& why = failure != nullptr ? *failure : unused;
    why = MergeFailure::NotConfigurationPart;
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

    // The names of the configuration and data parts of one number, in lower
    // case (the folder finds them in any case). The instrument names them
    // "<prefix>c_NNNNNN" and "<prefix>d_NNNNNN"; only that "c_" and that
    // number change, so a "c_" or a number elsewhere in the prefix stays as
    // it is. Other names change every "c_" and every copy of the number.
    const std::string lowerStem = Lower(stem);
    std::string configName = Lower(name);
    std::string dataName = lowerStem;
    const std::string tail = name.size() >= 10 ? name.substr(name.size() - 10) : name;
    long number = std::strtol(tail.c_str(), nullptr, 10);
    std::string numberText = plat::Format("%6.6d", static_cast<int>(number));
    const bool instrumentName = lowerStem.size() >= 8 && lowerStem.compare(lowerStem.size() - 8, 2, "c_") == 0 &&
                                std::all_of(lowerStem.end() - 6, lowerStem.end(),
                                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    const std::string prefix = instrumentName ? lowerStem.substr(0, lowerStem.size() - 8) : std::string();
    auto partNames = [&](long n, std::string& config, std::string& data) {
        const std::string digits = plat::Format("%6.6d", static_cast<int>(n));
        config = prefix + "c_" + digits + ".vmc";
        data = prefix + "d_" + digits + ".vmd";
    };
    if (instrumentName) {
        partNames(number, configName, dataName);
    } else {
        ReplaceAll(dataName, "c_", "d_");
        dataName += ".vmd";
    }

    const PartFolder parts(folder);
    std::string dataPath = parts.Find(dataName);
    // A configuration part alone is no recording to convert.
    if (dataPath.empty()) {
        why = MergeFailure::NoDataPart;
        return {};
    }
    // The parts are joined under the ".part" name and take the output's
    // name only when all are in: an earlier file of that name stays as it
    // was until then.
    why = MergeFailure::WriteFailed;
    // Nothing is joined for a name that cannot take the merged file.
    if (!plat::CanPutFileInPlace(output, error))
        return {};
    const std::string partial = PartialPath(output);
    {
        plat::BinaryFile created;
        if (!created.Open(partial, plat::BinaryFile::ModeWrite))
            return {};
    }
    if (!AppendFile(partial, vmcPath, pump))
        return {};
    while (!dataPath.empty()) {
        if (!AppendFile(partial, dataPath, pump))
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
        if (dataName == before || !parts.Find(configName).empty())
            break;
        dataPath = parts.Find(dataName);
    }
    if (!PlacePartialFile(output, error))
        return {};
    why = MergeFailure::None;
    return output;
}
