// Text lines of the sensor record: the sensor-file line and the leading
// fields of a profile CSV line.
#include "config/record_helpers.h"
#include "data/records/sensor_data.h"
#include "data/writers/profile_structure.h"
#include "platform/format.h"

namespace {

// Both forms are at least five characters wide, so columns keep their place whether the value is
// scaled or a raw count; a longer value is not cut.
std::string AnalogText(const CAnalogInput& input, WORD raw, bool scale, double temperature, double salinity)
{
    if (scale)
        return plat::Format("%5.1lf", ScaleAnalogInput(input, raw, temperature, salinity));
    return plat::Format("%5d", static_cast<int>(raw));
}

}  // namespace

std::string CSensorData::FormatSensorLine(const CAnalogInput& analog1, const CAnalogInput& analog2, bool scale,
                                          int burst, int sample) const
{
    const char* s = " ";
    // Only the low byte is shown: sign extension in the decoder can fill the high byte, so a
    // status of 0xFF81 appears as the bits of 0x81.
    const std::string error = ByteToBinaryText(m_error & 0xFFu);
    const std::string status = ByteToBinaryText(m_status & 0xFFu);
    const std::string a1 = AnalogText(analog1, m_analogInput1, scale, m_temperature, m_salinity);
    const std::string a2 = AnalogText(analog2, m_analogInput2, scale, m_temperature, m_salinity);
    const SYSTEMTIME& t = m_time;
    // Bursts count from 0 and are printed from 1, while samples already start at 1: burst 0,
    // sample 1 prints 1 and 1. This form also adds milliseconds. The arguments must follow the
    // format string one by one, value then separator.
    if (burst >= 0 && sample > 0)
        return plat::Format("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s%5d%s%5d%s%s%s%s%s%5.1f%s%6.1f%s%5.1f%s"
                            "%5.1f%s%5.1f%s%8.3f%s%6.2f%s%s%s%s\n",
                            t.wMonth, s, t.wDay, s, t.wYear, s, t.wHour, s, t.wMinute, s, t.wSecond,
                            t.wMilliseconds, s, burst + 1, s, sample, s, error.c_str(), s, status.c_str(), s,
                            m_battery, s, m_soundSpeed, s, m_heading, s, m_pitch, s, m_roll, s, m_pressure, s,
                            m_temperature, s, a1.c_str(), s, a2.c_str());
    // Same columns without milliseconds, burst and sample; a change to the shared fields belongs
    // in both calls.
    return plat::Format("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%s%s%s%s%5.1f%s%6.1f%s%5.1f%s%5.1f%s%5.1f%s"
                        "%8.3f%s%6.2f%s%s%s%s\n",
                        t.wMonth, s, t.wDay, s, t.wYear, s, t.wHour, s, t.wMinute, s, t.wSecond, s,
                        error.c_str(), s, status.c_str(), s, m_battery, s, m_soundSpeed, s, m_heading, s, m_pitch,
                        s, m_roll, s, m_pressure, s, m_temperature, s, a1.c_str(), s, a2.c_str());
}

// Sound speed, error and status are left out here. Pressure has three decimals and temperature
// two, matching the 0.001 dbar and 0.01 degree steps of the decoded words.
std::string CSensorData::FormatCsvFields(const std::string& delimiter, const CAnalogInput& analog1,
                                         const CAnalogInput& analog2) const
{
    std::string text;
    text += LocaleDateTimeText(m_time);
    text += delimiter;
    for (double value : {m_battery, m_heading, m_pitch, m_roll}) {
        text += plat::Format("%5.1f", value);
        text += delimiter;
    }
    text += plat::Format("%7.3f", m_pressure);
    text += delimiter;
    text += plat::Format("%6.2f", m_temperature);
    text += delimiter;
    // Scaling is always on here, unlike the sensor line, where the caller chooses.
    text += AnalogText(analog1, m_analogInput1, true, m_temperature, m_salinity);
    text += delimiter;
    text += AnalogText(analog2, m_analogInput2, true, m_temperature, m_salinity);
    text += delimiter;
    text += "\n";
    return text;
}
