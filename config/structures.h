// Instrument structures: the common frame of everything the instrument sends,
// stores in its recorder or takes as configuration, and the stateless helpers
// every layer uses on them.
//
// Frame: byte 0 sync 0xA5, byte 1 id, bytes 2-3 size in 16-bit words (sync and
// checksum included), payload, last word = CalcChecksum of the words before it.
// All multi-byte values are little-endian.
//
// Every reader takes the bytes actually available as a ByteView and never
// reads past them: a structure that declares more than it was given is
// invalid, and a count read from a structure is bounded by the room it has.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

// ---------------------------------------------------------------------------
// Bounded views of little-endian byte data
// ---------------------------------------------------------------------------

// A read-only window onto bytes with checked little-endian accessors. Reads
// outside the window fail (Read*) or give the fallback value (the short forms);
// nothing is ever read outside [data, data + size).
class ByteView {
public:
    constexpr ByteView() = default;
    constexpr ByteView(const BYTE* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
    constexpr ByteView(std::span<const BYTE> bytes) : data_(bytes.data()), size_(bytes.size()) {}
    template <std::size_t N>
    constexpr ByteView(const std::array<BYTE, N>& bytes) : data_(bytes.data()), size_(N) {}
    ByteView(const std::vector<BYTE>& bytes) : data_(bytes.data()), size_(bytes.size()) {}
    // A text's bytes (for replies and text records held in strings).
    static ByteView OfText(std::string_view text)
    {
        return ByteView(reinterpret_cast<const BYTE*>(text.data()), text.size());
    }

    constexpr const BYTE* data() const { return data_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const BYTE* begin() const { return data_; }
    constexpr const BYTE* end() const { return data_ + size_; }

    // True when count bytes starting at offset lie inside the view (overflow-safe).
    constexpr bool Has(std::size_t offset, std::size_t count) const
    {
        return offset <= size_ && count <= size_ - offset;
    }

    // The part [offset, offset + count), cut to what the view holds (empty when
    // offset lies beyond it).
    constexpr ByteView Sub(std::size_t offset, std::size_t count = std::numeric_limits<std::size_t>::max()) const
    {
        if (offset >= size_)
            return ByteView(data_ ? data_ + size_ : nullptr, 0);
        const std::size_t room = size_ - offset;
        return ByteView(data_ + offset, count < room ? count : room);
    }

    bool ReadU8(std::size_t offset, BYTE& value) const
    {
        if (!Has(offset, 1))
            return false;
        value = data_[offset];
        return true;
    }
    bool ReadU16(std::size_t offset, WORD& value) const
    {
        if (!Has(offset, 2))
            return false;
        value = static_cast<WORD>(data_[offset] | (data_[offset + 1] << 8));
        return true;
    }
    bool ReadI16(std::size_t offset, std::int16_t& value) const
    {
        WORD w;
        if (!ReadU16(offset, w))
            return false;
        value = static_cast<std::int16_t>(w);
        return true;
    }
    bool ReadU32(std::size_t offset, DWORD& value) const
    {
        if (!Has(offset, 4))
            return false;
        value = static_cast<DWORD>(data_[offset]) | (static_cast<DWORD>(data_[offset + 1]) << 8) |
                (static_cast<DWORD>(data_[offset + 2]) << 16) | (static_cast<DWORD>(data_[offset + 3]) << 24);
        return true;
    }
    bool ReadI32(std::size_t offset, std::int32_t& value) const
    {
        DWORD d;
        if (!ReadU32(offset, d))
            return false;
        value = static_cast<std::int32_t>(d);
        return true;
    }
    bool ReadU64(std::size_t offset, std::uint64_t& value) const
    {
        DWORD lo, hi;
        if (!ReadU32(offset, lo) || !ReadU32(offset + 4, hi))
            return false;
        value = (static_cast<std::uint64_t>(hi) << 32) | lo;
        return true;
    }
    bool ReadF32(std::size_t offset, float& value) const
    {
        DWORD d;
        if (!ReadU32(offset, d))
            return false;
        value = std::bit_cast<float>(d);
        return true;
    }
    bool ReadF64(std::size_t offset, double& value) const
    {
        std::uint64_t q;
        if (!ReadU64(offset, q))
            return false;
        value = std::bit_cast<double>(q);
        return true;
    }

    // Short forms: the value, or the fallback when the bytes are missing.
    BYTE U8(std::size_t offset, BYTE fallback = 0) const { ReadU8(offset, fallback); return fallback; }
    WORD U16(std::size_t offset, WORD fallback = 0) const { ReadU16(offset, fallback); return fallback; }
    std::int16_t I16(std::size_t offset, std::int16_t fallback = 0) const { ReadI16(offset, fallback); return fallback; }
    DWORD U32(std::size_t offset, DWORD fallback = 0) const { ReadU32(offset, fallback); return fallback; }
    std::int32_t I32(std::size_t offset, std::int32_t fallback = 0) const { ReadI32(offset, fallback); return fallback; }
    float F32(std::size_t offset, float fallback = 0.0f) const { ReadF32(offset, fallback); return fallback; }
    double F64(std::size_t offset, double fallback = 0.0) const { ReadF64(offset, fallback); return fallback; }
    // Word n (byte offset 2n).
    WORD Word(std::size_t n, WORD fallback = 0) const { return n > size_ ? fallback : U16(2 * n, fallback); }

    // A fixed-width text field: the bytes of [offset, offset + width) inside the
    // view, up to the first zero byte.
    std::string Text(std::size_t offset, std::size_t width) const
    {
        ByteView field = Sub(offset, width);
        std::size_t n = 0;
        while (n < field.size() && field.data()[n] != 0)
            ++n;
        return std::string(reinterpret_cast<const char*>(field.data()), n);
    }

private:
    const BYTE* data_ = nullptr;
    std::size_t size_ = 0;
};

// A writable window with the same checks; writes outside it do nothing and
// report false.
class MutableByteView {
public:
    constexpr MutableByteView() = default;
    constexpr MutableByteView(BYTE* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
    constexpr MutableByteView(std::span<BYTE> bytes) : data_(bytes.data()), size_(bytes.size()) {}
    template <std::size_t N>
    constexpr MutableByteView(std::array<BYTE, N>& bytes) : data_(bytes.data()), size_(N) {}
    MutableByteView(std::vector<BYTE>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

    constexpr BYTE* data() const { return data_; }
    constexpr std::size_t size() const { return size_; }
    constexpr operator ByteView() const { return ByteView(data_, size_); }
    constexpr ByteView View() const { return ByteView(data_, size_); }
    constexpr bool Has(std::size_t offset, std::size_t count) const
    {
        return offset <= size_ && count <= size_ - offset;
    }
    constexpr MutableByteView Sub(std::size_t offset, std::size_t count = std::numeric_limits<std::size_t>::max()) const
    {
        if (offset >= size_)
            return MutableByteView(data_ ? data_ + size_ : nullptr, 0);
        const std::size_t room = size_ - offset;
        return MutableByteView(data_ + offset, count < room ? count : room);
    }

    bool PutU8(std::size_t offset, BYTE value) const
    {
        if (!Has(offset, 1))
            return false;
        data_[offset] = value;
        return true;
    }
    bool PutU16(std::size_t offset, WORD value) const
    {
        if (!Has(offset, 2))
            return false;
        data_[offset] = static_cast<BYTE>(value & 0xFF);
        data_[offset + 1] = static_cast<BYTE>(value >> 8);
        return true;
    }
    bool PutI16(std::size_t offset, std::int16_t value) const { return PutU16(offset, static_cast<WORD>(value)); }
    bool PutU32(std::size_t offset, DWORD value) const
    {
        if (!Has(offset, 4))
            return false;
        for (int i = 0; i < 4; ++i)
            data_[offset + i] = static_cast<BYTE>(value >> (8 * i));
        return true;
    }
    bool PutI32(std::size_t offset, std::int32_t value) const { return PutU32(offset, static_cast<DWORD>(value)); }
    bool PutU64(std::size_t offset, std::uint64_t value) const
    {
        if (!Has(offset, 8))
            return false;
        for (int i = 0; i < 8; ++i)
            data_[offset + i] = static_cast<BYTE>(value >> (8 * i));
        return true;
    }
    bool PutF32(std::size_t offset, float value) const { return PutU32(offset, std::bit_cast<DWORD>(value)); }
    bool PutF64(std::size_t offset, double value) const { return PutU64(offset, std::bit_cast<std::uint64_t>(value)); }
    // Word n (byte offset 2n).
    bool PutWord(std::size_t n, WORD value) const { return n <= size_ && PutU16(2 * n, value); }
    // Copies bytes in; false (and nothing written) when they do not fit.
    bool PutBytes(std::size_t offset, ByteView bytes) const
    {
        if (!Has(offset, bytes.size()))
            return false;
        if (!bytes.empty())
            std::memmove(data_ + offset, bytes.data(), bytes.size());
        return true;
    }

private:
    BYTE* data_ = nullptr;
    std::size_t size_ = 0;
};

// ---------------------------------------------------------------------------
// The structure frame
// ---------------------------------------------------------------------------

constexpr BYTE kStructureSync = 0xA5;
// Bytes before the payload: sync, id, size word.
constexpr std::size_t kStructureHeaderSize = 4;

// The first four bytes of every structure, decoded.
struct StructureHeader {
    BYTE sync = 0;
    BYTE id = 0;
    WORD size = 0;   // in 16-bit words; data for ids 0x10, 0x36 and 0x51

    // Decodes the first four bytes; false when fewer are available.
    static bool Read(ByteView bytes, StructureHeader& header);
};

// (0xB58C + the sum of the first wordCount little-endian words) modulo 65536.
// A count of 0 or less gives 0xB58C. Only words that lie wholly inside the view
// are summed.
WORD CalcChecksum(ByteView bytes, int wordCount);

// The length in bytes that the validity test assigns to a structure: 24 for
// ids 0x10 and 0x36, the packed form of byte 2 for id 0x51, otherwise twice
// the size field. 0 when the header bytes are not available.
std::size_t StructureLength(ByteView structure);

// True when the id is one the validity test accepts.
bool IsKnownStructureId(int id);

// The validity test: accepted id, length above 6 bytes, the whole structure
// (and for id 0x35 the word after it) inside the view, and the checksum word
// equal to CalcChecksum of the words before it.
bool IsStructureValid(ByteView structure);

// Recomputes and stores the last word of a structure from its size field
// (twice the size field is the length). Returns the checksum, or 0 without
// writing when the size field is below 2 or the structure is not all there.
WORD SetStructureChecksum(MutableByteView structure);

// Expected length in bytes of a structure of the id with the given beams and
// cells (samples or bands for the wave-result and probe ids); odd results are
// rounded up to even. 0 for ids outside the size table, ids above 0xFD, and
// geometries that give a negative or oversized length.
int GetStructureSize(int id, int beams, int cells);

// Beams implied by a structure's length; 0 for ids without such a rule.
int GetBeamsFromSize(int id, int length);

// Cells implied by a structure's length and beam count; 1 for ids without such
// a rule; 0 when the rule divides by the beam count and it is below 1.
int GetCellsFromSize(int id, int length, int beams);

// Length of an inertial-sensor packet by its format byte: 72 for 0xC3, 86 for
// 0xCC, 50 for 0xD2 and 0xD3, else 0.
int GetImuRecordSize(int formatByte);

// Sum of the first count bytes modulo 65536 (0 for a count of 0 or less);
// bytes beyond the view are not read.
WORD ByteSum16(ByteView bytes, int count);

// The sentence followed by "*", the exclusive-or of all its bytes after the
// first as two upper-case hex digits, and a line feed.
std::string AppendNmeaChecksum(std::string_view sentence);
