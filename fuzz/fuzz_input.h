// Reading a fuzz input from the front: fixed-size values are copied out of
// the bytes as they stand; what lies beyond the input reads as zeros.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>

namespace fuzzinput {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next sizeof(T) bytes as a T (a trivially copyable record or number).
    template <class T>
    T Take()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memset(&value, 0, sizeof value);
        const std::size_t n = Remaining() < sizeof(T) ? Remaining() : sizeof(T);
        if (n > 0)
            std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }

    // The next count bytes (fewer at the end of the input).
    std::span<const std::uint8_t> Bytes(std::size_t count)
    {
        const std::size_t n = Remaining() < count ? Remaining() : count;
        std::span<const std::uint8_t> out(data_ + pos_, n);
        pos_ += n;
        return out;
    }

    // Everything not read yet.
    std::span<const std::uint8_t> Rest() { return Bytes(Remaining()); }

    std::size_t Remaining() const { return size_ - pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The oracle of every result that must be a number: finite (the no-data mark
// is finite too). A failure aborts, so the fuzzer keeps the input.
inline void RequireFinite(double value, const char* what, int index = -1)
{
    if (!std::isfinite(value)) {
        std::fprintf(stderr, "non-finite result %s[%d] = %g\n", what, index, value);
        std::abort();
    }
}

// count floats from values, which may lie unaligned in a packed record.
inline void RequireFinite(const void* values, int count, const char* what)
{
    for (int i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, static_cast<const unsigned char*>(values) + i * sizeof(float), sizeof v);
        RequireFinite(v, what, i);
    }
}

}  // namespace fuzzinput
