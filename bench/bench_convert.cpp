// Conversion of a 100 MB profile data file (3 beams, 20 cells, one profile a
// second) against its limit: every line the conversion writes for the same
// options (sensor, beam velocity and amplitude, profile record and sentence
// lines), formatted by the same formatters into memory, without reading,
// checking, decoding or writing a file; and the formatter against
// std::to_chars for the same fixed-precision numbers.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "data/files/xq_file.h"
#include "data/writers/writer_common.h"
#include "platform/file.h"
#include "platform/format.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/temp_dir.h"

namespace {

// File() generates one data set and keeps it twice, as a file on disk and as a run of structures
// in memory. The conversion benchmark reads the file and the line benchmark walks the memory copy,
// and both report rates over the same byte and structure counts, so their times can be compared
// directly. The false-start benchmark builds its own small input and passes the same conversion
// arguments. The last two benchmarks format a single number per pass and share nothing with the
// rest.
constexpr int kBeams = 3;
constexpr int kCells = 20;
constexpr std::size_t kFileBytes = 100u * 1000u * 1000u;
constexpr std::uint32_t kOptions = CXqFile::kOptVelocity | CXqFile::kOptAmplitude | CXqFile::kOptSensors |
                                   CXqFile::kOptProfile | CXqFile::kOptSentences;

struct BenchFile {
    // Receives the input and also the converted files, which BM_Convert100MB later finds here by
    // name.
    testsupport::TempDir dir;
    std::string path;
    std::size_t structures = 0;
    std::size_t bytes = 0;
    // Every structure of the file, one after the other.
    testsupport::Bytes all;
    // Stride through all: structure n starts at n * structureBytes. This holds only while every
    // structure has the same beam and cell counts.
    std::size_t structureBytes = 0;

    BenchFile()
    {
        testsupport::DataFileBuilder b(testsupport::HolderSpec(3), kCells);
        testsupport::ProfileFields p;
        p.id = 0x20;
        p.beams = kBeams;
        p.cells = kCells;
        p.velocity.assign(kBeams, std::vector<std::int16_t>(kCells));
        p.amplitude.assign(kBeams, std::vector<BYTE>(kCells));
        // The date counts days, so adding 1.0 / 86400.0 moves the clock on by one second per
        // profile.
        double date = 45000.0;
        const std::size_t per = static_cast<std::size_t>(GetStructureSize(0x20, kBeams, kCells));
        // Stops at the first count that reaches the limit: at 300 bytes a structure, n = 333333
        // still gives 99999900 and is added, so 333334 structures are built.
        for (std::size_t n = 0; n * per < kFileBytes; ++n, date += 1.0 / 86400.0) {
            plat::OleDateToSystemTime(date, p.sensor.clock);
            for (int beam = 0; beam < kBeams; ++beam)
                for (int c = 0; c < kCells; ++c) {
                    // The sum is unsigned because n is, so results under 2000 wrap on the
                    // subtraction and the cast to 16 bits brings them back as negatives. For n =
                    // 1, beam 2, cell 3: 7 + 262 + 51 = 320, stored as -1680. The range is -2000
                    // to 1999.
                    p.velocity[beam][c] = static_cast<std::int16_t>((n * 7 + beam * 131 + c * 17) % 4000 - 2000);
                    // The remainder stays at 199 or less, so it fits a BYTE without wrapping.
                    p.amplitude[beam][c] = static_cast<BYTE>((n + c * 3 + beam) % 200);
                }
            const testsupport::Bytes s = testsupport::BuildProfile(p);
            structureBytes = s.size();
            all.insert(all.end(), s.begin(), s.end());
            b.Add(s);
            ++structures;
        }
        path = b.Write(dir.Path().string(), "bench");
        bytes = std::filesystem::file_size(path);
    }
};

// Built on the first call and kept until exit. Callers ask for it before their timed loop, which
// keeps the generation of the data out of the measured time.
BenchFile& File()
{
    static BenchFile file;
    return file;
}

void BM_Convert100MB(benchmark::State& state)
{
    BenchFile& file = File();
    plat::SilentPrompt silent;
    plat::SetPrompt(&silent);
    static CXqFile f;
    for (auto _ : state) {
        // A fresh copy for each open, so the shared path stays as built whatever the call does
        // with its argument.
        std::string path = file.path;
        if (!f.OpenDataFile(path, false, false)) {
            state.SkipWithError("cannot open the file");
            return;
        }
        plat::OleDateTime start, end;
        // Neither end of the period holds a valid time. The count check below expects every
        // structure converted, so no period may cut the file short.
        start.SetStatus(plat::OleDateTime::invalid);
        end.SetStatus(plat::OleDateTime::invalid);
        const bool ok = f.Convert(file.dir.File("out.txt"), 0, start, end, kOptions, false, true, false, false, 0,
                                  true, false, false, ";", nullptr);
        f.Close();
        // A conversion that stops early would look fast; comparing the record count with the
        // number of structures built keeps such a run out of the results.
        if (!ok || f.m_recordCount != file.structures) {
            state.SkipWithError("conversion failed");
            return;
        }
    }
    plat::SetPrompt(nullptr);
    std::uintmax_t written = 0;
    // rfind with position 0 is a starts-with test: out.txt and its sister files count, the input
    // named bench does not. The sizes are read once after the loop, so the sum is not multiplied
    // by the iterations.
    for (const auto& entry : std::filesystem::directory_iterator(file.dir.Path()))
        if (entry.path().filename().string().rfind("out.", 0) == 0)
            written += entry.file_size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * file.structures));
    state.counters["output_MB"] = static_cast<double>(written) / 1e6;
}
BENCHMARK(BM_Convert100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The lines of the conversion formatted into memory by the conversion's own
// formatters: per structure the sensor line, one velocity and one amplitude
// line per beam, the profile record and the sentences.
void BM_FormatLinesLimit(benchmark::State& state)
{
    BenchFile& file = File();
    plat::SilentPrompt silent;
    plat::SetPrompt(&silent);
    CXqFile f;
    std::string path = file.path;
    // The formatters are members of CXqFile, so the file is opened once, outside the timing; the
    // loop then takes its structures from memory.
    if (!f.OpenDataFile(path, false, false)) {
        state.SkipWithError("cannot open the file");
        return;
    }
    std::string out;
    out.reserve(1 << 20);
    std::string line;
    std::size_t total = 0;
    auto sink = [&](const std::string& text) {
        out += text;
        // Text is counted and dropped once it passes 1 MiB, so memory stays bounded. clear() keeps
        // the capacity in practice, so the buffer soon stops growing.
        if (out.size() > (1u << 20)) {
            total += out.size();
            out.clear();
        }
    };
    for (auto _ : state) {
        for (std::size_t n = 0; n < file.structures; ++n) {
            const ByteView s(file.all.data() + n * file.structureBytes, file.structureBytes);
            const CSystemTime time = writers::ClockOf(s);
            // The newline is added here for the sensor line; the other formatters' text is taken
            // as it comes.
            sink(f.FormatProfileSensorLine(time, s, 0, 0) + "\n");
            for (const auto kind : {CXqFile::BeamLine::Velocity, CXqFile::BeamLine::Amplitude}) {
                for (int b = 0; b < kBeams; ++b) {
                    f.FormatBeamLine(s, kind, b, 0, 0, line);
                    sink(line);
                }
            }
            sink(f.FormatProfileDataLine(time, s, 0, 0));
            sink(f.FormatProfileSentences(time, s, 0, 0));
        }
        benchmark::DoNotOptimize(total += out.size());
    }
    f.Close();
    plat::SetPrompt(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * file.structures));
    state.counters["output_MB"] = static_cast<double>(total) / state.iterations() / 1e6;
}
BENCHMARK(BM_FormatLinesLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

// A crafted 4 MB file of false starts with checksum control on: probe-check
// (0x07) and text-record (0x0F) heads whose size words promise long
// structures. Each false start costs no more than its layout allows.
void BM_ConvertCraftedFalseStarts(benchmark::State& state)
{
    static testsupport::TempDir dir;
    // The lambda runs once, on the first call, and so before the timed loop.
    static const std::string path = [] {
        testsupport::DataFileBuilder b(testsupport::HolderSpec(3), kCells);
        // The size word is little-endian: 0x30 0xC3 is 0xC330, or 49968 words of two bytes, hence
        // 99936 bytes promised by a head of six.
        const testsupport::Bytes probe{0xA5, 0x07, 0x30, 0xC3, 0x05, 0x00};   // 99936 bytes for 5 samples
        const testsupport::Bytes text{0xA5, 0x0F, 0x30, 0xC3};                // 99936 bytes of text
        for (std::size_t n = 0; n < 4u * 1000u * 1000u / 10u; ++n)
            b.Add(n % 2 == 0 ? probe : text);
        return b.Write(dir.Path().string(), "crafted");
    }();
    plat::SilentPrompt silent;
    plat::SetPrompt(&silent);
    CXqFile f;
    for (auto _ : state) {
        std::string p = path;
        if (!f.OpenDataFile(p, false, false)) {
            state.SkipWithError("cannot open the file");
            return;
        }
        plat::OleDateTime start, end;
        start.SetStatus(plat::OleDateTime::invalid);
        end.SetStatus(plat::OleDateTime::invalid);
        f.Convert(dir.File("crafted_out.txt"), 0, start, end, kOptions, false, true, false, false, 0, true, false,
                  false, ";", nullptr);
        f.Close();
    }
    plat::SetPrompt(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_ConvertCraftedFalseStarts)->Unit(benchmark::kMillisecond)->Iterations(1);

// v moves by 0.001 each pass so the formatter keeps getting new digits, and out is reused so that
// building a new string is not part of the time.
void BM_FormatFixed(benchmark::State& state)
{
    double v = -1.234;
    std::string out;
    for (auto _ : state) {
        out.clear();
        plat::AppendFormat(out, "%8.3f", v);
        benchmark::DoNotOptimize(out);
        v += 0.001;
    }
}
BENCHMARK(BM_FormatFixed);

void BM_ToCharsFixed(benchmark::State& state)
{
    double v = -1.234;
    std::string out;
    for (auto _ : state) {
        out.clear();
        char buf[32];
        // to_chars writes neither padding nor a terminating zero, so the length comes from r.ptr.
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
        const std::size_t n = static_cast<std::size_t>(r.ptr - buf);
        // Pads on the left as %8.3f does: -1.234 has 6 characters and gets 2 spaces. Eight is a
        // minimum, so longer numbers go through uncut.
        if (n < 8)
            out.append(8 - n, ' ');
        out.append(buf, n);
        benchmark::DoNotOptimize(out);
        v += 0.001;
    }
}
BENCHMARK(BM_ToCharsFixed);

}  // namespace
