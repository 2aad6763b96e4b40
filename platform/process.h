// Starting programs: always with an argument vector, never through a shell,
// so no argument can change what runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat {

struct ProcessOptions {
    // 0 waits without limit; otherwise the program is killed after this long.
    unsigned timeoutMs = 0;
    // Standard error is appended to the same text as standard output.
    bool mergeStderr = false;
    // Empty: the caller's working folder.
    std::string workingDirectory;
    // Output beyond this many bytes (per stream) is read and dropped.
    std::size_t maxOutput = 64 * 1024 * 1024;
};

struct ProcessResult {
    bool started = false;     // the program could be run at all
    bool timedOut = false;    // killed at the time-out
    int exitCode = -1;        // exit status; 128+n when ended by signal n
    std::string out;          // standard output (and error when merged)
    std::string err;          // standard error when not merged
    bool truncated = false;   // output passed maxOutput
    std::string error;        // why it could not be started
};

// Runs argv[0] (searched in PATH when it has no "/") with the arguments as
// they are, standard input from /dev/null, and waits for it to end.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Starts a program and does not wait for it (a viewer, an editor). Its output
// goes nowhere. Ended programs are reaped at the next start of a program.
bool StartDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

}  // namespace plat
