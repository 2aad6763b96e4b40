// A link in command mode to the instrument simulator, which runs in a child
// process on a pseudo-terminal: the download benchmarks time the program's
// side alone. The simulator paces its replies at a line's byte rate (ten
// bits a byte), or not at all with a rate of 0; its recorder is filled with
// 0x5A bytes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "comm/xq_comm.h"
#include "platform/serial_pty.h"
#include "support/config_builders.h"
#include "support/instrument_simulator.h"

// The hardware configuration of a simulator with a recorder of the given
// size (a whole number of 64 KiB blocks) and firmware 1.50.
inline std::string BenchHardware(std::uint32_t recorderBytes)
{
    testsupport::HardwareFields hw;
    hw.recorderSize = static_cast<WORD>(recorderBytes / 65536);
    hw.firmwareVersion = "1.50";
    return testsupport::AsString(testsupport::BuildHardwareConfig(hw));
}

// Runs work on the link; setup prepares the simulator before it starts.
// Nothing runs when no pseudo-terminal can be opened.
inline void WithSimulatedLink(std::uint32_t pacedBaud, std::uint32_t recorderBytes,
                              const std::function<void(testsupport::InstrumentSimulator&)>& setup,
                              const std::function<void(CXqComm&)>& work)
{
    plat::PseudoTerminal pty;
    int err = 0;
    if (!pty.Open(err))
        return;
    const std::string hardware = BenchHardware(recorderBytes);
    const pid_t child = fork();
    if (child == 0) {
        testsupport::InstrumentSimulator sim(pty.TakeMaster());
        sim.SetBaudRate(115200);  // a pseudo-terminal has no speed: the simulator paces
        sim.SetReplyPacing(pacedBaud / 10);
        sim.SetConfiguration(hardware, testsupport::AsString(testsupport::BuildHeadConfig()),
                             testsupport::AsString(testsupport::BuildUserConfig()));
        sim.SetRecorderImage(std::string(recorderBytes, '\x5A'));
        setup(sim);
        sim.Start();
        for (;;)
            pause();
    }
    {
        CXqComm link;
        link.m_showErrors = 0;
        link.m_inQueueSize = 65536;
        link.Open(pty.SlavePath());
        link.Configure(115200, 8, 0, 0, 2, 1000, 1000);
        link.m_state = protocol::kStateCommand;
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        link.m_conf.ClassifyInstrument();
        work(link);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}
