/*
 * Starts other programs with posix_spawn, either collecting their output and exit code or letting
 * them run on. RunProcess connects pipes to the program, reads until the streams have ended or the
 * time is up, and then waits for the exit status. StartDetached just records the pid in
 * g_detached, a list guarded by a mutex; both functions begin with ReapDetached, which collects
 * the ended programs from it. Each prepares its own file actions and attributes and hands them to
 * Spawn, which destroys them whether or not the start succeeds.
 */
#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <mutex>
#include <thread>
#include <unistd.h>

// Passed on in Spawn, so a started program gets this process's environment.
extern char** environ;

namespace plat {
namespace {

// Owns both ends of a pipe and closes what is still open when it goes out of scope, so the early
// returns in RunProcess need no cleanup. -1 marks an end as closed. It must not be copied, as both
// copies would close the same descriptors.
struct Pipe {
    int fd[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends themselves out of started programs; the copies that dup2 makes
    // as descriptors 1 and 2 lose the flag and stay open.
    bool Open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void CloseRead() { CloseFd(0); }
    void CloseWrite() { CloseFd(1); }
    void CloseFd(int i)
    {
        if (fd[i] >= 0) {
            ::close(fd[i]);
            fd[i] = -1;
        }
    }
    ~Pipe()
    {
        CloseFd(0);
        CloseFd(1);
    }
};

// The pointers borrow the strings of argv, which must stay alive and unchanged while they are
// used. The null at the end is how the spawn functions find the end of the list.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv)
{
    std::vector<char*> ptrs;
    ptrs.reserve(argv.size() + 1);
    for (const auto& a : argv)
        ptrs.push_back(const_cast<char*>(a.c_str()));
    ptrs.push_back(nullptr);
    return ptrs;
}

// Starts argv[0] (searched in PATH when it names no folder) and releases the
// spawn settings, which the caller has prepared. Returns 0 or an errno value.
int Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions, posix_spawnattr_t& attr,
          pid_t& pid)
{
    std::vector<char*> args = ArgvPointers(argv);
    // The spawn functions return the error number instead of setting errno, so callers pass rc to
    // strerror.
    int rc = argv[0].find('/') == std::string::npos
                 ? posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ)
                 : posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

// Follows the shell's convention for a program ended by a signal: SIGKILL, number 9, gives 137.
int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Programs started without waiting; reaped when they have ended, at the next
// start of any program, so none is left as a zombie for long.
std::mutex g_detachedMutex;
std::vector<pid_t> g_detached;

void ReapDetached()
{
    std::lock_guard<std::mutex> lock(g_detachedMutex);
    for (auto it = g_detached.begin(); it != g_detached.end();) {
        int status;
        pid_t w = ::waitpid(*it, &status, WNOHANG);
        // ECHILD means the pid is no longer a child to wait for, so it is dropped as well. A
        // result of 0 means it still runs and stays in the list.
        if (w == *it || (w < 0 && errno == ECHILD))
            it = g_detached.erase(it);
        else
            ++it;
    }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    ReapDetached();
    ProcessResult result;
    if (argv.empty() || argv[0].empty()) {
        result.error = "no program given";
        return result;
    }

    Pipe outPipe, errPipe;
    if (!outPipe.Open() || (!options.mergeStderr && !errPipe.Open())) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program reads end-of-file from its standard input instead of sharing ours.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, options.mergeStderr ? outPipe.fd[1] : errPipe.fd[1], 2);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Own process group, so a time-out can end the program and its children.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // 0 makes a group whose id is the child's own pid, which is what lets kill(-pid) below reach
    // the whole group.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // The signals a program may have set to be ignored (IgnoreWriteSignals)
    // are the default again in the program started.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    // The signal mask survives the start of a program, so without this a signal blocked in the
    // calling thread would stay blocked there.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    pid_t pid = -1;
    int rc = Spawn(argv, actions, attr, pid);
    if (rc != 0) {
        result.error = argv[0] + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    // Our copies of the write ends must go, or the reads below would never see the end of the
    // output. With mergeStderr the second pipe was never opened and its close does nothing.
    outPipe.CloseWrite();
    errPipe.CloseWrite();

    const auto start = std::chrono::steady_clock::now();
    int openStreams = options.mergeStderr ? 1 : 2;
    char buf[65536];
    bool killed = false;
    // A stream ends only when every process holding its write end has closed it, so a child the
    // program leaves behind can keep this loop going until the time-out.
    while (openStreams > 0) {
        pollfd fds[2];
        int nfds = 0;
        std::string* targets[2];
        // Points back at the Pipe's own descriptor, so that setting it to -1 after the close takes
        // the stream out of the next round and keeps the destructor from closing it twice.
        int* owners[2];
        if (outPipe.fd[0] >= 0) {
            fds[nfds] = {outPipe.fd[0], POLLIN, 0};
            targets[nfds] = &result.out;
            owners[nfds] = &outPipe.fd[0];
            ++nfds;
        }
        if (errPipe.fd[0] >= 0) {
            fds[nfds] = {errPipe.fd[0], POLLIN, 0};
            targets[nfds] = &result.err;
            owners[nfds] = &errPipe.fd[0];
            ++nfds;
        }
        // -1 makes poll wait without limit. With a time-out the rest is worked out anew each
        // round, so output or an interrupted poll does not extend it.
        int waitMs = -1;
        if (options.timeoutMs > 0) {
            auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
            waitMs = static_cast<int>(options.timeoutMs) - static_cast<int>(elapsed);
            if (waitMs <= 0) {
                ::kill(-pid, SIGKILL);
                killed = true;
                break;
            }
        }
        int n = ::poll(fds, static_cast<nfds_t>(nfds), waitMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < nfds; ++i) {
            // A hang-up is read too, because data may still be waiting in the pipe; the end shows
            // as a read of 0 bytes.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                // The limit holds for each stream separately. With maxOutput 100000 and 65536
                // bytes kept, a further read of 65536 keeps 34464 and sets truncated. Reading goes
                // on past the limit, since a full pipe would block the program.
                std::size_t room = options.maxOutput > targets[i]->size() ? options.maxOutput - targets[i]->size() : 0;
                std::size_t take = static_cast<std::size_t>(got) < room ? static_cast<std::size_t>(got) : room;
                targets[i]->append(buf, take);
                if (take < static_cast<std::size_t>(got))
                    result.truncated = true;
            } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                ::close(*owners[i]);
                *owners[i] = -1;
                --openStreams;
            }
        }
    }

    int status = 0;
    for (;;) {
        // After the kill a blocking wait is fine, as the end is near. Otherwise WNOHANG and the
        // short sleep below leave room to check the time-out.
        pid_t w = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (w == pid)
            break;
        if (w < 0 && errno != EINTR)
            break;
        if (w == 0) {
            // Output closed but the program still runs: wait within the time-out.
            if (options.timeoutMs > 0) {
                auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
                if (elapsed >= static_cast<long long>(options.timeoutMs)) {
                    ::kill(-pid, SIGKILL);
                    killed = true;
                    continue;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    result.timedOut = killed;
    result.exitCode = DecodeStatus(status);
    return result;
}

// Success means only that the program was started; its exit code is discarded when it is reaped.
bool StartDetached(const std::vector<std::string>& argv, std::string* error)
{
    ReapDetached();
    if (argv.empty() || argv[0].empty()) {
        if (error)
            *error = "no program given";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own detaches the program from our terminal and process group.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    pid_t pid = -1;
    int rc = Spawn(argv, actions, attr, pid);
    if (rc != 0) {
        if (error)
            *error = argv[0] + ": " + std::strerror(rc);
        return false;
    }
    std::lock_guard<std::mutex> lock(g_detachedMutex);
    // Without this entry ReapDetached would not know the pid, and the ended program would remain a
    // zombie.
    g_detached.push_back(pid);
    return true;
}

}  // namespace plat
