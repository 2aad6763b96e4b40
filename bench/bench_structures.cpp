// The validity test over a stream of structures, as the online reader and the
// data-file reader run it on every structure they meet.
#include <benchmark/benchmark.h>

#include <vector>

#include "config/structures.h"

namespace {

// count structures of lengthBytes bytes each, back to back, valid checksums.
std::vector<BYTE> MakeStream(std::size_t lengthBytes, std::size_t count)
{
    std::vector<BYTE> stream(lengthBytes * count);
    for (std::size_t i = 0; i < count; ++i) {
        BYTE* s = stream.data() + i * lengthBytes;
        s[0] = 0xA5;
        s[1] = 0x20;
        s[2] = static_cast<BYTE>((lengthBytes / 2) & 0xFF);
        s[3] = static_cast<BYTE>((lengthBytes / 2) >> 8);
        for (std::size_t k = 4; k < lengthBytes - 2; ++k)
            s[k] = static_cast<BYTE>(i * 7 + k);
        SetStructureChecksum(MutableByteView(s, lengthBytes));
    }
    return stream;
}

void BM_IsStructureValidStream(benchmark::State& state)
{
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    const std::size_t count = (4u << 20) / length;   // a 4 MiB stream
    const std::vector<BYTE> stream = MakeStream(length, count);
    for (auto _ : state) {
        std::size_t valid = 0;
        ByteView rest(stream);
        while (!rest.empty()) {
            const std::size_t n = StructureLength(rest);
            valid += IsStructureValid(rest);
            rest = rest.Sub(n ? n : 1);
        }
        benchmark::DoNotOptimize(valid);
        if (valid != count)
            state.SkipWithError("stream not valid");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_IsStructureValidStream)->Arg(1024)->Arg(64);

void BM_CalcChecksum1K(benchmark::State& state)
{
    const std::vector<BYTE> s = MakeStream(1024, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcChecksum(ByteView(s), 511));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1022);
}
BENCHMARK(BM_CalcChecksum1K);

}  // namespace
