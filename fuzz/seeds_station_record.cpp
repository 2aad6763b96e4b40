// Seeds of fuzz_station_record: station records built from the records of
// the builders, with and without the auxiliary devices, in the form the
// instrument returns them.
#include "config/xq_ctrl.h"
#include "seed_writer.h"
#include "support/config_builders.h"

QUMO_FUZZ_SEEDS(station_record)
{
    std::vector<fuzzseeds::Seed> seeds;
    for (int devices = 0; devices < 4; ++devices) {
        CXqCtrl ctrl;
        ctrl.m_bAnalog1Present = (devices & 1) != 0;
        ctrl.m_bAnalog2Present = (devices & 2) != 0;
        ctrl.SetHardwareConfig(ByteView(testsupport::BuildHardwareConfig()));
        ctrl.SetHeadConfig(ByteView(testsupport::BuildHeadConfig()));
        ctrl.BuildStation(ByteView(testsupport::BuildUserConfig()));
        fuzzseeds::Bytes record(ctrl.GetStation().begin(), ctrl.GetStation().end());
        const WORD words = ByteView(record).U16(0);
        MutableByteView(record).PutU16(CXqCtrl::kStationBytes - 2, ByteView(record).U16(2u * (words - 1u)));
        fuzzseeds::Bytes bytes{static_cast<std::uint8_t>(devices << 1)};
        bytes.insert(bytes.end(), record.begin(), record.end());
        seeds.emplace_back("devices" + std::to_string(devices), bytes);
    }
    return seeds;
}
