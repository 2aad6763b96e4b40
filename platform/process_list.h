// Which programs are running: the image names of the processes listed under
// /proc. A process whose details cannot be read (another user's, one that
// just ended) is skipped.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The image names (file name without its folder) of the running processes:
// the name of each process's executable and the name its command line
// starts with, when they differ. procRoot is the process folder to list
// ("/proc"; tests give a folder of their own).
std::vector<std::string> ListProcessImageNames(const std::string& procRoot = "/proc");

// True when a running process has exactly this image name (letter case
// counts).
bool IsProcessRunning(const std::string& imageName, const std::string& procRoot = "/proc");

}  // namespace plat
