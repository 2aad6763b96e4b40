/*
 * Translates between the line settings of a link, the values the port page holds and the list
 * positions its combo boxes show. PortPageFromLink and PortPageToLink copy field by field at the
 * link's end; SelectionOf and ValuesOf convert to and from positions. A position of -1 stands for
 * a value outside the list, and ValuesOf leaves such a setting as it was.
 */
#include "dialogs/port_page_logic.h"

namespace {
// Indexed by list entry: Even is entry 1 and has code 2, Odd is entry 2 and has code 1.
constexpr int kParityCodes[5] = {0, 2, 1, 3, 4};
}

int ParityIndexOfCode(int code)
{
    for (int i = 0; i < 5; ++i)
        if (kParityCodes[i] == code)
            return i;
    return -1;
}

int ParityCodeOfIndex(int index)
{
    return index >= 0 && index < 5 ? kParityCodes[index] : -1;
}

PortPageValues PortPageFromLink(const LinkSettings& link)
{
    PortPageValues v;
    v.port = link.serialPort;
    v.baudRate = static_cast<unsigned>(link.baudRate);
    v.dataBits = link.dataBits;
    v.parity = link.parity;
    v.stopBits = link.stopBits;
    v.flowControl = link.flowControl;
    return v;
}

void PortPageToLink(const PortPageValues& values, LinkSettings& link)
{
    link.serialPort = values.port;
    link.baudRate = static_cast<std::int32_t>(values.baudRate);
    link.dataBits = values.dataBits;
    link.parity = values.parity;
    link.stopBits = values.stopBits;
    link.flowControl = values.flowControl;
}

PortPageSelection SelectionOf(const PortPageValues& values, const std::vector<std::string>& ports)
{
    PortPageSelection s;
    // Should a path be listed twice, the last match wins.
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i] == values.port)
            s.port = static_cast<int>(i);
    // A stored 9600 gives entry 5; 14400 matches nothing and leaves -1, so ValuesOf later keeps
    // 14400.
    for (int i = 0; i < 10; ++i)
        if (static_cast<unsigned>(kPortPageBaudRates[i]) == values.baudRate)
            s.baudRate = i;
    // The list starts at 5 bits, so 8 data bits are entry 3.
    s.dataBits = values.dataBits >= 5 && values.dataBits <= 8 ? values.dataBits - 5 : -1;
    s.parity = ParityIndexOfCode(values.parity);
    s.stopBits = values.stopBits <= 2 ? values.stopBits : -1;
    s.flowControl = values.flowControl <= 2 ? values.flowControl : -1;
    return s;
}

PortPageValues ValuesOf(const PortPageSelection& s, const std::vector<std::string>& ports,
                        const PortPageValues& previous)
{
    // Starting from the old values, each check below overwrites a field only for a position inside
    // its list.
    PortPageValues v = previous;
    if (s.port >= 0 && static_cast<std::size_t>(s.port) < ports.size())
        v.port = ports[static_cast<std::size_t>(s.port)];
    if (s.baudRate >= 0 && s.baudRate < 10)
        v.baudRate = static_cast<unsigned>(kPortPageBaudRates[s.baudRate]);
    if (s.dataBits >= 0 && s.dataBits < 4)
        v.dataBits = static_cast<unsigned char>(s.dataBits + 5);
    if (const int code = ParityCodeOfIndex(s.parity); code >= 0)
        v.parity = static_cast<unsigned char>(code);
    if (s.stopBits >= 0 && s.stopBits <= 2)
        v.stopBits = static_cast<unsigned char>(s.stopBits);
    if (s.flowControl >= 0 && s.flowControl <= 2)
        v.flowControl = static_cast<unsigned char>(s.flowControl);
    return v;
}
