// The station record as read back from the instrument: taken apart, then
// built again from its values and records and read back once more.
//
// Input: mode byte, then the 2250 bytes the instrument returns (padded with
// zeros). Mode bit 0 repairs the record checksum (from the length in word
// 0) so the record gets past it; bits 1 and 2 mark the two auxiliary
// devices as present.
//
// Oracle: a record built from what was taken over reads back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/xq_ctrl.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzinput::Reader in(data, size);
    const std::uint8_t mode = in.Take<std::uint8_t>();
    const auto rest = in.Rest();
    std::vector<BYTE> record(rest.begin(), rest.end());
    if (record.size() < CXqCtrl::kStationBytes)
        record.resize(CXqCtrl::kStationBytes, 0);
    const MutableByteView view(record);
    const WORD words = view.View().U16(0);
    if ((mode & 1) != 0 && words >= 1 && (words - 1u) * 2u <= CXqCtrl::kStationBytes - 2)
        view.PutU16(CXqCtrl::kStationBytes - 2, CalcChecksum(view.View(), words - 1));

    CXqCtrl ctrl;
    ctrl.m_bAnalog1Present = (mode & 2) != 0;
    ctrl.m_bAnalog2Present = (mode & 4) != 0;
    if (!ctrl.SetStation(ByteView(record)))
        return 0;
    ctrl.GetStationSize();

    // Built again from the user record it carried, and read back as the
    // instrument returns it: the checksum also in the last word.
    const auto user = ctrl.GetUserConfig();
    ctrl.m_bUseHeadId = (mode & 8) != 0;
    if (!ctrl.BuildStation(ByteView(user)))
        return 0;
    std::vector<BYTE> built(ctrl.GetStation().begin(), ctrl.GetStation().end());
    const WORD builtWords = ByteView(built).U16(0);
    MutableByteView(built).PutU16(CXqCtrl::kStationBytes - 2, ByteView(built).U16(2u * (builtWords - 1u)));
    CXqCtrl reader;
    reader.m_bAnalog1Present = ctrl.m_bAnalog1Present;
    reader.m_bAnalog2Present = ctrl.m_bAnalog2Present;
    if (!reader.SetStation(ByteView(built))) {
        std::fprintf(stderr, "a built station record does not read back\n");
        std::abort();
    }
    return 0;
}
