// The CT sensor link's line handling: arbitrary bytes arrive in reads of
// varying size and go through the record buffer, which turns every complete
// sensor line into a sample.
//
// Input: each read is one length byte (0 means a read of 256 bytes) followed
// by that many bytes (fewer at the end of the input). The reads also pass
// through the line parser on their own.
//
// Oracle: the buffer never holds as many bytes as its size (a full buffer is
// emptied up to its last line end), and a sample's valid flag is 0 or 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comm/micro_cat_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMicroCatComm link;
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = data[at++];
        if (length == 0)
            length = 256;
        length = std::min(length, size - at);
        link.TakeBytes(data + at, static_cast<DWORD>(length));
        if (link.BufferedBytes() >= link.m_bufferSize || link.m_sample.m_valid > 1)
            std::abort();
        double first = 0.0, second = 0.0;
        CMicroCatComm::ParseLine(std::string_view(reinterpret_cast<const char*>(data + at), length), first, second);
        at += length;
    }
    return 0;
}
