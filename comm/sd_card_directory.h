// The file directory of the recorder module's SD memory card, as the module
// answers "OVIL": an instrument structure (sync, id, size in words) whose
// payload holds a count word at offset 6 and 34-byte file entries from
// offset 8, closed by the checksum word.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/structures.h"

struct CardFileEntry {
    std::string name;              // at most six characters, up to the first zero byte
    std::uint64_t size = 0;        // bytes
    std::array<BYTE, 6> clock{};   // the instrument's BCD clock
    WORD flags = 0;
};

enum class CardDirectoryRead {
    Ok,
    Invalid,   // too short, shorter than it declares, or its checksum fails
    Empty,     // valid, without entries
};

// Reads the entries of a directory structure. The count the structure gives
// is bounded by the entries its size can hold, so nothing past the bytes
// received is read. structure: what the module sent, possibly with more bytes
// after the structure.
CardDirectoryRead ParseCardDirectory(ByteView reply, std::vector<CardFileEntry>& entries);

// Entry layout.
inline constexpr std::size_t kCardDirectoryHeader = 8;
inline constexpr std::size_t kCardEntryBytes = 34;
