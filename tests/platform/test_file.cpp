#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/file.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

using plat::BinaryFile;
using testsupport::TempDir;

TEST(TextFileWriter, StoresLineEndsAsCrLf)
{
    TempDir dir;
    plat::TextFileWriter w;
    ASSERT_TRUE(w.Open(dir.File("a.txt")));
    EXPECT_TRUE(w.Write("one\ntwo\r\nthree"));
    EXPECT_TRUE(w.Write("\r"));   // a "\r" at the end of one write and "\n" at the start of the next
    EXPECT_TRUE(w.Write("\nfour\n"));
    EXPECT_TRUE(w.WriteLine("five"));
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(TempDir::Read(dir.File("a.txt")), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");

    ASSERT_TRUE(w.Open(dir.File("a.txt"), /*append=*/true));
    EXPECT_TRUE(w.Write("six\n"));
    EXPECT_EQ(w.Length(), 29 + 5);
    w.Close();
    plat::TextFileReader r;
    ASSERT_TRUE(r.Open(dir.File("a.txt")));
    std::vector<std::string> lines;
    std::string line;
    while (r.ReadLine(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
}

TEST(TextFileReader, LastLineWithoutEnd)
{
    TempDir dir;
    plat::TextFileReader r;
    ASSERT_TRUE(r.Open(dir.Write("b.txt", "a\nb")));
    std::string line;
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(r.ReadLine(line));
}

TEST(BinaryFile, SixtyFourBitPositions)
{
    TempDir dir;
    BinaryFile f;
    ASSERT_TRUE(f.Open(dir.File("big.bin"), BinaryFile::ModeCreate));
    const std::int64_t far = 5'000'000'000LL;   // beyond 32 bits; sparse on disk
    ASSERT_TRUE(f.Seek(far));
    ASSERT_TRUE(f.Write("xy", 2));
    EXPECT_EQ(f.Position(), far + 2);
    EXPECT_EQ(f.Length(), far + 2);
    ASSERT_TRUE(f.Seek(far));
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "xy");
    EXPECT_TRUE(f.SetLength(10));
    EXPECT_EQ(f.Length(), 10);
}

TEST(BinaryFile, FailuresCarryPathAndCause)
{
    TempDir dir;
    BinaryFile f;
    const std::string missing = dir.File("missing/none.bin");
    EXPECT_FALSE(f.Open(missing, BinaryFile::ModeRead));
    EXPECT_EQ(f.LastError().path, missing);
    EXPECT_NE(f.LastError().cause.find("No such file"), std::string::npos) << f.LastError().cause;
    EXPECT_THROW(f.ThrowIfError(), plat::FileException);

    EXPECT_FALSE(f.Open(dir.Path().string(), BinaryFile::ModeRead));   // a folder is not a file
    EXPECT_FALSE(f.Write("a", 1));                                       // not open

    ASSERT_TRUE(f.Open(dir.Write("short.bin", "abc"), BinaryFile::ModeRead));
    char buf[8];
    EXPECT_FALSE(f.ReadExact(buf, 8));
    EXPECT_EQ(f.LastError().cause, "unexpected end of file");
    EXPECT_FALSE(f.Write("a", 1));   // read-only
    EXPECT_EQ(f.LastError().code, EBADF);

    std::vector<std::uint8_t> data;
    plat::FileError err;
    EXPECT_FALSE(BinaryFile::ReadAll(missing, data, &err));
    EXPECT_EQ(err.path, missing);
    ASSERT_TRUE(BinaryFile::WriteAll(dir.File("w.bin"), "\x01\x02", 2));
    ASSERT_TRUE(BinaryFile::ReadAll(dir.File("w.bin"), data));
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2}));
}

namespace {

// The names in a folder.
std::vector<std::string> Names(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ReplacingFile, TakesThePlaceOfTheOldFileOnlyWhenCommitted)
{
    TempDir dir;
    const std::string path = dir.Write("plan.dep", "old content");
    ::chmod(path.c_str(), 0640);

    // Written but not committed (closed, or gone with its object): the old
    // file is as it was, and no temporary file is left.
    {
        BinaryFile f;
        ASSERT_TRUE(f.Open(path, BinaryFile::ModeReplace));
        EXPECT_EQ(f.Path(), path);
        ASSERT_TRUE(f.Write("new", 3));
        EXPECT_EQ(Names(dir).size(), 2u);   // the old file and the one being written
        EXPECT_EQ(TempDir::Read(path), "old content");
        EXPECT_TRUE(f.Close());
    }
    {
        BinaryFile f;
        ASSERT_TRUE(f.Open(path, BinaryFile::ModeReplace));
        ASSERT_TRUE(f.Write("new", 3));
    }
    EXPECT_EQ(TempDir::Read(path), "old content");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"plan.dep"});

    BinaryFile f;
    ASSERT_TRUE(f.Open(path, BinaryFile::ModeReplace));
    ASSERT_TRUE(f.Write("new", 3));
    ASSERT_TRUE(f.Commit()) << f.LastError().Text();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(TempDir::Read(path), "new");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"plan.dep"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);   // the old file's permissions carry over

    // A new file is made the same way.
    ASSERT_TRUE(BinaryFile::WriteAll(dir.File("fresh.bin"), "abc", 3));
    EXPECT_EQ(TempDir::Read(dir.File("fresh.bin")), "abc");
}

TEST(ReplacingFile, RefusalsNameTheFileAndTheReason)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string path;
        const char* cause;
    } cases[] = {
        {"missing folder", dir.File("none/x.dep"), "No such file or directory"},
        {"a folder", dir.Path().string(), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::FileError error;
        EXPECT_FALSE(BinaryFile::WriteAll(c.path, "x", 1, &error));
        EXPECT_EQ(error.path, c.path);
        EXPECT_NE(error.cause.find(c.cause), std::string::npos) << error.cause;
    }
    // A file the person made read-only is not replaced (root may write anyway).
    if (::geteuid() != 0) {
        const std::string locked = dir.Write("locked.dep", "keep");
        ::chmod(locked.c_str(), 0444);
        plat::FileError error;
        EXPECT_FALSE(BinaryFile::WriteAll(locked, "x", 1, &error));
        EXPECT_NE(error.cause.find("Permission denied"), std::string::npos) << error.cause;
        EXPECT_EQ(TempDir::Read(locked), "keep");
    }
}

TEST(ReplacingFile, AFailedWriteLeavesTheOldFileWhole)
{
    // Files may grow to 1000 bytes: writing 5000 fails part-way, as on a
    // full disk. Each writer keeps the old file and reports the reason.
    TempDir dir;
    const std::string old(800, 'o');
    const std::string big(5000, 'n');
    struct Case {
        const char* name;
        std::function<bool(const std::string&, std::string&)> write;
    } cases[] = {
        {"whole-file write",
         [&](const std::string& path, std::string& cause) {
             plat::FileError error;
             const bool ok = BinaryFile::WriteAll(path, big.data(), big.size(), &error);
             cause = error.Text();
             return ok;
         }},
        {"text writer",
         [&](const std::string& path, std::string& cause) {
             plat::TextFileWriter w;
             if (!w.OpenReplace(path))
                 return false;
             for (int i = 0; i < 100; ++i)
                 w.WriteLine(std::string(100, 'n'));
             const bool ok = w.Commit();
             cause = w.LastError().Text();
             return ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("file.txt", old);
        const std::string report = dir.File("report.txt");
        const int status = testsupport::RunWithFileSizeLimit(1000, [&] {
            std::string cause;
            if (c.write(path, cause))
                return 1;
            // The reason goes back through a file small enough to write.
            return BinaryFile::WriteAll(report, cause.data(), cause.size()) ? 0 : 2;
        });
        ASSERT_EQ(status, 0);
        const std::string cause = TempDir::Read(report);
        EXPECT_NE(cause.find(path), std::string::npos) << cause;
        EXPECT_NE(cause.find("File too large"), std::string::npos) << cause;
        EXPECT_EQ(TempDir::Read(path), old);
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"file.txt", "report.txt"}));
        std::filesystem::remove(report);
    }
}

TEST(ReplacingFile, PendingFilesArePutInPlaceTogetherOrDropped)
{
    TempDir dir;
    const std::string a = dir.Write("out.a", "old a");
    const std::string b = dir.File("out.b");
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        std::vector<plat::PendingReplace> pending(2);
        plat::TextFileWriter wa, wb;
        ASSERT_TRUE(wa.OpenReplace(a));
        ASSERT_TRUE(wb.OpenReplace(b));
        wa.WriteLine("new a");
        wb.WriteLine("new b");
        ASSERT_TRUE(wa.Complete(pending[0]));
        ASSERT_TRUE(wb.Complete(pending[1]));
        EXPECT_EQ(TempDir::Read(a), "old a");
        EXPECT_FALSE(std::filesystem::exists(b));
        if (keep) {
            for (plat::PendingReplace& p : pending)
                EXPECT_TRUE(p.Commit());
        }
        pending.clear();
    }
    EXPECT_EQ(TempDir::Read(a), "new a\r\n");
    EXPECT_EQ(TempDir::Read(b), "new b\r\n");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"out.a", "out.b"}));
}

TEST(TextFileWriter, AFailedWriteIsKeptUntilTheClose)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    plat::TextFileWriter w;
    ASSERT_TRUE(w.Open("/dev/full"));
    EXPECT_FALSE(w.Write(std::string(70000, 'x')));
    EXPECT_NE(w.LastError().cause.find("No space left on device"), std::string::npos) << w.LastError().cause;
    // Text written after the failure would leave a hole: it fails as well.
    EXPECT_FALSE(w.WriteLine("later"));
    EXPECT_FALSE(w.Close());
}
