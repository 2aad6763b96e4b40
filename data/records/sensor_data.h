// One set of the instrument's sensor values (times, error and status, battery,
// sound speed, attitude, temperature, pressure, analog inputs, pressure-sensor
// raw values, boundary distance) decoded from any structure that carries a
// sensor block; with the running average of the second high-resolution form
// and the record's text lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/structures.h"
#include "data/records/analog_input.h"
#include "data/records/data_record.h"

class CSensorData : public CDataRecord {
public:
    CSensorData();
    CSensorData(const CSensorData& other);
    // Copies the configuration and measured values; not the log part, the
    // averaging switch, the counts or the direction sums.
    CSensorData& operator=(const CSensorData& other);

    void Reset();
    // Sets the configuration fields from the active instrument configuration.
    void Configure(DWORD instrumentType, DWORD analog1Mode, DWORD analog2Mode, WORD userWord29,
                   WORD userWord30, WORD userWord37);

    // Fills the record from one instrument structure; false (record unchanged)
    // for an invalid structure or one too short for what the decoder reads.
    bool Decode(const SYSTEMTIME* time, ByteView structure);
    // Completes the running average (nothing when no sample is pending).
    void Average();

    // Line of the sensor file; a negative burst or a sample number of 0 or
    // less gives the plain form.
    std::string FormatSensorLine(const CAnalogInput& analog1, const CAnalogInput& analog2, bool scale,
                                 int burst, int sample) const;
    // Leading fields of a profile CSV line, each followed by the delimiter.
    std::string FormatCsvFields(const std::string& delimiter, const CAnalogInput& analog1,
                                const CAnalogInput& analog2) const;
    // "$PVLMS" sentence of the record; without both scalings the analog
    // fields carry the raw counts.
    std::string WriteNmea(const CAnalogInput* analog1, const CAnalogInput* analog2) const;

    // Configuration.
    DWORD m_instrumentType = 0;
    DWORD m_analogInput1Mode = 0;
    DWORD m_analogInput2Mode = 0;
    DWORD m_soundSpeedMode = 0;
    double m_fixedSoundSpeed = 1500.0;   // m/s
    double m_salinity = 35.0;            // ppt
    // Measurement.
    SYSTEMTIME m_time{};
    SYSTEMTIME m_clock{};
    WORD m_error = 0;
    WORD m_status = 0;
    WORD m_analogInput1 = 0;
    WORD m_analogInput2 = 0;
    double m_battery = 0.0;       // V
    double m_soundSpeed = 0.0;    // m/s
    double m_heading = 0.0;       // degrees
    double m_pitch = 0.0;
    double m_roll = 0.0;
    double m_temperature = 0.0;   // °C
    double m_pressure = 0.0;      // dbar
    double m_distance = 0.0;      // m
    WORD m_quality = 0;
    WORD m_bridgeOut = 0;
    WORD m_bridgeReference = 0;
    WORD m_pressureRaw = 0;
    double m_pressureTemperature = 0.0;   // °C
    BYTE m_downLooking = 0;
    // Magnetometer counts of an id-0x02 structure (the calibration feed
    // may replace them in place).
    std::int16_t m_magX = 0;
    std::int16_t m_magY = 0;
    std::int16_t m_magZ = 0;
    DWORD m_valid = 0;
    // Averaging.
    BYTE m_averaging = 0;
    std::int32_t m_count = 0;
    std::int32_t m_largestCount = 0;
    std::array<double, 6> m_directionSums{};   // sin, cos of heading, pitch, roll

    // Bytes of a second-form high-resolution structure the average reads.
    static constexpr std::size_t kAverageBytes = 34;

private:
    void CopyMeasuredFrom(const CSensorData& other);
    void StartAverage(ByteView s, const SYSTEMTIME* time);
    void Accumulate(ByteView s);
    void TakeClock(ByteView s, const SYSTEMTIME* time, bool withMilliseconds);
    void ApplySoundSpeedRule(WORD word, bool analog2Read);
    bool DecodeById(const SYSTEMTIME* time, ByteView s, int id);

    // The sample that completed an average: it opens the next one.
    std::array<BYTE, kAverageBytes> m_carry{};
    bool m_hasCarry = false;
};
