#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/file.h"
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
