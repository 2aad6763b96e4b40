/*
 * Reads, checks and sizes the instrument's binary structures. The header gives id and size,
 * LengthOf turns them into a byte length, and validation compares the sum of the words before the
 * checksum with the stored one. Two further groups work from an id and a geometry: one gives the
 * length for beams and cells, the others recover beams or cells from a length, so a changed layout
 * must be changed in each of them. The byte sum and the NMEA checksum at the end stand apart from
 * this scheme.
 */
#include "config/structures.h"

#include <cstdio>

// Leaves header untouched when the bytes are too few, so callers must test the result before using
// it.
bool StructureHeader::Read(ByteView bytes, StructureHeader& header)
{
    if (!bytes.Has(0, kStructureHeaderSize))
        return false;
    header.sync = bytes.U8(0);
    header.id = bytes.U8(1);
    header.size = bytes.U16(2);
    return true;
}

// Adds 16-bit words, low byte first, to a fixed start value and keeps the low 16 bits. A single
// word of 1 gives 0xB58D; no words give 0xB58C. A count beyond the view is cut to the whole words
// available, so a caller that needs full coverage must check the length itself.
WORD CalcChecksum(ByteView bytes, int wordCount)
{
    unsigned sum = 0xB58C;
    if (wordCount <= 0)
        return static_cast<WORD>(sum);
    std::size_t n = static_cast<std::size_t>(wordCount);
    const std::size_t available = bytes.size() / 2;
    if (n > available)
        n = available;
    const BYTE* p = bytes.data();
    for (std::size_t i = 0; i < n; ++i, p += 2)
        sum += static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
    return static_cast<WORD>(sum);
}

namespace {

// Ids the validity test accepts, as a 256-bit set.
struct IdSet {
    bool bits[256] = {};
    constexpr IdSet()
    {
        const int ranges[][2] = {{0x00, 0x09}, {0x0F, 0x12}, {0x20, 0x26}, {0x28, 0x2B}, {0x30, 0x31},
                                 {0x35, 0x36}, {0x39, 0x39}, {0x40, 0x42}, {0x50, 0x51}, {0x60, 0x63},
                                 {0x65, 0x68}, {0x6A, 0x6A}, {0x70, 0x71}, {0x80, 0x81}, {0xAE, 0xAE},
                                 {0xFD, 0xFD}};
        for (const auto& r : ranges)
            for (int id = r[0]; id <= r[1]; ++id)
                bits[id] = true;
    }
};
// Built at compile time, so a lookup is one array access. Any index must already be within 0 to
// 255.
constexpr IdSet kValidIds;

// Length in bytes. The size field counts 16-bit words, hence the doubling, but the ids handled
// first do not take their length from it.
std::size_t LengthOf(BYTE id, BYTE byte2, WORD sizeField)
{
    if (id == 0x10 || id == 0x36)
        return 24;
    // Here byte 2 packs two counts, each stored less one: 0x0A gives p = 3 and q = 3, so 4 × 9 + 6
    // = 42 bytes.
    if (id == 0x51) {
        const std::size_t p = (byte2 & 3u) + 1;
        const std::size_t q = ((byte2 >> 2) & 7u) + 1;
        return 4 * p * q + 6;
    }
    return 2u * sizeField;
}

}  // namespace

bool IsKnownStructureId(int id)
{
    // The range test must come first, since it guards the array index.
    return id >= 0 && id <= 0xFF && kValidIds.bits[id];
}

// The length the structure claims, which may exceed the bytes in the view; 0 means the header is
// incomplete.
std::size_t StructureLength(ByteView structure)
{
    StructureHeader h;
    if (!StructureHeader::Read(structure, h))
        return 0;
    return LengthOf(h.id, structure.U8(2), h.size);
}

bool IsStructureValid(ByteView structure)
{
    StructureHeader h;
    if (!StructureHeader::Read(structure, h))
        return false;
    if (!kValidIds.bits[h.id])
        return false;
    const std::size_t length = LengthOf(h.id, structure.U8(2), h.size);
    // Refuses lengths with no room for content between header and checksum.
    if (length <= 6)
        return false;
    const std::size_t n = length / 2 - 1;
    // The checksum of id 0x35 stands in the word after the structure.
    const std::size_t checkIndex = h.id == 0x35 ? n + 1 : n;
    WORD stored;
    // This read also proves that the view is long enough: the stored word lies behind all summed
    // words, so CalcChecksum cannot cut its count short.
    if (!structure.ReadU16(2 * checkIndex, stored))
        return false;
    return CalcChecksum(structure, static_cast<int>(n)) == stored;
}

// Sums all words but the last of the size field's length and writes the result there, so the size
// and all content must be in place first. Returns 0 without writing when the header is incomplete,
// the size is below 2 or the view is too short.
WORD SetStructureChecksum(MutableByteView structure)
{
    StructureHeader h;
    if (!StructureHeader::Read(structure, h) || h.size < 2)
        return 0;
    const std::size_t n = static_cast<std::size_t>(h.size) - 1;
    if (!structure.Has(2 * n, 2))
        return 0;
    const WORD sum = CalcChecksum(structure, static_cast<int>(n));
    structure.PutWord(n, sum);
    return sum;
}

namespace {

// Lengths above this are refused: no structure of the instrument comes close,
// and it keeps every product inside the range of int.
constexpr long long kMaxStructureLength = 0x7FFFFFFE;

}  // namespace

// Length in bytes for an id and geometry, or 0 when the id has no formula or the result is out of
// range. Id 0x21 with 3 beams and 10 cells gives 3 × 3 × 10 + 32 = 122.
int GetStructureSize(int id, int beams, int cells)
{
    // Geometries this far out give lengths beyond kMaxStructureLength (or
    // negative) either way; clamping keeps the products inside long long.
    constexpr long long kLimit = 1LL << 24;
    const long long B = beams < -kLimit ? -kLimit : (beams > kLimit ? kLimit : beams);
    const long long C = cells < -kLimit ? -kLimit : (cells > kLimit ? kLimit : cells);
    long long s;
    switch (id) {
    case 0x00: s = 512; break;
    case 0x01: s = 3 * B + 32; break;
    case 0x02: s = 32; break;
    case 0x03: s = 6148; break;
    case 0x04: s = 224; break;
    case 0x05: s = 48; break;
    case 0x06: s = 36; break;
    case 0x07: s = B * C + 10; break;
    case 0x08: s = 16; break;
    case 0x09: s = 20; break;
    case 0x10: s = 4 * B + 12; break;
    case 0x11: s = 28; break;
    case 0x12: s = 42; break;
    case 0x20: s = 3 * B * C + 120; break;
    case 0x21: s = 3 * B * C + 32; break;
    case 0x22: s = 6 * C + 32; break;
    case 0x23: s = 3 * C + 32; break;
    case 0x24: s = 3 * B * C + 120; break;
    case 0x25: s = 6 * C + 120; break;
    case 0x26: s = 3 * C + 120; break;
    case 0x28: s = 3 * B * C + 32; break;
    case 0x29: s = B * C + 120; break;
    case 0x2A:
    case 0x2B: s = 4 * B * C + 56; break;
    case 0x30: s = 24; break;
    case 0x31: s = 60; break;
    case 0x35: s = 206; break;
    case 0x36: s = 24; break;
    case 0x39: s = 4 * B * C + 40; break;
    case 0x40: s = 3 * B * C + 30; break;
    case 0x41: s = B * C + 34; break;
    case 0x42: s = C + 34; break;
    case 0x50: s = 42; break;
    case 0x51: s = 4 * B * C + 6; break;
    case 0x60: s = 80; break;
    case 0x61: s = 48; break;
    case 0x62: s = 2 * C + 44; break;
    case 0x63: s = 8 * C + 32; break;
    case 0x65: s = 4 * C + 26; break;
    case 0x66: s = 10 * C + 26; break;
    case 0x67: s = 6 * C + 26; break;
    case 0x68: s = 26 * C + 20; break;
    case 0x6A: s = (7 * B + 8) * C + 16; break;
    case 0x70: s = 3 * B + 68; break;
    case 0x71: s = 86; break;
    case 0x80: s = 3 * B + 32; break;
    case 0x81: s = 3 * B + 42; break;
    case 0xFD: s = 48; break;
    default: return 0;   // includes 0x0F and 0xAE, whose length is in their size field
    }
    if (s < 0 || s > kMaxStructureLength)
        return 0;
    // Structures consist of whole words: id 0x01 with 3 beams gives 41, which becomes 42.
    if (s % 2 != 0)
        ++s;
    return static_cast<int>(s);
}

// Solves the length formula for beams where cells play no part; other listed ids have a fixed
// count whatever the length. For id 0x01, (42 - 32) / 3 gives 3, the division dropping the padding
// byte. A length shorter than the fixed part can give a negative count.
int GetBeamsFromSize(int id, int length)
{
    const long long S = length;
    long long b;
    switch (id) {
    case 0x01: b = (S - 32) / 3; break;
    case 0x08: b = 1; break;
    case 0x09: b = 2; break;
    case 0x10: b = (S - 12) / 4; break;
    case 0x21: b = 3; break;
    case 0x22: b = 2; break;
    case 0x23: b = 1; break;
    case 0x24: b = 3; break;
    case 0x25: b = 2; break;
    case 0x26: b = 1; break;
    case 0x28: b = 3; break;
    case 0x29: b = 3; break;
    case 0x2A:
    case 0x2B: b = 3; break;
    case 0x40: b = 2; break;
    case 0x70: b = (S - 68) / 3; break;
    case 0x80: b = (S - 32) / 3; break;
    case 0x81: b = (S - 42) / 3; break;
    default: return 0;
    }
    return static_cast<int>(b);
}

// Solves the length formula for cells, given the beams: id 0x21 with 122 bytes and 3 beams gives
// (122 - 32) / 9 = 10. Ids without a case here count as one cell.
int GetCellsFromSize(int id, int length, int beams)
{
    const long long S = length;
    const long long B = beams;
    long long offset, perCell;
    switch (id) {
    case 0x20:
    case 0x24:
    case 0x25:
    case 0x26: offset = 120; perCell = 3; break;
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x28: offset = 32; perCell = 3; break;
    case 0x29: offset = 120; perCell = 1; break;
    case 0x2A:
    case 0x2B: offset = 56; perCell = 4; break;
    case 0x40: offset = 30; perCell = 3; break;
    case 0x41: offset = 34; perCell = 1; break;
    case 0x42: {
        // Id 0x42 has no beam factor, so beams is ignored. Subtracting in 64 bits and holding the
        // result at the lower end avoids overflow for extreme negative lengths.
        const long long c = S - 34;
        return c < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min() : static_cast<int>(c);
    }
    default: return 1;
    }
    // A beam count from outside (a damaged configuration) must not divide by zero.
    if (B < 1)
        return 0;
    return static_cast<int>((S - offset) / (perCell * B));
}

// Record size in bytes for an IMU format byte; 0 marks a format with no known size, so test it
// before stepping through records.
int GetImuRecordSize(int formatByte)
{
    switch (formatByte) {
    case 0xC3: return 72;
    case 0xCC: return 86;
    case 0xD2:
    case 0xD3: return 50;
    default: return 0;
    }
}

// Adds single bytes, not words, and starts from 0, so it is not interchangeable with CalcChecksum.
// A count beyond the view is cut to its size.
WORD ByteSum16(ByteView bytes, int count)
{
    if (count <= 0)
        return 0;
    std::size_t n = static_cast<std::size_t>(count);
    if (n > bytes.size())
        n = bytes.size();
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += bytes.data()[i];
    return static_cast<WORD>(sum);
}

// XORs the characters after the first, because NMEA leaves the leading "$" out of the sum. The
// sentence must not yet carry its "*". "$AB" gives 0x41 ^ 0x42 = 0x03 and so "$AB*03" plus a line
// feed.
std::string AppendNmeaChecksum(std::string_view sentence)
{
    unsigned x = 0;
    for (std::size_t i = 1; i < sentence.size(); ++i)
        x ^= static_cast<unsigned char>(sentence[i]);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(sentence.size() + 4);
    out.append(sentence);
    out += '*';
    out += hex[(x >> 4) & 0xF];
    out += hex[x & 0xF];
    out += '\n';
    return out;
}
