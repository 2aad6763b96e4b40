// The developer tool "plan" end to end: create, edit, recalculate and print a
// plan; write the ".dep" file and the user record and read the file back;
// refuse bad arguments with a clear message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "config/cconfig.h"
#include "config/dep_file.h"
#include "config/structures.h"
#include "platform/process.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Yields the QUMO_PLAN_TOOL path when the build defines that macro. Otherwise the path is worked
// out from the running test binary through /proc/self/exe, which ties the fallback to Linux and to
// the layout of the build folder.
std::string ToolPath()
{
#ifdef QUMO_PLAN_TOOL
    return QUMO_PLAN_TOOL;
#else
    // Beside the test's build folder: <build>/tests/config -> <build>/tools/plan.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    // The three parent steps drop the binary's name, then config, then tests: /b/tests/config/t
    // gives /b, and the tool is looked for at /b/tools/plan/plan.
    return (self.parent_path().parent_path().parent_path() / "tools" / "plan" / "plan").string();
#endif
}

// Callers pass the arguments without a program name. The vector is taken by value because the
// tool's path is inserted in front as argument 0. A run that hangs is limited to 30 seconds.
plat::ProcessResult RunTool(std::vector<std::string> args)
{
    args.insert(args.begin(), ToolPath());
    plat::ProcessOptions options;
    options.timeoutMs = 30000;
    return plat::RunProcess(args, options);
}

std::string ReadFile(const std::string& path) { return TempDir::Read(path); }

// googletest builds a new fixture object for each test, so each starts with its own TempDir and
// file names such as plan.dep can recur without one test seeing another's files.
class PlanToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a tool that was not built
        // shows up as this message with the path looked for.
        ASSERT_TRUE(std::filesystem::exists(ToolPath())) << "build the plan tool: " << ToolPath();
    }
    TempDir dir;
};

TEST_F(PlanToolTest, PrintsResultErrorTextAndEveryFigure)
{
    const auto r = RunTool({"--family", "3", "--frequency", "600000", "--beams", "3", "ProfileInterval=1200"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("plan: family 3, frequency 600000 Hz"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("interval 1200 s"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("result: 0\n"), std::string::npos) << r.out;
    // The newline belongs to the match: it proves that nothing follows the label, so a successful
    // plan has an empty error text. In the same way "result: 0\n" pins the whole value.
    EXPECT_NE(r.out.find("error text: \n"), std::string::npos) << r.out;
    // The figure names are searched with two spaces before and one after, so a longer name that
    // merely contains or begins with the wanted one does not count.
    for (const char* figure : {"HorizontalPrecision", "VerticalPrecision", "ZCellPrecision", "BeamVelocityRange",
                               "HorizontalVelocityRange", "MeanPower", "EnergyRequired", "BatteryUtilization",
                               "LoadFigure", "MemoryRequired", "VerticalRange", "PointeloDataRate",
                               "WpOutputBytes", "ImmWakeDelay", "ImmContinuous"})
        EXPECT_NE(r.out.find(std::string("  ") + figure + " "), std::string::npos) << figure;
}

// The usage and the messages name the tool as it was started (installed it
// is qumo-plan), not as it was built.
TEST_F(PlanToolTest, UsageNamesTheToolAsStarted)
{
    const std::string link = dir.File("qumo-plan");
    std::filesystem::create_symlink(ToolPath(), link);
    plat::ProcessOptions options;
    options.timeoutMs = 30000;
    // Started directly, since RunTool would put the real path in argument 0 and the tool would not
    // see the name of the link.
    const auto help = plat::RunProcess({link, "--help"}, options);
    EXPECT_EQ(help.exitCode, 0) << help.err;
    // rfind with position 0 can match at the very start or not at all, so this checks a prefix.
    // Help goes to standard output with exit code 0.
    EXPECT_EQ(help.out.rfind("Usage: qumo-plan [options] [FIELD=VALUE ...]\n", 0), 0u) << help.out;
    // --family is the last argument and so has no value. The complaint comes first and the usage
    // follows, both on standard error.
    const auto bad = plat::RunProcess({link, "--family"}, options);
    EXPECT_EQ(bad.err.rfind("qumo-plan: --family takes a number 0-255\nUsage: qumo-plan [options]", 0), 0u)
        << bad.err;
}

TEST_F(PlanToolTest, RefusedPlanShowsItsResultAndText)
{
    // A cell size of 20 is accepted as an entry and turned down by the calculation. The tool has
    // then done its job, so it exits with 0 and the refusal appears in the printed result; a bad
    // argument exits with 2.
    const auto r = RunTool({"--family", "3", "CellSize=20"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("result: -1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("error text: Invalid cell size."), std::string::npos) << r.out;
}

TEST_F(PlanToolTest, WritesDepFileAndUserRecordAndLoadsTheFileBack)
{
    const std::string dep = dir.File("north.dep");
    const std::string user = dir.File("north.usr");
    const auto w = RunTool({"--family", "3", "--frequency", "1000000", "ProfileInterval=1800",
                            "DeploymentName=NORTH", "Comment=test mooring", "--write-dep", dep, "--write-user", user});
    ASSERT_EQ(w.exitCode, 0) << w.err;

    const std::string image = ReadFile(dep);
    ASSERT_EQ(image.size(), CConfig::kBlockSize);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
    EXPECT_EQ(CheckDepImage(std::span<const std::uint8_t>(bytes, image.size())), DepLoadStatus::Loaded);

    const std::string record = ReadFile(user);
    // The size must be right before the fixed offsets below are read, hence the fatal assertion.
    ASSERT_EQ(record.size(), 512u);
    const ByteView view(reinterpret_cast<const BYTE*>(record.data()), record.size());
    EXPECT_TRUE(IsStructureValid(view));
    // Word 19 starts at byte 38 and takes two bytes, so the deployment name checked next begins at
    // byte 40.
    EXPECT_EQ(view.U16(2 * 19), 1800);   // measurement interval
    EXPECT_EQ(record.substr(40, 5), "NORTH");

    const auto r = RunTool({"--load", dep, "--fields"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("loaded " + dep), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DeploymentName = \"NORTH\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Comment = \"test mooring\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ProfileInterval = 1800"), std::string::npos) << r.out;

    // The file of family 3 is refused when another family is asked for.
    const auto refused = RunTool({"--load", dep, "--family", "2"});
    // Exit code 3 stands for trouble with a file, here one that is readable but of the wrong
    // family; bad arguments give 2.
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.err.find("another instrument family"), std::string::npos) << refused.err;
}

// What the tool writes it reads back, also with the entries at the ends of
// their ranges, where the figures go far beyond any instrument's.
TEST_F(PlanToolTest, ItReadsBackWhatItWrites)
{
    // The trace below reads args[1] and args[2], so a plan added here needs at least three
    // arguments. A duration of 32768 and a capacity of 1 are the last values their range checks
    // accept.
    const std::vector<std::vector<std::string>> plans = {
        {"--family", "3", "AssumedDuration=32768", "BatteryCapacity=1"},
        {"--family", "3", "--frequency", "1", "AssumedDuration=32768", "BatteryCapacity=1"},
        {"--family", "4", "--frequency", "1"},
        {"--family", "2", "CellSize=10000"},
    };
    // Copied, not referenced, because the loop appends the --write-dep arguments and the table is
    // const.
    for (std::vector<std::string> args : plans) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        const std::string dep = dir.File("plan.dep");
        args.insert(args.end(), {"--write-dep", dep});
        const auto w = RunTool(args);
        // Fatal because the rounds share one file name: after a failed write, the load below could
        // succeed on the plan of the round before.
        ASSERT_EQ(w.exitCode, 0) << w.err;
        const auto r = RunTool({"--load", dep});
        EXPECT_EQ(r.exitCode, 0) << w.out << r.err;
    }
}

TEST_F(PlanToolTest, TheDepFileGoesThroughALinkOrIntoAPipe)
{
    // Through a link, the file it points to gets the new plan and the link
    // stays; into a FIFO, the reader gets the plan and the FIFO stays.
    std::filesystem::create_directory(dir.Path() / "sites");
    dir.Write("sites/site-A.dep", "old plan");
    // A relative link target is resolved from the folder of the link, not from the working
    // directory, so this points into the sites folder of the temporary directory.
    std::filesystem::create_symlink("sites/site-A.dep", dir.Path() / "current.dep");
    ASSERT_EQ(::mkfifo(dir.File("plan.pipe").c_str(), 0600), 0);
    // The reader is there before the tool opens the FIFO, and never waits.
    const int reader = ::open(dir.File("plan.pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The open reader lets the tool open the FIFO for writing at once. Nothing is read until the
    // tool has exited, so the image has to fit in the kernel's pipe buffer.
    for (const char* name : {"current.dep", "plan.pipe"}) {
        const auto w = RunTool({"--family", "3", "DeploymentName=NORTH", "--write-dep", dir.File(name)});
        EXPECT_EQ(w.exitCode, 0) << name << ": " << w.err;
    }
    std::string piped;
    char buffer[4096];
    ssize_t n;
    // With the tool gone no writer is left, so read returns 0 once the buffer is drained and the
    // loop ends.
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
        piped.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);

    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "current.dep"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Path() / "plan.pipe"));
    for (const std::string& image : {ReadFile(dir.File("sites/site-A.dep")), piped}) {
        ASSERT_EQ(image.size(), CConfig::kBlockSize);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
        EXPECT_EQ(CheckDepImage(std::span<const std::uint8_t>(bytes, image.size())), DepLoadStatus::Loaded);
    }
    // The target must be the sole entry in its folder, so a temporary file left beside it would
    // fail here. The {} is the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "sites"), {}), 1);
}

TEST_F(PlanToolTest, BadArgumentsAreRefusedWithAMessage)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string garbage = dir.Write("garbage.dep", std::string(100, 'x'));
    // A family-2 plan that keeps its registers, with a power level at its type's top.
    CConfig power;
    // The command line refuses this power level, as a case below shows, so the file is built in
    // the test itself to reach the check made on loading.
    power.SetDefaults();
    power.SetInstrument(3, CConfig::kCorvaneProfiler, 0, 1000000.0);
    power.KeepExtraRegisters = 1;
    power.PowerLevel = 2147483647;
    std::array<std::uint8_t, CConfig::kBlockSize> image{};
    BuildDepImage(power, image);
    const std::string powerLevel = dir.Write("power-level.dep", std::string(image.begin(), image.end()));
    const std::string pipe = dir.File("nobody-reads.pipe");
    // Opening a FIFO for writing normally waits for a reader. With none here, the tool has to
    // report the error instead of hanging until the timeout.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The permission case needs an ordinary user, since root may write to a file of mode 0444.
    const std::string locked = dir.Write("locked.user", "keep");
    ::chmod(locked.c_str(), 0444);
    // Entries pass two checks with different messages: whether the value fits the field at all, as
    // abc does not for CellSize, and whether it lies in the allowed range, where 32769 is one past
    // the longest duration. Both exit with 2, file trouble with 3.
    const Case cases[] = {
        {{"NoSuchField=1"}, 2, "no such field: NoSuchField"},
        {{"NumberOfCells=70000"}, 2, "value does not fit"},
        {{"NumberOfCells=-1"}, 2, "value does not fit"},
        {{"CellSize=abc"}, 2, "value does not fit"},
        {{"CellSize=nan"}, 2, "value does not fit"},
        {{"DeploymentName=SEVENCH"}, 2, "value does not fit"},
        {{"ProfilerReg1906[12]=1"}, 2, "value does not fit"},
        {{"ProfilerReg1906[x]=1"}, 2, "bad element index"},
        {{"--beams", "0"}, 2, "--beams takes a number 1-16"},
        {{"--family"}, 2, "--family takes a number"},
        {{"--frequency", "-5"}, 2, "--frequency takes a frequency"},
        {{"--frequency", "2e8"}, 2, "--frequency takes a frequency"},
        // Entries no instrument could use, refused where they are entered.
        {{"BatteryCapacity=0.001"}, 2, "value out of range: BatteryCapacity = 0.001 (1 to 100000)"},
        {{"BatteryCapacity=100001"}, 2, "value out of range: BatteryCapacity = 100001 (1 to 100000)"},
        {{"AssumedDuration=32769"}, 2, "value out of range: AssumedDuration = 32769 (0 to 32768)"},
        {{"PowerLevel=2147483647"}, 2, "value out of range: PowerLevel = 2147483647 (0 to 3)"},
        {{"CellSize=2e9"}, 2, "value out of range: CellSize = 2000000000 (at most 1e+09 in size)"},
        {{"--load", powerLevel}, 3, "not a valid deployment file: PowerLevel = 2147483647 (0 to 3)"},
        {{"--bogus"}, 2, "unknown argument: --bogus"},
        {{"--load", dir.File("missing.dep")}, 3, "cannot read"},
        {{"--load", garbage}, 3, "not a valid deployment file"},
        {{"--write-dep", dir.File("no/such/folder/x.dep")}, 3, "No such file or directory"},
        {{"--write-dep", dir.Path().string()}, 3, "cannot write " + dir.Path().string() + ": Is a directory"},
        {{"--write-dep", pipe}, 3, "cannot write " + pipe + ": no program is reading this named pipe"},
        {{"--write-user", locked}, 3, "cannot write " + locked + ": Permission denied"},
    };
    for (const Case& c : cases) {
        // front() needs a non-empty argument list. Cases that share an option, such as --load,
        // also share this trace, so the printed output tells them apart.
        SCOPED_TRACE(c.args.front());
        const auto r = RunTool(c.args);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
