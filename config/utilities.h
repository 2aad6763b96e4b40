// Small helpers shared by the shell, the data-file converter and the dialogs:
// a text file with 64-bit positions, a path split into its parts, running a
// program to its end, joining files, and the look-ups of the companion
// program (running? installed where?).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

// A buffered text file with 64-bit position, length and seek. Lines written
// with "\n" are stored with "\r\n"; lines read come without their "\n" or
// "\r\n". Failures of the file operations throw plat::FileException.
class CStdioFileExt {
public:
    // Open flags (combine one access mode with the creation flags).
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,       // create the file, emptying an existing one
        modeNoTruncate = 0x2000,   // with modeCreate: keep an existing file's content
        // With modeCreate: a file replaced whole, written under a temporary
        // name (plat::BinaryFile::ModeReplace) and put in place through
        // Complete(); closed any other way it is dropped.
        modeReplace = 0x4000,
    };
    enum SeekOrigin { begin = SEEK_SET, current = SEEK_CUR, end = SEEK_END };

    CStdioFileExt();
    virtual ~CStdioFileExt();
    CStdioFileExt(const CStdioFileExt&) = delete;
    CStdioFileExt& operator=(const CStdioFileExt&) = delete;

    // Opens the file; false (nothing thrown) when it cannot be opened, the
    // cause in *error when given.
    bool Open(const std::string& path, unsigned flags, plat::FileError* error = nullptr);
    // False for a closed file (the "null handle").
    bool IsOpen() const { return m_file.IsOpen(); }
    // Writes what is buffered and closes; throws when the buffered text
    // cannot be written. Closing a closed file does nothing.
    void Close();
    // Closes without throwing (what is buffered may be lost).
    void Abort();
    // A replacing file: writes what is buffered, stores the file on the disk
    // and closes it without putting it in place; pending does that. Throws
    // when that fails (the temporary file is then removed).
    void Complete(plat::PendingReplace& pending);
    bool IsReplacing() const { return m_file.IsReplacing(); }
    void Flush();

    void WriteString(std::string_view text);
    // Next line into line; false at the end of the file. A line longer than
    // maxLength comes in pieces of that length.
    bool ReadString(std::string& line, std::size_t maxLength = 1u << 20);

    std::uint64_t GetPosition();
    // The length without moving the position.
    std::uint64_t GetLength();
    // Moves to offset from origin and returns the new position.
    std::uint64_t Seek(std::int64_t offset, int origin);
    void SeekToBegin() { Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }

    const std::string& GetFilePath() const { return m_file.Path(); }

private:
    [[noreturn]] void Throw(const char* cause);
    void CheckOpen();
    void FlushWrite();
    // Writes what is buffered (a failure closes the file and throws) and
    // forgets the read state, before the file is closed or put in place.
    void FlushBeforeClose();
    void DropReadBuffer();
    bool FillReadBuffer();

    plat::BinaryFile m_file;
    std::string m_writeBuffer;
    bool m_lastWasCr = false;
    std::string m_readBuffer;
    std::size_t m_readPos = 0;
};

// The parts of a path: drive (always empty here), folder with its trailing
// "/", name, and extension with its leading ".".
class CSplitPath {
public:
    CSplitPath() = default;
    explicit CSplitPath(const std::string& path) { Split(path); }
    virtual ~CSplitPath() = default;

    void Split(const std::string& path);
    // The parts joined again.
    std::string Join() const { return m_drive + m_dir + m_fname + m_ext; }

    std::string m_drive;
    std::string m_dir;
    std::string m_fname;
    std::string m_ext;
};

// Runs the program argv[0] with its arguments (no shell: each argument
// reaches the program as it is) in the working folder, and waits for it to
// end. While it waits, pump (when given) is called every few milliseconds so
// the caller can keep its window alive. Returns the exit code, or -1 when
// the program could not be started.
int RunAndWait(const std::vector<std::string>& argv, const std::string& workingFolder,
               const std::function<void()>& pump = {});

// A file made by a transfer (a recorder download, a memory dump, merged
// card parts) is written as "<target>.part" beside its target and renamed to
// the target only once it is complete: a failed or cancelled transfer never
// touches an earlier file of that name, and the part made so far stays under
// a name that says so. A link at the target is followed (the part file goes
// beside the file it points to, which the rename replaces); a name too long
// for ".part" is cut and ends in a hash of the whole name instead.
std::string PartialPath(const std::string& target);
// Stores the (closed) part file of target on the disk and puts it in place
// of target as a file replaced whole (plat::PutFileInPlace: a link there
// stays, the permissions carry over; a folder, device, named pipe, socket or
// read-only file at target is refused, and a transfer asks
// plat::CanPutFileInPlace before it starts). False, with the reason in
// *error, when that fails; the part file then stays.
bool PlacePartialFile(const std::string& target, plat::FileError* error = nullptr);

// Appends all bytes of source to the end of destination (created when
// missing). The source's length is taken when the copy starts. False when
// either file cannot be opened, when both name the same file, or when a
// read or write fails; what was written by then stays.
bool AppendFileBytes(const std::string& destination, const std::string& source,
                     const std::function<void()>& pump = {});

// destination = the parts, byte for byte, in order. False (and destination
// untouched) when a part is missing or is the destination itself; false when
// a copy fails.
bool JoinFiles(const std::string& destination, const std::vector<std::string>& parts,
               const std::function<void()>& pump = {});

// The image name of the companion online program, and whether it is running.
constexpr const char* kBrinemarImageName = "Velmar.Brinemar.exe";
bool IsBrinemarRunning();

// Look-ups of the installed companion online program in the installer records.
class CMsiTools {
public:
    static constexpr const char* kBrinemarUpgradeCode = "{5E91C0A4-2B7D-4F36-8C1E-D04A73B96F12}";
    static constexpr const char* kBrinemarProductName = "Brinemar";
    static constexpr const char* kMinimumVersion = "2.00.0000";

    CMsiTools() = default;
    virtual ~CMsiTools() = default;

    // A property of an installed product ("InstallLocation", "VersionString",
    // ...); empty when unknown.
    std::string GetProductInfo(const std::string& productCode, const std::string& property) const;
    // The product code of the installed companion program with the greatest
    // version text (compared as text, at least kMinimumVersion); empty when
    // none is installed.
    std::string FindBrinemarProduct() const;
};
