// Deployment files (".dep"): the 3474 bytes of a plan's deployment
// configuration block, nothing before and nothing after.
//
// A stored file carries the program's software version and a checksum over
// its first 1727 words (bytes 0-3453; bytes 3454-3471 are not covered). A file
// is kept only when it is of the planned instrument family, has block id 122
// and a matching checksum; the caller resets the plan and shows the status's
// text otherwise. A file of another software version is kept with a warning.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/cconfig.h"
#include "platform/file.h"

// Software version written into and expected in ".dep" files.
constexpr std::uint16_t kDepSoftwareVersion = 20002;
// Words covered by the file's checksum.
constexpr int kDepChecksumWords = 1727;

enum class DepLoadStatus {
    Loaded,               // kept
    LoadedOtherVersion,   // kept, but made by another software version (warning)
    WrongInstrumentType,  // refused: another instrument family
    InvalidFile,          // refused: unreadable, too short, wrong block id or checksum
};

// True when the plan was kept (with or without the version warning).
inline bool IsDepLoaded(DepLoadStatus status)
{
    return status == DepLoadStatus::Loaded || status == DepLoadStatus::LoadedOtherVersion;
}

// String-table id of the message for a status; 0 for Loaded.
unsigned DepLoadMessageId(DepLoadStatus status);

// The checksum of a block image: CalcChecksum over its first 1727 words.
std::uint16_t DepChecksum(std::span<const std::uint8_t> block);

// What in a plan the program never writes, as "Name = value (what it can
// hold)": a real field that is not finite; a real field beyond 1e9 in size,
// but for the figures that a recalculation works out and nothing reads back
// (energy, battery use, precision, distances shown from register counts),
// which an absurd entry may make as large as it likes; the frequency, sound
// speed and salinity outside their ranges (0-100 MHz, 0-2000 m/s, 0-100 ppt);
// the power level outside 0-3. Empty for a plan the program can have written.
// A file holding such a plan is damaged: its numbers would reach integer
// conversions, the instrument and the settings.
std::string DepFieldProblem(const CConfig& plan);
// The same for one field's value, by the field's name.
std::string DepFieldValueProblem(std::string_view name, double value);

// Checks a file image in the order the program checks it: instrument family
// first, then block id, checksum and fields, then software version. A file
// refused for a field's value names it in problem when given.
DepLoadStatus CheckDepImage(std::span<const std::uint8_t> image, std::int32_t family = CConfig::kQumo,
                            std::string* problem = nullptr);

// Sets the plan's SoftwareVersion and Checksum and writes its block image.
void BuildDepImage(CConfig& plan, std::span<std::uint8_t, CConfig::kBlockSize> image);

// Reads the first 3474 bytes of the file and, when they pass the checks, copies
// them into the plan (its bytes 4-3473) and ends DeploymentName and Comment
// with a zero in their last byte. A refused, short or unreadable file leaves
// the plan unchanged.
// A file refused for a field's value names it in problem when given.
DepLoadStatus LoadDepFile(const std::string& path, CConfig& plan, std::int32_t family = CConfig::kQumo,
                          std::string* problem = nullptr);

// Sets the plan's SoftwareVersion and Checksum and writes the block to the
// file. False, with the cause in error when given, when it cannot be written.
bool StoreDepFile(const std::string& path, CConfig& plan, plat::FileError* error = nullptr);
