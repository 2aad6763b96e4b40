// Reading and writing deployment files.
#include "config/dep_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "config/structures.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

constexpr std::size_t kBlockIdOffset = 4;
constexpr std::size_t kInstrumentTypeOffset = 6;
constexpr std::size_t kSoftwareVersionOffset = 18;
constexpr std::size_t kChecksumOffset = 3472;

// Every real field of a plan an instrument can run is finite and far below
// this in size (frequencies in Hz, distances in cm, dates as day numbers).
constexpr double kLargestReal = 1e9;

// Figures that the recalculation works out last from the other fields and
// that nothing reads back: they are shown, never taken into a register or a
// whole number, and an absurd entry (a battery of a milliwatt-hour, a head
// of 1 Hz) makes them as large as it likes.
constexpr std::string_view kWorkedOutFigures[] = {
    "BatteryUtilization", "EnergyRequired", "MeanPower",      "HorizontalPrecision", "VerticalPrecision",
    "ZCellPrecision",     "T1Lag2Cm",       "ReceiveLag2Cm",  "ZCellT3Cm",           "ProfilerValue1898",
    "ProfilerValue2182",  "RavikValue1746", "RavikValue1754", "RavikValue1762",      "RavikValue1770",
};

struct FieldRange {
    std::string_view name;
    double low;
    double high;
};

// Fields whose values reach the instrument, the settings and the
// deployment summary directly: a file with one outside its range is damaged.
constexpr FieldRange kFieldRanges[] = {
    {"Frequency", 0.0, 1e8},
    {"SoundSpeedSetting", 0.0, 2000.0},
    {"SalinitySetting", 0.0, 100.0},
    {"PowerLevel", 0.0, 3.0},
};

}  // namespace

std::string DepFieldValueProblem(std::string_view name, double value)
{
    const std::string shown = std::string(name) + " = " + plat::Format("%.10g", value);
    if (!std::isfinite(value))
        return shown + " (not finite)";
    for (const FieldRange& range : kFieldRanges) {
        if (range.name == name && (value < range.low || value > range.high))
            return shown + " (" + plat::Format("%.10g", range.low) + " to " + plat::Format("%.10g", range.high) + ")";
    }
    const bool figure = std::find(std::begin(kWorkedOutFigures), std::end(kWorkedOutFigures), name) !=
                        std::end(kWorkedOutFigures);
    if (!figure && std::fabs(value) > kLargestReal)
        return shown + " (at most 1e+09 in size)";
    return {};
}

std::string DepFieldProblem(const CConfig& plan)
{
    std::string problem;
    plan.VisitFields([&](const char* name, std::size_t, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if (!problem.empty())
            return;
        if constexpr (std::is_same_v<T, double>) {
            problem = DepFieldValueProblem(name, field);
        } else if constexpr (std::is_arithmetic_v<T>) {
            // Whole numbers: only those of a known range.
            const std::string_view n(name);
            for (const FieldRange& range : kFieldRanges) {
                if (range.name == n)
                    problem = DepFieldValueProblem(n, static_cast<double>(field));
            }
        }
    });
    return problem;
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

DepLoadStatus CheckDepImage(std::span<const std::uint8_t> image, std::int32_t family, std::string* problem)
{
    if (image.size() < CConfig::kBlockSize)
        return DepLoadStatus::InvalidFile;
    const ByteView block(image.data(), CConfig::kBlockSize);
    if (block.I32(kInstrumentTypeOffset) != family)
        return DepLoadStatus::WrongInstrumentType;
    if (block.U16(kBlockIdOffset) != CConfig::kBlockId || block.U16(kChecksumOffset) != DepChecksum(image))
        return DepLoadStatus::InvalidFile;
    CConfig decoded;
    if (!decoded.Decode(image))
        return DepLoadStatus::InvalidFile;
    if (std::string field = DepFieldProblem(decoded); !field.empty()) {
        if (problem)
            *problem = std::move(field);
        return DepLoadStatus::InvalidFile;
    }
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

DepLoadStatus LoadDepFile(const std::string& path, CConfig& plan, std::int32_t family, std::string* problem)
{
    std::array<std::uint8_t, CConfig::kBlockSize> image{};
    plat::BinaryFile file;
    if (!file.Open(path, plat::BinaryFile::ModeRead) || !file.ReadExact(image.data(), image.size()))
        return DepLoadStatus::InvalidFile;
    const DepLoadStatus status = CheckDepImage(image, family, problem);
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
