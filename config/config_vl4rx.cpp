// Import of the single configuration structure (id 0xB0) that data files of
// the VL4RX platform carry instead of the hardware, head and user records.
// The plan is the working object: the hardware and head records are built
// directly, the plan is set up from the structure's values, recalculated and
// stored into the holder's user record.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "config/cconfig.h"
#include "config/record_helpers.h"
#include "config/structures.h"
#include "config/xq_conf.h"

namespace {

constexpr BYTE kVl4rxId = 0xB0;
constexpr WORD kVl4rxWords = 33;
constexpr std::size_t kVl4rxBytes = 2 * kVl4rxWords;

// The serial text starts at byte 6 and has the room up to the matrix (byte 18).
constexpr std::size_t kSerialOffset = 6;
constexpr std::size_t kSerialRoom = 12;

// Byte offset of word 15 of the head record, the first matrix word.
constexpr int kHeadMatrixWord = 15;

}  // namespace

bool CConfig::ImportVl4rxBlock(std::span<const std::uint8_t> structure, CXqConf& conf, bool checkChecksum)
{
    const ByteView s(structure.data(), structure.size());
    if (!s.Has(0, kVl4rxBytes) || s.U8(0) != kStructureSync || s.U8(1) != kVl4rxId || s.U16(2) != kVl4rxWords)
        return false;
    if (checkChecksum && s.U16(2 * 32) != CalcChecksum(s, 32))
        return false;
    auto word = [&](int n) { return s.U16(2 * static_cast<std::size_t>(n)); };

    conf.SetInstrumentType(kInstrumentCorvaneProfiler);

    // Hardware record: identification "VL4RX", status word 7.
    auto& hw = conf.Hardware();
    hw.fill(0);
    hw[0] = kStructureSync;
    hw[1] = CXqConf::kHardwareId;
    hw[2] = 0x18;
    hw[3] = 0x00;
    std::memcpy(hw.data() + 4, "VL4RX", 5);
    conf.SetHardwareWord(9, 7);
    conf.UpdateHardwareChecksum();

    // Head record from the serial text, frequency (kHz) and beams.
    const WORD beamWord = word(28);
    const WORD beams = beamWord <= 3 ? 3 : beamWord;
    const ByteView serialBytes = s.Sub(kSerialOffset, kSerialRoom);
    std::string_view serial(reinterpret_cast<const char*>(serialBytes.data()), serialBytes.size());
    serial = serial.substr(0, std::min(serial.find('\0'), serial.size()));
    conf.SetDefaultHeadConfig(serial, word(2), beams);
    if (beamWord == 3) {
        static const int kThreeBeamWords[9] = {9, 10, 11, 13, 14, 15, 17, 18, 19};
        for (int i = 0; i < 9; ++i)
            conf.SetHeadWord(kHeadMatrixWord + i, word(kThreeBeamWords[i]));
    } else {
        for (int i = 0; i < 16; ++i)
            conf.SetHeadWord(kHeadMatrixWord + i, word(9 + i));
    }
    conf.UpdateHeadChecksum();

    SetInstrument(beams, kCorvaneProfiler, 0, word(2) * 1000.0);
    ProfileInterval = word(26);
    AverageInterval = word(27);
    MeasurementLoadAuto = 1;
    BlankingDistance = VerticalToBeam(word(30) * 0.1);
    CellSize = VerticalToBeam(word(31) * 0.1) * 0.01;
    NumberOfCells = word(29);
    CompassUpdateRate = word(26);
    CoordinateSystem = word(25);

    KeepExtraRegisters = 1;
    FollowRegisters = 0;
    Recalculate();
    StoreToConf(conf);
    return true;
}
