/*
 * Turns the raw bytes of a directory reply into file entries: the declared size and the checksum
 * are settled first, then the entry count is bounded, then each entry is decoded. The output
 * vector is emptied at the start, so a rejected or empty directory leaves no earlier entries
 * behind.
 */
#include "comm/sd_card_directory.h"

#include <algorithm>

CardDirectoryRead ParseCardDirectory(ByteView reply, std::vector<CardFileEntry>& entries)
{
    entries.clear();
    if (!reply.Has(0, 10))
        return CardDirectoryRead::Invalid;
    const std::size_t length = 2u * reply.U16(2);
    // A smaller size would make the subtraction for the entry room below wrap around.
    if (length < 10 || !reply.Has(0, length))
        return CardDirectoryRead::Invalid;
    const ByteView structure = reply.Sub(0, length);
    if (!IsStructureValid(structure))
        return CardDirectoryRead::Invalid;
    // Entries lie between the header and the checksum word.
    const std::size_t room = (length - kCardDirectoryHeader - 2) / kCardEntryBytes;
    // A size of 78 bytes leaves 68 for entries, so a declared count of 5 is cut to 2.
    const std::size_t count = std::min<std::size_t>(structure.U16(6), room);
    if (count == 0)
        return CardDirectoryRead::Empty;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ByteView e = structure.Sub(kCardDirectoryHeader + i * kCardEntryBytes, kCardEntryBytes);
        CardFileEntry entry;
        for (std::size_t k = 0; k < 6 && e.U8(k) != 0; ++k)
            entry.name.push_back(static_cast<char>(e.U8(k)));
        entry.size = static_cast<std::uint64_t>(e.U32(16)) | (static_cast<std::uint64_t>(e.U32(20)) << 32);
        for (std::size_t k = 0; k < 6; ++k)
            entry.clock[k] = e.U8(24 + k);
        entry.flags = e.U16(30);
        entries.push_back(std::move(entry));
    }
    return CardDirectoryRead::Ok;
}
