// The machine's serial ports and the USB-serial adapter's settings, from
// sysfs: the port list (entries of /sys/class/tty that have a device, and the
// links of /dev/serial/by-id), the adapter's latency timer and the test for
// the adapter's driver. The roots can be moved for tests.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct SerialSysRoots {
    std::string sysClassTty = "/sys/class/tty";
    std::string devSerialById = "/dev/serial/by-id";
    std::string dev = "/dev";
};

// The roots in use; SetSerialSysRoots installs others (tests), and returns
// the previous ones.
const SerialSysRoots& GetSerialSysRoots();
SerialSysRoots SetSerialSysRoots(const SerialSysRoots& roots);

// Device paths of the machine's serial ports in natural order ("/dev/ttyS2"
// before "/dev/ttyS10"), followed by the by-id links.
std::vector<std::string> ListSerialPorts();

// The kernel name of a port ("ttyUSB0") for a name, a device path or a
// by-id link.
std::string SerialKernelName(const std::string& port);

// Sets the latency timer (ms) of the USB-serial adapter that carries the
// port. A port without one is not an error: false is returned and nothing
// is written.
bool SetSerialLatency(const std::string& port, unsigned latencyMs);

// Name of the driver bound to the port's device ("ftdi_sio"), empty when the
// port has none that sysfs shows.
std::string SerialDriverName(const std::string& port);

// True when the USB-serial adapter driver that takes the highest rates
// (1200000 and 600000 baud) serves the port.
bool SerialPortOnFastAdapter(const std::string& port);

// Less-than for port names with numbers in natural order.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace plat
