// A link to a simulated instrument: a test line (pseudo-terminal or
// in-process), the simulator on its far end, and a fast clock so that the
// protocol's sleeps cost no time. The link itself is the test's own object.
#pragma once

#include <memory>

#include "comm/serial_port.h"
#include "support/instrument_simulator.h"
#include "support/serial_line_fixture.h"

namespace testsupport {

class SimulatedInstrument {
public:
    // scale: how many clock milliseconds pass per real millisecond.
    explicit SimulatedInstrument(LineKind kind, unsigned scale = 10);
    ~SimulatedInstrument();

    const std::string& PortName() const { return line_->PortName(); }
    InstrumentSimulator& Sim() { return *sim_; }
    FastClock& Clock() { return clock_; }
    bool Ok() const { return sim_ != nullptr; }
    // Opens the port on this line at the rate (8 data bits, no parity, one
    // stop bit, the usual time-outs) and sets the instrument to the same rate.
    bool Connect(CSerialPort& port, DWORD rate = 115200);

private:
    std::unique_ptr<TestLine> line_;
    std::unique_ptr<InstrumentSimulator> sim_;
    FastClock clock_;
    plat::Clock* previousClock_;
};

}  // namespace testsupport
