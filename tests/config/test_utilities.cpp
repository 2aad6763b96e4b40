// The small utilities: 64-bit text file, path split, running a program,
// joining files with hostile names, and the companion program look-ups.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "config/utilities.h"
#include "platform/installed_products.h"
#include "platform/process_list.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// ---------------------------------------------------------------------------
// CStdioFileExt

TEST(StdioFileExt, WritesCrLfAndReadsLinesBack)
{
    TempDir dir;
    const std::string path = dir.File("out.txt");
    CStdioFileExt out;
    ASSERT_TRUE(out.Open(path, CStdioFileExt::modeCreate | CStdioFileExt::modeWrite));
    // A bare line feed and an existing CR LF pair both end up as one CR LF. The next two calls
    // split a pair between them, so the writer has to remember a trailing carriage return from one
    // call to the next, or the line would end twice.
    out.WriteString("one\ntwo\r\n");
    out.WriteString("three\r");
    out.WriteString("\nlast");
    // The position counts what is still buffered.
    EXPECT_EQ(out.GetPosition(), 21u);
    // The lines take 5, 5 and 7 bytes with their endings and the last one 4, together 21. The
    // length must include text that has not reached the disk yet.
    EXPECT_EQ(out.GetLength(), 21u);
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(TempDir::Read(path), "one\r\ntwo\r\nthree\r\nlast");

    CStdioFileExt in;
    ASSERT_TRUE(in.Open(path, CStdioFileExt::modeRead));
    std::vector<std::string> lines;
    std::string line;
    // The last line has no line ending and is still delivered; the call after it returns false.
    while (in.ReadString(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "last"}));

    // Position after a read counts what is consumed, not what is buffered.
    in.SeekToBegin();
    ASSERT_TRUE(in.ReadString(line));
    // "one" and its two ending bytes have been consumed, although more of the file may already be
    // in memory.
    EXPECT_EQ(in.GetPosition(), 5u);
    // 21 - 3 = 18, one past the start of "last" at 17, so the next line reads "ast". Text buffered
    // before the seek must not be returned.
    EXPECT_EQ(in.Seek(-3, CStdioFileExt::end), 18u);
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, "ast");
}

TEST(StdioFileExt, ModesKeepOrEmptyTheFile)
{
    TempDir dir;
    const std::string path = dir.Write("f.txt", "old content");
    {
        CStdioFileExt f;
        // With modeNoTruncate an existing file keeps its content, and the seek to the end puts the
        // new text after it.
        ASSERT_TRUE(f.Open(path, CStdioFileExt::modeCreate | CStdioFileExt::modeNoTruncate | CStdioFileExt::modeWrite));
        f.SeekToEnd();
        f.WriteString("+\n");
        f.Close();
    }
    EXPECT_EQ(TempDir::Read(path), "old content+\r\n");
    {
        CStdioFileExt f;
        // Opening without modeNoTruncate empties the file, even though nothing is written before
        // the close.
        ASSERT_TRUE(f.Open(path, CStdioFileExt::modeCreate | CStdioFileExt::modeWrite));
        f.Close();
    }
    EXPECT_EQ(TempDir::Read(path), "");
    CStdioFileExt missing;
    plat::FileError error;
    // The folder does not exist, so the open fails. It returns false and fills the error instead
    // of throwing, unlike the operations on an open file.
    EXPECT_FALSE(missing.Open(dir.File("none/x.txt"), CStdioFileExt::modeRead, &error));
    EXPECT_TRUE(error.IsSet());
    const std::string made = dir.File("made.txt");
    // An object whose open failed can be used again. modeNoTruncate does not stop a missing file
    // from being created.
    ASSERT_TRUE(missing.Open(made, CStdioFileExt::modeCreate | CStdioFileExt::modeNoTruncate | CStdioFileExt::modeWrite));
    EXPECT_TRUE(fs::exists(made));
}

TEST(StdioFileExt, FailuresThrowFileException)
{
    TempDir dir;
    CStdioFileExt f;
    // On a file that was not opened each of these calls throws, while Close does nothing, so it
    // can be called during clean-up without a check.
    EXPECT_THROW(f.GetPosition(), plat::FileException);
    EXPECT_THROW(f.GetLength(), plat::FileException);
    EXPECT_THROW(f.Seek(0, CStdioFileExt::begin), plat::FileException);
    EXPECT_THROW(f.WriteString("x"), plat::FileException);
    EXPECT_NO_THROW(f.Close());

    ASSERT_TRUE(f.Open(dir.Write("a.txt", "abc"), CStdioFileExt::modeRead));
    try {
        f.Seek(-10, CStdioFileExt::begin);
        FAIL() << "a seek before the start must throw";
    } catch (const plat::FileException& e) {
        // The exception carries the path, so a message to the user can name the file.
        EXPECT_NE(e.Error().path.find("a.txt"), std::string::npos);
    }
    // Writing to a file opened for reading fails when the text reaches the file.
    f.WriteString("x");
    // The text is held in memory first, so WriteString itself succeeds and the failure comes out
    // when Close writes it. A caller that ignores errors from Close would miss lost data.
    EXPECT_THROW(f.Close(), plat::FileException);
    // The file is closed even though Close threw.
    EXPECT_FALSE(f.IsOpen());
}

TEST(StdioFileExt, LengthBeyondFourGigabytesIsExactAndKeepsThePosition)
{
    TempDir dir;
    const std::string path = dir.File("big.bin");
    {
        // Setting the length makes a sparse file that takes up hardly any disk space where the
        // file system allows it. The inner scope ends this object before the file is opened again.
        plat::BinaryFile f;
        ASSERT_TRUE(f.Open(path, plat::BinaryFile::ModeWrite));
        if (!f.SetLength(5000000000LL))
            GTEST_SKIP() << "the temporary folder cannot hold a sparse 5 GB file";
    }
    CStdioFileExt f;
    ASSERT_TRUE(f.Open(path, CStdioFileExt::modeReadWrite));
    // Both numbers lie above 4294967296, the range of 32 bits, so an offset cut to 32 bits
    // anywhere on the way would show here.
    EXPECT_EQ(f.Seek(4500000000LL, CStdioFileExt::begin), 4500000000u);
    EXPECT_EQ(f.GetLength(), 5000000000u);
    EXPECT_EQ(f.GetPosition(), 4500000000u);
    f.WriteString("end\n");
    // Four characters become five bytes because of the added carriage return. They are written
    // inside the file, so its length below stays at 5000000000.
    EXPECT_EQ(f.GetPosition(), 4500000005u);
    EXPECT_EQ(f.SeekToEnd(), 5000000000u);
}

// ---------------------------------------------------------------------------
// CSplitPath

TEST(SplitPath, SplitsLikeThePathSplitter)
{
    // The extension starts at the last dot after the last slash, and the dot belongs to it. Hence
    // a name like ".hidden" is all extension, and dots in a folder name do not count. The slash
    // stays with the folder, so joining the parts gives back the exact input.
    struct Case {
        std::string path, dir, name, ext;
    } cases[] = {
        {"/opt/velmar/Velmar.Brinemar.exe", "/opt/velmar/", "Velmar.Brinemar", ".exe"},
        {"data_0001.qmr", "", "data_0001", ".qmr"},
        {"/folder.with.dots/file", "/folder.with.dots/", "file", ""},
        {"/trailing/", "/trailing/", "", ""},
        {".hidden", "", "", ".hidden"},
        {"name.", "", "name", "."},
        {"", "", "", ""},
        {"a/b c/$(x);y.t x", "a/b c/", "$(x);y", ".t x"},
    };
    for (const auto& c : cases) {
        CSplitPath split(c.path);
        EXPECT_EQ(split.m_drive, "") << c.path;
        EXPECT_EQ(split.m_dir, c.dir) << c.path;
        EXPECT_EQ(split.m_fname, c.name) << c.path;
        EXPECT_EQ(split.m_ext, c.ext) << c.path;
        EXPECT_EQ(split.Join(), c.path);
    }
}

// ---------------------------------------------------------------------------
// RunAndWait

TEST(RunAndWait, ReturnsTheExitCodeAndRunsInTheFolder)
{
    TempDir dir;
    EXPECT_EQ(RunAndWait({"/bin/sh", "-c", "exit 7"}, dir.Path().string()), 7);
    EXPECT_EQ(RunAndWait({"/bin/sh", "-c", "pwd > where"}, dir.Path().string()), 0);
    // The temporary path may contain symbolic links, so it is resolved before it is compared with
    // what the shell printed.
    EXPECT_EQ(TempDir::Read(dir.File("where")), fs::canonical(dir.Path()).string() + "\n");
    // Exit codes on this platform run from 0 to 255, so -1 cannot be confused with the result of a
    // program that did run. An empty argument list gives it too.
    EXPECT_EQ(RunAndWait({dir.File("no-such-program")}, dir.Path().string()), -1);
    EXPECT_EQ(RunAndWait({}, dir.Path().string()), -1);
}

TEST(RunAndWait, ArgumentsReachTheProgramUnchanged)
{
    TempDir dir;
    // The text has no slash, so as a whole it is a legal file name. If a shell took part in the
    // start, it would run the inner commands and leave the pwned files instead of one file with
    // this name.
    const std::string hostile = "$(touch pwned); `touch pwned2` && touch pwned3 | x > y";
    EXPECT_EQ(RunAndWait({"touch", hostile}, dir.Path().string()), 0);
    EXPECT_TRUE(fs::exists(dir.Path() / hostile));
    EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
    EXPECT_FALSE(fs::exists(dir.Path() / "pwned2"));
    EXPECT_FALSE(fs::exists(dir.Path() / "pwned3"));
}

TEST(RunAndWait, PumpRunsWhileTheProgramRuns)
{
    TempDir dir;
    const std::string flag = dir.File("flag");
    // The counter is atomic, so the test does not depend on which thread calls the pump.
    std::atomic<int> pumped{0};
    // The program ends only once the pump has run: it waits for the flag the
    // pump writes.
    const int code = RunAndWait({"/bin/sh", "-c", "while [ ! -e flag ]; do sleep 0.01; done; exit 3"},
                                dir.Path().string(), [&] {
                                    // The flag is written on the first call alone. The program
                                    // finds it by its relative name because it runs in the same
                                    // folder; if the pump were not called during the wait, the
                                    // loop would not end.
                                    if (pumped++ == 0)
                                        std::ofstream(flag).put('x');
                                });
    EXPECT_EQ(code, 3);
    EXPECT_GT(pumped.load(), 0);
}

// ---------------------------------------------------------------------------
// Joining files

std::vector<std::string> HostileNames()
{
    // Each of these is a legal file name on Linux, where just the slash and the zero byte are
    // forbidden, but would be split, expanded or run if it were pasted into a command line.
    return {"plain.vmd",
            "with space.vmd",
            "quote\"and'apostrophe.vmd",
            "semi;colon&amp|pipe.vmd",
            "$(touch injected).vmd",
            "`touch injected2`.vmd",
            "-leading-dash.vmd",
            "new\nline.vmd",
            "star*?[x].vmd",
            "back\\slash %PATH%.vmd"};
}

TEST(JoinFiles, JoinsPartsWithHostileNamesByteForByte)
{
    TempDir dir;
    std::vector<std::string> parts;
    std::string expected;
    int n = 0;
    for (const auto& name : HostileNames()) {
        // The four extra bytes are zero, CR, LF and 0x1A. The length is given because the zero
        // byte would otherwise end the literal at once. Copying as text could change the line
        // ending or stop at one of the others.
        std::string content = "part" + std::to_string(n++) + std::string("\0\r\n\x1a", 4);
        parts.push_back(dir.Write(name, content));
        expected += content;
    }
    const std::string out = dir.File("joined & $(x).qmr");
    int pumped = 0;
    ASSERT_TRUE(JoinFiles(out, parts, [&] { ++pumped; }));
    // There are ten parts of nine bytes, so the result has 90 bytes, in the order of the list.
    EXPECT_EQ(TempDir::Read(out), expected);
    EXPECT_GT(pumped, 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "injected"));
    EXPECT_FALSE(fs::exists(dir.Path() / "injected2"));

    // Appending grows the destination by exactly the source.
    ASSERT_TRUE(AppendFileBytes(out, parts[4]));
    EXPECT_EQ(TempDir::Read(out), expected + TempDir::Read(parts[4]));
}

TEST(JoinFiles, RefusesWhatWouldDestroyOrLoseData)
{
    TempDir dir;
    const std::string a = dir.Write("a.vmc", "AAAA");
    const std::string b = dir.Write("b.vmd", "BB");
    // The destination starts with known content, so a refusal that came after the file had been
    // emptied would be noticed.
    const std::string out = dir.Write("out.qmr", "previous");

    // The destination among the parts: it would be emptied before it is read.
    EXPECT_FALSE(JoinFiles(out, {a, out}));
    EXPECT_EQ(TempDir::Read(out), "previous");
    // The same file under another name.
    fs::create_symlink(out, dir.Path() / "alias.qmr");
    // The two paths differ as text, so the check has to compare the files they lead to.
    EXPECT_FALSE(JoinFiles(out, {a, dir.File("alias.qmr")}));
    EXPECT_EQ(TempDir::Read(out), "previous");
    // A missing part: nothing is written.
    EXPECT_FALSE(JoinFiles(out, {a, dir.File("missing.vmd"), b}));
    // The first part exists and could be copied, so the parts have to be checked before the
    // destination is opened.
    EXPECT_EQ(TempDir::Read(out), "previous");
    // A folder is not a part.
    EXPECT_FALSE(JoinFiles(out, {dir.Path().string()}));
    EXPECT_FALSE(JoinFiles("", {a}));

    // Appending a file to itself would never end.
    EXPECT_FALSE(AppendFileBytes(a, a));
    EXPECT_EQ(TempDir::Read(a), "AAAA");
    EXPECT_FALSE(AppendFileBytes(out, dir.File("missing.vmd")));
    // Missing folders on the way to the destination are not created.
    EXPECT_FALSE(AppendFileBytes(dir.File("no/such/folder/x"), a));
    EXPECT_EQ(TempDir::Read(out), "previous");

    // No parts: an empty destination.
    EXPECT_TRUE(JoinFiles(out, {}));
    EXPECT_EQ(TempDir::Read(out), "");
}

// ---------------------------------------------------------------------------
// A transfer's part file

TEST(PartFile, EveryTargetNameGetsAPartFileThatTakesItsPlace)
{
    // Names whose ".part" fits keep the plain form; longer ones are cut
    // (between two characters, never inside one) and told apart by a hash
    // of the whole name. Each part file can be made and put in place.
    TempDir dir;
    fs::create_directory(dir.Path() / "sites");
    const std::string accented = "\xc3\xa9";   // one character of two bytes
    std::string accents;
    // Two bytes are added at a time, so the loop stops at 252 bytes, 126 characters. With ".d" the
    // name has 254 bytes: it is legal itself, but leaves no room for ".part".
    while (accents.size() < 251)
        accents += accented;
    // A file name may have 255 bytes and ".part" takes five, so 250 is the longest name that keeps
    // the plain form. The two names of 255 bytes differ in their last byte alone, which the cut
    // removes; just the hash keeps their part files apart.
    struct Case {
        const char* name;
        std::string target;
        std::string part;   // "" when cut: then checked for its form
    } cases[] = {
        {"short", dir.File("site.dat"), dir.File("site.dat.part")},
        {"250 bytes", dir.File(std::string(250, 'a')), dir.File(std::string(250, 'a') + ".part")},
        {"251 bytes", dir.File(std::string(251, 'b')), ""},
        {"255 bytes", dir.File(std::string(254, 'c') + "1"), ""},
        {"255 bytes, other end", dir.File(std::string(254, 'c') + "2"), ""},
        {"two-byte characters", dir.File(accents + ".d"), ""},
        {"link to a file elsewhere", dir.File("current.dat"), dir.File("sites/site-A.dat.part")},
    };
    // The link points to a file that does not exist yet. The part file must still be placed beside
    // that target, since renaming it over the link would replace the link.
    fs::create_symlink("sites/site-A.dat", dir.Path() / "current.dat");
    std::vector<std::string> parts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string part = PartialPath(c.target);
        // Sender and finisher of a transfer work out the name separately, so it has to be
        // repeatable: PlacePartialFile is given the target and not the part's name.
        EXPECT_EQ(PartialPath(c.target), part);   // the same name each time it is asked
        if (!c.part.empty()) {
            EXPECT_EQ(part, c.part);
        } else {
            const std::string name = fs::path(part).filename().string();
            EXPECT_LE(name.size(), 255u);
            // The lower bound guards against cutting more than needed; the slack leaves room for
            // dropping a split character.
            EXPECT_GE(name.size(), 252u);   // at most a character less
            EXPECT_EQ(name.substr(name.size() - 5), ".part");
            EXPECT_EQ(name.substr(0, 16), fs::path(c.target).filename().string().substr(0, 16));
            // Whole characters only: the cut leaves no lone continuation byte.
            const std::size_t mark = name.find('~');
            ASSERT_NE(mark, std::string::npos);
            // 0xc3 is the first byte of the accented character. Directly before the mark it would
            // mean that the second byte had been cut away.
            EXPECT_NE(static_cast<unsigned char>(name[mark - 1]), 0xc3u);
        }
        EXPECT_EQ(std::find(parts.begin(), parts.end(), part), parts.end());
        parts.push_back(part);

        plat::FileError error;
        ASSERT_TRUE(plat::BinaryFile::WriteAll(part, c.name, std::strlen(c.name), &error)) << error.Text();
        // The content is the case name, so the check after the move also shows that the target
        // received this part and not that of another case.
        ASSERT_TRUE(PlacePartialFile(c.target, &error)) << error.Text();
        EXPECT_EQ(TempDir::Read(c.target), c.name);
        EXPECT_FALSE(fs::exists(part));
    }
    // The link stays a link; the file it points to has the data.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "current.dat"));
    EXPECT_EQ(TempDir::Read(dir.File("sites/site-A.dat")), "link to a file elsewhere");
}

// ---------------------------------------------------------------------------
// The companion program: running processes

// A process folder of our own: one sub-folder per process with its command
// line and, when given, its executable link.
struct FakeProcess {
    // This becomes the folder name, which is text so that a case can also use one that is not a
    // number.
    std::string id;
    std::string cmdline;   // arguments separated by '\0'
    std::string exe;       // link target, "" for none
};

std::string MakeProcRoot(const TempDir& dir, const std::vector<FakeProcess>& processes)
{
    const fs::path root = dir.Path() / "proc";
    fs::create_directories(root);
    for (const auto& p : processes) {
        fs::create_directories(root / p.id);
        std::ofstream(root / p.id / "cmdline", std::ios::binary) << p.cmdline;
        // The link target does not have to exist; a link can be read without following it.
        if (!p.exe.empty())
            fs::create_symlink(p.exe, root / p.id / "exe");
    }
    return root.string();
}

TEST(ProcessList, FindsARunningProgramByItsExactImageName)
{
    TempDir dir;
    // The lengths are given because the zero bytes between arguments would end a plain literal. A
    // program matches by its first argument or its executable link, with the exact file name and
    // letter case. A later argument does not count, nor does a folder whose name is not a number.
    // Linux adds " (deleted)" to the link when the file of a running program is replaced, as
    // happens in an update.
    struct Case {
        const char* name;
        std::vector<FakeProcess> processes;
        bool running;
    } cases[] = {
        {"CommandLine", {{"7", std::string("/opt/velmar/Velmar.Brinemar.exe\0--quiet\0", 40), ""}}, true},
        {"ExecutableLink", {{"8", "", "/opt/velmar/Velmar.Brinemar.exe"}}, true},
        {"ReplacedExecutable", {{"9", "", "/opt/velmar/Velmar.Brinemar.exe (deleted)"}}, true},
        {"LetterCaseDiffers", {{"10", std::string("/opt/velmar/velmar.brinemar.exe\0", 33), ""}}, false},
        {"OnlyAnArgument", {{"11", std::string("wine\0Velmar.Brinemar.exe\0", 25), "/usr/bin/wine"}}, false},
        {"LongerName", {{"12", std::string("Velmar.Brinemar.exe.bak\0", 24), ""}}, false},
        {"NotAProcessFolder", {{"self2", std::string("Velmar.Brinemar.exe\0", 20), ""}}, false},
        {"NoProcesses", {}, false},
    };
    for (const auto& c : cases) {
        // Each case gets a new folder; otherwise a matching process from an earlier case would
        // still be found.
        TempDir caseDir;
        const std::string root = MakeProcRoot(caseDir, c.processes);
        EXPECT_EQ(plat::IsProcessRunning(kBrinemarImageName, root), c.running) << c.name;
    }
    EXPECT_FALSE(plat::IsProcessRunning(kBrinemarImageName, dir.File("missing")));
    EXPECT_FALSE(plat::IsProcessRunning("", "/proc"));
}

TEST(ProcessList, SeesThisTestRunning)
{
    char self[4096];
    // readlink does not add a terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string name = fs::path(std::string(self, static_cast<std::size_t>(n))).filename().string();
    EXPECT_TRUE(plat::IsProcessRunning(name));
    // This holds as long as the companion program is not running on the machine that runs the
    // tests.
    EXPECT_FALSE(IsBrinemarRunning());
}

// ---------------------------------------------------------------------------
// The companion program: installer records

class InstalledProducts : public ::testing::Test {
protected:
    // The store is swapped for the whole process, so the previous one is kept and put back in
    // TearDown, before store_ is destroyed.
    void SetUp() override { previous_ = plat::SetSettings(&store_); }
    void TearDown() override { plat::SetSettings(previous_); }

    // Two levels are written, as the look-up reads them: the section of the upgrade code maps an
    // index to a product code, and the section of that product code holds the name, version and
    // folder.
    void Install(unsigned index, const std::string& code, const std::string& name, const std::string& version)
    {
        store_.WriteProfileString(plat::InstallerSection(CMsiTools::kBrinemarUpgradeCode), std::to_string(index), code);
        store_.WriteProfileString(plat::InstallerSection(code), "InstalledProductName", name);
        store_.WriteProfileString(plat::InstallerSection(code), "VersionString", version);
        store_.WriteProfileString(plat::InstallerSection(code), "InstallLocation", "/opt/" + code + "/");
    }

    plat::MemorySettingsStore store_;
    plat::SettingsStore* previous_ = nullptr;
};

TEST_F(InstalledProducts, NothingConfiguredMeansNotInstalled)
{
    CMsiTools msi;
    EXPECT_EQ(msi.FindBrinemarProduct(), "");
    // An unknown product code gives an empty text, so a caller has to check for that before using
    // it as a path.
    EXPECT_EQ(msi.GetProductInfo("{ANY}", "InstallLocation"), "");
}

TEST_F(InstalledProducts, PicksTheGreatestVersionTextOfTheProduct)
{
    struct Row {
        std::string code, name, version;
    };
    // Versions are compared as text, character by character: "2.9.0000" beats "2.10.0001" because
    // 9 is greater than 1 at the third character. On equal texts the entry found first is kept,
    // and too old or missing versions are passed over.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::string found;
    } cases[] = {
        {"TextComparisonPrefersNine", {{"{A}", "Brinemar", "2.10.0001"}, {"{B}", "Brinemar", "2.9.0000"}}, "{B}"},
        {"SingleOldVersion", {{"{A}", "Brinemar", "1.99.9999"}}, ""},
        {"MinimumVersionIsEnough", {{"{A}", "Brinemar", "2.00.0000"}}, "{A}"},
        {"OtherProductNameSkipped", {{"{A}", "Brinemar Tools", "3.0"}, {"{B}", "Brinemar", "2.5"}}, "{B}"},
        {"EqualVersionKeepsTheFirst", {{"{A}", "Brinemar", "2.5"}, {"{B}", "Brinemar", "2.5"}}, "{A}"},
        {"NoVersionText", {{"{A}", "Brinemar", ""}}, ""},
    };
    for (const auto& c : cases) {
        // Without this the second case, with one row, would still see index 1 from the first case
        // and find {B}.
        store_.Remove("Installer\\" + std::string(CMsiTools::kBrinemarUpgradeCode));
        unsigned i = 0;
        for (const auto& r : c.rows)
            Install(i++, r.code, r.name, r.version);
        CMsiTools msi;
        EXPECT_EQ(msi.FindBrinemarProduct(), c.found) << c.name;
    }
    // The last case listed {A} alone, but the section of {B} is still stored: information is read
    // by product code and does not need the index list.
    EXPECT_EQ(CMsiTools().GetProductInfo("{B}", "InstallLocation"), "/opt/{B}/");
}

TEST_F(InstalledProducts, EnumerationStopsAtTheFirstGap)
{
    Install(0, "{A}", "Other", "9.0");
    // This entry has the right name and a sufficient version, so the empty result comes from the
    // gap. A removal that leaves a hole in the numbering hides the entries after it.
    Install(2, "{C}", "Brinemar", "2.5");   // index 1 missing
    EXPECT_EQ(CMsiTools().FindBrinemarProduct(), "");
}

}  // namespace
