// Files: a binary file with 64-bit positions and a text file that stores line
// ends as "\r\n". Operations report failure by result; the failure (path and
// cause) is kept in LastError() and can be raised as a FileException by the
// classes that must stop their caller.
//
// A file the program replaces whole (ModeReplace) is written under a
// temporary name in its own folder and renamed over the old file only when
// it is complete and stored on the disk (Commit). Until then, and after any
// failure or a kill, the old file stays as it was. A symbolic link at the
// name is followed: the file it points to is replaced and the link stays. A
// device or FIFO at the name is written directly (a FIFO no program reads
// is refused at once). The replacement takes the old file's permissions,
// and its owner and group where the process may set them; a file without
// write permission is not replaced, not even by root. The temporary name
// is short whatever the target's length, and names the target (by a hash of
// its name) and the process writing it. The writer holds a lock on it until
// it is put in place, so that the next write in the folder removes the
// temporary files nobody holds: what killed writers left behind.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct FileError {
    std::string path;
    std::string cause;   // text of the system error, or what went wrong
    int code = 0;        // errno value, 0 when not from the system

    bool IsSet() const { return !cause.empty(); }
    std::string Text() const { return path.empty() ? cause : path + ": " + cause; }
    // Why, without the path: the system's text for code, else the cause.
    std::string Reason() const;
};

class FileException : public std::runtime_error {
public:
    explicit FileException(FileError error)
        : std::runtime_error(error.Text()), error_(std::move(error)) {}
    const FileError& Error() const { return error_; }

private:
    FileError error_;
};

// A complete replacing file, stored on the disk under its temporary name,
// waiting to be put in place of its target (Commit) or to be dropped
// (Discard, also when the object goes). Lets several files be put in place
// together once all of them are complete.
class PendingReplace {
public:
    PendingReplace() = default;
    ~PendingReplace() { Discard(); }
    PendingReplace(const PendingReplace&) = delete;
    PendingReplace& operator=(const PendingReplace&) = delete;
    PendingReplace(PendingReplace&& other) noexcept;
    PendingReplace& operator=(PendingReplace&& other) noexcept;

    bool IsSet() const { return !temp_.empty(); }
    // The name the caller gave (a link stays a link: the file it points to
    // is what the rename replaces).
    const std::string& Target() const { return target_; }
    // Renames the file over its target; on failure the temporary file is
    // removed, the target stays as it was and *error says why.
    bool Commit(FileError* error = nullptr);
    // Removes the temporary file; the target stays as it was.
    void Discard();

private:
    friend class BinaryFile;
    void Release();
    std::string temp_;
    std::string target_;
    std::string place_;   // the file renamed over: target_ with its links followed
    int fd_ = -1;         // the temporary file, open and locked until it is put in place
};

// How a file replaced whole is written, by what stands at its name (links
// followed): nothing or a regular file is replaced by a rename; a device,
// FIFO or socket is written directly (a socket cannot be opened: the open
// fails with ENXIO); a folder is refused.
enum class ReplaceWay { Rename, Direct, Refuse };
ReplaceWay ReplaceWayFor(const struct stat* existing);   // nullptr: nothing there

// The file path names once the symbolic links at its end are followed (a
// link's text relative to the link's folder); the path itself when it is
// not a link. The file need not exist (a dangling link gives the name it
// points to). Gives up after 40 links, giving the last link.
std::string ResolvedPath(const std::string& path);
// As ResolvedPath, into resolved; ELOOP when the chain does not end within
// 40 links (as the system's own open), else 0.
int ResolveLinks(const std::string& path, std::string& resolved);

// Puts a complete file made beside the target (a transfer's "<name>.part")
// in place of target by the rules of a file replaced whole: a link at target
// is followed and stays, a device or FIFO is written into (a FIFO no program
// reads is refused), a folder and a file without write permission are
// refused, and an existing file's permissions, owner and group carry over.
// The file is stored on the disk before it takes the name. On success
// finished is gone; on failure it stays and *error says why.
bool PlaceFinishedFile(const std::string& finished, const std::string& target, FileError* error = nullptr);

class BinaryFile {
public:
    enum Mode {
        ModeRead,        // existing file, read only
        ModeWrite,       // create or truncate, write only
        ModeReadWrite,   // existing file, read and write
        ModeAppend,      // create if missing, writes go to the end
        ModeCreate,      // create or truncate, read and write
        // A new file, write only, under a temporary name beside the file
        // the path names (links followed); Commit() puts it in place of that
        // file. Closed without Commit() it is removed and the file stays as
        // it was. Path() and the error texts name the path, not the
        // temporary file. A device or FIFO at the path is opened for
        // writing as it is, and Commit() only closes it.
        ModeReplace,
    };

    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;

    bool Open(const std::string& path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    // Closes the file; false when the system reports that the data could not
    // be stored. A replacing file not committed is removed.
    bool Close();
    // A replacing file: stores its data on the disk, closes it and renames it
    // over the path. On failure the temporary file is removed, the file at
    // the path is untouched and LastError() says why.
    bool Commit();
    // A replacing file: stores its data on the disk and closes it without
    // putting it in place; pending does that later.
    bool Complete(PendingReplace& pending);
    bool IsReplacing() const { return !tempPath_.empty() || direct_; }

    // Reads up to size bytes; returns the count read (0 at the end), -1 on error.
    std::int64_t Read(void* buffer, std::size_t size);
    // Reads exactly size bytes or fails.
    bool ReadExact(void* buffer, std::size_t size);
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    bool Flush();

    bool Seek(std::int64_t offset, int whence = SEEK_SET);
    std::int64_t Position() const;
    std::int64_t Length() const;
    bool SetLength(std::int64_t length);

    const std::string& Path() const { return path_; }
    const FileError& LastError() const { return error_; }
    void ThrowIfError() const;

    // Whole-file helpers. WriteAll replaces the file whole: the old file
    // stays as it was unless the new one was written completely.
    static bool ReadAll(const std::string& path, std::vector<std::uint8_t>& data, FileError* error = nullptr);
    static bool WriteAll(const std::string& path, const void* data, std::size_t size, FileError* error = nullptr);

private:
    bool Fail(const char* what);
    bool Fail(const char* what, int code);
    bool OpenReplacing(const std::string& path);
    void Drop();

    int fd_ = -1;
    std::string path_;
    std::string tempPath_;    // the file written, for a replacing file
    std::string placePath_;   // the file it replaces: path_ with its links followed
    bool direct_ = false;     // a replacing file written directly (a device, FIFO)
    mutable FileError error_;
};

// Renames from to to (both in one file system). 0, or the errno value of
// the failure.
int RenameFile(const std::string& from, const std::string& to);

namespace testing {

// Lets a test program make the calls that store a file's data on the disk
// (fsync, fdatasync: BinaryFile::Commit, Complete and Flush), that put a
// file in place (RenameFile, PendingReplace::Commit) and that write a
// file's data (BinaryFile::Write, which every file writer uses; the hook
// gets the path the file was opened with) fail, or watch them: a full disk
// is ENOSPC from the write hook.
// A hook set is called before the system call it stands for: 0 lets the
// call go ahead, any other value is an errno value the call then fails
// with, without being made. Hooks may be called from any thread.
struct FileFaults {
    std::function<int(int fd)> sync;
    std::function<int(const std::string& from, const std::string& to)> rename;
    std::function<int(const std::string& path)> write;
};

// Puts faults in place while the object lives; one at a time.
class ScopedFileFaults {
public:
    explicit ScopedFileFaults(FileFaults faults);
    ~ScopedFileFaults();
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

private:
    FileFaults faults_;
};

}  // namespace testing

// Text file writer: every "\n" written is stored as "\r\n" (a "\r\n" already
// in the text is kept as it is). Output is buffered; Flush() or Close() writes it.
class TextFileWriter {
public:
    bool Open(const std::string& path, bool append = false);
    // A file replaced whole (BinaryFile::ModeReplace): put in place by
    // Commit() or Complete(); Close() without them drops it.
    bool OpenReplace(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    bool Write(std::string_view text);
    bool WriteLine(std::string_view text);
    bool Flush();
    // Writes what is buffered and closes; false when a write or the close
    // failed (LastError() says why).
    bool Close();
    bool Commit();
    bool Complete(PendingReplace& pending);
    bool IsReplacing() const { return file_.IsReplacing(); }
    std::int64_t Length() const;
    const std::string& Path() const { return file_.Path(); }
    const FileError& LastError() const { return file_.LastError(); }
    ~TextFileWriter();

private:
    BinaryFile file_;
    std::string buffer_;
    bool lastWasCr_ = false;
    bool failed_ = false;   // a write failed: the file misses text
};

// Text file reader: gives lines without their "\n" or "\r\n" ends.
class TextFileReader {
public:
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    // Next line; false at the end of the file or on error.
    bool ReadLine(std::string& line);
    void Close() { file_.Close(); }
    const FileError& LastError() const { return file_.LastError(); }

private:
    bool Fill();

    BinaryFile file_;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool eof_ = false;
};

// A file made whole under a name of its own (a transfer's ".part") and put
// in place of its target at the end, by the rules of a file replaced whole:
// a link at the target is followed (the file it points to is replaced, the
// link stays), and a file there passes its permissions, and its owner and
// group where the process may set them, to its replacement. Only a new name
// or a regular file that may be written takes such a file: a folder, a
// device, a named pipe or a socket cannot be replaced by a file, and a file
// without write permission is not replaced behind its owner's back.
//
// Whether target can take such a file, by what stands there now; false
// with the reason in *error. A transfer asks before it starts.
bool CanPutFileInPlace(const std::string& target, FileError* error = nullptr);
// Renames file (complete, stored on the disk, in the target's folder) over
// target by the rules above. False, with the reason in *error, when target
// cannot take it or the rename fails: file then stays where it is.
bool PutFileInPlace(const std::string& file, const std::string& target, FileError* error = nullptr);

}  // namespace plat
