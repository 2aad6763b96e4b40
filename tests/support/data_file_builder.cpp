/*
 * Puts an instrument data file together in memory and writes it out. The chained calls only
 * collect structures, user words, an offset and a cut; Build joins them as filler, configuration
 * records, then data, and Write saves the result. Configuration stores the plan into the holder
 * each time it runs, so edits to the plan count up to that call.
 */
#include "support/data_file_builder.h"

#include <filesystem>

#include "platform/file.h"

namespace testsupport {

DataFileBuilder::DataFileBuilder(const HolderSpec& spec, int cells) : spec_(spec), holder_(MakeHolderFor(spec))
{
    plan_.SetDefaults();
    plan_.LoadFromConf(holder_, 0);
    // Set after LoadFromConf, so that the loaded record does not replace the arguments.
    plan_.NumberOfCells = static_cast<std::uint16_t>(cells);
    plan_.NumberOfBeams = spec.beams;
}

DataFileBuilder& DataFileBuilder::UserWord(int n, WORD value)
{
    userWords_.emplace_back(n, value);
    return *this;
}

DataFileBuilder& DataFileBuilder::Add(const Bytes& structure)
{
    data_.insert(data_.end(), structure.begin(), structure.end());
    return *this;
}

DataFileBuilder& DataFileBuilder::Add(const std::vector<Bytes>& structures)
{
    for (const Bytes& s : structures)
        Add(s);
    return *this;
}

DataFileBuilder& DataFileBuilder::AddDamaged(Bytes structure)
{
    // The checksum word is taken to be the last two bytes. XOR with a nonzero value surely changes
    // it; anything shorter than a word is appended as it is.
    if (structure.size() >= 2)
        structure[structure.size() - 2] ^= 0x5A;
    return Add(structure);
}

DataFileBuilder& DataFileBuilder::Stray(std::size_t count, BYTE value)
{
    data_.insert(data_.end(), count, value);
    return *this;
}

Bytes DataFileBuilder::Configuration()
{
    // The instrument type is kept across StoreToConf, so that the plan cannot change it.
    const int type = holder_.GetInstrumentType();
    plan_.StoreToConf(holder_);
    holder_.SetInstrumentType(type);
    // A word set twice keeps the later value.
    for (const auto& [n, value] : userWords_)
        holder_.SetUserWord(n, value);
    holder_.UpdateUserChecksum();
    Bytes out;
    if (hardware_)
        out.insert(out.end(), holder_.Hardware().begin(), holder_.Hardware().end());
    if (head_)
        out.insert(out.end(), holder_.Head().begin(), holder_.Head().end());
    if (user_)
        out.insert(out.end(), holder_.User().begin(), holder_.User().end());
    return out;
}

Bytes DataFileBuilder::Build()
{
    Bytes out(configOffset_, 0x11);
    const Bytes config = Configuration();
    out.insert(out.end(), config.begin(), config.end());
    out.insert(out.end(), data_.begin(), data_.end());
    // A cut longer than the file leaves it empty: 100 bytes cut by 130 give 0, not a wrapped size.
    out.resize(out.size() > cut_ ? out.size() - cut_ : 0);
    return out;
}

std::string DataFileBuilder::Write(const std::string& folder, const std::string& title)
{
    const std::string path = (std::filesystem::path(folder) / (title + Extension(spec_.family))).string();
    const Bytes bytes = Build();
    plat::BinaryFile::WriteAll(path, bytes.data(), bytes.size());
    return path;
}

std::string DataFileBuilder::Extension(int family)
{
    switch (family) {
    case 0: return ".crv";
    case 1: return ".sti";
    case 2: return ".prf";
    case 4: return ".rvk";
    case 5: return ".mdp";
    case 6: return ".pto";
    default: return ".qmr";
    }
}

}  // namespace testsupport
