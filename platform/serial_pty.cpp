/*
 * Creates a pseudo-terminal pair and hands its master side to the terminal device layer. Open
 * stores the descriptors and the path only after every step has succeeded. TakeMaster then gives
 * the master away, while the held terminal side stays open until destruction.
 */
#include "platform/serial_pty.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/serial_termios.h"

namespace plat {

PseudoTerminal::~PseudoTerminal()
{
    if (masterFd_ >= 0)
        ::close(masterFd_);
    if (holdFd_ >= 0)
        ::close(holdFd_);
}

bool PseudoTerminal::Open(int& err)
{
    err = 0;
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        err = errno;
        ::close(fd);
        return false;
    }
    int hold = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (hold < 0) {
        err = errno;
        ::close(fd);
        return false;
    }
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    masterFd_ = fd;
    holdFd_ = hold;
    slavePath_ = name;
    return true;
}

std::unique_ptr<SerialDevice> PseudoTerminal::TakeMaster(std::size_t queueSize)
{
    if (masterFd_ < 0)
        return nullptr;
    int fd = masterFd_;
    // Ownership moves to the device, so the destructor no longer closes this descriptor and a
    // second call returns null.
    masterFd_ = -1;
    return AdoptPseudoTerminalMaster(fd, slavePath_ + " (master)", queueSize);
}

}  // namespace plat
