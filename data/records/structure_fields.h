// Field readers the record decoders share.
#pragma once

#include "config/structures.h"

// The structure without its checksum word: every field a decoder reads lies
// inside it. Call after IsStructureValid.
inline ByteView StructurePayload(ByteView structure)
{
    const std::size_t length = StructureLength(structure);
    return structure.Sub(0, length >= 2 ? length - 2 : 0);
}

// A 24-bit pressure count in 0.001 dbar: high byte and low word.
inline double Pressure24(ByteView s, std::size_t high, std::size_t low)
{
    return (s.U8(high) * 65536.0 + s.U16(low)) * 0.001;
}

constexpr double kDegreesPerRadian = 57.29577951308232;
