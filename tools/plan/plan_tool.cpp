// plan: a developer's command line onto the planning model. It creates a plan
// for a family, sub-type, beams and head frequency (or loads a ".dep" file),
// applies FIELD=VALUE edits by field name, recalculates, and prints the
// result, the error text, any message box the model shows and the
// performance, memory and battery figures. It can write the plan as a ".dep"
// file and as the stored user record.
//
// Exit status: 0 done (whatever the plan's result), 2 bad arguments, 3 a file
// could not be read or written.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/cconfig.h"
#include "config/dep_file.h"
#include "config/error_message.h"
#include "config/xq_conf.h"
#include "platform/file.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/write_signals.h"
#include "tools/printing_prompt.h"

namespace {

using tools::PrintingPrompt;
using tools::ShowText;

// Reads the whole command line before creating a plan, then sets defaults, applies presets, loads
// a file or sets up the instrument, applies edits, recalculates once, prints, and writes the
// requested files. Presets and edits share ApplyEdit, which finds a field by walking
// CConfig::VisitFields, the same walk PrintFields uses for its listing. Errors go through Fail,
// which prints to stderr and hands back the exit code, so a failure ends the run before the later
// steps.
constexpr int kExitUsage = 2;
constexpr int kExitFile = 3;

// The usage after "Usage: " and the tool's name.
const char kUsage[] =
    " [options] [FIELD=VALUE ...]\n"
    "  --family N            instrument family 0-6 (default 3)\n"
    "  --subtype N           sub-type (default 0)\n"
    "  --beams N             beams of the head, 1-16 (default 3)\n"
    "  --frequency HZ        head frequency in Hz (default 1000000)\n"
    "  --preset FIELD=VALUE  set a field before the family defaults are loaded\n"
    "                        (mode flags such as HighResolution or Vl4rxPlatform)\n"
    "  --load FILE           start from a \".dep\" file instead of the defaults\n"
    "  --write-dep FILE      write the plan as a \".dep\" file\n"
    "  --write-user FILE     write the plan's stored user record (512 bytes)\n"
    "  --fields              print every field of the plan\n"
    "FIELD=VALUE edits are applied after the defaults (or the file), then the\n"
    "plan is recalculated. Array elements are addressed as FIELD[i]=VALUE.\n";

// The name the tool was started by.
std::string g_name = "plan";

// The pointer belongs to g_name, which main assigns once before anything is printed.
const char* Name()
{
    return g_name.c_str();
}

// The stream is the caller's choice: --help sends the usage to stdout, argument errors send it to
// stderr.
void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "Usage: %s%s", Name(), kUsage);
}

// Both bounds are inclusive. They are tested after ParseInt has been given value, so value may
// have changed even when the result is false.
bool ParseWhole(std::string_view text, long long lo, long long hi, long long& value)
{
    return plat::ParseInt(text, value) && value >= lo && value <= hi;
}

// Parses text into a field of type T and leaves the field untouched on failure. An integer has to
// lie within the limits of T, so an 8-bit unsigned field takes 0 to 255 and refuses 256 instead of
// wrapping it to 0. Infinity and NaN are refused for floating-point fields.
template <class T>
bool SetScalar(T& field, std::string_view text)
{
    if constexpr (std::is_floating_point_v<T>) {
        double v = 0.0;
        if (!plat::ParseDouble(text, v) || !std::isfinite(v))
            return false;
        field = v;
        return true;
    } else {
        long long v = 0;
        if (!ParseWhole(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v))
            return false;
        field = static_cast<T>(v);
        return true;
    }
}

// Inclusive bounds for one field; name has to match the name VisitFields reports, or the entry has
// no effect.
struct EntryRange {
    const char* name;
    double low;
    double high;
};

// Entries bounded where a person enters them (the planning sheet's fields).
constexpr EntryRange kEntryRanges[] = {
    {"BatteryCapacity", CConfig::kMinBatteryCapacity, CConfig::kMaxBatteryCapacity},
    {"AssumedDuration", 0.0, CConfig::kMaxAssumedDuration},
};

// Why a field's new value is not one to plan with (outside its entry range,
// or one the program never writes into a ".dep"); empty when it is.
std::string EntryProblem(const std::string& name, double value)
{
    for (const EntryRange& range : kEntryRanges) {
        // The comparison is negated as a whole so that a NaN, which fails both tests, counts as
        // outside the range.
        if (name == range.name && !(value >= range.low && value <= range.high))
            return name + " = " + plat::Format("%.10g", value) + " (" + plat::Format("%.10g", range.low) + " to " +
                   plat::Format("%.10g", range.high) + ")";
    }
    // Fields inside their entry range, and those without one, still have to pass the rules for a
    // ".dep" value.
    return DepFieldValueProblem(name, value);
}

// Applies NAME=VALUE or NAME[i]=VALUE to the plan; false with the reason in
// error when the field does not exist or the value does not fit it or is
// not one to plan with.
bool ApplyEdit(CConfig& plan, const std::string& edit, std::string& error)
{
    // Splits at the first '=', so a text value may contain more of them: A=B=C sets A to "B=C". A
    // leading '=' would give an empty name and is refused.
    const std::size_t eq = edit.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "not FIELD=VALUE: " + edit;
        return false;
    }
    std::string name = edit.substr(0, eq);
    const std::string value = edit.substr(eq + 1);
    // -1 stands for no index given; ParseWhole accepts 0 and up, so the two can't be confused.
    long long index = -1;
    const std::size_t bracket = name.find('[');
    if (bracket != std::string::npos) {
        // For "Abc[12]" the bracket is at 3 and the size is 7, so 7 - 3 - 2 = 2 characters, "12",
        // are parsed. Testing for the closing bracket first keeps that subtraction from going
        // below zero on a name such as "Abc[". The limit of 65536 is a coarse one; the array's
        // real length is checked once the field is found.
        if (name.back() != ']' ||
            !ParseWhole(std::string_view(name).substr(bracket + 1, name.size() - bracket - 2), 0, 1 << 16, index)) {
            error = "bad element index: " + name;
            return false;
        }
        name.resize(bracket);
    }

    bool found = false;
    bool ok = false;
    std::string range;
    // VisitFields calls this for field after field with no way to stop it from here, so found
    // makes the remaining calls return at once.
    plan.VisitFields([&](const char* fieldName, std::size_t, auto& field) {
        if (found || name != fieldName)
            return;
        found = true;
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_arithmetic_v<T>) {
            // The value is parsed into a local first, so the plan keeps its old value if
            // EntryProblem objects. An index on a plain field makes ok false.
            T entered{};
            ok = index < 0 && SetScalar(entered, value);
            if (ok) {
                range = EntryProblem(name, static_cast<double>(entered));
                if (range.empty())
                    field = entered;
            }
        } else {
            using E = std::remove_extent_t<T>;
            // The array length comes from the field's type, so the bounds below follow the
            // declaration in CConfig.
            constexpr std::size_t n = std::extent_v<T>;
            if constexpr (std::is_same_v<E, char>) {
                // Text fields keep their terminator.
                if (index < 0 && value.size() < n) {
                    // Clearing the whole array removes the tail of a longer old text. Since the
                    // text is shorter than n, at least one zero stays behind it: an array of 8
                    // takes up to 7 characters.
                    std::memset(field, 0, n);
                    std::memcpy(field, value.data(), value.size());
                    ok = true;
                }
            } else {
                // The index is tested before field[index] is reached. Elements are checked against
                // their type's limits but do not go through EntryProblem.
                ok = index >= 0 && static_cast<std::size_t>(index) < n && SetScalar(field[index], value);
            }
        }
    });
    // The order matters: ok is also false when no field was found, and range is filled only when
    // the value itself parsed.
    if (!found)
        error = "no such field: " + name;
    else if (!ok)
        error = "value does not fit " + edit;
    else if (!range.empty())
        error = "value out of range: " + range;
    return found && ok && range.empty();
}

void PrintFields(const CConfig& plan)
{
    // The callback takes the field as const, and the offset passed by VisitFields is printed ahead
    // of its name.
    plan.VisitFields([&](const char* name, std::size_t offset, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        // Floating-point types are tested first because is_arithmetic_v is true for them too and
        // would send them through the long long cast.
        if constexpr (std::is_floating_point_v<T>) {
            std::printf("  %4zu %s = %s\n", offset, name, plat::Format("%.10g", field).c_str());
        } else if constexpr (std::is_arithmetic_v<T>) {
            std::printf("  %4zu %s = %s\n", offset, name, plat::Format("%lld", static_cast<long long>(field)).c_str());
        } else {
            using E = std::remove_extent_t<T>;
            constexpr std::size_t n = std::extent_v<T>;
            if constexpr (std::is_same_v<E, char>) {
                // strnlen stops at the array's end, so a text without a terminator is not read
                // past its field.
                std::printf("  %4zu %s = \"%s\"\n", offset, name, std::string(field, strnlen(field, n)).c_str());
            } else {
                // Lists the non-zero elements with their index, as an edit would address them: 0,
                // 5, 0, 7 prints " [1]=5 [3]=7".
                std::string values;
                for (std::size_t i = 0; i < n; ++i)
                    if (field[i] != 0)
                        values += plat::Format(" [%zu]=%u", i, static_cast<unsigned>(field[i]));
                std::printf("  %4zu %s =%s\n", offset, name, values.empty() ? " all 0" : values.c_str());
            }
        }
    });
}

// Prints the values the plan holds at the time of the call, so it has to run after Recalculate for
// them to match the edits.
void PrintFigures(CConfig& plan)
{
    // Pads the name to 24 columns and leaves out the space before an empty unit.
    auto line = [](const char* name, const std::string& value, const char* unit) {
        std::printf("  %-24s %s%s%s\n", name, value.c_str(), *unit ? " " : "", unit);
    };
    std::printf("figures:\n");
    line("HorizontalPrecision", plat::Format("%.2f", plan.HorizontalPrecision), "cm/s");
    line("VerticalPrecision", plat::Format("%.2f", plan.VerticalPrecision), "cm/s");
    line("ZCellPrecision", plat::Format("%.2f", plan.ZCellPrecision), "cm/s");
    line("BeamVelocityRange", plat::Format("%.2f", plan.BeamVelocityRange), "m/s");
    line("HorizontalVelocityRange", plat::Format("%.2f", plan.HorizontalVelocityRange), "m/s");
    line("MeanPower", plat::Format("%.6f", plan.MeanPower), "W");
    line("EnergyRequired", plat::Format("%.3f", plan.EnergyRequired), "Wh");
    line("BatteryUtilization", plat::Format("%.0f", plan.BatteryUtilization), "%");
    line("LoadFigure", plat::Format("%u", static_cast<unsigned>(plan.LoadFigure)), "%");
    line("MemoryRequired", plat::Format("%.1f", plan.MemoryRequired), "MB");
    line("VerticalRange", plat::Format("%.3f", plan.VerticalRange), "m");
    line("PointeloDataRate", plat::Format("%d", plan.PointeloDataRate), "bytes/s");
    line("WpOutputBytes", plat::Format("%d", plan.WpOutputBytes), "bytes");
    line("ImmWakeDelay", plat::Format("%d", plan.ImmWakeDelay), "s");
    line("ImmContinuous", plat::Format("%d", plan.ImmContinuous), "");
    // The season hours are asked for only when this family has its seasonal schedule switched on.
    if (plan.InstrumentType == CConfig::kMeridane && plan.SeasonalSchedule == 1) {
        int h1 = 0, h2 = 0, h3 = 0;
        plan.SeasonHours(h1, h2, h3);
        line("SeasonHours", plat::Format("%d %d %d", h1, h2, h3), "h");
    }
}

void PrintSummary(const CConfig& plan)
{
    // The strings from plat::Format are temporaries that last until the printf call is done, so
    // their c_str() pointers can be passed directly.
    std::printf("plan: family %d, frequency %s Hz, beams %u (head %u), cells %u of %s m, interval %u s, "
                "averaging %u s, pings %u\n",
                plan.InstrumentType, plat::Format("%.0f", plan.Frequency).c_str(),
                static_cast<unsigned>(plan.NumberOfBeams), static_cast<unsigned>(plan.HeadBeams),
                static_cast<unsigned>(plan.NumberOfCells), plat::Format("%.5g", plan.CellSize).c_str(),
                static_cast<unsigned>(plan.ProfileInterval), static_cast<unsigned>(plan.AverageInterval),
                static_cast<unsigned>(plan.NumberOfPings));
    std::printf("registers: T1 %u, T2 %u, T3 %u, T4 %u, T5 %u\n", static_cast<unsigned>(plan.T1),
                static_cast<unsigned>(plan.T2), static_cast<unsigned>(plan.T3), static_cast<unsigned>(plan.T4),
                static_cast<unsigned>(plan.T5));
}

// The instrument family of a ".dep" file (bytes 6-9); false when the file
// cannot be read that far.
bool PeekDepFamily(const std::string& path, std::int32_t& family)
{
    plat::BinaryFile file;
    // Ten bytes reach just to the end of the family number; a shorter file makes ReadExact fail.
    std::uint8_t head[10] = {};
    if (!file.Open(path, plat::BinaryFile::ModeRead) || !file.ReadExact(head, sizeof head))
        return false;
    // Puts the number together with the lowest byte first, so 03 00 00 00 gives 3 on any host. The
    // bytes are widened to unsigned before shifting because head[9] << 24 could otherwise reach
    // the sign bit of int.
    family = static_cast<std::int32_t>(static_cast<std::uint32_t>(head[6]) | (static_cast<std::uint32_t>(head[7]) << 8) |
                                       (static_cast<std::uint32_t>(head[8]) << 16) |
                                       (static_cast<std::uint32_t>(head[9]) << 24));
    return true;
}

bool WriteUserRecord(CConfig& plan, const std::string& path, plat::FileError* error)
{
    // The plan is stored into a fresh record before the checksum is updated, because the checksum
    // has to cover the stored contents.
    CXqConf conf;
    plan.StoreToConf(conf);
    // A record written to a file is complete: it carries its checksum.
    conf.UpdateUserChecksum();
    return plat::BinaryFile::WriteAll(path, conf.User().data(), conf.User().size(), error);
}

// Returns the code it was given, so main can report and leave in one statement. The usage follows
// for command-line mistakes but not for bad edits or file errors.
int Fail(int code, const std::string& text, bool showUsage = false)
{
    std::fprintf(stderr, "%s: %s\n", Name(), text.c_str());
    if (showUsage)
        PrintUsage(stderr);
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    g_name = tools::ProgramName(argv[0], "plan");
    // A file whose reader goes away (a FIFO, a pipe) fails the write, which
    // is reported, rather than the tool being ended.
    plat::IgnoreWriteSignals();
    // Held as long long because ParseWhole works in that type; the ranges checked while parsing
    // make the later casts to int keep the value.
    long long family = CConfig::kQumo, subType = 0, beams = 3;
    bool familyGiven = false;
    double frequency = 1000000.0;
    // Presets and edits are collected here and applied later, so their place among the options
    // does not matter, though their order within each list does.
    std::vector<std::string> presets, edits;
    std::string loadPath, depPath, userPath;
    bool printFields = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument as the value whatever it looks like, so "--load --fields"
        // loads a file named "--fields". It advances i, which keeps the loop from reading the
        // value as an option.
        auto next = [&](std::string& value) {
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        } else if (arg == "--family") {
            if (!next(value) || !ParseWhole(value, 0, 255, family))
                return Fail(kExitUsage, "--family takes a number 0-255", true);
            familyGiven = true;
        } else if (arg == "--subtype") {
            // The lower bound is written as a subtraction because 2147483648 does not fit an int.
            // The limits are those of a 32-bit int, to which subType is cast later.
            if (!next(value) || !ParseWhole(value, -2147483647LL - 1, 2147483647LL, subType))
                return Fail(kExitUsage, "--subtype takes a number", true);
        } else if (arg == "--beams") {
            if (!next(value) || !ParseWhole(value, 1, 16, beams))
                return Fail(kExitUsage, "--beams takes a number 1-16", true);
        } else if (arg == "--frequency") {
            // Uses the same rule as a Frequency edit, so the option can't bring in a value that an
            // edit would refuse.
            if (!next(value) || !plat::ParseDouble(value, frequency) ||
                !DepFieldValueProblem("Frequency", frequency).empty())
                return Fail(kExitUsage, "--frequency takes a frequency in Hz", true);
        } else if (arg == "--preset") {
            if (!next(value))
                return Fail(kExitUsage, "--preset takes FIELD=VALUE", true);
            presets.push_back(value);
        } else if (arg == "--load") {
            if (!next(loadPath))
                return Fail(kExitUsage, "--load takes a file", true);
        } else if (arg == "--write-dep") {
            if (!next(depPath))
                return Fail(kExitUsage, "--write-dep takes a file", true);
        } else if (arg == "--write-user") {
            if (!next(userPath))
                return Fail(kExitUsage, "--write-user takes a file", true);
        } else if (arg == "--fields") {
            printFields = true;
        } else if (!arg.empty() && arg[0] != '-' && arg.find('=') != std::string::npos) {
            // An edit needs an '=' and must not start with '-'. A bare field name or an empty
            // argument ends up as unknown.
            edits.push_back(arg);
        } else {
            return Fail(kExitUsage, "unknown argument: " + arg, true);
        }
    }

    // Registered by address before the model is used, and declared ahead of the plan so that it
    // outlives it.
    PrintingPrompt prompt;
    plat::SetPrompt(&prompt);

    CConfig plan;
    // Comes before the presets, which would otherwise be overwritten by the defaults.
    plan.SetDefaults();
    std::string error;
    for (const std::string& edit : presets)
        if (!ApplyEdit(plan, edit, error))
            return Fail(kExitUsage, error);

    if (!loadPath.empty()) {
        std::int32_t fileFamily = 0;
        // Reading the family first lets an unreadable file be reported apart from one that
        // LoadDepFile refuses.
        if (!PeekDepFamily(loadPath, fileFamily))
            return Fail(kExitFile, "cannot read " + loadPath);
        // With --family 5 and a file of family 3, 5 is asked for; without the option, the file's
        // own 3 is. The --subtype, --beams and --frequency options play no part when a file is
        // loaded.
        const std::int32_t want = familyGiven ? static_cast<std::int32_t>(family) : fileFamily;
        std::string problem;
        const DepLoadStatus status = LoadDepFile(loadPath, plan, want, &problem);
        if (!IsDepLoaded(status))
            return Fail(kExitFile, std::string("refused ") + loadPath +
                                       (status == DepLoadStatus::WrongInstrumentType ? ": another instrument family"
                                                                                     : ": not a valid deployment file") +
                                       (problem.empty() ? "" : ": " + problem));
        std::printf("loaded %s%s\n", loadPath.c_str(),
                    status == DepLoadStatus::LoadedOtherVersion ? " (other software version)" : "");
    } else {
        // Runs after the presets, so the mode flags they set are already in the plan when the
        // instrument is set up.
        plan.SetInstrument(static_cast<int>(beams), static_cast<int>(family), static_cast<int>(subType), frequency);
    }

    // Applied after the load or set-up, so an edit has the last word before the recalculation. The
    // first bad one ends the run with no file written.
    for (const std::string& edit : edits)
        if (!ApplyEdit(plan, edit, error))
            return Fail(kExitUsage, error);

    // Clears any text left from loading or set-up, so what is taken after Recalculate belongs to
    // that call.
    ClearErrorMessage();
    const std::int32_t result = plan.Recalculate();
    const std::string text = TakeErrorMessage();

    PrintSummary(plan);
    std::printf("result: %d\n", result);
    // ShowText turns the carriage returns in the text into indented new lines.
    std::printf("error text: %s\n", ShowText(text).c_str());
    PrintFigures(plan);
    if (printFields) {
        std::printf("fields:\n");
        PrintFields(plan);
    }

    if (!depPath.empty()) {
        plat::FileError fileError{};
        // Stores the plan as it stands after Recalculate, not as it was loaded or entered.
        if (!StoreDepFile(depPath, plan, &fileError))
            return Fail(kExitFile, "cannot write " + depPath + ": " + fileError.Reason());
        std::printf("wrote %s\n", depPath.c_str());
    }
    if (!userPath.empty()) {
        plat::FileError fileError{};
        // Comes after the ".dep" file, which stays on disk if this write fails.
        if (!WriteUserRecord(plan, userPath, &fileError))
            return Fail(kExitFile, "cannot write " + userPath + ": " + fileError.Reason());
        std::printf("wrote %s\n", userPath.c_str());
    }
    return 0;
}
