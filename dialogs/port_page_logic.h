// The lists of the port page and how its selections map to the port's line
// settings. The parity list shows None, Even, Odd, Mark, Space; the port takes
// the parity code (0 none, 1 odd, 2 even, 3 mark, 4 space), so entries and
// codes are matched both ways.
#pragma once

#include <string>
#include <vector>

#include "document/deploy_settings.h"

inline constexpr int kPortPageBaudRates[10] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr const char* kPortPageParities[5] = {"None", "Even", "Odd", "Mark", "Space"};
inline constexpr const char* kPortPageDataBits[4] = {"5", "6", "7", "8"};
inline constexpr const char* kPortPageStopBits[3] = {"1", "1.5", "2"};
inline constexpr const char* kPortPageFlowControls[3] = {"Xon/Xoff", "Hardware", "None"};

// The list entry of a parity code and the code of an entry; -1 for what the
// list does not hold.
int ParityIndexOfCode(int code);
int ParityCodeOfIndex(int index);

// The page's values: the port (a device path), the rate and the four codes
// of the line format as the port takes them.
struct PortPageValues {
    std::string port;
    unsigned baudRate = 9600;
    unsigned char dataBits = 8;
    unsigned char parity = 0;       // parity code
    unsigned char stopBits = 0;     // 0 one, 1 one and a half, 2 two
    unsigned char flowControl = 2;  // 0 Xon/Xoff, 1 hardware, 2 none
};
PortPageValues PortPageFromLink(const LinkSettings& link);
void PortPageToLink(const PortPageValues& values, LinkSettings& link);

// The selected entry of each list (-1: none).
struct PortPageSelection {
    int port = -1;
    int baudRate = -1;
    int dataBits = -1;
    int parity = -1;
    int stopBits = -1;
    int flowControl = -1;
};
PortPageSelection SelectionOf(const PortPageValues& values, const std::vector<std::string>& ports);
// The values of a selection. A list without a selection keeps the value it
// was opened with: a port the system no longer lists (an unplugged adapter)
// stays the stored port, a rate not offered (one found by the instrument's
// baud-rate search) stays the stored rate.
PortPageValues ValuesOf(const PortPageSelection& selection, const std::vector<std::string>& ports,
                        const PortPageValues& previous);
