// Reading and writing deployment files.
#include "config/dep_file.h"

#include <array>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "config/structures.h"
#include "platform/string_table.h"

namespace {

constexpr std::size_t kBlockIdOffset = 4;
constexpr std::size_t kInstrumentTypeOffset = 6;
constexpr std::size_t kSoftwareVersionOffset = 18;
constexpr std::size_t kChecksumOffset = 3472;

// Every real field of a plan an instrument can run is finite and far below
// this in size (frequencies in Hz, distances in cm, dates as day numbers).
constexpr double kLargestReal = 1e9;

struct RealRange {
    const char* name;
    double low;
    double high;
};

// Real fields whose values reach the instrument, the settings and the
// deployment summary directly: a file with one outside its range is damaged.
constexpr RealRange kRealRanges[] = {
    {"Frequency", 0.0, 1e8},
    {"SoundSpeedSetting", 0.0, 2000.0},
    {"SalinitySetting", 0.0, 100.0},
};

}  // namespace

bool DepRealFieldsValid(const CConfig& plan)
{
    bool valid = true;
    plan.VisitFields([&](const char* name, std::size_t, const auto& field) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, double>) {
            if (!std::isfinite(field) || std::fabs(field) > kLargestReal) {
                valid = false;
                return;
            }
            for (const RealRange& range : kRealRanges) {
                if (std::string_view(range.name) == name && (field < range.low || field > range.high))
                    valid = false;
            }
        }
    });
    return valid;
}

unsigned DepLoadMessageId(DepLoadStatus status)
{
    switch (status) {
    case DepLoadStatus::LoadedOtherVersion:
        return IDS_DEP_OTHER_VERSION;
    case DepLoadStatus::WrongInstrumentType:
        return IDS_DEP_OTHER_INSTRUMENT;
    case DepLoadStatus::InvalidFile:
        return IDS_DEP_INVALID_FILE;
    case DepLoadStatus::Loaded:
        break;
    }
    return 0;
}

std::uint16_t DepChecksum(std::span<const std::uint8_t> block)
{
    return CalcChecksum(ByteView(block.data(), block.size()), kDepChecksumWords);
}

DepLoadStatus CheckDepImage(std::span<const std::uint8_t> image, std::int32_t family)
{
    if (image.size() < CConfig::kBlockSize)
        return DepLoadStatus::InvalidFile;
    const ByteView block(image.data(), CConfig::kBlockSize);
    if (block.I32(kInstrumentTypeOffset) != family)
        return DepLoadStatus::WrongInstrumentType;
    if (block.U16(kBlockIdOffset) != CConfig::kBlockId || block.U16(kChecksumOffset) != DepChecksum(image))
        return DepLoadStatus::InvalidFile;
    CConfig decoded;
    if (!decoded.Decode(image) || !DepRealFieldsValid(decoded))
        return DepLoadStatus::InvalidFile;
    if (block.U16(kSoftwareVersionOffset) != kDepSoftwareVersion)
        return DepLoadStatus::LoadedOtherVersion;
    return DepLoadStatus::Loaded;
}

void BuildDepImage(CConfig& plan, std::span<std::uint8_t, CConfig::kBlockSize> image)
{
    plan.SoftwareVersion = kDepSoftwareVersion;
    plan.Encode(image);
    plan.Checksum = DepChecksum(image);
    MutableByteView(image.data(), image.size()).PutU16(kChecksumOffset, plan.Checksum);
}

DepLoadStatus LoadDepFile(const std::string& path, CConfig& plan, std::int32_t family)
{
    std::array<std::uint8_t, CConfig::kBlockSize> image{};
    plat::BinaryFile file;
    if (!file.Open(path, plat::BinaryFile::ModeRead) || !file.ReadExact(image.data(), image.size()))
        return DepLoadStatus::InvalidFile;
    const DepLoadStatus status = CheckDepImage(image, family);
    if (IsDepLoaded(status)) {
        plan.Decode(image);
        // The texts of a file are used as zero-terminated strings.
        plan.DeploymentName[sizeof plan.DeploymentName - 1] = '\0';
        plan.Comment[sizeof plan.Comment - 1] = '\0';
    }
    return status;
}

bool StoreDepFile(const std::string& path, CConfig& plan, plat::FileError* error)
{
    std::array<std::uint8_t, CConfig::kBlockSize> image{};
    BuildDepImage(plan, image);
    return plat::BinaryFile::WriteAll(path, image.data(), image.size(), error);
}
