// File playback: arbitrary bytes as a playback file go through the record
// search, the ".adp" conversion and the ".dvl" line conversion, step by step
// to the end of the file.
//
// Input: byte 0 the kind (0 binary data file, 1 ".adp", 2 ".dvl"), byte 1 the
// beams (1-4), byte 2 the cells (1-16), byte 3 the buffer size (64 bytes and
// up, in steps of 64); the rest is the file.
//
// Oracle: every step that plays a record moves the file on, so the number of
// steps is bounded by the file's length; what was played is a structure with
// a valid checksum; the end of the file is reported as such.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "comm/xq_comm.h"

namespace {

const std::string& FilePath()
{
    // Under the temporary folder (TMPDIR), as the other targets that write.
    static const std::string path = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        std::string name = (base / "fuzz_playback_XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        close(fd);
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::string& path = FilePath();
    if (!plat::BinaryFile::WriteAll(path, data + 4, size - 4))
        return 0;

    CXqComm link;
    link.m_playbackAdp = data[0] % 3 == 1;
    link.m_playbackDvl = data[0] % 3 == 2;
    link.m_beamCount = data[1] % 4 + 1;
    link.m_cellCount = data[2] % 16 + 1;
    link.SetBufferSize(64u * (data[3] % 128 + 1), 0, 13);
    if (!link.m_playbackFile.Open(path, plat::BinaryFile::ModeRead))
        return 0;

    const std::size_t limit = size + 2;
    std::size_t steps = 0;
    std::int64_t before = link.m_playbackFile.Position();
    for (;;) {
        const int result = link.PlaybackStep();
        if (result == -1)
            break;
        if (result != 1 || ++steps > limit)
            std::abort();
        const std::int64_t after = link.m_playbackFile.Position();
        if (after <= before)
            std::abort();
        before = after;
        const ByteView played(link.m_readBuffer);
        // Id 0x10 carries data where others carry their size.
        const std::size_t length = played.U8(1) == 0x10
                                       ? static_cast<std::size_t>(GetStructureSize(0x10, link.m_beamCount, 1))
                                       : 2u * played.U16(2);
        if (length < 6 || !played.Has(0, length) ||
            CalcChecksum(played, static_cast<int>(length / 2) - 1) != played.Word(length / 2 - 1))
            std::abort();
    }
    return 0;
}
