// Arbitrary bytes as the recorder's file table and as the first bytes of a
// recorder file: the table's interpretation with wrap-around, the file list
// lines built from it, and the search for a file's first data record.
//
// Input: one set-up byte (recorder size in 64 KiB units, whether the check
// word is repaired so that the interpretation runs), 512 table bytes, then
// the bytes searched for a first record (with the configuration of file 0).
//
// Oracle: no read outside the bytes given, counts within the table, sizes
// within the recorder for files that do not wrap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "comm/xq_comm.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 + 512)
        return 0;
    const std::uint8_t setup = data[0];
    std::vector<BYTE> table(data + 1, data + 1 + 512);
    if ((setup & 0x80) != 0) {
        WORD sum = 0;
        for (std::size_t w = 0; w < 255; ++w)
            sum = static_cast<WORD>(sum + (table[2 * w] | (table[2 * w + 1] << 8)));
        sum ^= 0x21B7;
        table[510] = static_cast<BYTE>(sum & 0xFF);
        table[511] = static_cast<BYTE>(sum >> 8);
    }
    auto link = std::make_unique<CXqComm>();
    link->m_showErrors = 0;
    link->m_conf.SetHardwareWord(13, setup & 0x7F);
    const WORD count = link->InterpretFAT(ByteView(table));
    if (count != 0xFFFF) {
        Check(count <= CXqComm::kFatEntries && link->m_lastFileNumber <= CXqComm::kFatEntries);
        for (WORD i = 0; i < CXqComm::kFatEntries; ++i) {
            std::string name, readOnly, comment;
            std::uint64_t fileSize = 0;
            double first = 0.0;
            Check(link->GetFileInfo(i, name, fileSize, readOnly, comment, first) != FALSE);
        }
    }
    // The first-record search over the rest, with beams and cells from it.
    const ByteView rest(data + 1 + 512, size - 1 - 512);
    link->m_fileInfo[0].user[18] = static_cast<BYTE>(rest.U8(0) & 7); // word 9
    link->m_fileInfo[0].user[34] = rest.U8(1);                        // word 17
    link->FindFirstRecordClock(0, rest);
    return 0;
}
