// Sentences of the decoded records: "$PVLMS" of the sensor record and the
// "$PVLMC" sentences of the current-profile record, with the record's time
// as one locale date-time field.
#include "config/record_helpers.h"
#include "data/records/current_data.h"
#include "data/records/sensor_data.h"
#include "data/writers/profile_structure.h"
#include "data/writers/sentences.h"
#include "platform/format.h"

// Turns decoded records into checksummed sentences: the sensor record gives one, the current
// record one per cell, joined into a single string. The time field is the text of
// LocaleDateTimeText, where the raw-structure writer uses SentenceDateTime. Cell sentences go
// through FormatCellSentence, so both routes share one field layout.
std::string CSensorData::WriteNmea(const CAnalogInput* analog1, const CAnalogInput* analog2) const
{
    // Scaling needs both inputs: with one of them null, both columns print raw counts and the
    // lambda dereferences neither pointer.
    const bool scale = analog1 != nullptr && analog2 != nullptr;
    auto analog = [&](const CAnalogInput* input, WORD raw) {
        return scale ? plat::Format("%5.1lf", ScaleAnalogInput(*input, raw, m_temperature, m_salinity))
                     : plat::Format("%5d", static_cast<int>(raw));
    };
    return AppendNmeaChecksum(plat::Format(
        "$PVLMS,%s,%s,%s,%.1f,%.1f,%.1f,%.1f,%.1f,%.3f,%.2f,%s,%s", LocaleDateTimeText(m_time).c_str(),
        ByteToBinaryText(m_error & 0xFFu).c_str(), ByteToBinaryText(m_status & 0xFFu).c_str(), m_battery,
        m_soundSpeed, m_heading, m_pitch, m_roll, m_pressure, m_temperature, analog(analog1, m_analogInput1).c_str(),
        analog(analog2, m_analogInput2).c_str()));
}

std::string CCurrentData::WriteNmea() const
{
    // The beam number indexes the kMaxBeams-sized arrays below, so a count outside that range
    // gives no text at all.
    if (m_beams < 1 || m_beams > kMaxBeams)
        return {};
    const std::string dateTime = LocaleDateTimeText(m_receiveTime);
    std::string result;
    for (int c = 0; c < Cells(); ++c) {
        double v[kMaxBeams] = {};
        unsigned a[kMaxBeams] = {};
        for (int b = 0; b < m_beams; ++b) {
            v[b] = m_cell[c].velocity[b];
            a[b] = m_cell[c].amplitude[b];
        }
        double speed = 0.0, direction = 0.0;
        SpeedAndDirection(c, speed, direction);
        result += FormatCellSentence(dateTime, c + 1, m_beams, v, speed, direction, a, true);
    }
    return result;
}
