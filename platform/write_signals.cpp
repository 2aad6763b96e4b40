/*
 * Changes two signal settings that belong to the whole process.
 */
#include "write_signals.h"

#include <csignal>

namespace plat {

void IgnoreWriteSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace plat
