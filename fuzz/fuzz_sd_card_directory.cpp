// Arbitrary bytes as the recorder module's SD-card directory reply.
//
// Input: one set-up byte (bit 0: the size word is set to the input's length
// and the checksum repaired, so that the entries are read), then the reply.
//
// Oracle: no read outside the bytes given; entries only for a valid
// structure, never more than its size can hold, names of at most six bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "comm/sd_card_directory.h"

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
    if (size < 1)
        return 0;
    std::vector<BYTE> reply(data + 1, data + size);
    if ((data[0] & 1) != 0 && reply.size() >= 10 && reply.size() < 131072) {
        reply.resize(reply.size() & ~std::size_t{1});
        reply[0] = kStructureSync;
        reply[2] = static_cast<BYTE>((reply.size() / 2) & 0xFF);
        reply[3] = static_cast<BYTE>((reply.size() / 2) >> 8);
        SetStructureChecksum(MutableByteView(reply.data(), reply.size()));
    }
    std::vector<CardFileEntry> entries;
    const CardDirectoryRead read = ParseCardDirectory(ByteView(reply.data(), reply.size()), entries);
    if (read != CardDirectoryRead::Ok) {
        Check(entries.empty());
        return 0;
    }
    const std::size_t length = 2u * ByteView(reply.data(), reply.size()).U16(2);
    Check(length <= reply.size());
    Check(entries.size() * kCardEntryBytes + kCardDirectoryHeader + 2 <= length);
    for (const CardFileEntry& e : entries)
        Check(e.name.size() <= 6);
    return 0;
}
