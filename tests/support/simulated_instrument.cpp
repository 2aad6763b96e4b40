/*
 * Joins a test line, a simulator on its far end and a fast clock that is installed as the
 * program's clock until the object goes.
 */
#include "support/simulated_instrument.h"

namespace testsupport {

SimulatedInstrument::SimulatedInstrument(LineKind kind, unsigned scale)
    : line_(std::make_unique<TestLine>(kind)), clock_(scale), previousClock_(plat::SetClock(&clock_))
{
    if (!line_->Ok())
        return;
    std::function<void()> vanish = line_->VanishForTaker();
    sim_ = std::make_unique<InstrumentSimulator>(line_->TakeFar(), vanish);
    InstrumentSimulator* sim = sim_.get();
    // Set before Start, so the simulator's work is held out of the clock from the beginning.
    clock_.SetHold([sim] { return sim->WorkState(); });
    sim_->Start();
}

bool SimulatedInstrument::Connect(CSerialPort& port, DWORD rate)
{
    if (!Ok() || !port.Open(PortName()) || !port.Configure(rate, 8, 0, 0, 2, 5, 1000))
        return false;
    sim_->SetBaudRate(rate);
    return true;
}

SimulatedInstrument::~SimulatedInstrument()
{
    // The hold keeps a plain pointer to the simulator, so it must go first.
    clock_.SetHold({});
    sim_.reset();
    plat::SetClock(previousClock_);
}

}  // namespace testsupport
