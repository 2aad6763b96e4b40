// Builder of binary instrument data files: the configuration records of a
// plan (hardware and head records classifying as the chosen family, the user
// record written by the plan), then any sequence of structures, with ways to
// damage the file as instruments and recorders do (a checksum wrong, the last
// structure cut short, stray bytes, the configuration somewhere inside a raw
// recorder dump).
#pragma once

#include <string>
#include <vector>

#include "config/cconfig.h"
#include "config/xq_conf.h"
#include "support/config_builders.h"
#include "support/plan_fixtures.h"

namespace testsupport {

class DataFileBuilder {
public:
    // Records of the family (beams, head frequency, firmware option as in the
    // holder spec); the plan is the family's default with the given cells.
    explicit DataFileBuilder(const HolderSpec& spec = HolderSpec(), int cells = 20);

    // The plan whose StoreToConf writes the user record; edit it before Build.
    CConfig& Plan() { return plan_; }
    // Hardware and head records (and the user record after Build).
    CXqConf& Holder() { return holder_; }

    // Leave a configuration record out.
    DataFileBuilder& WithoutHardware() { hardware_ = false; return *this; }
    DataFileBuilder& WithoutHead() { head_ = false; return *this; }
    DataFileBuilder& WithoutUser() { user_ = false; return *this; }
    // Overrides of user words written after the plan stored its record (the
    // checksum is made again).
    DataFileBuilder& UserWord(int n, WORD value);
    // The configuration records start after this many filler bytes (a raw
    // recorder dump); the filler holds no sync byte.
    DataFileBuilder& ConfigurationAt(std::size_t offset) { configOffset_ = offset; return *this; }

    // Appends a structure (or any bytes) after the configuration.
    DataFileBuilder& Add(const Bytes& structure);
    DataFileBuilder& Add(const std::vector<Bytes>& structures);
    // Appends a structure whose checksum word is wrong.
    DataFileBuilder& AddDamaged(Bytes structure);
    // Appends bytes that start no structure.
    DataFileBuilder& Stray(std::size_t count, BYTE value = 0x11);
    // Removes the last bytes of the file (cuts the last structure short).
    DataFileBuilder& CutLast(std::size_t bytes) { cut_ += bytes; return *this; }

    // The configuration records as written (hardware, head, user).
    Bytes Configuration();
    Bytes Build();
    // Writes the file into folder under title + the family's extension and
    // returns its path.
    std::string Write(const std::string& folder, const std::string& title = "data");

    // Extension of a family's data files (".qmr", ".sti", ...).
    static std::string Extension(int family);

private:
    HolderSpec spec_;
    CConfig plan_;
    CXqConf holder_;
    std::vector<std::pair<int, WORD>> userWords_;
    bool hardware_ = true, head_ = true, user_ = true;
    std::size_t configOffset_ = 0;
    std::size_t cut_ = 0;
    Bytes data_;
};

}  // namespace testsupport
