// A pseudo-terminal pair for standing in for a serial device: the terminal
// side is opened by the program like any port (its path is SlavePath()), the
// master side is a SerialDevice for the party that plays the device. A break
// does not travel over a pseudo-terminal; the in-process line carries one.
#pragma once

#include <memory>
#include <string>

#include "platform/serial_device.h"

namespace plat {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates the pair; err receives an errno value on failure.
    bool Open(int& err);
    const std::string& SlavePath() const { return slavePath_; }
    // The master side as a device (once).
    std::unique_ptr<SerialDevice> TakeMaster(std::size_t queueSize = 65536);

private:
    int masterFd_ = -1;
    // The terminal side is kept open here so that the master never sees a
    // hang-up between two opens by the program.
    int holdFd_ = -1;
    std::string slavePath_;
};

}  // namespace plat
