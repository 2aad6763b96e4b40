// Seeds of the fuzz targets, made by the record builders of the tests. Each
// seeds_<name>.cpp registers the seeds of target fuzz_<name>:
//
//   QUMO_FUZZ_SEEDS(name) { return {{"label", bytes}, ...}; }
//
// make_fuzz_seeds <corpus folder> writes them as <corpus folder>/<name>/<label>.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzzseeds {

using Bytes = std::vector<std::uint8_t>;
using Seed = std::pair<std::string, Bytes>;
using Maker = std::vector<Seed> (*)();

struct Registration {
    Registration(const char* target, Maker maker);
};

// Bytes of a text.
inline Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Little-endian bytes of a value's object representation, appended.
template <class T>
void Append(Bytes& bytes, const T& value)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

}  // namespace fuzzseeds

#define QUMO_FUZZ_SEEDS(target)                                                              \
    static std::vector<fuzzseeds::Seed> MakeSeeds_##target();                                \
    static const fuzzseeds::Registration registration_##target(#target, MakeSeeds_##target); \
    static std::vector<fuzzseeds::Seed> MakeSeeds_##target()
