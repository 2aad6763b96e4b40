// Terminal devices (ttyS, ttyUSB, ttyACM, pseudo-terminals) under the serial
// device layer: termios2 line settings with any baud rate, one I/O thread per
// open line that reads in chunks into the receive queue.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/serial_device.h"

namespace plat {

// Opens a terminal device exclusively and sets it raw with the settings.
std::unique_ptr<SerialDevice> OpenTerminalDevice(const std::string& path, const LineSettings& line,
                                                 std::size_t inQueueSize, int& err);

// Takes over an open descriptor (the master of a pseudo-terminal): no line
// settings are applied; PeerBaud reports the rate the terminal is set to.
std::unique_ptr<SerialDevice> AdoptPseudoTerminalMaster(int fd, const std::string& name, std::size_t inQueueSize);

}  // namespace plat
