// convert: converts one binary instrument data file into its text outputs
// from the command line, as the program's conversion does, so a person or a
// script can convert without the program.
//
// Exit status: 0 converted, 1 the conversion failed, 2 bad arguments, 3 the
// data file could not be opened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "data/files/xq_file.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "tools/printing_prompt.h"

namespace {

using tools::PrintingPrompt;
using tools::ShowText;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOpen = 3;

const char kUsage[] =
    "Usage: convert [options] FILE\n"
    "  --options HEX          output bits in hexadecimal, with or without 0x\n"
    "                         (default 437F)\n"
    "  --delimiter TEXT       delimiter of the \".csv\" columns (default \";\")\n"
    "  --start \"YYYY-MM-DD hh:mm:ss\"   first record time to convert\n"
    "  --end \"YYYY-MM-DD hh:mm:ss\"     last record time to convert\n"
    "  --burst-files          each burst into its own numbered set of files\n"
    "  --checksum-control     structures with a wrong checksum count as damaged\n"
    "  --include-time         wave samples get their own times\n"
    "  --interpolate          one missing profile is replaced by the average of\n"
    "                         its neighbours\n"
    "  --ignore-discrepancies no test for records whose time goes backwards\n"
    "  --analog-scaling       analog inputs scaled\n"
    "  --out BASE             outputs are BASE + extension (default: beside FILE)\n"
    "  --quiet                no progress on standard error\n"
    "Option bits:\n"
    "  0x1 header (.hdr)        0x2 velocity         0x4 amplitude\n"
    "  0x8 sensors (.sen)       0x10 diagnostics     0x20 range\n"
    "  0x40 wave                0x80 wave processing (.wap)\n"
    "  0x100 level (.lev .org)  0x200 binary (.adv)  0x400 wave spectrum (.wds)\n"
    "  0x800 correlation        0x1000 profile (.dat)  0x2000 profile CSV\n"
    "  0x4000 system-state log (.ssl)  0x8000 variant  0x10000 sentences (.nmea)\n";

bool ParseDate(const std::string& text, plat::OleDateTime& date)
{
    int y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    date = plat::OleDateTime(y, mo, d, h, mi, s);
    return date.GetStatus() == plat::OleDateTime::valid && date.GetDate() != 0.0;
}

std::string DateText(const plat::OleDateTime& date)
{
    if (date.GetStatus() != plat::OleDateTime::valid)
        return "none";
    const std::string text = date.Format("%Y-%m-%d %H:%M:%S");
    return text.empty() ? "none" : text;
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint32_t options = CXqFile::kDefaultOptions;
    std::string delimiter = ";", file, out;
    plat::OleDateTime start, end;
    start.SetStatus(plat::OleDateTime::invalid);
    end.SetStatus(plat::OleDateTime::invalid);
    bool burstFiles = false, checksum = false, includeTime = false, interpolate = false, ignore = false,
         analog = false, quiet = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--options") {
            long long bits = 0;
            if (!value(v) || !plat::ParseInt(v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v, bits, 16) ||
                bits < 0 || bits > 0xFFFFFFFFLL) {
                std::fprintf(stderr, "convert: --options needs a hexadecimal number\n");
                return kExitUsage;
            }
            options = static_cast<std::uint32_t>(bits);
        } else if (a == "--delimiter") {
            if (!value(delimiter))
                return kExitUsage;
        } else if (a == "--start" || a == "--end") {
            if (!value(v) || !ParseDate(v, a == "--start" ? start : end)) {
                std::fprintf(stderr, "convert: %s needs \"YYYY-MM-DD hh:mm:ss\"\n", argv[i - 1]);
                return kExitUsage;
            }
        } else if (a == "--burst-files") {
            burstFiles = true;
        } else if (a == "--checksum-control") {
            checksum = true;
        } else if (a == "--include-time") {
            includeTime = true;
        } else if (a == "--interpolate") {
            interpolate = true;
        } else if (a == "--ignore-discrepancies") {
            ignore = true;
        } else if (a == "--analog-scaling") {
            analog = true;
        } else if (a == "--out") {
            if (!value(out))
                return kExitUsage;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "convert: unknown option %s\n%s", argv[i], kUsage);
            return kExitUsage;
        } else if (file.empty()) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "convert: one data file only\n");
            return kExitUsage;
        }
    }
    if (file.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }

    PrintingPrompt prompt;
    plat::SetPrompt(&prompt);
    static CXqFile data;
    std::string path = file;
    if (!data.OpenDataFile(path, checksum, false)) {
        std::printf("Result: cannot open %s\n", file.c_str());
        return kExitOpen;
    }
    // Without both ends of a window the whole file is converted.
    const std::string outputPath = out.empty() ? path : out + ".x";
    int shown = -1;
    const bool ok = data.Convert(outputPath, 0, start, end, options, burstFiles, checksum, includeTime, interpolate, 0,
                                 ignore, analog, false, delimiter, [&](int percent) {
                                     if (!quiet && percent != shown) {
                                         shown = percent;
                                         std::fprintf(stderr, "\r%3d%%", percent);
                                     }
                                 });
    if (!quiet)
        std::fputs("\r100%\n", stderr);
    data.Close();
    std::printf("Result: %s\n", ok ? "converted" : "failed");
    if (!ok && !data.GetConversionMessage().empty())
        std::printf("Failure: %s\n", ShowText(data.GetConversionMessage()).c_str());
    std::printf("Invalid stretches: %u\n", data.m_invalidStretches);
    std::printf("Rejected sizes: %u\n", data.m_rejectedSizes);
    std::printf("Checksum errors: %u\n", data.m_checksumErrors);
    std::printf("Repaired system records: %u\n", data.m_repairedSystemRecords);
    std::printf("Records converted: %u\n", data.m_recordCount);
    std::printf("First record: %s\n", DateText(start).c_str());
    std::printf("Last record: %s\n", DateText(end).c_str());
    return ok ? 0 : kExitFailed;
}
