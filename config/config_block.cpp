// The deployment configuration block: construction and the field-by-field
// little-endian encoding and decoding of the 3474 bytes.
#include <cstring>
#include <type_traits>

#include "config/cconfig.h"
#include "config/structures.h"

namespace {

// Writes one field at its offset.
struct FieldWriter {
    // The call operators are const and still change the block, because they write through this
    // view. The bytes it points to must outlive the writer.
    MutableByteView out;

    // The declared type of the field picks the overload, and with it the width and signedness of
    // the encoding. Changing a member's type therefore changes the block layout.
    void operator()(const char*, std::size_t offset, std::uint16_t value) const { out.PutU16(offset, value); }
    void operator()(const char*, std::size_t offset, std::int16_t value) const { out.PutI16(offset, value); }
    void operator()(const char*, std::size_t offset, std::uint32_t value) const { out.PutU32(offset, value); }
    void operator()(const char*, std::size_t offset, std::int32_t value) const { out.PutI32(offset, value); }
    void operator()(const char*, std::size_t offset, double value) const { out.PutF64(offset, value); }
    template <std::size_t N>
    void operator()(const char*, std::size_t offset, const std::uint16_t (&words)[N]) const
    {
        // Words sit two bytes apart: words[3] of an array at offset 40 goes to offset 46.
        for (std::size_t i = 0; i < N; ++i)
            out.PutU16(offset + 2 * i, words[i]);
    }
    template <std::size_t N>
    void operator()(const char*, std::size_t offset, const char (&text)[N]) const
    {
        // All N characters are written, including any after a terminator, so leftovers in the tail
        // of a text reach the block.
        for (std::size_t i = 0; i < N; ++i)
            out.PutU8(offset + i, static_cast<BYTE>(text[i]));
    }
};

// Reads one field from its offset.
struct FieldReader {
    ByteView in;

    void operator()(const char*, std::size_t offset, std::uint16_t& value) const { value = in.U16(offset); }
    void operator()(const char*, std::size_t offset, std::int16_t& value) const { value = in.I16(offset); }
    void operator()(const char*, std::size_t offset, std::uint32_t& value) const { value = in.U32(offset); }
    void operator()(const char*, std::size_t offset, std::int32_t& value) const { value = in.I32(offset); }
    void operator()(const char*, std::size_t offset, double& value) const { value = in.F64(offset); }
    template <std::size_t N>
    void operator()(const char*, std::size_t offset, std::uint16_t (&words)[N]) const
    {
        for (std::size_t i = 0; i < N; ++i)
            words[i] = in.U16(offset + 2 * i);
    }
    template <std::size_t N>
    void operator()(const char*, std::size_t offset, char (&text)[N]) const
    {
        // No terminator is added. A text that fills all N bytes comes back without one.
        for (std::size_t i = 0; i < N; ++i)
            text[i] = static_cast<char>(in.U8(offset + i));
    }
};

}  // namespace

CConfig::CConfig() = default;

CConfig::~CConfig() = default;

void CConfig::Encode(std::span<std::uint8_t, kBlockSize> block) const
{
    MutableByteView out(block.data(), block.size());
    // Nothing clears the block first: a byte that neither this value nor a field covers keeps what
    // the caller left there.
    out.PutU32(0, kBlockLeadValue);
    VisitFields(FieldWriter{out});
}

bool CConfig::Decode(std::span<const std::uint8_t> block)
{
    // The test comes before the first member is written, so a short buffer leaves the
    // configuration unchanged. A longer one is accepted and its surplus ignored.
    if (block.size() < kBlockSize)
        return false;
    VisitFields(FieldReader{ByteView(block.data(), kBlockSize)});
    return true;
}
