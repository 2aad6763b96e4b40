// Makes writes fail without root and without filling a disk: while a
// FileSizeCap lives, no file of this process can grow beyond a size, and a
// write past it fails with "File too large" as a write onto a full disk
// fails (the signal the system sends for it is ignored meanwhile). Only for
// tests that write no other files while it lives.
#pragma once

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

namespace testsupport {

class FileSizeCap {
public:
    explicit FileSizeCap(std::uint64_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap = saved_;
        cap.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

}  // namespace testsupport
