// qumo-sim: opens a pseudo-terminal, prints the path of its terminal side
// and plays the instrument on it until interrupted.
//
//   qumo-sim [--baud RATE] [--state N] [--id TEXT] [--module]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/format.h"
#include "platform/serial_pty.h"
#include "support/instrument_simulator.h"

namespace {

void Usage()
{
    std::fprintf(stderr, "usage: qumo-sim [--baud RATE] [--state 0-5] [--id TEXT] [--module]\n");
}

bool NumberArg(int argc, char** argv, int& i, long long low, long long high, long long& value)
{
    if (i + 1 >= argc || !plat::ParseInt(argv[i + 1], value) || value < low || value > high)
        return false;
    ++i;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    long long baud = 9600, state = 2;
    std::string id;
    bool module = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--baud") {
            if (!NumberArg(argc, argv, i, 1, 20000000, baud)) {
                Usage();
                return 2;
            }
        } else if (arg == "--state") {
            if (!NumberArg(argc, argv, i, 0, 5, state)) {
                Usage();
                return 2;
            }
        } else if (arg == "--id" && i + 1 < argc) {
            id = argv[++i];
        } else if (arg == "--module") {
            module = true;
        } else {
            Usage();
            return 2;
        }
    }

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err)) {
        std::fprintf(stderr, "qumo-sim: cannot open a pseudo-terminal: %s\n", std::strerror(err));
        return 1;
    }
    testsupport::InstrumentSimulator sim(pty.TakeMaster());
    sim.SetBaudRate(static_cast<std::uint32_t>(baud));
    sim.SetState(static_cast<std::uint16_t>(state));
    if (!id.empty())
        sim.SetIdentification(id.substr(0, 8));
    sim.SetRecorderModule(module);
    sim.Start();

    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop, &sig);
    sim.Stop();
    return 0;
}
