/*
 * Wraps a platform binary file in a text layer with line-end translation, and adds helpers for
 * paths, child programs, file joining and installer look-ups. The text file keeps one write buffer
 * and one read buffer over a single stream, and at most one of them holds text: reading flushes
 * the write side first, and writing drops the read side and moves the stream back to the reader's
 * place. Transfers go to a partial file beside the target, which is stored on disk before it takes
 * the target's name. File helpers return false on failure, while operations on an open text file
 * throw.
 */
#include "config/utilities.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "platform/format.h"
#include "platform/installed_products.h"
#include "platform/process.h"
#include "platform/process_list.h"
#include "platform/sync.h"

// ---------------------------------------------------------------------------
// CStdioFileExt

namespace {

constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

CStdioFileExt::CStdioFileExt() = default;

CStdioFileExt::~CStdioFileExt()
{
    // A destructor must not let an exception out, so it takes the path that ignores write
    // failures. Callers who need to know that the text arrived call Close or Complete first.
    Abort();
}

bool CStdioFileExt::Open(const std::string& path, unsigned flags, plat::FileError* error)
{
    Abort();
    // The low two bits hold the access mode and the creation flags sit above them. For example,
    // 0x1001 is create plus write and opens as ModeWrite, while 0x5001 adds modeReplace and opens
    // as ModeReplace.
    const unsigned access = flags & 0x3u;
    const bool create = (flags & modeCreate) != 0;
    const bool keep = (flags & modeNoTruncate) != 0;

    plat::BinaryFile::Mode mode = plat::BinaryFile::ModeRead;
    if (create && keep) {
        // Keep an existing file; make an empty one when it is missing.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            plat::BinaryFile make;
            if (!make.Open(path, plat::BinaryFile::ModeWrite)) {
                if (error)
                    *error = make.LastError();
                return false;
            }
        }
        mode = access == modeRead ? plat::BinaryFile::ModeRead : plat::BinaryFile::ModeReadWrite;
    } else if (create && (flags & modeReplace) != 0 && access == modeWrite) {
        // Replacing takes effect just for create plus write access. With modeNoTruncate the branch
        // above has already been taken, so modeReplace is then ignored.
        mode = plat::BinaryFile::ModeReplace;
    } else if (create) {
        mode = access == modeWrite ? plat::BinaryFile::ModeWrite : plat::BinaryFile::ModeCreate;
    } else {
        mode = access == modeRead ? plat::BinaryFile::ModeRead : plat::BinaryFile::ModeReadWrite;
    }
    if (!m_file.Open(path, mode)) {
        if (error)
            *error = m_file.LastError();
        return false;
    }
    return true;
}

// Builds the exception from the error the file recorded. A cause given by the caller, or a file
// without a recorded error, makes it use errno instead, so errno must still belong to the failed
// call on entry.
void CStdioFileExt::Throw(const char* cause)
{
    plat::FileError error = m_file.LastError();
    if (!error.IsSet() || cause != nullptr) {
        const int code = errno;
        error.path = m_file.Path();
        error.code = code;
        error.cause = cause != nullptr ? std::string(cause) : std::string("file operation failed");
        if (code != 0)
            error.cause += std::string(": ") + std::system_category().message(code);
    }
    throw plat::FileException(error);
}

void CStdioFileExt::CheckOpen()
{
    if (!m_file.IsOpen()) {
        // Throw reads the code from errno when a cause is given, so it is set here; otherwise a
        // stale value from an unrelated call would be reported.
        errno = EBADF;
        Throw("file not open");
    }
}

void CStdioFileExt::FlushWrite()
{
    if (m_writeBuffer.empty())
        return;
    // The buffer is emptied before the write. If the write fails, the Abort that may follow finds
    // nothing pending and does not store the same text a second time.
    std::string pending;
    pending.swap(m_writeBuffer);
    if (!m_file.Write(pending.data(), pending.size()))
        Throw(nullptr);
}

void CStdioFileExt::DropReadBuffer()
{
    // The stream stands past the unread bytes; move it back to where the
    // reader is.
    const std::size_t unread = m_readBuffer.size() - m_readPos;
    m_readBuffer.clear();
    m_readPos = 0;
    if (unread > 0 && !m_file.Seek(-static_cast<std::int64_t>(unread), SEEK_CUR))
        Throw(nullptr);
}

void CStdioFileExt::FlushBeforeClose()
{
    // A failed flush still closes the file through Abort before the exception goes on, so the
    // caller is not left with a half-written file open.
    try {
        FlushWrite();
    } catch (...) {
        Abort();
        throw;
    }
    m_readBuffer.clear();
    m_readPos = 0;
    m_lastWasCr = false;
}

void CStdioFileExt::Close()
{
    if (!m_file.IsOpen())
        return;
    FlushBeforeClose();
    if (!m_file.Close())
        Throw(nullptr);
}

void CStdioFileExt::Complete(plat::PendingReplace& pending)
{
    CheckOpen();
    FlushBeforeClose();
    if (!m_file.Complete(pending))
        Throw(nullptr);
}

void CStdioFileExt::Abort()
{
    // A last attempt to store buffered text, whose result is ignored. Resetting the buffers and
    // the carriage-return flag afterwards matters because Open calls this before reusing the
    // object for another file.
    if (m_file.IsOpen() && !m_writeBuffer.empty())
        m_file.Write(m_writeBuffer.data(), m_writeBuffer.size());
    m_writeBuffer.clear();
    m_readBuffer.clear();
    m_readPos = 0;
    m_lastWasCr = false;
    m_file.Close();
}

void CStdioFileExt::Flush()
{
    CheckOpen();
    FlushWrite();
    if (!m_file.Flush())
        Throw(nullptr);
}

// Adds "\r" before a "\n" that has none. The last character is remembered across calls, so "a\r"
// followed by a separate "\n" is stored as one "\r\n" and not as "\r\r\n".
void CStdioFileExt::WriteString(std::string_view text)
{
    CheckOpen();
    if (!m_readBuffer.empty())
        DropReadBuffer();
    for (char c : text) {
        if (c == '\n' && !m_lastWasCr)
            m_writeBuffer.push_back('\r');
        m_writeBuffer.push_back(c);
        m_lastWasCr = c == '\r';
    }
    if (m_writeBuffer.size() >= kWriteChunk)
        FlushWrite();
}

bool CStdioFileExt::FillReadBuffer()
{
    m_readBuffer.resize(kReadChunk);
    m_readPos = 0;
    const std::int64_t n = m_file.Read(m_readBuffer.data(), m_readBuffer.size());
    if (n < 0) {
        m_readBuffer.clear();
        Throw(nullptr);
    }
    // Shrinks the buffer to what was really read, so ReadString's position check holds for a short
    // last block. At the end of the file it becomes empty and the next call tries to read again.
    m_readBuffer.resize(static_cast<std::size_t>(n));
    return n > 0;
}

bool CStdioFileExt::ReadString(std::string& line, std::size_t maxLength)
{
    CheckOpen();
    FlushWrite();
    m_lastWasCr = false;
    line.clear();
    if (maxLength == 0)
        maxLength = 1;
    // Tells an unfinished last line from the end of the file: "ab" without a line end is returned
    // with true, and the call after it returns false.
    bool any = false;
    for (;;) {
        if (m_readPos >= m_readBuffer.size() && !FillReadBuffer())
            break;
        const char c = m_readBuffer[m_readPos++];
        any = true;
        if (c == '\n') {
            // The "\r" is removed just before "\n", so a lone "\r" inside a line stays part of the
            // text.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        line.push_back(c);
        if (line.size() >= maxLength)
            return true;
    }
    return any;
}

std::uint64_t CStdioFileExt::GetPosition()
{
    CheckOpen();
    const std::int64_t pos = m_file.Position();
    if (pos < 0)
        Throw("cannot read the position");
    // The stream lags behind buffered writes and runs ahead of buffered reads. With the stream at
    // 65536 after one full read block and 100 bytes consumed, the result is 65536 - 65436 = 100.
    if (!m_writeBuffer.empty())
        return static_cast<std::uint64_t>(pos) + m_writeBuffer.size();
    return static_cast<std::uint64_t>(pos) - (m_readBuffer.size() - m_readPos);
}

std::uint64_t CStdioFileExt::GetLength()
{
    CheckOpen();
    // Buffered text has to reach the file first, or the length would leave it out.
    FlushWrite();
    const std::int64_t length = m_file.Length();
    if (length < 0)
        Throw("cannot read the length");
    return static_cast<std::uint64_t>(length);
}

std::uint64_t CStdioFileExt::Seek(std::int64_t offset, int origin)
{
    CheckOpen();
    FlushWrite();
    // Must precede the seek: an offset from the current position has to count from the reader's
    // place, not from the end of the block read ahead.
    if (!m_readBuffer.empty())
        DropReadBuffer();
    m_lastWasCr = false;
    if (!m_file.Seek(offset, origin))
        Throw(nullptr);
    const std::int64_t pos = m_file.Position();
    if (pos < 0)
        Throw("cannot read the position");
    return static_cast<std::uint64_t>(pos);
}

// ---------------------------------------------------------------------------
// CSplitPath

void CSplitPath::Split(const std::string& path)
{
    m_drive.clear();
    // The extension is looked for after the last slash, so a dot in a folder name does not count.
    // "/a/b.tar.gz" gives "/a/", "b.tar" and ".gz"; "/a/.profile" gives an empty name and the
    // extension ".profile".
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    m_dir = path.substr(0, nameStart);
    const std::string name = path.substr(nameStart);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        m_fname = name;
        m_ext.clear();
    } else {
        m_fname = name.substr(0, dot);
        m_ext = name.substr(dot);
    }
}

// ---------------------------------------------------------------------------
// Running programs

int RunAndWait(const std::vector<std::string>& argv, const std::string& workingFolder,
               const std::function<void()>& pump)
{
    if (argv.empty() || argv.front().empty())
        return -1;
    plat::ProcessOptions options;
    options.workingDirectory = workingFolder;
    options.maxOutput = 0;   // the program's output is not shown anywhere

    plat::ProcessResult result;
    if (!pump) {
        result = plat::RunProcess(argv, options);
    } else {
        // Declared outside the inner block, so it outlives the runner thread that sets it. The
        // program runs on that thread while the caller's thread keeps calling pump between waits
        // of 20 milliseconds.
        plat::Event done(true);
        {
            plat::JoiningThread runner([&] {
                result = plat::RunProcess(argv, options);
                done.Set();
            });
            while (!done.Wait(20))
                pump();
        }
    }
    return result.started ? result.exitCode : -1;
}

// ---------------------------------------------------------------------------
// Joining files

namespace {

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // An error, such as a destination that does not exist yet, counts as different files, so new
    // destinations pass the callers' checks.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool CopyInto(plat::BinaryFile& out, plat::BinaryFile& in, const std::function<void()>& pump)
{
    // The length is fixed before the loop, so bytes added to the source during the copy are not
    // taken. A source of 600 KiB goes in blocks of 256, 256 and 88 KiB when reads are full, with
    // pump called after each.
    const std::int64_t length = in.Length();
    if (length < 0)
        return false;
    std::vector<char> chunk(256 * 1024);
    std::int64_t left = length;
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, chunk.size()));
        const std::int64_t n = in.Read(chunk.data(), want);
        if (n <= 0)
            return false;   // read error, or the source shrank while copied
        if (!out.Write(chunk.data(), static_cast<std::size_t>(n)))
            return false;
        left -= n;
        if (pump)
            pump();
    }
    return true;
}

}  // namespace

std::string PartialPath(const std::string& target)
{
    // Beside the file the target names, so that the rename keeps a link at
    // the target's name.
    const std::string place = plat::ResolvedPath(target);
    const std::size_t slash = place.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : place.substr(0, slash + 1);
    const std::string name = place.substr(folder.size());
    // pathconf gives -1 both for an error and for a folder without a fixed limit; 255 bytes is
    // then assumed.
    long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (most <= 0)
        most = 255;
    const std::string suffix = ".part";
    if (name.size() + suffix.size() <= static_cast<std::size_t>(most))
        return place + suffix;
    // Too long for the folder: the start of the name, cut between two
    // characters, and a hash of the whole name that keeps it apart from other
    // long names with the same start.
    std::uint32_t hash = 2166136261u;   // FNV-1a
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    const std::string mark = plat::Format("~%08x", hash);
    // With a limit of 255, names up to 250 bytes took the simple path above. Longer ones keep 255
    // - 5 - 9 = 241 bytes, followed by "~", eight hash digits and ".part".
    std::size_t keep = static_cast<std::size_t>(most) - suffix.size() - mark.size();
    // UTF-8 continuation bytes have the form 10xxxxxx. While the first byte cut off is one of
    // them, the cut moves back to the start of that character.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return folder + name.substr(0, keep) + mark + suffix;
}

bool PlacePartialFile(const std::string& target, plat::FileError* error)
{
    const std::string partial = PartialPath(target);
    plat::BinaryFile file;
    // The file is reopened just to flush it. Its bytes must be on the disk before the rename, or a
    // crash could leave the target's name on incomplete content.
    if (!file.Open(partial, plat::BinaryFile::ModeRead) || !file.Flush()) {
        if (error != nullptr)
            *error = file.LastError();
        return false;
    }
    file.Close();
    return plat::PutFileInPlace(partial, target, error);
}

bool AppendFileBytes(const std::string& destination, const std::string& source, const std::function<void()>& pump)
{
    if (destination.empty() || source.empty() || SameFile(destination, source))
        return false;
    plat::BinaryFile in;
    if (!in.Open(source, plat::BinaryFile::ModeRead))
        return false;
    plat::BinaryFile out;
    if (!out.Open(destination, plat::BinaryFile::ModeAppend))
        return false;
    const bool copied = CopyInto(out, in, pump);
    // Flush stands first so that it also runs after a failed copy, when the bytes already appended
    // stay in the destination.
    return out.Flush() && copied;
}

bool JoinFiles(const std::string& destination, const std::vector<std::string>& parts, const std::function<void()>& pump)
{
    if (destination.empty())
        return false;
    // All parts are checked before the destination is opened, because opening it for writing
    // empties it.
    for (const auto& part : parts) {
        std::error_code ec;
        if (part.empty() || !std::filesystem::is_regular_file(part, ec) || SameFile(destination, part))
            return false;
    }
    plat::BinaryFile out;
    if (!out.Open(destination, plat::BinaryFile::ModeWrite))
        return false;
    for (const auto& part : parts) {
        plat::BinaryFile in;
        if (!in.Open(part, plat::BinaryFile::ModeRead) || !CopyInto(out, in, pump))
            return false;
    }
    return out.Flush();
}

// ---------------------------------------------------------------------------
// The companion program

bool IsBrinemarRunning()
{
    return plat::IsProcessRunning(kBrinemarImageName);
}

std::string CMsiTools::GetProductInfo(const std::string& productCode, const std::string& property) const
{
    std::string value;
    if (!plat::GetInstalledProductProperty(productCode, property, value))
        return {};
    return value;
}

std::string CMsiTools::FindBrinemarProduct() const
{
    std::string best;
    std::string bestVersion;
    // The look-up is bounded: an installer never lists this many relations.
    for (unsigned index = 0; index < 10000; ++index) {
        std::string code;
        if (!plat::EnumRelatedProducts(kBrinemarUpgradeCode, index, code))
            break;
        if (GetProductInfo(code, "InstalledProductName") != kBrinemarProductName)
            continue;
        const std::string version = GetProductInfo(code, "VersionString");
        // A product without a version text yields an empty string, which is not greater than the
        // initial empty best, so it is skipped. Of two equal versions the first one listed stays.
        if (version > bestVersion && version >= kMinimumVersion) {
            bestVersion = version;
            best = code;
        }
    }
    return best;
}
