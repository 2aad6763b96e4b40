// Arbitrary bytes as the instrument's online stream through the reader's
// cutting, checks, decoding, announcement bookkeeping and ASCII lines,
// without a port or a thread.
//
// Input: one set-up byte (instrument type, beams, a small stream buffer, how
// the stream is cut into reads), a second byte naming an id whose ASCII text
// is formatted at the end, then the stream.
//
// Oracle: the reader ends every chunk (no pass without progress), the record
// counts stay inside the records' arrays and the text of any id can be made.
#include <cstdint>
#include <cstdlib>
#include <memory>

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
    if (size < 2)
        return 0;
    const std::uint8_t setup = data[0];
    const int textId = data[1];
    data += 2;
    size -= 2;

    auto link = std::make_unique<CXqComm>();
    link->m_showErrors = 0;
    link->m_instrumentType = setup % 7;
    link->m_beamCount = 1 + ((setup >> 3) & 3);
    link->m_cellCount = 1 + (setup >> 5);
    if ((setup & 0x80) != 0)
        link->SetBufferSize(512, 2, 0xA5);
    link->ResetReader();

    // Reads of 1 to 64 bytes, sized from the stream itself, or all at once.
    std::size_t at = 0;
    SYSTEMTIME arrival{};
    arrival.wYear = 2024;
    arrival.wMonth = 1;
    arrival.wDay = 1;
    while (at < size) {
        std::size_t n = (setup & 0x40) != 0 ? 1 + (data[at] & 0x3F) : size - at;
        if (n > size - at)
            n = size - at;
        link->ReaderInput(data + at, static_cast<DWORD>(n), (at & 1) != 0 ? &arrival : nullptr);
        at += n;
        Check(link->m_currentData.Cells() >= 0 && link->m_currentData.Cells() <= CCurrentData::kMaxCells);
    }
    (void)link->AsciiText(textId);
    return 0;
}
