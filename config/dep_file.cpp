// Reading and writing deployment files.
#include "config/dep_file.h"

#include <array>

#include "config/structures.h"
#include "platform/string_table.h"

namespace {

constexpr std::size_t kBlockIdOffset = 4;
constexpr std::size_t kInstrumentTypeOffset = 6;
constexpr std::size_t kSoftwareVersionOffset = 18;
constexpr std::size_t kChecksumOffset = 3472;

}  // namespace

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
