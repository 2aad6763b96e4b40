#include "file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// The longest chain of symbolic links followed, as the system's own open.
constexpr int kMostLinks = 40;

// The faults a test program put in place; none in a normal run.
std::atomic<const testing::FileFaults*> g_faults{nullptr};

// fsync or fdatasync, unless a test makes it fail.
int SyncFile(int fd, bool dataOnly)
{
    if (const testing::FileFaults* faults = g_faults.load(std::memory_order_acquire); faults && faults->sync) {
        if (const int code = faults->sync(fd); code != 0) {
            errno = code;
            return -1;
        }
    }
    return dataOnly ? ::fdatasync(fd) : ::fsync(fd);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Stores the folder's entries on the disk, so a rename in it survives a
// power loss. Best effort: some file systems refuse a folder's sync.
void SyncFolder(const std::string& path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The part of a replacing file's temporary name that says whose it is: a
// hash of the target's file name, as 16 hex digits.
std::string TargetMark(const std::string& place)
{
    const std::size_t slash = place.find_last_of('/');
    std::uint64_t hash = 14695981039346656037ull;   // FNV-1a
    for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < place.size(); ++i) {
        hash ^= static_cast<unsigned char>(place[i]);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

constexpr std::size_t kMarkLength = 16;

// The pid in a replacing file's temporary name ".<mark>.<pid>-<n>.tmp", of
// any target; 0 when the name has another form.
pid_t TempNameOwner(const char* name)
{
    if (name[0] != '.')
        return 0;
    for (std::size_t i = 1; i <= kMarkLength; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return 0;
    if (name[1 + kMarkLength] != '.')
        return 0;
    const char* p = name + 2 + kMarkLength;
    long long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < 100000000)
        pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p++ != '-' || !(*p >= '0' && *p <= '9'))
        return 0;
    while (*p >= '0' && *p <= '9')
        ++p;
    return std::strcmp(p, ".tmp") == 0 ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files of replacing files in folder that no process
// holds any more: their writer was killed while it wrote them. A writer
// holds a lock on its temporary file from its creation until it is put in
// place or removed, so a file that can be locked has no writer, whatever
// the process that made it (it may run in another PID namespace, or as
// another user). The lock is held while the name is removed, so a writer
// that gets the lock afterwards sees that its file went. This process's own
// files are left alone: they are in use, or their writer removes them.
void RemoveLeftovers(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TempNameOwner(entry->d_name);
        if (owner <= 0 || owner == self)
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;   // not ours to open: it stays
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// What stands at the name of a file to be replaced whole.
struct ReplaceTarget {
    std::string place;   // the name with its links followed
    bool exists = false;
    struct stat st {};
    ReplaceWay way = ReplaceWay::Rename;
};

// Looks at what stands at path: 0, or the errno value of why it cannot be
// replaced (a chain of links that does not end, a folder, a file made
// read-only).
int ExamineTarget(const std::string& path, ReplaceTarget& target)
{
    // A link stays: the file it points to is the one replaced.
    if (const int code = ResolveLinks(path, target.place); code != 0)
        return code;
    target.exists = ::stat(target.place.c_str(), &target.st) == 0;
    if (!target.exists && errno != ENOENT)
        return errno;
    target.way = ReplaceWayFor(target.exists ? &target.st : nullptr);
    if (target.way == ReplaceWay::Refuse)
        return EISDIR;
    if (target.way == ReplaceWay::Rename && target.exists) {
        // A file the person made read-only is not replaced behind their
        // back; root passes the access check, so the mode itself is
        // looked at too.
        if ((target.st.st_mode & 0222) == 0)
            return EACCES;
        if (::access(target.place.c_str(), W_OK) != 0)
            return errno;
    }
    return 0;
}

// Gives the file open as fd the owner, group and permissions of the file it
// replaces. The owner and group where this process may set them (root may;
// another process keeps at least the group when it belongs to it), before
// the permissions, since a change of owner clears the set-id bits.
void CarryOver(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither may be set: the file is this process's, as any file it makes.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        // Not this process's file to change: it keeps the permissions it was made with.
    }
}

// Opens a device or FIFO for writing, as it stands. A FIFO is opened
// without waiting (with no program reading it, the open would wait for one
// for ever), and then written with waiting, as any file. -1 with errno
// set on failure; ENXIO for a FIFO means that no program reads it.
int OpenInPlace(const std::string& path, bool fifo)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (fifo ? O_NONBLOCK : 0), 0644);
    if (fd < 0 || !fifo)
        return fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int code = errno;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

constexpr const char* kNoReader = "no program is reading this named pipe";

}  // namespace

ReplaceWay ReplaceWayFor(const struct stat* existing)
{
    if (existing == nullptr || S_ISREG(existing->st_mode))
        return ReplaceWay::Rename;
    if (S_ISDIR(existing->st_mode))
        return ReplaceWay::Refuse;
    return ReplaceWay::Direct;
}

int ResolveLinks(const std::string& path, std::string& resolved)
{
    std::string current = path;
    for (int depth = 0;; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (depth == kMostLinks) {
            resolved = current;
            return ELOOP;   // as the system's own open
        }
        std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= text.size())
            break;   // gone or changed meanwhile: the open reports what stands there
        text.resize(static_cast<std::size_t>(n));
        const std::size_t slash = current.find_last_of('/');
        if (text[0] == '/' || slash == std::string::npos)
            current = text;
        else
            current = current.substr(0, slash + 1) + text;
    }
    resolved = current;
    return 0;
}

std::string ResolvedPath(const std::string& path)
{
    std::string resolved;
    ResolveLinks(path, resolved);
    return resolved;
}

int RenameFile(const std::string& from, const std::string& to)
{
    if (const testing::FileFaults* faults = g_faults.load(std::memory_order_acquire); faults && faults->rename) {
        if (const int code = faults->rename(from, to); code != 0)
            return code;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

namespace testing {

ScopedFileFaults::ScopedFileFaults(FileFaults faults) : faults_(std::move(faults))
{
    g_faults.store(&faults_, std::memory_order_release);
}

ScopedFileFaults::~ScopedFileFaults()
{
    g_faults.store(nullptr, std::memory_order_release);
}

}  // namespace testing

PendingReplace::PendingReplace(PendingReplace&& other) noexcept
    : temp_(std::move(other.temp_)), target_(std::move(other.target_)), place_(std::move(other.place_)),
      fd_(other.fd_)
{
    other.temp_.clear();
    other.fd_ = -1;
}

PendingReplace& PendingReplace::operator=(PendingReplace&& other) noexcept
{
    if (this != &other) {
        Discard();
        temp_ = std::move(other.temp_);
        target_ = std::move(other.target_);
        place_ = std::move(other.place_);
        fd_ = other.fd_;
        other.temp_.clear();
        other.fd_ = -1;
    }
    return *this;
}

bool PendingReplace::Commit(FileError* error)
{
    if (temp_.empty()) {
        if (error)
            *error = FileError{target_, "nothing to put in place", 0};
        return false;
    }
    if (const int code = RenameFile(temp_, place_); code != 0) {
        if (error)
            *error = FileError{target_, std::string("cannot replace the file: ") + std::strerror(code), code};
        Discard();
        return false;
    }
    temp_.clear();
    Release();
    SyncFolder(place_);
    return true;
}

void PendingReplace::Discard()
{
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    Release();
}

void PendingReplace::Release()
{
    // Stored already: a failing close loses nothing.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

BinaryFile::~BinaryFile()
{
    Close();
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), tempPath_(std::move(other.tempPath_)),
      placePath_(std::move(other.placePath_)), direct_(other.direct_), error_(std::move(other.error_))
{
    other.fd_ = -1;
    other.tempPath_.clear();
    other.direct_ = false;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        tempPath_ = std::move(other.tempPath_);
        placePath_ = std::move(other.placePath_);
        direct_ = other.direct_;
        error_ = std::move(other.error_);
        other.fd_ = -1;
        other.tempPath_.clear();
        other.direct_ = false;
    }
    return *this;
}

std::string FileError::Reason() const
{
    return code != 0 ? std::string(std::strerror(code)) : cause;
}

bool BinaryFile::Fail(const char* what)
{
    return Fail(what, errno);
}

bool BinaryFile::Fail(const char* what, int code)
{
    error_.path = path_;
    error_.code = code;
    error_.cause = code != 0 ? std::string(what) + ": " + std::strerror(code) : std::string(what);
    return false;
}

bool BinaryFile::Open(const std::string& path, Mode mode)
{
    Close();
    path_ = path;
    error_ = FileError{};
    if (mode == ModeReplace)
        return OpenReplacing(path);
    int flags = O_CLOEXEC;
    switch (mode) {
    case ModeReplace: break;   // opened above
    case ModeRead: flags |= O_RDONLY; break;
    case ModeWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case ModeReadWrite: flags |= O_RDWR; break;
    case ModeAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case ModeCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0)
        return Fail("cannot open");
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return Fail("cannot open", EISDIR);
    }
    return true;
}

bool BinaryFile::OpenReplacing(const std::string& path)
{
    ReplaceTarget target;
    if (const int code = ExamineTarget(path, target); code != 0)
        return Fail("cannot open", code);
    if (target.way == ReplaceWay::Direct) {
        // A device or a pipe cannot be replaced by a file: the data go into
        // it, as for any file opened for writing. (A socket cannot be
        // opened: the open fails.)
        const bool fifo = S_ISFIFO(target.st.st_mode);
        fd_ = OpenInPlace(path, fifo);
        if (fd_ < 0)
            return fifo && errno == ENXIO ? Fail(kNoReader, 0) : Fail("cannot open");
        direct_ = true;
        return true;
    }
    // A short name of its own beside the file, whatever the file's name:
    // hidden, and unique per target, process and call.
    const std::string& place = target.place;
    const std::size_t slash = place.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : place.substr(0, slash + 1);
    const std::string mark = TargetMark(place);
    RemoveLeftovers(folder);
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = folder + "." + mark + "." + std::to_string(::getpid()) + "-" +
                                 std::to_string(serial.fetch_add(1)) + ".tmp";
        // Readable by no one else until it has the old file's permissions.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, target.exists ? 0600 : 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return Fail("cannot open");
            continue;
        }
        // Held while the file is written and until it is put in place, so
        // that no other writer takes it for a killed one's. A cleaner that
        // locked it first has removed it (or will): another name is taken.
        // A file system without locks leaves it unlocked, and never removed.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        tempPath_ = temp;
        placePath_ = place;
        if (target.exists)
            CarryOver(fd_, target.st);
        return true;
    }
    return Fail("cannot open", EEXIST);
}

void BinaryFile::Drop()
{
    // Removed while still held, so that no cleaner takes the name meanwhile.
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool BinaryFile::Close()
{
    if (fd_ < 0)
        return true;
    if (!tempPath_.empty()) {
        Drop();
        return true;
    }
    direct_ = false;
    const int result = ::close(fd_);
    fd_ = -1;
    // The descriptor is gone whatever close says; an interrupted close
    // has stored nothing wrong.
    if (result != 0 && errno != EINTR)
        return Fail("close failed");
    return true;
}

bool BinaryFile::Complete(PendingReplace& pending)
{
    pending.Discard();
    if (fd_ < 0)
        return Fail("file not open", EBADF);
    if (direct_)
        return Close();   // written in place: nothing left to put there
    if (tempPath_.empty())
        return Fail("not a replacing file", EINVAL);
    if (SyncFile(fd_, false) != 0) {
        Fail("cannot store the file");
        Drop();
        return false;
    }
    // The descriptor goes with the file, and its lock with it, until the
    // file is put in place or dropped.
    pending.temp_ = std::move(tempPath_);
    pending.target_ = path_;
    pending.place_ = std::move(placePath_);
    pending.fd_ = fd_;
    fd_ = -1;
    tempPath_.clear();
    placePath_.clear();
    return true;
}

bool BinaryFile::Commit()
{
    PendingReplace pending;
    if (!Complete(pending))
        return false;
    return !pending.IsSet() || pending.Commit(&error_);
}

std::int64_t BinaryFile::Read(void* buffer, std::size_t size)
{
    if (fd_ < 0) {
        Fail("file not open", EBADF);
        return -1;
    }
    auto* p = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        ssize_t n = ::read(fd_, p + total, size - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("read failed");
            return -1;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(total);
}

bool BinaryFile::ReadExact(void* buffer, std::size_t size)
{
    std::int64_t n = Read(buffer, size);
    if (n < 0)
        return false;
    if (static_cast<std::size_t>(n) != size)
        return Fail("unexpected end of file", 0);
    return true;
}

bool BinaryFile::Write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        return Fail("file not open", EBADF);
    if (const testing::FileFaults* faults = g_faults.load(std::memory_order_acquire); faults && faults->write) {
        if (const int code = faults->write(path_); code != 0)
            return Fail("write failed", code);
    }
    const auto* p = static_cast<const char*>(data);
    std::size_t total = 0;
    while (total < size) {
        ssize_t n = ::write(fd_, p + total, size - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail("write failed");
        }
        total += static_cast<std::size_t>(n);
    }
    return true;
}

bool BinaryFile::Flush()
{
    if (fd_ < 0)
        return Fail("file not open", EBADF);
    // Writes go straight to the system; flushing asks it to store them.
    if (SyncFile(fd_, true) != 0 && errno != EINVAL && errno != EROFS)
        return Fail("flush failed");
    return true;
}

bool BinaryFile::Seek(std::int64_t offset, int whence)
{
    if (fd_ < 0)
        return Fail("file not open", EBADF);
    if (::lseek(fd_, static_cast<off_t>(offset), whence) < 0)
        return Fail("seek failed");
    return true;
}

std::int64_t BinaryFile::Position() const
{
    if (fd_ < 0)
        return -1;
    return static_cast<std::int64_t>(::lseek(fd_, 0, SEEK_CUR));
}

std::int64_t BinaryFile::Length() const
{
    if (fd_ < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool BinaryFile::SetLength(std::int64_t length)
{
    if (fd_ < 0)
        return Fail("file not open", EBADF);
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0)
        return Fail("cannot set length");
    return true;
}

void BinaryFile::ThrowIfError() const
{
    if (error_.IsSet())
        throw FileException(error_);
}

bool BinaryFile::ReadAll(const std::string& path, std::vector<std::uint8_t>& data, FileError* error)
{
    BinaryFile f;
    if (!f.Open(path, ModeRead)) {
        if (error)
            *error = f.LastError();
        return false;
    }
    std::int64_t len = f.Length();
    data.clear();
    if (len > 0)
        data.reserve(static_cast<std::size_t>(len));
    std::uint8_t chunk[65536];
    for (;;) {
        std::int64_t n = f.Read(chunk, sizeof chunk);
        if (n < 0) {
            if (error)
                *error = f.LastError();
            return false;
        }
        if (n == 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    return true;
}

bool BinaryFile::WriteAll(const std::string& path, const void* data, std::size_t size, FileError* error)
{
    BinaryFile f;
    if (!f.Open(path, ModeReplace) || !f.Write(data, size) || !f.Commit()) {
        if (error)
            *error = f.LastError();
        return false;
    }
    return true;
}

bool PlaceFinishedFile(const std::string& finished, const std::string& target, FileError* error)
{
    auto fail = [&](const std::string& path, const char* what, int code) {
        if (error != nullptr)
            *error = FileError{path, code != 0 ? std::string(what) + ": " + std::strerror(code) : what, code};
        return false;
    };
    ReplaceTarget place;
    if (const int code = ExamineTarget(target, place); code != 0)
        return fail(target, "cannot open", code);
    if (place.way == ReplaceWay::Direct) {
        // Copied into the device or pipe; the finished file goes once all
        // of it went there.
        BinaryFile in, out;
        if (!in.Open(finished, BinaryFile::ModeRead)) {
            if (error != nullptr)
                *error = in.LastError();
            return false;
        }
        if (!out.Open(target, BinaryFile::ModeReplace)) {
            if (error != nullptr)
                *error = out.LastError();
            return false;
        }
        std::vector<char> chunk(65536);
        for (;;) {
            const std::int64_t n = in.Read(chunk.data(), chunk.size());
            if (n < 0) {
                if (error != nullptr)
                    *error = in.LastError();
                return false;
            }
            if (n == 0)
                break;
            if (!out.Write(chunk.data(), static_cast<std::size_t>(n))) {
                if (error != nullptr)
                    *error = out.LastError();
                return false;
            }
        }
        if (!out.Commit()) {
            if (error != nullptr)
                *error = out.LastError();
            return false;
        }
        in.Close();
        ::unlink(finished.c_str());
        return true;
    }
    const int fd = ::open(finished.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(finished, "cannot open", errno);
    if (place.exists)
        CarryOver(fd, place.st);
    const int stored = SyncFile(fd, false) == 0 ? 0 : errno;
    ::close(fd);
    if (stored != 0)
        return fail(target, "cannot store the file", stored);
    if (const int code = RenameFile(finished, place.place); code != 0)
        return fail(target, ("cannot rename " + finished).c_str(), code);
    SyncFolder(place.place);
    return true;
}

// ---------------------------------------------------------------------------

TextFileWriter::~TextFileWriter()
{
    Close();
}

bool TextFileWriter::Open(const std::string& path, bool append)
{
    Close();
    buffer_.clear();
    lastWasCr_ = false;
    failed_ = false;
    return file_.Open(path, append ? BinaryFile::ModeAppend : BinaryFile::ModeWrite);
}

bool TextFileWriter::OpenReplace(const std::string& path)
{
    Close();
    buffer_.clear();
    lastWasCr_ = false;
    failed_ = false;
    return file_.Open(path, BinaryFile::ModeReplace);
}

bool TextFileWriter::Write(std::string_view text)
{
    if (!file_.IsOpen() || failed_)
        return false;
    if (buffer_.capacity() < 65536 + 4096)
        buffer_.reserve(65536 + 4096);
    // Copies the text in runs up to each line feed, putting a carriage return
    // before every line feed that does not already follow one.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        if (end > start) {
            buffer_.append(text.data() + start, end - start);
            lastWasCr_ = text[end - 1] == '\r';
        }
        if (lf == std::string_view::npos)
            break;
        if (!lastWasCr_)
            buffer_.push_back('\r');
        buffer_.push_back('\n');
        lastWasCr_ = false;
        start = lf + 1;
    }
    if (buffer_.size() >= 65536)
        return Flush();
    return true;
}

bool TextFileWriter::WriteLine(std::string_view text)
{
    return Write(text) && Write("\n");
}

bool TextFileWriter::Flush()
{
    if (!file_.IsOpen() || failed_)
        return false;
    if (buffer_.empty())
        return true;
    // After a failed write the file misses text: every later write fails too.
    failed_ = !file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
    return !failed_;
}

bool TextFileWriter::Close()
{
    if (!file_.IsOpen())
        return true;
    if (file_.IsReplacing()) {
        buffer_.clear();
        return file_.Close();
    }
    const bool flushed = Flush();
    const bool closed = file_.Close();
    return flushed && closed;
}

bool TextFileWriter::Complete(PendingReplace& pending)
{
    if (!Flush()) {
        file_.Close();   // drops the temporary file
        return false;
    }
    return file_.Complete(pending);
}

bool TextFileWriter::Commit()
{
    if (!Flush()) {
        file_.Close();
        return false;
    }
    return file_.Commit();
}

std::int64_t TextFileWriter::Length() const
{
    std::int64_t len = file_.Length();
    return len < 0 ? len : len + static_cast<std::int64_t>(buffer_.size());
}

// ---------------------------------------------------------------------------

bool TextFileReader::Open(const std::string& path)
{
    buffer_.clear();
    pos_ = 0;
    eof_ = false;
    return file_.Open(path, BinaryFile::ModeRead);
}

bool TextFileReader::Fill()
{
    if (eof_)
        return false;
    char chunk[65536];
    std::int64_t n = file_.Read(chunk, sizeof chunk);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.erase(0, pos_);
    pos_ = 0;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool TextFileReader::ReadLine(std::string& line)
{
    if (!file_.IsOpen())
        return false;
    for (;;) {
        std::size_t nl = buffer_.find('\n', pos_);
        if (nl != std::string::npos) {
            line.assign(buffer_, pos_, nl - pos_);
            pos_ = nl + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        if (!Fill()) {
            if (pos_ >= buffer_.size())
                return false;
            line.assign(buffer_, pos_, std::string::npos);
            pos_ = buffer_.size();
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
    }
}

// ---------------------------------------------------------------------------

namespace {

// Whether what stands at place (target with its links followed) can be
// replaced by a file: a new name, or a regular file that may be written.
bool CheckPutTarget(const std::string& target, const std::string& place, FileError* error)
{
    auto refuse = [&](const std::string& cause, int code) {
        if (error != nullptr)
            *error = FileError{target, cause, code};
        return false;
    };
    struct stat st {};
    if (::stat(place.c_str(), &st) != 0)
        return errno == ENOENT || refuse(std::strerror(errno), errno);
    if (S_ISDIR(st.st_mode))
        return refuse(std::strerror(EISDIR), EISDIR);
    if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISFIFO(st.st_mode) ? "a named pipe" : S_ISSOCK(st.st_mode) ? "a socket" : "a device";
        return refuse(std::string("it is ") + kind + ", not a file: only a file can take a transfer", 0);
    }
    // No write permission bit (root passes the access check): kept.
    if ((st.st_mode & 0222) == 0 || ::access(place.c_str(), W_OK) != 0)
        return refuse(std::strerror(EACCES), EACCES);
    return true;
}

}  // namespace

bool CanPutFileInPlace(const std::string& target, FileError* error)
{
    std::string place;
    if (const int code = ResolveLinks(target, place); code != 0) {
        if (error != nullptr)
            *error = FileError{target, std::strerror(code), code};
        return false;
    }
    return CheckPutTarget(target, place, error);
}

bool PutFileInPlace(const std::string& file, const std::string& target, FileError* error)
{
    // Only a file (or a new name) takes a transfer; the rest of the rules
    // (links, permissions, owner, storing before the rename) are those of
    // any finished file.
    return CanPutFileInPlace(target, error) && PlaceFinishedFile(file, target, error);
}

}  // namespace plat
