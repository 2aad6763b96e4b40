// The structure frame and its helpers on arbitrary bytes, as a reader of an
// instrument stream or a recorder file meets them: every sync byte starts a
// candidate structure whose header, length, validity, size rules and
// checksum are worked out; the bytes also pass through the instrument clock,
// the byte sum and the NMEA checksum.
//
// Oracle: a structure that the validity test accepts lies inside the bytes,
// and recomputing its checksum changes nothing (id 0x35 keeps its checksum
// after the structure, so the recomputation does not apply to it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "config/instrument_clock.h"
#include "config/structures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView all(data, size);
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] != kStructureSync)
            continue;
        const ByteView s = all.Sub(at);
        StructureHeader header;
        if (!StructureHeader::Read(s, header))
            break;
        const std::size_t length = StructureLength(s);
        const int id = header.id;
        const int beams = GetBeamsFromSize(id, static_cast<int>(length));
        const int cells = GetCellsFromSize(id, static_cast<int>(length), beams);
        GetStructureSize(id, beams, cells);
        GetStructureSize(id, s.U8(4), s.U16(6));
        GetImuRecordSize(s.U8(4));
        CalcChecksum(s, header.size);
        if (IsStructureValid(s)) {
            if (!s.Has(0, length))
                std::abort();
            std::vector<BYTE> copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(length));
            if (id != 0x35 && length == 2u * header.size && SetStructureChecksum(MutableByteView(copy)) != 0 &&
                !std::equal(copy.begin(), copy.end(), s.begin()))
                std::abort();
        }
    }

    BcdClock clock;
    if (clock.Read(all)) {
        BcdClockToDate(clock);
        SYSTEMTIME st{};
        BcdClockToSystemTime(all.U16(6), st, clock);
    }
    ByteSum16(all, static_cast<int>(all.I32(0)));
    AppendNmeaChecksum(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
