/*
 * Lists the serial ports that sysfs shows and answers questions about one port's adapter. The
 * adapter calls first reduce the port to its kernel name, then follow that name's device folder
 * under the tty root. The roots are shared by the whole process and guarded by one mutex. File
 * system errors are not thrown: they end as shorter lists, empty names or false.
 */
#include "platform/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace plat {
namespace fs = std::filesystem;

namespace {

std::mutex g_rootsMutex;
SerialSysRoots& Roots()
{
    static SerialSysRoots roots;
    return roots;
}

// Returns a copy taken under the lock, so one call works with the same set of roots throughout
// even if SetSerialSysRoots runs meanwhile.
SerialSysRoots CurrentRoots()
{
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    return Roots();
}

// A kernel name must be one plain file name: nothing that climbs out of the
// sysfs folder.
bool PlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

const SerialSysRoots& GetSerialSysRoots()
{
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    return Roots();
}

SerialSysRoots SetSerialSysRoots(const SerialSysRoots& roots)
{
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    SerialSysRoots previous = Roots();
    Roots() = roots;
    return previous;
}

bool NaturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            // Digit runs are compared without leading zeros, first by length and then as text, so
            // no number is too long to compare. For "ttyS2" and "ttyS10" the runs have 1 and 2
            // digits, so the first sorts earlier.
            std::size_t i2 = i, j2 = j;
            while (i2 < a.size() && a[i2] == '0') ++i2;
            while (j2 < b.size() && b[j2] == '0') ++j2;
            std::size_t ie = i2, je = j2;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            if (ie - i2 != je - j2)
                return ie - i2 < je - j2;
            int c = a.compare(i2, ie - i2, b, j2, je - j2);
            if (c != 0)
                return c < 0;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name is used up here; the one with less left sorts first, as "ttyS" before "ttyS0".
    return a.size() - i < b.size() - j;
}

std::vector<std::string> ListSerialPorts()
{
    const SerialSysRoots roots = CurrentRoots();
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(roots.sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!PlainName(name))
            continue;
        // A separate error code, because an error left in ec would end the loop at this entry.
        std::error_code ec2;
        if (fs::exists(it->path() / "device", ec2))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<std::string> ports;
    for (const auto& n : names)
        ports.push_back((fs::path(roots.dev) / n).string());

    std::vector<std::string> links;
    for (fs::directory_iterator it(roots.devSerialById, ec), end; !ec && it != end; it.increment(ec))
        links.push_back(it->path().string());
    std::sort(links.begin(), links.end(), NaturalLess);
    ports.insert(ports.end(), links.begin(), links.end());
    return ports;
}

std::string SerialKernelName(const std::string& port)
{
    // A bare name is taken without looking at the disk. A path is resolved through its links, and
    // one that cannot be resolved gives its last component.
    if (port.find('/') == std::string::npos)
        return PlainName(port) ? port : std::string();
    std::error_code ec;
    fs::path resolved = fs::canonical(port, ec);
    std::string name = (ec ? fs::path(port) : resolved).filename().string();
    return PlainName(name) ? name : std::string();
}

bool SetSerialLatency(const std::string& port, unsigned latencyMs)
{
    std::string name = SerialKernelName(port);
    if (name.empty())
        return false;
    fs::path file = fs::path(CurrentRoots().sysClassTty) / name / "device" / "latency_timer";
    std::error_code ec;
    // Checked before opening, since an output stream would otherwise try to create the file.
    if (!fs::exists(file, ec))
        return false;
    std::ofstream out(file);
    if (!out)
        return false;
    out << latencyMs << '\n';
    // Flushing sends the text to the driver now, so a refused value shows in the result.
    return static_cast<bool>(out.flush());
}

std::string SerialDriverName(const std::string& port)
{
    std::string name = SerialKernelName(port);
    if (name.empty())
        return {};
    std::error_code ec;
    fs::path link = fs::path(CurrentRoots().sysClassTty) / name / "device" / "driver";
    fs::path target = fs::read_symlink(link, ec);
    if (ec)
        return {};
    return target.filename().string();
}

bool SerialPortOnFastAdapter(const std::string& port)
{
    return SerialDriverName(port) == "ftdi_sio";
}

}  // namespace plat
