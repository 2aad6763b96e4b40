// Files that cannot grow. A file-size limit on this process while the object
// lives: a write past it fails with EFBIG, as a write onto a full disk fails
// with ENOSPC. The signal the system sends for such a write (which would end
// the process) is ignored meanwhile. Needs no privileges; the earlier limit
// and signal action come back when the object goes.
#pragma once

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file.h"

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousAction_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        if (previous_.rlim_max != RLIM_INFINITY && limit.rlim_cur > previous_.rlim_max)
            limit.rlim_cur = previous_.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousAction_)(int) = SIG_DFL;
};

// A full disk for one file while the object lives: every write of the file
// opened as path fails with "No space left on device" (through the file
// writers' fault seam; the file itself is an ordinary one in the test's own
// folder). Other files are written as usual.
class FullDisk {
public:
    explicit FullDisk(const std::string& path)
        : seam_({{}, {}, [path](const std::string& written) { return written == path ? ENOSPC : 0; }})
    {
    }

private:
    plat::testing::ScopedFileFaults seam_;
};

// Runs body in a forked child process in which no file can grow beyond
// limit bytes: a write past it fails with "File too large" (the signal the
// system sends for it is ignored). Returns body's result as the child's exit
// status, or -1 when the child did not end normally. body runs in the child:
// it reports through its result (and files), not through test assertions.
int RunWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& body);

// Runs body in a forked child process, as above without a limit. body may
// end the child at any point with _exit (as a kill would: nothing cleaned up).
int RunInChild(const std::function<int()>& body);

}  // namespace testsupport
