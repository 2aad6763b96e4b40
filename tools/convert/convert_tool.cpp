// convert: converts one binary instrument data file into its text outputs
// from the command line, as the program's conversion does, so a person or a
// script can convert without the program.
//
// Standard output carries only the result lines; messages and the progress
// line (shown on a terminal only) go to standard error. The tool writes only
// under its output base: the outputs, and the repaired or truncated copy
// when an option asks for it.
//
// Exit status: 0 converted, 1 the conversion failed or converted nothing,
// 2 bad arguments, 3 the data file could not be opened, 4 the file holds no
// valid configuration (or is cut inside it), 5 the output folder cannot be
// made, 6 incomplete: records, wave bursts or diagnostics whose times go back
// were left out.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/dep_file.h"
#include "data/files/xq_file.h"
#include "platform/file.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/string_table.h"
#include "platform/write_signals.h"
#include "tools/printing_prompt.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOpen = 3;
constexpr int kExitNoConfiguration = 4;
constexpr int kExitOutputFolder = 5;
constexpr int kExitIncomplete = 6;

// The usage after "Usage: " and the tool's name.
const char kUsage[] =
    " [options] FILE\n"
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
    "  --out BASE             outputs are BASE + extension (default: beside FILE);\n"
    "                         a missing folder of BASE is created\n"
    "  --repair               a file without complete configuration records is\n"
    "                         converted from a repaired copy, BASE_rep + extension\n"
    "  --truncated-copy       a file whose record times go backwards gets a copy\n"
    "                         cut where they first do, BASE_trunc + extension\n"
    "  --quiet                no progress line on standard error\n"
    "  --prod, --dvl, --tr731, --b4   read the file as the program does with\n"
    "                         its switches -prod, -dvl, -tr731, -b4\n"
    "  --plan FILE.dep        the plan a repaired copy takes its records from\n"
    "                         (as the program's current plan)\n"
    "Exit status: 0 converted, 1 failed or nothing converted, 2 bad arguments,\n"
    "  3 the file cannot be opened, 4 no valid configuration in the file,\n"
    "  5 the output folder cannot be made, 6 incomplete: records, wave bursts or\n"
    "  diagnostics whose times go back were left out (see --ignore-discrepancies,\n"
    "  --truncated-copy)\n"
    "Option bits:\n"
    "  0x1 header (.hdr)        0x2 velocity         0x4 amplitude\n"
    "  0x8 sensors (.sen)       0x10 diagnostics     0x20 range\n"
    "  0x40 wave                0x80 wave processing (.wap)\n"
    "  0x100 level (.lev .org)  0x200 binary (.adv)  0x400 wave spectrum (.wds)\n"
    "  0x800 correlation        0x1000 profile (.dat)  0x2000 profile CSV\n"
    "  0x4000 system-state log (.ssl)  0x8000 variant  0x10000 sentences (.nmea)\n";

// The name the tool was started by.
std::string g_name = "convert";

const char* Name()
{
    return g_name.c_str();
}

void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "Usage: %s%s", Name(), kUsage);
}

bool ParseDate(const std::string& text, plat::OleDateTime& date)
{
    int y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    date = plat::OleDateTime(y, mo, d, h, mi, s);
    return date.GetStatus() == plat::OleDateTime::valid && date.GetDate() != 0.0;
}

// A message text on one line: its parts (parted by line breaks) joined by
// ": ", empty parts left out.
std::string OneLine(const std::string& text)
{
    std::string line, part;
    auto flush = [&] {
        if (!part.empty())
            line += (line.empty() ? "" : ": ") + part;
        part.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n')
            flush();
        else
            part += c;
    }
    flush();
    return line;
}

// Message boxes go to standard error, one line each. The offer of a
// repaired copy is answered by its option; every other box with its default
// button. While the data file is opened the messages are held back: the
// tool then says in one line what became of the opening.
class ToolPrompt final : public plat::Prompt {
public:
    bool repair = false;
    bool holding = false;
    std::vector<std::string> held;

    int MessageBox(const std::string& text, UINT flags, const std::string&) override
    {
        if (holding)
            held.push_back(OneLine(text));
        else
            std::fprintf(stderr, "%s: %s\n", Name(), OneLine(text).c_str());
        if (text.find(plat::LoadString(IDS_DATA_REPAIR_OFFER)) != std::string::npos)
            return repair ? IDOK : IDCANCEL;
        return plat::DefaultAnswer(flags);
    }
    // Prints what was held back and stops holding.
    void Release()
    {
        holding = false;
        for (const std::string& line : held)
            std::fprintf(stderr, "%s: %s\n", Name(), line.c_str());
        held.clear();
    }
};

// A configuration record that begins among the file's first bytes but runs
// past the file's end: the file was cut inside its header.
bool CutInsideHeader(const std::string& path)
{
    std::vector<std::uint8_t> head;
    plat::BinaryFile file;
    if (!file.Open(path, plat::BinaryFile::ModeRead))
        return false;
    const std::int64_t length = file.Length();
    head.resize(static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(length, 0), 4096)));
    const std::int64_t got = head.empty() ? 0 : file.Read(head.data(), head.size());
    file.Close();
    if (got < 4)
        return false;
    for (std::size_t i = 0; i + 3 < static_cast<std::size_t>(got); ++i) {
        if (head[i] != kStructureSync)
            continue;
        const unsigned words = head[i + 2] | (head[i + 3] << 8);
        const std::uint8_t id = head[i + 1];
        const bool record = (id == 0x05 && words == 24) || (id == 0xFD && words == 24) ||
                            (id == 0x04 && words == 112) || (id == 0x90 && words == 48) || (id == 0x00 && words == 256);
        if (record && static_cast<std::int64_t>(i + 2 * words) > length)
            return true;
    }
    return false;
}

// Makes the folder that holds base; false with the reason when it cannot.
bool MakeOutputFolder(const std::string& base, std::string& reason)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(base).parent_path();
    if (folder.empty())
        return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (fs::exists(folder, ec)) {
        reason = "it is not a folder";
        return false;
    }
    fs::create_directories(folder, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    return true;
}

int Failed(const std::string& reason, int status)
{
    std::fprintf(stderr, "%s: %s\n", Name(), reason.c_str());
    std::printf("Result: failed\nFailure: %s\n", reason.c_str());
    return status;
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
    g_name = tools::ProgramName(argv[0], "convert");
    // An output whose reader goes away (a FIFO, a pipe) fails the write, and
    // the conversion reports it, rather than the tool being ended.
    plat::IgnoreWriteSignals();
    std::uint32_t options = CXqFile::kDefaultOptions;
    std::string delimiter = ";", file, out;
    plat::OleDateTime start, end;
    start.SetStatus(plat::OleDateTime::invalid);
    end.SetStatus(plat::OleDateTime::invalid);
    bool burstFiles = false, checksum = false, includeTime = false, interpolate = false, ignore = false,
         analog = false, quiet = false, repair = false, truncatedCopy = false;
    bool prod = false, dvl = false, tr731 = false, fourBeams = false;
    std::string planFile;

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
            PrintUsage(stdout);
            return 0;
        } else if (a == "--options") {
            long long bits = 0;
            if (!value(v) || !plat::ParseInt(v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v, bits, 16) ||
                bits < 0 || bits > 0xFFFFFFFFLL) {
                std::fprintf(stderr, "%s: --options needs a hexadecimal number\n", Name());
                return kExitUsage;
            }
            options = static_cast<std::uint32_t>(bits);
        } else if (a == "--delimiter") {
            if (!value(delimiter))
                return kExitUsage;
        } else if (a == "--start" || a == "--end") {
            if (!value(v) || !ParseDate(v, a == "--start" ? start : end)) {
                std::fprintf(stderr, "%s: %s needs \"YYYY-MM-DD hh:mm:ss\"\n", Name(), argv[i - 1]);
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
        } else if (a == "--repair") {
            repair = true;
        } else if (a == "--truncated-copy") {
            truncatedCopy = true;
        } else if (a == "--prod") {
            prod = true;
        } else if (a == "--dvl") {
            dvl = true;
        } else if (a == "--tr731") {
            tr731 = true;
        } else if (a == "--b4") {
            fourBeams = true;
        } else if (a == "--plan") {
            if (!value(planFile))
                return kExitUsage;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s\n", Name(), argv[i]);
            PrintUsage(stderr);
            return kExitUsage;
        } else if (file.empty()) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "%s: one data file only\n", Name());
            return kExitUsage;
        }
    }
    if (file.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }

    ToolPrompt prompt;
    prompt.repair = repair;
    plat::SetPrompt(&prompt);

    // The output base: the outputs are the base with their extensions, the
    // copies the base with "_rep" or "_trunc" and the data file's extension.
    namespace fs = std::filesystem;
    const std::string extension = fs::path(file).extension().string();
    std::string base = out;
    if (base.empty()) {
        fs::path p(file);
        p.replace_extension();
        base = p.string();
    }
    std::string reason;
    if (!MakeOutputFolder(base, reason))
        return Failed("cannot make the output folder " + fs::path(base).parent_path().string() + ": " + reason,
                      kExitOutputFolder);

    static CConfig plan;
    if (!planFile.empty() && !IsDepLoaded(LoadDepFile(planFile, plan))) {
        std::fprintf(stderr, "%s: %s is no usable plan\n", Name(), planFile.c_str());
        return kExitUsage;
    }

    static CXqFile data;
    data.m_copyBase = base + extension;
    data.m_ignoreTimeDiscrepancies = ignore;
    data.m_prod = prod;
    data.m_dvlMode = dvl;
    data.m_tr731 = tr731;
    if (fourBeams)
        data.m_beams = 4;
    data.m_defaultPlan = planFile.empty() ? nullptr : &plan;
    // The truncated copy is made when asked for, without a question.
    data.m_offerTruncatedCopy = [truncatedCopy](const std::string&) { return truncatedCopy; };
    std::string path = file;
    prompt.holding = true;
    if (!data.OpenDataFile(path, checksum, repair)) {
        // An empty file is one cut before its configuration header ends.
        std::error_code ec;
        if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 && !ec)
            return Failed(file + " is empty: it is cut inside its configuration header", kExitNoConfiguration);
        const std::string why = prompt.held.empty() ? file : prompt.held.back();
        return Failed("cannot open " + why, kExitOpen);
    }
    if (!data.m_userFound || !data.m_headFound || !data.m_hardwareFound) {
        if (CutInsideHeader(file)) {
            data.Close();
            return Failed(file + " is cut inside its configuration header", kExitNoConfiguration);
        }
        if (!data.m_userFound) {
            data.Close();
            return Failed(file + " holds no valid configuration (no user configuration record); --repair converts "
                                 "a copy with default records",
                          kExitNoConfiguration);
        }
    }
    // A file that can be converted: the notes of its opening are shown.
    prompt.Release();
    if (path != file)
        std::printf("Repaired copy: %s\n", path.c_str());
    // Without both ends of a window the whole file is converted.
    const std::string outputPath = base + ".x";
    const bool showProgress = !quiet && isatty(STDERR_FILENO) == 1;
    int shown = -1;
    const bool ok = data.Convert(outputPath, 0, start, end, options, burstFiles, checksum, includeTime, interpolate, 0,
                                 ignore, analog, prod, delimiter, [&](int percent) {
                                     if (showProgress && percent != shown) {
                                         shown = percent;
                                         std::fprintf(stderr, "\r%s: %3d%%", Name(), percent);
                                     }
                                 });
    if (showProgress)
        std::fputs("\r              \r", stderr);
    data.Close();
    // Something must have been converted: records, or the header alone.
    const bool converted = ok && (data.m_recordCount > 0 || CXqFile::IsHeaderOnly(options));
    // Something of any kind was left out at a time discrepancy: the
    // conversion is not whole, also when no record came before it.
    const bool incomplete = ok && data.LeftOutRecords();
    std::printf("Result: %s\n", incomplete ? "incomplete" : converted ? "converted" : "failed");
    if (!ok && !data.GetConversionMessage().empty())
        std::printf("Failure: %s\n", OneLine(data.GetConversionMessage()).c_str());
    else if (!converted && !incomplete)
        std::printf("Failure: no record of %s could be converted\n", file.c_str());
    if (incomplete) {
        std::fprintf(stderr, "%s: %s: not every record was converted: time discrepancy %s\n", Name(), file.c_str(),
                     data.DiscrepancyText().c_str());
        std::printf("Time discrepancy: %s\n", data.DiscrepancyText().c_str());
        if (!data.m_truncatedCopyPath.empty())
            std::printf("Truncated copy: %s\n", data.m_truncatedCopyPath.c_str());
        std::printf("To convert the rest: --ignore-discrepancies converts every record\n");
        // The copy is no way to convert the rest: it holds the file up to the
        // discrepancy only.
        if (data.m_truncatedCopyPath.empty())
            std::printf("No truncated copy: --truncated-copy writes %s_trunc%s, a copy of the file that ends at the "
                        "time discrepancy and holds only what comes before it\n",
                        base.c_str(), extension.c_str());
    }
    std::printf("Invalid stretches: %u\n", data.m_invalidStretches);
    std::printf("Rejected sizes: %u\n", data.m_rejectedSizes);
    std::printf("Checksum errors: %u\n", data.m_checksumErrors);
    std::printf("Repaired system records: %u\n", data.m_repairedSystemRecords);
    std::printf("Records converted: %u\n", data.m_recordCount);
    if (incomplete) {
        std::printf("Records left out: %u\n", data.m_recordsLeftOut);
        if (data.m_waveBurstsLeftOut > 0)
            std::printf("Wave bursts left out: %u\n", data.m_waveBurstsLeftOut);
        if (data.m_diagnosticsLeftOut > 0)
            std::printf("Diagnostics records left out: %u\n", data.m_diagnosticsLeftOut);
    }
    std::printf("First record: %s\n", DateText(start).c_str());
    std::printf("Last record: %s\n", DateText(end).c_str());
    return incomplete ? kExitIncomplete : converted ? 0 : kExitFailed;
}
