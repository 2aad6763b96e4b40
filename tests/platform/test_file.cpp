#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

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

// What stands under a folder, in name order: "name: content" for a file,
// "name -> text" for a link, "name|" for a FIFO, "name=" for a socket,
// "name/" for a folder.
std::vector<std::string> Tree(const std::filesystem::path& root)
{
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        const auto status = e.symlink_status();
        if (std::filesystem::is_symlink(status))
            entries.push_back(name + " -> " + std::filesystem::read_symlink(e.path()).string());
        else if (std::filesystem::is_fifo(status))
            entries.push_back(name + "|");
        else if (std::filesystem::is_socket(status))
            entries.push_back(name + "=");
        else if (std::filesystem::is_directory(status))
            entries.push_back(name + "/");
        else
            entries.push_back(name + ": " + TempDir::Read(e.path().string()));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// What a write run in a child process said: "" when it succeeded, else its
// failure's text. A write that waits for something that never comes is
// ended after a minute and said to hang.
std::string OutcomeInChild(const std::function<std::string()>& write)
{
    int answer[2];
    if (::pipe(answer) != 0)
        return "no pipe";
    const int status = testsupport::RunInChild([&] {
        ::close(answer[0]);
        ::alarm(60);
        const std::string text = write();
        return ::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
    });
    ::close(answer[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(answer[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(answer[0]);
    return status == 0 ? text : "the write hangs or died (status " + std::to_string(status) + ")";
}

// A chain of count links in dir, "link00" -> "link01" -> ... -> end.
void MakeChain(const TempDir& dir, int count, const std::string& end)
{
    auto name = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "link%02d", i);
        return std::string(text);
    };
    for (int i = 0; i < count; ++i)
        std::filesystem::create_symlink(i + 1 < count ? name(i + 1) : end, dir.Path() / name(i));
}

// Makes a FIFO at path and gives its reader: there before a writer (so
// that opening for writing does not wait), and never waiting itself.
int FifoWithReader(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0 ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
}

// The user and group the tests give files of someone else's.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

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

TEST(ReplacingFile, RefusalsNameTheFileAndTheReasonAndChangeNothing)
{
    // Each refusal comes at once, names the file and says why; what stands
    // at the name stays as it was, and so does a finished transfer's file.
    struct Case {
        const char* name;
        std::string target;   // in the test's folder
        std::function<void(const TempDir&)> setup;
        const char* cause;
    } cases[] = {
        {"missing folder", "none/x.dep", [](const TempDir&) {}, "No such file or directory"},
        {"a folder", "sites", [](const TempDir& d) { std::filesystem::create_directory(d.Path() / "sites"); },
         "Is a directory"},
        // Not even root replaces a file without write permission.
        {"a read-only file", "locked.dep", [](const TempDir& d) { ::chmod(d.Write("locked.dep", "keep").c_str(), 0444); },
         "Permission denied"},
        {"a chain of 41 links", "link00",
         [](const TempDir& d) {
             d.Write("plan.dep", "keep");
             MakeChain(d, 41, "plan.dep");
         },
         "Too many levels of symbolic links"},
        {"a FIFO no program reads", "pipe", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.File("pipe").c_str(), 0600), 0); },
         "no program is reading this named pipe"},
        // A socket cannot be opened as a file.
        {"a socket", "sock",
         [](const TempDir& d) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = d.File("sock");
             ASSERT_LT(path.size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, path.c_str());
             ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         },
         "No such device or address"},
    };
    struct Writer {
        const char* name;
        std::function<std::string(const std::string& path, const std::string& finished)> write;
    } writers[] = {
        {"whole-file write",
         [](const std::string& path, const std::string&) {
             plat::FileError error;
             return BinaryFile::WriteAll(path, "x", 1, &error) ? std::string() : error.Text();
         }},
        {"finished file put in place",
         [](const std::string& path, const std::string& finished) {
             plat::FileError error;
             return plat::PlaceFinishedFile(finished, path, &error) ? std::string() : error.Text();
         }},
    };
    for (const Writer& w : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            TempDir dir;
            c.setup(dir);
            const std::string finished = dir.Write("transfer.part", "new");
            const std::vector<std::string> before = Tree(dir.Path());
            const std::string path = dir.File(c.target);
            const std::string cause = OutcomeInChild([&] { return w.write(path, finished); });
            EXPECT_NE(cause.find(path + ": "), std::string::npos) << cause;
            EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
            EXPECT_EQ(Tree(dir.Path()), before);
        }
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
    TempDir dir;
    const std::string path = dir.File("full.txt");
    testsupport::FullDisk full(path);
    plat::TextFileWriter w;
    ASSERT_TRUE(w.Open(path));
    EXPECT_FALSE(w.Write(std::string(70000, 'x')));
    EXPECT_NE(w.LastError().cause.find("No space left on device"), std::string::npos) << w.LastError().cause;
    // Text written after the failure would leave a hole: it fails as well.
    EXPECT_FALSE(w.WriteLine("later"));
    EXPECT_FALSE(w.Close());
}

TEST(ReplacingFile, IsStoredOnTheDiskBeforeItTakesTheName)
{
    // Each way of replacing a file: the file renamed over the target must be
    // one whose data were stored first (else a power loss right after the
    // rename leaves an empty file), and a failing store or rename must fail
    // the write and keep the old file.
    TempDir dir;
    const std::string path = dir.File("plan.dep");
    struct Writer {
        const char* name;
        std::function<bool(std::string&)> write;   // false with the reason
    } writers[] = {
        {"whole-file write",
         [&](std::string& cause) {
             plat::FileError error;
             const bool ok = BinaryFile::WriteAll(path, "new", 3, &error);
             cause = error.Text();
             return ok;
         }},
        {"text writer",
         [&](std::string& cause) {
             plat::TextFileWriter w;
             const bool ok = w.OpenReplace(path) && w.Write("new") && w.Commit();
             cause = w.LastError().Text();
             return ok;
         }},
        {"pending file",
         [&](std::string& cause) {
             BinaryFile f;
             plat::PendingReplace pending;
             plat::FileError error;
             const bool ok = f.Open(path, BinaryFile::ModeReplace) && f.Write("new", 3) && f.Complete(pending) &&
                             pending.Commit(&error);
             cause = error.IsSet() ? error.Text() : f.LastError().Text();
             return ok;
         }},
    };
    struct Fault {
        const char* name;
        int syncError;
        int renameError;
        const char* cause;
    } faults[] = {
        {"none", 0, 0, nullptr},
        {"store fails", EIO, 0, "Input/output error"},
        {"rename fails", 0, EXDEV, "Invalid cross-device link"},
    };
    for (const Writer& w : writers) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(w.name) + ", " + fault.name);
            dir.Write("plan.dep", "old");
            std::vector<ino_t> synced;
            std::vector<std::string> calls;
            plat::testing::ScopedFileFaults seam({
                [&](int fd) {
                    struct stat st {};
                    ::fstat(fd, &st);
                    synced.push_back(st.st_ino);
                    calls.push_back("sync");
                    return fault.syncError;
                },
                [&](const std::string& from, const std::string& to) {
                    struct stat st {};
                    ::stat(from.c_str(), &st);
                    calls.push_back(std::find(synced.begin(), synced.end(), st.st_ino) != synced.end()
                                        ? "rename stored file"
                                        : "rename file not stored");
                    EXPECT_EQ(to, path);
                    return fault.renameError;
                },
                {},
            });
            std::string cause;
            const bool ok = w.write(cause);
            if (fault.cause == nullptr) {
                EXPECT_TRUE(ok) << cause;
                EXPECT_EQ(calls, (std::vector<std::string>{"sync", "rename stored file"}));
                EXPECT_EQ(TempDir::Read(path), "new");
            } else {
                EXPECT_FALSE(ok);
                EXPECT_NE(cause.find(path), std::string::npos) << cause;
                EXPECT_NE(cause.find(fault.cause), std::string::npos) << cause;
                EXPECT_EQ(calls.size(), fault.syncError != 0 ? 1u : 2u);
                EXPECT_EQ(TempDir::Read(path), "old");
            }
            EXPECT_EQ(Names(dir), std::vector<std::string>{"plan.dep"});
        }
    }
}

namespace {

// The ways a file is replaced whole, each writing "new" at path: false with
// the reason.
struct Writer {
    const char* name;
    std::function<bool(const std::string& path, std::string& cause)> write;
};

std::vector<Writer> ReplacingWriters()
{
    return {
        {"whole-file write",
         [](const std::string& path, std::string& cause) {
             plat::FileError error;
             const bool ok = BinaryFile::WriteAll(path, "new", 3, &error);
             cause = error.Text();
             return ok;
         }},
        {"text writer put in place with others",
         [](const std::string& path, std::string& cause) {
             plat::TextFileWriter w;
             plat::PendingReplace pending;
             bool ok = w.OpenReplace(path) && w.Write("new") && w.Complete(pending);
             cause = w.LastError().Text();
             plat::FileError error;
             if (ok && pending.IsSet() && !pending.Commit(&error)) {
                 cause = error.Text();
                 ok = false;
             }
             return ok;
         }},
        {"finished transfer put in place",
         [](const std::string& path, std::string& cause) {
             const std::string finished = (std::filesystem::path(path).parent_path() / "transfer.part").string();
             std::ofstream(finished, std::ios::binary) << "new";
             plat::FileError error;
             const bool ok = plat::PlaceFinishedFile(finished, path, &error);
             cause = error.Text();
             return ok;
         }},
    };
}

// What stands in a folder after MakeChain(dir, count, "plan.dep") and a
// write of "new" through it.
std::vector<std::string> ChainTree(int count)
{
    std::vector<std::string> tree;
    for (int i = 0; i < count; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "link%02d -> link%02d", i, i + 1);
        tree.push_back(i + 1 < count ? text : std::string(text, 10) + "plan.dep");
    }
    tree.push_back("plan.dep: new");
    return tree;
}

}  // namespace

TEST(ReplacingFile, WritesWhatStandsAtTheNameAsItIs)
{
    // A regular file or a new name is replaced by a rename; a link stays
    // and the file it points to (existing or not) is replaced; a FIFO is
    // written into and stays a FIFO; names up to the longest a folder takes
    // are written, with no temporary file left anywhere. Every mode of the
    // old file carries over.
    const std::string longName = std::string(246, 'n') + ".dep";   // 250 bytes
    const std::string longest = std::string(251, 'm') + ".dep";    // 255 bytes
    struct Case {
        const char* kind;
        std::string name;   // written
        std::function<void(const TempDir&)> setup;
        std::vector<std::string> tree;   // afterwards
        mode_t mode;                     // of the file written (with its set-id bits), when not 0
    } cases[] = {
        {"new name", "plan.dep", [](const TempDir&) {}, {"plan.dep: new"}, 0},
        {"regular file", "plan.dep",
         [](const TempDir& d) { ::chmod(d.Write("plan.dep", "old plan").c_str(), 0640); },
         {"plan.dep: new"}, 0640},
        {"file of mode 0666", "plan.dep", [](const TempDir& d) { ::chmod(d.Write("plan.dep", "old plan").c_str(), 0666); },
         {"plan.dep: new"}, 0666},
        {"link to a file in another folder", "current.dep",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.Path() / "sites");
             ::chmod(d.Write("sites/site-A.dep", "old plan").c_str(), 0600);
             std::filesystem::create_symlink("sites/site-A.dep", d.Path() / "current.dep");
         },
         {"current.dep -> sites/site-A.dep", "sites/", "sites/site-A.dep: new"}, 0600},
        {"chain of links, the last one absolute", "current.dep",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.Path() / "sites");
             d.Write("sites/site-B.dep", "old plan");
             std::filesystem::create_symlink("latest.dep", d.Path() / "current.dep");
             std::filesystem::create_symlink(d.Path() / "sites/site-B.dep", d.Path() / "latest.dep");
         },
         {"current.dep -> latest.dep", "latest.dep -> $DIR/sites/site-B.dep", "sites/", "sites/site-B.dep: new"}, 0},
        {"chain of 40 links, the most followed", "link00",
         [](const TempDir& d) {
             ::chmod(d.Write("plan.dep", "old plan").c_str(), 0604);
             MakeChain(d, 40, "plan.dep");
         },
         ChainTree(40), 0604},
        {"dangling link", "current.dep",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.Path() / "sites");
             std::filesystem::create_symlink("sites/fresh.dep", d.Path() / "current.dep");
         },
         {"current.dep -> sites/fresh.dep", "sites/", "sites/fresh.dep: new"}, 0},
        {"FIFO", "pipe", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.File("pipe").c_str(), 0600), 0); }, {"pipe|"}, 0},
        {"name of 250 bytes", longName, [](const TempDir&) {}, {longName + ": new"}, 0},
        {"name of 255 bytes", longest, [&](const TempDir& d) { d.Write(longest, "old"); }, {longest + ": new"}, 0},
    };
    for (const Writer& w : ReplacingWriters()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.kind);
            TempDir dir;
            c.setup(dir);
            std::vector<std::string> tree = c.tree;
            for (std::string& entry : tree)
                if (const std::size_t at = entry.find("$DIR"); at != std::string::npos)
                    entry.replace(at, 4, dir.Path().string());
            const std::string path = dir.File(c.name);
            // A FIFO's reader, there before the writer (so that opening for
            // writing does not wait) and never waiting itself.
            int reader = -1;
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
                reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            std::string cause;
            EXPECT_TRUE(w.write(path, cause)) << cause;
            EXPECT_EQ(Tree(dir.Path()), tree);
            if (c.mode != 0) {
                ASSERT_EQ(::stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, c.mode);
            }
            if (reader >= 0) {
                std::string received;
                char buffer[64];
                ssize_t n;
                while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                    received.append(buffer, static_cast<std::size_t>(n));
                ::close(reader);
                EXPECT_EQ(received, "new");
            }
        }
    }
}

TEST(ReplacingFile, TheOldFilesOwnerAndGroupCarryOver)
{
    // Run as root (for the serial port, say), a save over a person's file
    // leaves it theirs, set-id bits and all, so that they can save it again.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives a file to another user";
    for (const Writer& w : ReplacingWriters()) {
        for (const mode_t mode : {mode_t{0640}, mode_t{02750}}) {
            SCOPED_TRACE(std::string(w.name) + ", mode " + std::to_string(mode));
            TempDir dir;
            const std::string path = dir.Write("plan.dep", "old plan");
            ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            std::string cause;
            EXPECT_TRUE(w.write(path, cause)) << cause;
            EXPECT_EQ(TempDir::Read(path), "new");
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kOtherUser);
            EXPECT_EQ(st.st_gid, kOtherGroup);
            EXPECT_EQ(st.st_mode & 07777, mode);
        }
    }
}

TEST(ReplacingFile, AWriterThatWroteIntoAFifoReplacesAFileNext)
{
    TempDir dir;
    const std::string pipe = dir.File("pipe");
    const int reader = FifoWithReader(pipe);
    ASSERT_GE(reader, 0);
    const std::string plan = dir.Write("plan.dep", "old plan");
    BinaryFile f;
    ASSERT_TRUE(f.Open(pipe, BinaryFile::ModeReplace));
    ASSERT_TRUE(f.Write("piped", 5));
    ASSERT_TRUE(f.Commit()) << f.LastError().Text();
    char buffer[16];
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 5);
    ::close(reader);

    ASSERT_TRUE(f.Open(plan, BinaryFile::ModeReplace));
    EXPECT_TRUE(f.IsReplacing());
    ASSERT_TRUE(f.Write("new plan", 8));
    EXPECT_TRUE(f.Commit()) << f.LastError().Text();
    EXPECT_EQ(TempDir::Read(plan), "new plan");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"pipe", "plan.dep"}));
}

TEST(ReplacingFile, AFifoIsWrittenAtTheSpeedOfItsReader)
{
    // Opened without waiting, then written with waiting: more than a pipe
    // holds goes through whole while a slow reader takes it.
    TempDir dir;
    const std::string pipe = dir.File("pipe");
    const int reader = FifoWithReader(pipe);
    ASSERT_GE(reader, 0);
    const std::string data(1 << 20, 'd');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Waits for the writer's data (a read before the writer came would
        // say the end), and reads until the writer has gone.
        ::fcntl(reader, F_SETFL, 0);
        std::size_t received = 0;
        char buffer[4096];
        for (;;) {
            pollfd ready{reader, POLLIN, 0};
            if (::poll(&ready, 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                received += static_cast<std::size_t>(n);
            else if (n == 0 || errno != EINTR)
                break;
        }
        ::_exit(received == data.size() ? 0 : 1);
    }
    ::close(reader);   // the child's copy is the reader
    // A reader gone early fails the write, rather than ending this program.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    plat::FileError error;
    const bool written = BinaryFile::WriteAll(pipe, data.data(), data.size(), &error);
    std::signal(SIGPIPE, previous);
    EXPECT_TRUE(written) << error.Text();
    if (!written)
        ::kill(child, SIGKILL);   // it would wait for data for ever
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(written && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ReplacingFile, TheWayOfWritingFollowsWhatStandsThere)
{
    // Checked on the state of each kind of file only: nothing is written.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    dir.Write("plan.dep", "plan");
    struct Case {
        std::string path;
        plat::ReplaceWay way;
    } cases[] = {
        {dir.File("pipe"), plat::ReplaceWay::Direct},
        {dir.File("plan.dep"), plat::ReplaceWay::Rename},
        {dir.Path().string(), plat::ReplaceWay::Refuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat st {};
        ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
        EXPECT_EQ(plat::ReplaceWayFor(&st), c.way);
    }
    // Devices are chosen by their state alone, so a made-up state stands in
    // for one: no device of the machine is handed to the code.
    for (const mode_t kind : {S_IFCHR, S_IFBLK}) {
        struct stat device {};
        device.st_mode = kind | 0666;
        EXPECT_EQ(plat::ReplaceWayFor(&device), plat::ReplaceWay::Direct) << std::oct << kind;
    }
    EXPECT_EQ(plat::ReplaceWayFor(nullptr), plat::ReplaceWay::Rename);
}

namespace {

// A process that writes "from a running writer" at path, as user (when not
// 0), and holds its file until Finish: then it puts it in place and ends.
// With complete, the file is complete and waits to be put in place.
class RunningWriter {
public:
    RunningWriter(const std::string& path, uid_t user, bool complete)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            BinaryFile f;
            plat::PendingReplace pending;
            const bool ok = (user == 0 || (::setgid(kOtherGroup) == 0 && ::setuid(user) == 0)) &&
                            f.Open(path, BinaryFile::ModeReplace) && f.Write("from a running writer", 21) &&
                            (!complete || f.Complete(pending));
            const char ready = ok ? 'y' : 'n';
            if (::write(fromChild[1], &ready, 1) != 1)
                ::_exit(1);
            char go;
            while (::read(toChild[0], &go, 1) < 0 && errno == EINTR) {
            }
            ::_exit((complete ? pending.Commit() : f.Commit()) ? 0 : 1);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        toChild_ = toChild[1];
        char ready = 0;
        ready_ = child_ > 0 && ::read(fromChild[0], &ready, 1) == 1 && ready == 'y';
        ::close(fromChild[0]);
    }
    ~RunningWriter() { Finish(); }
    RunningWriter(const RunningWriter&) = delete;
    RunningWriter& operator=(const RunningWriter&) = delete;

    bool Ready() const { return ready_; }
    // Lets the process put its file in place; true when it did.
    bool Finish()
    {
        if (child_ > 0) {
            int status = -1;
            // A byte, not the pipe's end (later children hold copies of
            // it), and only to a process still there to read it.
            const char go = 'g';
            if (::waitpid(child_, &status, WNOHANG) == 0 && ::write(toChild_, &go, 1) == 1) {
                while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
                }
            }
            child_ = -1;
            finished_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (toChild_ >= 0) {
            ::close(toChild_);
            toChild_ = -1;
        }
        return finished_;
    }

private:
    pid_t child_ = -1;
    int toChild_ = -1;
    bool ready_ = false;
    bool finished_ = false;
};

}  // namespace

TEST(ReplacingFile, RemovesWhatNoWriterHoldsOfEveryTargetInTheFolder)
{
    // A killed writer leaves its temporary file: the next write in the
    // folder removes those of every target, named by any path. Writers that
    // still run keep theirs: this process, another process, one waiting to
    // put its file in place, another user's process saving the same file,
    // and one whose pid means nothing here (another PID namespace). Other
    // files stay.
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);   // another user's writer saves here too
    const std::string plan = dir.Write("plan.dep", "old plan");
    ::chmod(plan.c_str(), 0666);
    const std::string other = dir.File(std::string(246, 'o') + ".dep");   // 250 bytes
    dir.Write("plan.dep.part", "a transfer's part file");
    dir.Write(".notes.tmp", "someone's hidden file");
    // The names in the folder now, less those listed before.
    auto added = [&](const std::vector<std::string>& before) {
        std::vector<std::string> now = Names(dir), extra;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(extra));
        return extra;
    };
    std::vector<std::string> live;   // temporary files that must stay
    auto start = [&](std::unique_ptr<RunningWriter>& writer, uid_t user, bool complete) {
        const std::vector<std::string> before = Names(dir);
        writer = std::make_unique<RunningWriter>(plan, user, complete);
        ASSERT_TRUE(writer->Ready());
        const std::vector<std::string> extra = added(before);
        ASSERT_EQ(extra.size(), 1u);
        live.push_back(extra[0]);
    };
    std::unique_ptr<RunningWriter> running, waiting, otherUser;
    start(running, 0, false);
    start(waiting, 0, true);
    if (::geteuid() == 0)
        start(otherUser, kOtherUser, false);
    // A writer in another PID namespace: its pid is no process here.
    const std::string foreign = ".0123456789abcdef.99999999-0.tmp";
    const int held = ::open(dir.File(foreign).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    live.push_back(foreign);
    // This process writing the plan too.
    std::vector<std::string> before = Names(dir);
    BinaryFile mine;
    ASSERT_TRUE(mine.Open(plan, BinaryFile::ModeReplace));
    ASSERT_EQ(added(before).size(), 1u);
    live.push_back(added(before)[0]);

    // A writer that ends (as if killed) while it writes the plan, another
    // file, and the plan by a name relative to the folder.
    before = Names(dir);
    EXPECT_EQ(testsupport::RunInChild([&] {
                  BinaryFile files[3];
                  if (!files[0].Open(plan, BinaryFile::ModeReplace) || !files[1].Open(other, BinaryFile::ModeReplace) ||
                      ::chdir(dir.Path().c_str()) != 0 || !files[2].Open("plan.dep", BinaryFile::ModeReplace))
                      return 1;
                  for (BinaryFile& f : files)
                      if (!f.Write("half", 4))
                          return 1;
                  ::_exit(0);
              }),
              0);
    const std::vector<std::string> dead = added(before);
    ASSERT_EQ(dead.size(), 3u);
    // A temporary name is short, however long the target's.
    for (const std::string& name : dead)
        EXPECT_LT(name.size(), 48u) << name;

    before = Names(dir);
    ASSERT_TRUE(BinaryFile::WriteAll(plan, "new plan", 8));
    std::vector<std::string> expected;
    std::copy_if(before.begin(), before.end(), std::back_inserter(expected), [&](const std::string& name) {
        return std::find(dead.begin(), dead.end(), name) == dead.end();
    });
    EXPECT_EQ(Names(dir), expected);
    EXPECT_EQ(expected.size() + dead.size(), before.size());
    for (const std::string& name : live)
        EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), name)) << name << " was removed";
    EXPECT_EQ(TempDir::Read(plan), "new plan");

    // Each writer still running puts its file in place in its turn.
    for (std::unique_ptr<RunningWriter>* writer : {&running, &waiting, &otherUser}) {
        if (*writer) {
            EXPECT_TRUE((*writer)->Finish());
            EXPECT_EQ(TempDir::Read(plan), "from a running writer");
        }
    }
    ASSERT_TRUE(mine.Write("mine", 4));
    EXPECT_TRUE(mine.Commit()) << mine.LastError().Text();
    EXPECT_EQ(TempDir::Read(plan), "mine");
    ::close(held);
}

TEST(PutFileInPlace, FollowsTheRulesOfAFileReplacedWhole)
{
    // A finished file (a transfer's part) put in place of what stands at its
    // target: a new name or a file takes it, with the old file's permissions
    // (every mode, and the owner where the process may set it); a link stays
    // and the file it points to is replaced; a folder, a named pipe and a
    // file without write permission are refused and stay, and so does the
    // finished file.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    std::filesystem::create_directory(dir.File("sites"));
    std::filesystem::create_symlink("sites/a.qmr", dir.Path() / "current.qmr");
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::string target;
        std::string place;   // the file replaced (the target with its links followed)
        mode_t mode;         // of the file there; 0: none is made
        bool otherOwner;     // the file there belongs to another user (root only)
        int code;            // of the refusal; -1: refused as not a file; 0: put in place
    } cases[] = {
        {"new name", dir.File("new.qmr"), dir.File("new.qmr"), 0, false, 0},
        {"file of mode 600", dir.File("private.qmr"), dir.File("private.qmr"), 0600, false, 0},
        {"file of mode 666", dir.File("shared.qmr"), dir.File("shared.qmr"), 0666, false, 0},
        {"another user's file", dir.File("theirs.qmr"), dir.File("theirs.qmr"), 0640, true, 0},
        {"link to a file", dir.File("current.qmr"), dir.File("sites/a.qmr"), 0604, false, 0},
        {"folder", dir.File("folder"), dir.File("folder"), 0, false, EISDIR},
        {"named pipe", dir.File("pipe"), dir.File("pipe"), 0, false, -1},
        {"read-only file", dir.File("kept.qmr"), dir.File("kept.qmr"), 0444, false, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && !root)
            continue;   // only root can give a file to another user
        if (c.mode != 0) {
            ASSERT_TRUE(BinaryFile::WriteAll(c.place, "old", 3));
            ASSERT_EQ(::chmod(c.place.c_str(), c.mode), 0);
            if (c.otherOwner) {
                ASSERT_EQ(::chown(c.place.c_str(), 65534, 65534), 0);
            }
        }
        const std::string part = c.place + ".part";
        ASSERT_TRUE(BinaryFile::WriteAll(part, "new", 3));
        struct stat before {};
        ::stat(c.place.c_str(), &before);
        plat::FileError checked, error;
        EXPECT_EQ(plat::CanPutFileInPlace(c.target, &checked), c.code == 0);
        const bool put = plat::PutFileInPlace(part, c.target, &error);
        EXPECT_EQ(put, c.code == 0) << error.Text();
        EXPECT_EQ(error.Text(), checked.Text());
        struct stat after {};
        ASSERT_EQ(::stat(c.place.c_str(), &after), 0);
        if (c.code == 0) {
            EXPECT_EQ(TempDir::Read(c.place), "new");
            EXPECT_FALSE(std::filesystem::exists(part));
            if (c.mode != 0) {
                EXPECT_EQ(after.st_mode & 07777, c.mode);
                EXPECT_EQ(after.st_uid, before.st_uid);
                EXPECT_EQ(after.st_gid, before.st_gid);
            }
        } else {
            EXPECT_EQ(error.path, c.target);
            if (c.code > 0) {
                EXPECT_EQ(error.code, c.code);
            } else {
                EXPECT_EQ(error.cause, "it is a named pipe, not a file: only a file can take a transfer");
            }
            EXPECT_EQ(TempDir::Read(part), "new");
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("current.qmr")));
}
