// The instrument's configuration records: installed through the checking
// installers (or taken over as they stand, as a transfer does), every
// accessor, then a plan loaded from them, recalculated, validated, its
// figures worked out and stored back into the records.
//
// Input: mode byte, hardware (48 bytes), head (224), extended head (96) and
// user record (512). Mode bit 0 repairs the frames and checksums so the
// installers take the records; bit 1 copies them in as they stand; bit 2
// makes the plan follow the register image.
//
// Oracle: the plan's real fields are finite after every step (the records
// hold only whole numbers, so no input excuses an infinity).
#include <cstdint>
#include <vector>

#include "config/cconfig.h"
#include "config/xq_conf.h"
#include "fuzz_input.h"
#include "fuzz_plan.h"
#include "support/config_builders.h"

namespace {

using testsupport::Bytes;

enum Mode : std::uint8_t {
    kRepairFrames = 1 << 0,
    kTakeAsTheyStand = 1 << 1,
    kFollowRegisters = 1 << 2,
};

// A record of the given id and length from the input, framed and with a valid
// checksum when asked.
Bytes RecordFrom(std::span<const std::uint8_t> bytes, std::size_t length, BYTE id, bool repair)
{
    Bytes record(bytes.begin(), bytes.end());
    record.resize(length, 0);
    if (repair) {
        record[0] = kStructureSync;
        record[1] = id;
        record[2] = static_cast<BYTE>(length / 2);
        record[3] = static_cast<BYTE>((length / 2) >> 8);
        testsupport::FixChecksum(record);
    }
    return record;
}

void ReadAccessors(CXqConf& conf)
{
    conf.GetDeploymentName();
    conf.GetDiagnosticsInterval();
    conf.GetComments();
    DWORD first = 0, second = 0;
    conf.GetUserWords234To237(first, second);
    conf.GetStartCommand();
    conf.GetCrcDownload();
    int mode1 = 0, mode2 = 0;
    conf.GetAnalogInputs(mode1, mode2);
    conf.GetSerialNumber();
    conf.GetTallorId();
    conf.GetTallorFirmwareVersion();
    conf.GetImuModel();
    conf.IsSdWriteProtected();
    conf.IsSdInserted();
    conf.IsSdReady();
    conf.IsSdhc();
    conf.IsSdSupported();
    conf.IsHighVelocityRange();
    conf.GetPowerOutput();
    conf.HasAnalogInputCalibration();
    conf.GetSerialOutputDelay();
    conf.GetNumberOfResends();
    conf.GetFirmwareVersionString();
    conf.HasPressureSensor();
    conf.HasCompass();
    conf.HasTiltSensor();
    conf.HasImu();
    conf.GetHeadFrequency();
    conf.GetHeadSerialNumber();
    conf.GetNumberOfBeams();
    fuzzinput::RequireFinite(conf.GetFirmwareVersion(), "firmware version");
    conf.GetFirmwareVersionWithOptions();
    conf.HasZlr();
    conf.HasImm();
    conf.HasTallor();
    conf.GetRecorderSize();
    fuzzinput::RequireFinite(conf.GetBeamAngle(), "beam angle");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzinput::Reader in(data, size);
    const std::uint8_t mode = in.Take<std::uint8_t>();
    const bool repair = (mode & kRepairFrames) != 0;
    const Bytes hardware = RecordFrom(in.Bytes(CXqConf::kHardwareSize), CXqConf::kHardwareSize,
                                      CXqConf::kHardwareId, repair);
    const Bytes head = RecordFrom(in.Bytes(CXqConf::kHeadSize), CXqConf::kHeadSize, CXqConf::kHeadId, repair);
    const Bytes extHead = RecordFrom(in.Bytes(CXqConf::kExtHeadSize), CXqConf::kExtHeadSize,
                                     CXqConf::kExtHeadId, repair);
    const Bytes user = RecordFrom(in.Bytes(CXqConf::kUserSize), CXqConf::kUserSize, CXqConf::kUserId, repair);

    CXqConf conf;
    if (mode & kTakeAsTheyStand) {
        std::copy(hardware.begin(), hardware.end(), conf.Hardware().begin());
        std::copy(head.begin(), head.end(), conf.Head().begin());
        std::copy(extHead.begin(), extHead.end(), conf.ExtHead().begin());
        std::copy(user.begin(), user.end(), conf.User().begin());
        conf.ClassifyInstrument();
    } else {
        conf.SetAllConfig(ByteView(hardware), ByteView(head), ByteView(user));
        conf.SetHardwareConfig(ByteView(hardware));
        conf.SetExtHeadConfig(ByteView(extHead));
    }
    ReadAccessors(conf);

    CConfig plan;
    plan.SetDefaults();
    plan.LoadFromConf(conf, (mode & kFollowRegisters) ? 1 : 0);
    fuzzplan::RequireFiniteFields(plan, "loading");
    fuzzplan::RecalculateAndCheck(plan);
    fuzzplan::RequireFiniteFields(plan, "recalculation");
    plan.StoreToConf(conf);
    ReadAccessors(conf);
    return 0;
}
