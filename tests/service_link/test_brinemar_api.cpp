// The exported functions of the companion-service link library, run against
// stand-in client and service programs in a temporary companion folder.
#include "brinemarapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/companion_standin.h"

// These are defined in a C source file, so they need C linkage here. They report the record layout
// as the C compiler sees it.
extern "C" size_t LinkDetailsSizeInC(void);
extern "C" size_t LinkDetailsEnabledOffsetInC(void);

namespace {

using testsupport::CompanionFolder;
using Args = std::vector<std::string>;

constexpr const char* kClient = CompanionFolder::kClient;
constexpr const char* kService = CompanionFolder::kService;

// Googletest builds a new fixture for each test, so recorded runs, outputs and exit codes do not
// carry over from one test to the next. The library is pointed at the new folder before the test
// body runs.
class BrinemarApi : public ::testing::Test {
protected:
    void SetUp() override { SetAppInfo((companion.Folder() + "/").c_str()); }

    // Arguments of the only client run so far.
    Args OnlyClientRun() const
    {
        // A function that returns a value cannot use ASSERT_EQ, which returns without one. The
        // count is therefore checked with EXPECT_EQ, and an empty list is handled separately so
        // that runs[0] is not read when nothing ran.
        auto runs = companion.Runs(kClient);
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() ? Args{} : runs[0].args;
    }

    CompanionFolder companion;
};

// Compares all bytes, not just the texts up to their terminators, so a leftover behind an empty
// string or in a flag is noticed too. This relies on the record being packed, because padding
// bytes could differ between equal records.
bool IsZero(const LinkDetails& d)
{
    LinkDetails zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&d, &zero, sizeof d) == 0;
}

// A buffer with a guard area behind the part handed to the library.
struct GuardedBuffer {
    // Sixteen extra bytes follow the size that callers pass to the library, and everything starts
    // as 'X'. Even a size of 0 gives a valid pointer, so a stray write can be seen.
    explicit GuardedBuffer(int size) : size(size), bytes(static_cast<std::size_t>(size) + 16, 'X') {}
    char* data() { return bytes.data(); }
    // The length search stops at the end of the vector, so a missing terminator gives a wrong text
    // instead of a read past the storage.
    std::string Text() const { return std::string(bytes.data(), strnlen(bytes.data(), bytes.size())); }
    // Covers the guard as well as the usable part. Test outputs must contain something other than
    // 'X' for this to notice a write.
    bool Untouched() const { return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 'X'; }); }
    bool GuardIntact() const
    {
        return std::all_of(bytes.begin() + size, bytes.end(), [](char c) { return c == 'X'; });
    }
    int size;
    std::vector<char> bytes;
};

TEST(BrinemarApiLayout, LinkDetailsIsTheSamePackedRecordInCAndCpp)
{
    // The texts take 256, 768 and 260 bytes and the two flags one each, 1286 in all. With enabled
    // as the last byte, its offset is 1285. Padding or a different bool size in either language
    // would move these numbers.
    EXPECT_EQ(sizeof(LinkDetails), 1286u);
    EXPECT_EQ(LinkDetailsSizeInC(), 1286u);
    EXPECT_EQ(LinkDetailsEnabledOffsetInC(), 1285u);
}

// Only the library's own functions leave it, with plain C names.
TEST(BrinemarApiLayout, OnlyTheListedFunctionsAreExported)
{
    plat::ProcessResult nm = plat::RunProcess({"nm", "-D", "--defined-only", BRINEMARAPI_LIBRARY_FILE});
    ASSERT_TRUE(nm.started) << nm.error;
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    std::set<std::string> exported;
    std::istringstream lines(nm.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        // A line normally holds address, type and name. When one has two fields, the extraction
        // leaves name empty and the others shifted by one, so they are moved back.
        if (name.empty()) {
            name = type;
            type = address;
        }
        // Type T is a global symbol in the code section, so exported data or a weak symbol fails
        // here even before the names are compared.
        EXPECT_EQ(type, "T") << line;
        exported.insert(name);
    }
    const std::set<std::string> expected = {
        "SetAppInfo", "GetServiceStatus", "RunServiceCommand", "GetNumLinks", "GetLinkName",
        "Start", "Stop", "Enable", "Disable", "Remove", "GetDetails",
        "CreateSerialLink", "CreateTcpClientLink", "CreateTcpServerLink", "CreateShortcut"};
    // Comparing whole sets catches a function that is no longer exported as well as an additional
    // one.
    EXPECT_EQ(exported, expected);
}

// Whatever this machine's service manager knows, the answer is one of the
// documented values (no companion service is installed where tests run).
TEST(BrinemarApiLayout, ServiceStatusIsADocumentedValue)
{
    int state = GetServiceStatus();
    EXPECT_GE(state, -2);
    EXPECT_LE(state, 7);
}

TEST_F(BrinemarApi, LinkVerbsSendTheVerbAndTheNameAndReportTheExitCode)
{
    // The five verbs share one signature, so a table of function pointers can run them all through
    // the same checks.
    struct Case {
        bool (*fn)(const char*);
        const char* verb;
    };
    const Case cases[] = {{Start, "start"}, {Stop, "stop"}, {Enable, "enable"}, {Disable, "disable"}, {Remove, "remove"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        // Without clearing the log, runs of the previous verb would add to the two expected below.
        companion.ClearLog(kClient);
        companion.SetExit(kClient, 0);
        EXPECT_TRUE(c.fn("COM7 link"));
        companion.SetExit(kClient, 1);
        EXPECT_FALSE(c.fn("COM7 link"));
        auto runs = companion.Runs(kClient);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].args, (Args{c.verb, "COM7 link"}));
        EXPECT_EQ(runs[1].args, (Args{c.verb, "COM7 link"}));
        // The client is started with the companion folder as its working directory. The expected
        // path is made canonical because a temporary folder may be reached through a symbolic
        // link.
        EXPECT_EQ(std::filesystem::path(runs[0].cwd), std::filesystem::canonical(companion.Folder()));
    }
    EXPECT_TRUE(companion.Runs(kService).empty());
}

// A name is one argument whatever it holds; nothing in it is run.
TEST_F(BrinemarApi, HostileNamesArriveAsOneArgumentWithoutSideEffects)
{
    // This file would appear if a shell interpreted one of the names below that contain a touch
    // command.
    const std::string marker = companion.Dir().File("pwned");
    const std::string names[] = {
        "two words",
        "say \"hi\"",
        "it's",
        "a; touch " + marker,
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "a && touch " + marker,
        "a | touch " + marker,
        "line\nbreak",
        "-rf",
        "%s%n",
        "",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        companion.ClearLog(kClient);
        EXPECT_TRUE(Stop(name.c_str()));
        std::string cwd = std::filesystem::canonical(companion.Folder()).string();
        // The log holds the argument count, then the arguments one per line, then the working
        // directory. The count is what shows that "line\nbreak" stayed one argument, since its
        // text alone would look like two. The empty name also counts and leaves an empty line.
        EXPECT_EQ(companion.Log(kClient), "2\nstop\n" + name + "\ncwd=" + cwd + "\n");

        companion.ClearLog(kClient);
        GuardedBuffer out(260);
        // The same text serves as host and as path, so both positions are tested with one call.
        EXPECT_TRUE(CreateTcpClientLink(name.c_str(), 4001, name.c_str(), true, out.data(), out.size));
        EXPECT_EQ(companion.Log(kClient),
                  "6\ncreate\ntcpclient\n" + name + "\n4001\n" + name + "\nenabled\ncwd=" + cwd + "\n");
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST_F(BrinemarApi, NumberOfLinksIsTheLeadingNumberOfASuccessfulCount)
{
    struct Case {
        const char* out;
        int exitCode;
        int expected;
    };
    // The exit code outweighs the text: "3" with exit code 1 counts as 0. Leading blanks are
    // skipped and text after the digits is ignored, but text before them gives 0. A number too
    // large for int is held at 2147483647 and does not wrap.
    const Case cases[] = {
        {"3\r\n", 0, 3},
        {"3\n", 1, 0},
        {"", 0, 0},
        {"  12 links\n", 0, 12},
        {"links: 4\n", 0, 0},
        {"99999999999999999999\n", 0, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        companion.ClearLog(kClient);
        companion.SetOutput(kClient, c.out);
        companion.SetExit(kClient, c.exitCode);
        EXPECT_EQ(GetNumLinks(), c.expected);
        EXPECT_EQ(OnlyClientRun(), (Args{"count"}));
    }
}

TEST_F(BrinemarApi, LinkNameLosesTrailingWhiteSpaceOnly)
{
    // The leading blanks and the inner tab belong to the name and must survive. The blank, tab,
    // carriage return and line feed at the end are removed.
    companion.SetOutput(kClient, "  My\tLink 2 \t \r\n");
    GuardedBuffer name(260);
    EXPECT_TRUE(GetLinkName(7, name.data(), name.size));
    EXPECT_EQ(name.Text(), "  My\tLink 2");
    EXPECT_EQ(OnlyClientRun(), (Args{"name", "7"}));

    companion.ClearLog(kClient);
    // The library does not check the index itself: a negative one is passed on, and the client's
    // exit code decides the result.
    EXPECT_TRUE(GetLinkName(-1, name.data(), name.size));
    EXPECT_EQ(OnlyClientRun(), (Args{"name", "-1"}));
}

TEST_F(BrinemarApi, LinkNameIsCutToTheBufferAndTerminated)
{
    companion.SetOutput(kClient, "Serial link on ttyUSB0\n");
    // Room for seven bytes means six characters and the terminator, so "Serial link on ttyUSB0"
    // becomes "Serial".
    GuardedBuffer name(7);
    EXPECT_TRUE(GetLinkName(0, name.data(), name.size));
    EXPECT_EQ(name.Text(), "Serial");
    EXPECT_TRUE(name.GuardIntact());

    // With size 0 there is no room even for a terminator, so nothing may be written. The call
    // still succeeds, as it does with a null buffer, because the result reports the client's
    // success and not the copy.
    GuardedBuffer none(0);
    EXPECT_TRUE(GetLinkName(0, none.data(), 0));
    EXPECT_TRUE(none.Untouched());
    EXPECT_TRUE(GetLinkName(0, nullptr, 260));
}

TEST_F(BrinemarApi, FailedLinkNameLeavesTheBufferUntouched)
{
    companion.SetOutput(kClient, "Link\n");
    // The client still prints a name, so an untouched buffer shows that the exit code is checked
    // before anything is copied.
    companion.SetExit(kClient, 2);
    GuardedBuffer name(260);
    EXPECT_FALSE(GetLinkName(0, name.data(), name.size));
    EXPECT_TRUE(name.Untouched());
}

TEST_F(BrinemarApi, DetailsAreParsedFromTheTabSeparatedInfo)
{
    struct Case {
        const char* what;
        std::string out;
        std::string name, settings, dataFolder;
        bool enabled, running;
    };
    // The data folder is derived from the fifth part between semicolons by dropping its first 12
    // characters: "ABCDEFGHIJKL/data/st1" leaves "/data/st1".
    const std::string settings = "COM1;9600;8N1;none;ABCDEFGHIJKL/data/st1";
    // Tabs separate name, enabled, running and settings, and missing fields give empty texts and
    // false. A flag is true when its field equals "True" in any letter case, without trimming.
    // After "L\tTrue\n\n" loses one line break, the field still ends in a line feed and so counts
    // as false.
    const Case cases[] = {
        {"name, enabled, not running, settings with a folder", "Link A\tTrue\tFalse\t" + settings + "\r\n",
         "Link A", settings, "/data/st1", true, false},
        {"fifth part of 20 characters keeps its last 8", "L\tTrue\tno\ta;b;c;d;123456789012abcdefgh\n", "L",
         "a;b;c;d;123456789012abcdefgh", "abcdefgh", true, false},
        {"case of True ignored", "L\ttRuE\tTRUE\ts\n", "L", "s", "", true, true},
        {"two fields", "Link B\ttrue\n", "Link B", "", "", true, false},
        {"one field", "Link C\n", "Link C", "", "", false, false},
        {"empty fields count", "\t\tTrue\tx;x;x;x;123456789012/d\n", "", "x;x;x;x;123456789012/d", "/d", false, true},
        {"fifth part of exactly 12 characters", "L\tFalse\tFalse\ta;b;c;d;123456789012\n", "L",
         "a;b;c;d;123456789012", "", false, false},
        {"fewer than five parts", "L\tFalse\tFalse\ta;b;c;d\n", "L", "a;b;c;d", "", false, false},
        {"fields after the settings ignored", "L\tFalse\tTrue\ts\textra\tmore\n", "L", "s", "", false, true},
        {"only one line break removed", "L\tTrue\n\n", "L", "", "", false, false},
        {"blank around True is not True", "L\t True\tTrue \ts\n", "L", "s", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        companion.ClearLog(kClient);
        companion.SetOutput(kClient, c.out);
        LinkDetails d = GetDetails("Link A");
        EXPECT_EQ(OnlyClientRun(), (Args{"info", "Link A"}));
        // Building a string from the array relies on its terminator. The inputs here are shorter
        // than the fields; the overlong ones have their own test.
        EXPECT_EQ(std::string(d.name), c.name);
        EXPECT_EQ(std::string(d.settings), c.settings);
        EXPECT_EQ(std::string(d.dataFolder), c.dataFolder);
        EXPECT_EQ(d.enabled, c.enabled);
        EXPECT_EQ(d.running, c.running);
    }
}

TEST_F(BrinemarApi, DetailsOfAFailedClientAreTheZeroRecord)
{
    companion.SetOutput(kClient, "Link A\tTrue\tTrue\ta;b;c;d;123456789012/x\n");
    companion.SetExit(kClient, 1);
    EXPECT_TRUE(IsZero(GetDetails("Link A")));
    EXPECT_TRUE(IsZero(GetDetails(nullptr)));
    // The count is still one, so the null name was refused before a client was started.
    EXPECT_EQ(companion.Runs(kClient).size(), 1u);
}

TEST_F(BrinemarApi, OverlongDetailFieldsAreCutAndTerminated)
{
    const std::string name(300, 'n');
    const std::string folder(400, 'f');
    // Eight characters of short parts and the 12 dropped ones come before the 400 of the folder.
    // The settings exceed their own field as well, so both cuts are tested by one record.
    const std::string settings = "a;b;c;d;123456789012" + folder + ";" + std::string(1000, 's');
    companion.SetOutput(kClient, name + "\tTrue\tTrue\t" + settings + "\n");
    LinkDetails d = GetDetails("x");
    // Each text field keeps one byte for the terminator: 255 of 256, 767 of 768 and 259 of 260.
    // The bounded length makes a missing terminator fail the comparison instead of reading into
    // the next field.
    EXPECT_EQ(std::string(d.name, strnlen(d.name, sizeof d.name)), name.substr(0, 255));
    EXPECT_EQ(std::string(d.settings, strnlen(d.settings, sizeof d.settings)), settings.substr(0, 767));
    EXPECT_EQ(std::string(d.dataFolder, strnlen(d.dataFolder, sizeof d.dataFolder)), folder.substr(0, 259));
    // Both flags follow a name that is too long for its field, so they show that parsing uses the
    // full output and not the shortened copy.
    EXPECT_TRUE(d.running);
    EXPECT_TRUE(d.enabled);
}

TEST_F(BrinemarApi, CreateSendsOneArgumentPerValueAndCopiesTheOutput)
{
    const std::string path = "/srv/data/st 1/file.dat";
    struct Case {
        const char* what;
        // The three create functions take different parameters. Lambdas without captures convert
        // to this common pointer type and fill in the values that are particular to one kind of
        // link.
        bool (*create)(const std::string& path, bool enabled, char* buffer, int size);
        bool enabled;
        Args expected;
    };
    const Case cases[] = {
        {"serial",
         [](const std::string& p, bool e, char* b, int s) { return CreateSerialLink("/dev/ttyUSB0", 115200, p.c_str(), e, b, s); },
         true, {"create", "serial", "/dev/ttyUSB0", "115200", path, "enabled"}},
        {"tcp client",
         [](const std::string& p, bool e, char* b, int s) { return CreateTcpClientLink("192.168.1.20", 65535, p.c_str(), e, b, s); },
         false, {"create", "tcpclient", "192.168.1.20", "65535", path, "disabled"}},
        {"tcp server",
         [](const std::string& p, bool e, char* b, int s) { return CreateTcpServerLink(5000, p.c_str(), e, b, s); },
         false, {"create", "tcpserver", "5000", path, "disabled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        companion.ClearLog(kClient);
        companion.SetOutput(kClient, "Link created.\r\n");
        companion.SetExit(kClient, 0);
        GuardedBuffer out(260);
        EXPECT_TRUE(c.create(path, c.enabled, out.data(), out.size));
        // Unlike a link name, the output is copied with its trailing line break.
        EXPECT_EQ(out.Text(), "Link created.\r\n");
        // Has to come before the further calls below, because the helper expects exactly one
        // recorded run.
        EXPECT_EQ(OnlyClientRun(), c.expected);

        companion.SetExit(kClient, 4);
        GuardedBuffer failed(260);
        EXPECT_FALSE(c.create(path, c.enabled, failed.data(), failed.size));
        EXPECT_TRUE(failed.Untouched());

        companion.SetExit(kClient, 0);
        EXPECT_TRUE(c.create(path, c.enabled, nullptr, 260));
        GuardedBuffer small(6);
        EXPECT_TRUE(c.create(path, c.enabled, small.data(), small.size));
        // Five characters and the terminator fill the six bytes. The trailing blank stays, since
        // this text is cut but not trimmed.
        EXPECT_EQ(small.Text(), "Link ");
        EXPECT_TRUE(small.GuardIntact());
    }
}

TEST_F(BrinemarApi, ServiceCommandRunsTheServiceProgram)
{
    EXPECT_TRUE(RunServiceCommand("install"));
    companion.SetExit(kService, 5);
    EXPECT_FALSE(RunServiceCommand("start"));
    EXPECT_FALSE(RunServiceCommand(nullptr));
    auto runs = companion.Runs(kService);
    // Three calls but two runs: the null command did not start the service program.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].args, (Args{"install"}));
    EXPECT_EQ(runs[1].args, (Args{"start"}));
    EXPECT_TRUE(companion.Runs(kClient).empty());
}

// Without a client program every call fails the way a failing client does.
TEST_F(BrinemarApi, MissingClientFailsEveryCall)
{
    // These are labels for two ways of losing the client: the programs are removed from an
    // existing folder, or the library is pointed at a folder that was not created.
    const std::string folders[] = {"uninstalled", "folder that does not exist"};
    for (const std::string& how : folders) {
        SCOPED_TRACE(how);
        if (how == "uninstalled") {
            companion.Uninstall(kClient);
            companion.Uninstall(kService);
        } else {
            SetAppInfo(companion.Dir().File("missing/").c_str());
        }
        // One buffer serves all calls of a round, so the check at the end covers each of them.
        GuardedBuffer buffer(260);
        EXPECT_EQ(GetNumLinks(), 0);
        EXPECT_FALSE(GetLinkName(0, buffer.data(), buffer.size));
        EXPECT_FALSE(Start("L"));
        EXPECT_FALSE(Remove("L"));
        EXPECT_TRUE(IsZero(GetDetails("L")));
        EXPECT_FALSE(CreateSerialLink("/dev/ttyS0", 9600, "/d", true, buffer.data(), buffer.size));
        EXPECT_FALSE(CreateTcpServerLink(5000, "/d", true, buffer.data(), buffer.size));
        EXPECT_FALSE(RunServiceCommand("install"));
        EXPECT_TRUE(buffer.Untouched());
    }
}

TEST_F(BrinemarApi, FolderWorksWithAndWithoutTrailingSeparator)
{
    companion.SetOutput(kClient, "2\n");
    SetAppInfo(companion.Folder().c_str());
    EXPECT_EQ(GetNumLinks(), 2);
    SetAppInfo((companion.Folder() + "//").c_str());
    EXPECT_EQ(GetNumLinks(), 2);
    SetAppInfo(nullptr);  // changes nothing
    EXPECT_EQ(GetNumLinks(), 2);
    // Three recorded runs confirm that each answer came from the client and was not remembered
    // from an earlier call.
    EXPECT_EQ(companion.Runs(kClient).size(), 3u);
}

// Output well beyond a pipe's capacity is read to the end, so the client is
// never left blocked, and what is copied is still cut to the room given.
TEST_F(BrinemarApi, OutputOver64KiBIsReadWhole)
{
    // 200 KiB is more than three times the 64 KiB that a Linux pipe holds by default, so a client
    // whose output was not read to the end would block.
    const std::string filler(200 * 1024, 'z');
    companion.SetOutput(kClient, "5 links\n" + filler);
    EXPECT_EQ(GetNumLinks(), 5);

    GuardedBuffer out(260);
    EXPECT_TRUE(CreateTcpServerLink(5000, "/d", false, out.data(), out.size));
    // The number line counts towards the 259 characters that fit ahead of the terminator.
    EXPECT_EQ(out.Text(), ("5 links\n" + filler).substr(0, 259));
    EXPECT_TRUE(out.GuardIntact());

    // The long text now sits in the fifth settings part, behind its 12 dropped characters, so the
    // folder consists purely of filler.
    companion.SetOutput(kClient, "L\tTrue\tTrue\ta;b;c;d;123456789012" + filler + "\n");
    LinkDetails d = GetDetails("L");
    EXPECT_EQ(std::string(d.dataFolder, strnlen(d.dataFolder, sizeof d.dataFolder)), filler.substr(0, 259));
}

// Standard error goes into the same output as standard output, in the order
// the client wrote it.
TEST_F(BrinemarApi, StandardErrorIsPartOfTheOutput)
{
    // Nothing is set for standard output, so the 7 can come from standard error alone.
    companion.SetError(kClient, "7\n");
    EXPECT_EQ(GetNumLinks(), 7);

    companion.SetOutput(kClient, "Created.\n");
    companion.SetError(kClient, "Warning: folder is new.\n");
    GuardedBuffer out(260);
    EXPECT_TRUE(CreateSerialLink("/dev/ttyS1", 9600, "/d", true, out.data(), out.size));
    EXPECT_EQ(out.Text(), "Created.\nWarning: folder is new.\n");
}

TEST_F(BrinemarApi, NullTextsFailWithoutRunningTheClient)
{
    // Shared by all the calls below, to show that a refused create writes nothing, not even a
    // terminator.
    GuardedBuffer out(260);
    EXPECT_FALSE(Start(nullptr));
    EXPECT_FALSE(Enable(nullptr));
    EXPECT_FALSE(CreateSerialLink(nullptr, 9600, "/d", true, out.data(), out.size));
    EXPECT_FALSE(CreateSerialLink("/dev/ttyS0", 9600, nullptr, true, out.data(), out.size));
    EXPECT_FALSE(CreateTcpClientLink(nullptr, 1, "/d", true, out.data(), out.size));
    EXPECT_FALSE(CreateTcpServerLink(1, nullptr, true, out.data(), out.size));
    EXPECT_TRUE(out.Untouched());
    // An empty log separates a refusal by the library from a client that ran and failed, which
    // would also return false.
    EXPECT_TRUE(companion.Runs(kClient).empty());
}

}  // namespace
