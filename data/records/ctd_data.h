// One sample of the serial CT sensor, as the CT sensor link fills it: when it
// arrived, the first two values of the sensor's line, the valid flag, and
// the salinity they give.
#pragma once

#include "config/sea_water.h"
#include "data/records/data_record.h"
#include "platform/calendar.h"
#include "platform/win_types.h"

class CCTDData : public CDataRecord {
public:
    CCTDData() = default;
    // Copies the measured values only, never the log part.
    CCTDData(const CCTDData& other) : CDataRecord() { CopyValues(other); }
    CCTDData& operator=(const CCTDData& other)
    {
        if (this != &other)
            CopyValues(other);
        return *this;
    }

    SYSTEMTIME m_time{};          // when the link received the line
    double m_temperature = 0.0;   // first value of the line, deg C
    double m_conductivity = 0.0;  // second value of the line, S/m
    double m_thirdValue = 0.0;    // not measured by the link: 0
    DWORD m_valid = 0;            // 1 once the link has stored a sample

    // The practical salinity (ppt) of the sample at the surface (0 dbar):
    // the conductivity in mS/cm with the temperature.
    double Salinity() const { return ::Salinity(m_conductivity * 10.0, m_temperature, 0.0); }

private:
    void CopyValues(const CCTDData& other)
    {
        m_time = other.m_time;
        m_temperature = other.m_temperature;
        m_conductivity = other.m_conductivity;
        m_thirdValue = other.m_thirdValue;
        m_valid = other.m_valid;
    }
};
