// Makes writes fail without root and without filling a disk: a child process
// whose files cannot grow beyond a size, as on a full disk.
#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {

// Runs body in a forked child process in which no file can grow beyond
// limit bytes: a write past it fails with "File too large" (the signal the
// system sends for it is ignored). Returns body's result as the child's exit
// status, or -1 when the child did not end normally. body runs in the child:
// it reports through its result (and files), not through test assertions.
int RunWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& body);

}  // namespace testsupport
