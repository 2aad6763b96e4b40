/*
 * Numbers the running copies by taking a non-blocking exclusive flock on the first lock file that
 * is free. The lock lasts as long as its open descriptor, so Acquire keeps that in fd_ until
 * Release, which the destructor also calls. Release leaves the lock file on disk.
 */
#include "document/instance_slot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/format.h"

InstanceSlot::InstanceSlot(std::string folder) : folder_(std::move(folder))
{
    if (folder_.empty())
        folder_ = DefaultFolder();
}

InstanceSlot::~InstanceSlot()
{
    Release();
}

std::string InstanceSlot::DefaultFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return runtime;
    std::string dir = plat::Format("/tmp/qumo-%u", static_cast<unsigned>(getuid()));
    // A folder only this user can enter; an existing one must be ours.
    if (mkdir(dir.c_str(), 0700) != 0) {
        struct stat st {};
        // lstat does not follow a symbolic link, so a link under this name fails the folder test.
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
            return {};
    }
    return dir;
}

int InstanceSlot::Acquire()
{
    // A repeated call returns the slot already held instead of locking a second one.
    if (fd_ >= 0)
        return number_;
    if (folder_.empty())
        return -1;
    for (int n = 0; n < kMaxSlots; ++n) {
        std::string path = plat::Format("%s/qumo-instance-%d.lock", folder_.c_str(), n);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            number_ = n;
            return n;
        }
        // The lock was refused; without this close, every slot passed over would leave a
        // descriptor open.
        close(fd);
    }
    return -1;
}

void InstanceSlot::Release()
{
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
    fd_ = -1;
    number_ = -1;
}

std::string SettingsSection(int instance)
{
    return instance > 0 ? plat::Format("Settings%d", instance) : std::string("Settings");
}
