// qumo-ct-sim: opens a pseudo-terminal, prints the path of its terminal side
// and plays a serial CT sensor on it until interrupted: woken, configured and
// started by the program's CT sensor set-up, it answers each sample request
// with a line of temperature, conductivity and pressure.
//
//   qumo-ct-sim [--model si|sm] [--dialect format|outputformat]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/serial_pty.h"
#include "platform/write_signals.h"
#include "support/ct_sensor_simulator.h"

int main(int argc, char** argv)
{
    using Sim = testsupport::CtSensorSimulator;
    Sim::Model model = Sim::Model::Sm;
    Sim::Dialect dialect = Sim::Dialect::Format;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--model" && (value == "si" || value == "sm")) {
            model = value == "si" ? Sim::Model::Si : Sim::Model::Sm;
            ++i;
        } else if (arg == "--dialect" && (value == "format" || value == "outputformat")) {
            dialect = value == "format" ? Sim::Dialect::Format : Sim::Dialect::OutputFormat;
            ++i;
        } else {
            std::fprintf(stderr, "usage: qumo-ct-sim [--model si|sm] [--dialect format|outputformat]\n");
            return 2;
        }
    }
    // A reader of the output that quits fails the write instead of ending
    // the simulator.
    plat::IgnoreWriteSignals();
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err)) {
        std::fprintf(stderr, "qumo-ct-sim: cannot open a pseudo-terminal: %s\n", std::strerror(err));
        return 1;
    }
    Sim sim(pty.TakeMaster(), model, dialect);
    // Sea water of 35 ppt at 15 deg C, warming by a hundredth a sample.
    sim.SetValues(15.0, 0.01, 4.2914, 0.0);
    sim.Start();
    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    sim.Stop();
    return 0;
}
