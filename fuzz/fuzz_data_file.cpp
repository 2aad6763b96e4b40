// Fuzz target of the data file object: the input's first byte picks the file
// type (its extension), the rest is the data file. It is opened (with the
// repair offer answered OK) and converted with every output into a scratch
// folder, then read by the read services.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/files/xq_file.h"
#include "platform/file.h"
#include "platform/prompt.h"

namespace {

const char* const kExtensions[] = {".crv", ".sti", ".prf", ".qmr", ".rvk", ".mdp", ".pto", ".qmb"};

// Answers every box with its default button (OK for the repair, Yes for the
// truncated copy when it is the default, else No).
class DefaultPrompt final : public plat::Prompt {
public:
    int MessageBox(const std::string&, UINT flags, const std::string&) override { return plat::DefaultAnswer(flags); }
};

const std::filesystem::path& Scratch()
{
    // Under the temporary folder (TMPDIR): scripts/fuzz puts it in memory,
    // where storing each input and output costs no disk flush.
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        std::string pattern = (base / "fuzz-data-file-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        return made ? std::filesystem::path(made) : base;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static DefaultPrompt prompt;
    plat::SetPrompt(&prompt);
    const std::filesystem::path& dir = Scratch();
    const std::string path = (dir / (std::string("input") + kExtensions[data[0] % 8])).string();
    plat::BinaryFile::WriteAll(path, data + 1, size - 1);

    {
        static CXqFile file;   // large: one for the whole run, as its owners keep it
        std::string opened = path;
        if (file.OpenDataFile(opened, (data[0] & 0x10) != 0, true)) {
            plat::OleDateTime start, end;
            start.SetStatus(plat::OleDateTime::invalid);
            end.SetStatus(plat::OleDateTime::invalid);
            const bool bursts = (data[0] & 0x20) != 0, checksums = (data[0] & 0x40) != 0, times = (data[0] & 0x80) != 0;
            file.Convert((dir / "out.txt").string(), 0, start, end, 0x1FFFF, bursts, checksums, times, true, 0, false,
                         true, false, ";", [](int) {});
            if (file.OpenDataFile(opened, true, false)) {
                std::uint64_t position = 0;
                for (int n = 0; n < 64; ++n) {
                    plat::OleDateTime time;
                    std::int32_t follows = 0;
                    std::uint64_t from = position;
                    const std::uint64_t next = file.FindNextMeasurement(from, time, follows);
                    if (next == 0 || next <= position)
                        break;
                    position = next;
                }
                file.ReadRecordsFrom(0);
            }
            file.Close();
        }
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    plat::SetPrompt(nullptr);
    return 0;
}
