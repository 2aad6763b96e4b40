// The XML device definitions: any text read as "device_definitions.xml",
// then every look-up the station record makes.
#include <cstdint>
#include <string>

#include "config/device_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CDeviceDefinitions defs;
    defs.LoadText(std::string(reinterpret_cast<const char*>(data), size));
    for (const CDeviceDefinition& d : defs.GetList())
        defs.FindByPid(d.m_nPid);
    defs.FindByPid(-1);
    CDeviceDefinitions copy(defs);
    copy.LoadText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
