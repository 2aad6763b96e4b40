// An in-process serial line: two connected ends that carry bytes, each end's
// line settings (so the far end can see the baud rate the near end is set to)
// and a hardware break, which a pseudo-terminal cannot carry. The near end is
// opened by name through OpenSerialDevice like any port; the far end is taken
// by the party playing the device.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/serial_device.h"

namespace plat {

class LoopbackLine {
public:
    // Registers the line under name (for example "loop:sim"); an existing
    // registration of the same name is replaced.
    explicit LoopbackLine(std::string name);
    ~LoopbackLine();
    LoopbackLine(const LoopbackLine&) = delete;
    LoopbackLine& operator=(const LoopbackLine&) = delete;

    const std::string& Name() const { return name_; }
    // The far end; null when it is already open.
    std::unique_ptr<SerialDevice> OpenFar(const LineSettings& line = {}, std::size_t queueSize = 65536);
    // The line is cut: both ends fail their reads and writes from now on.
    void Vanish();

    struct Shared;

private:
    std::string name_;
    std::shared_ptr<Shared> shared_;
};

// The near end of a registered line; null with err 0 when no line has that
// name, null with EBUSY when the near end is already open.
std::unique_ptr<SerialDevice> OpenLoopbackByName(const std::string& name, const LineSettings& line,
                                                 std::size_t inQueueSize, int& err);

}  // namespace plat
