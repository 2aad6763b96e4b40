/*
 * Decodes the sensor block of instrument structures into one record of physical values and, for
 * one high-resolution id, builds running averages across calls. Decode checks the structure and
 * its length, then DecodeById picks the byte layout by id; the modes and salinity from Configure
 * decide how some words are read, so they must be set first. With averaging on, samples pass
 * through StartAverage and Accumulate, and the value fields hold sums until Average turns them
 * into means. Several ids leave fields they do not carry as an earlier structure set them.
 */
#include "data/records/sensor_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/instrument_clock.h"
#include "data/records/structure_fields.h"
#include "config/sea_water.h"

namespace {

constexpr DWORD kQumo = 3;
constexpr DWORD kPointelo = 6;

// Bytes each id's decoder reads (from the sync byte); 0 for ids it ignores.
std::size_t BytesRead(int id, DWORD instrumentType)
{
    // Each size is the end of the last field read: id 0x20 reads a word at byte 116, so it needs
    // 118. A new field in DecodeById must raise the size here, or short structures would pass
    // Decode's check.
    switch (id) {
    case 0x01:
    case 0x70:
    case 0x21:
    case 0x24:
    case 0x28:
    case 0x29: return 30;
    case 0x81: return 32;
    case 0x20: return 118;
    case 0x2A:
    case 0x2B: return 34;
    case 0x11: return 26;
    case 0x02: return instrumentType == kPointelo ? 12 : 18;
    case 0x50: return 24;
    case 0x40: return 24;
    case 0x42: return instrumentType == kQumo ? 0 : 18;
    default: return 0;
    }
}

// Widens a byte as a signed value: 0x05 stays 0x0005, but 0x81 becomes 0xFF81. Code that wants the
// original bits must mask with 0xFF, as the text line does.
WORD SignExtend(BYTE b)
{
    return static_cast<WORD>(static_cast<std::int16_t>(static_cast<std::int8_t>(b)));
}

bool ModeOneOrThree(DWORD mode)
{
    return mode == 1 || mode == 3;
}

}  // namespace

CSensorData::CSensorData()
{
    Reset();
}

CSensorData::CSensorData(const CSensorData& other) : CDataRecord()
{
    Reset();
    CopyMeasuredFrom(other);
}

CSensorData& CSensorData::operator=(const CSensorData& other)
{
    if (this != &other)
        CopyMeasuredFrom(other);
    return *this;
}

// A new measured or configuration field must be added here as well as in Reset. The target of an
// assignment also keeps its own carried sample.
void CSensorData::CopyMeasuredFrom(const CSensorData& o)
{
    m_instrumentType = o.m_instrumentType;
    m_analogInput1Mode = o.m_analogInput1Mode;
    m_analogInput2Mode = o.m_analogInput2Mode;
    m_soundSpeedMode = o.m_soundSpeedMode;
    m_fixedSoundSpeed = o.m_fixedSoundSpeed;
    m_salinity = o.m_salinity;
    m_time = o.m_time;
    m_clock = o.m_clock;
    m_error = o.m_error;
    m_status = o.m_status;
    m_analogInput1 = o.m_analogInput1;
    m_analogInput2 = o.m_analogInput2;
    m_battery = o.m_battery;
    m_soundSpeed = o.m_soundSpeed;
    m_heading = o.m_heading;
    m_pitch = o.m_pitch;
    m_roll = o.m_roll;
    m_temperature = o.m_temperature;
    m_pressure = o.m_pressure;
    m_distance = o.m_distance;
    m_quality = o.m_quality;
    m_bridgeOut = o.m_bridgeOut;
    m_bridgeReference = o.m_bridgeReference;
    m_pressureRaw = o.m_pressureRaw;
    m_pressureTemperature = o.m_pressureTemperature;
    m_downLooking = o.m_downLooking;
    m_magX = o.m_magX;
    m_magY = o.m_magY;
    m_magZ = o.m_magZ;
    m_valid = o.m_valid;
}

void CSensorData::Reset()
{
    m_instrumentType = 0;
    m_analogInput1Mode = 0;
    m_analogInput2Mode = 0;
    m_soundSpeedMode = 0;
    m_fixedSoundSpeed = 1500.0;
    m_salinity = 35.0;
    m_time = {};
    m_clock = {};
    m_error = 0;
    m_status = 0;
    m_analogInput1 = 0;
    m_analogInput2 = 0;
    m_battery = 0.0;
    m_soundSpeed = 0.0;
    m_heading = 0.0;
    m_pitch = 0.0;
    m_roll = 0.0;
    m_temperature = 0.0;
    m_pressure = 0.0;
    m_distance = 0.0;
    m_quality = 0;
    m_bridgeOut = 0;
    m_bridgeReference = 0;
    m_pressureRaw = 0;
    m_pressureTemperature = 0.0;
    m_downLooking = 0;
    m_magX = m_magY = m_magZ = 0;
    m_valid = 0;
    m_averaging = 0;
    m_count = 0;
    m_largestCount = 0;
    m_directionSums.fill(0.0);
    m_hasCarry = false;
}

void CSensorData::Configure(DWORD instrumentType, DWORD analog1Mode, DWORD analog2Mode, WORD userWord29,
                            WORD userWord30, WORD userWord37)
{
    m_instrumentType = instrumentType;
    m_analogInput1Mode = analog1Mode;
    m_analogInput2Mode = analog2Mode;
    m_soundSpeedMode = userWord29 & 1u;
    // Scales so that 16384 stands for 1500 m/s and rounds to a whole m/s: 16000 gives 1464.84 and
    // is stored as 1465.
    m_fixedSoundSpeed = std::floor(userWord30 * 1500.0 / 16384.0 + 0.5);
    m_salinity = userWord37 * 0.1;
    m_largestCount = 1;
}

// Relies on the length check in Decode. m_clock takes the instrument's time in either case; m_time
// prefers the caller's time and falls back to m_clock when the pointer is null.
void CSensorData::TakeClock(ByteView s, const SYSTEMTIME* time, bool withMilliseconds)
{
    BcdClock clock;
    clock.Read(s, 4);
    BcdClockToSystemTime(withMilliseconds ? s.U16(10) : WORD{0}, m_clock, clock);
    m_time = time ? *time : m_clock;
}

// The same word is either analog input 2 or a sound speed in 0.1 m/s, so 15000 read as a speed
// gives 1500.0. In the first case the speed may be computed from temperature and pressure, so the
// caller must set those two before this call.
void CSensorData::ApplySoundSpeedRule(WORD word, bool analog2Read)
{
    if (analog2Read) {
        m_analogInput2 = word;
        m_soundSpeed = m_soundSpeedMode == 1 ? m_fixedSoundSpeed : SoundSpeed(m_salinity, m_temperature, m_pressure);
    } else {
        m_analogInput2 = 0;
        m_soundSpeed = word * 0.1;
    }
}

bool CSensorData::Decode(const SYSTEMTIME* time, ByteView structure)
{
    if (!IsStructureValid(structure))
        return false;
    // The checksum word is cut off before the length test, so it cannot make up for a missing
    // field. Nothing has been written yet, which keeps the record unchanged on false.
    const ByteView s = StructurePayload(structure);
    const int id = s.U8(1);
    if (!s.Has(0, BytesRead(id, m_instrumentType)))
        return false;
    DecodeById(time, s, id);
    m_downLooking = m_status & 1u;
    m_valid = 1;
    return true;
}

bool CSensorData::DecodeById(const SYSTEMTIME* time, ByteView s, int id)
{
    switch (id) {
    case 0x01:
    case 0x70:
    case 0x81:
    case 0x20:
    case 0x21:
    case 0x24:
    case 0x28:
    case 0x29: {
        TakeClock(s, time, false);
        m_error = s.U16(10);
        m_status = SignExtend(s.U8(25));
        m_battery = s.U16(14) * 0.1;
        m_heading = s.I16(18) * 0.1;
        m_pitch = s.I16(20) * 0.1;
        m_roll = s.I16(22) * 0.1;
        m_temperature = s.I16(28) * 0.01;
        m_pressure = Pressure24(s, 24, 26);
        // Id 0x81 has its own sound speed word at byte 30, which frees word 16 to be analog input
        // 2 whatever the mode.
        if (id == 0x81) {
            m_analogInput1 = s.U16(12);
            m_analogInput2 = s.U16(16);
            m_soundSpeed = s.U16(30) * 0.1;
        } else if (id == 0x01 || id == 0x70) {
            m_analogInput1 = m_analogInput1Mode != 0 ? s.U16(12) : 0;
            ApplySoundSpeedRule(s.U16(16), m_analogInput2Mode != 0);
        } else {
            m_analogInput1 = ModeOneOrThree(m_analogInput1Mode) ? s.U16(12) : 0;
            ApplySoundSpeedRule(s.U16(16), ModeOneOrThree(m_analogInput2Mode));
        }
        if (id == 0x20) {
            m_bridgeOut = s.U16(110);
            m_bridgeReference = s.U16(112);
            m_pressureRaw = s.U16(114);
            m_pressureTemperature = s.I16(116) * 0.01;
        }
        break;
    }
    case 0x2A:
        TakeClock(s, time, true);
        m_error = s.U16(12);
        m_status = SignExtend(s.U8(25));
        m_battery = s.U16(14) * 0.1;
        m_soundSpeed = s.U16(16) * 0.1;
        m_heading = s.U16(18) * 0.1;
        m_pitch = s.I16(20) * 0.1;
        m_roll = s.I16(22) * 0.1;
        m_temperature = s.I16(28) * 0.01;
        m_pressure = Pressure24(s, 24, 26);
        m_analogInput1 = ModeOneOrThree(m_analogInput1Mode) ? s.U16(30) : 0;
        m_analogInput2 = ModeOneOrThree(m_analogInput2Mode) ? s.U16(32) : 0;
        break;
    case 0x2B:
        m_error = s.U16(12);
        m_status = SignExtend(s.U8(25));
        if (!m_averaging) {
            TakeClock(s, time, true);
            m_battery = s.U16(14) * 0.1;
            m_soundSpeed = s.U16(16) * 0.1;
            // Hundredths of a degree, read unsigned: 359.99 arrives as 35999, beyond the signed
            // 16-bit maximum of 32767.
            m_heading = s.U16(18) * 0.01;
            m_pitch = s.I16(20) * 0.01;
            m_roll = s.I16(22) * 0.01;
            m_temperature = s.I16(28) * 0.01;
            m_pressure = Pressure24(s, 24, 26);
            break;
        }
        // The sample that completed the previous average opens this one.
        if (m_hasCarry && m_count == 0) {
            // The null time makes m_time follow the carried sample's own clock, because its
            // receive time was not kept.
            StartAverage(ByteView(m_carry.data(), m_carry.size()), nullptr);
            Accumulate(ByteView(m_carry.data(), m_carry.size()));
            m_hasCarry = false;
        }
        // Sample number 1 marks a new series. For numbers 1, 2, 3, 1 the fourth sample averages
        // the first three and is itself only stored, so the result stays in the fields until the
        // next sample; that one then adds the carried sample before its own values.
        if (s.U32(30) == 1 && m_count > 0) {
            Average();
            std::memcpy(m_carry.data(), s.data(), kAverageBytes);
            m_hasCarry = true;
            break;
        }
        if (s.U32(30) == 1)
            StartAverage(s, time);
        Accumulate(s);
        break;
    case 0x11:
        TakeClock(s, time, false);
        m_error = SignExtend(s.U8(22));
        m_status = SignExtend(s.U8(23));
        m_battery = s.U16(10) * 0.1;
        m_soundSpeed = s.U16(12) * 0.1;
        m_heading = s.I16(14) * 0.1;
        m_pitch = s.I16(16) * 0.1;
        m_roll = s.I16(18) * 0.1;
        m_temperature = s.I16(20) * 0.01;
        // Both inputs share the single word at byte 24; the modes decide which of them receives
        // it.
        m_analogInput1 = m_analogInput1Mode == 1 ? s.U16(24) : 0;
        m_analogInput2 = m_analogInput2Mode == 1 ? s.U16(24) : 0;
        break;
    case 0x02:
        // This layout has no clock, so without a receive time the last instrument clock read is
        // used.
        m_time = time ? *time : m_clock;
        m_error = 0;
        if (m_instrumentType == kPointelo) {
            m_status = 0;
            m_temperature = s.I16(4) * 0.01;
            m_soundSpeed = s.U16(6) * 0.1;
            m_distance = s.U16(8) * 0.0001;
            m_quality = s.U16(10);
        } else {
            m_battery = s.U16(4) * 0.1;
            m_heading = s.I16(6) * 0.1;
            m_pitch = s.I16(8) * 0.1;
            m_roll = s.I16(10) * 0.1;
            m_status = SignExtend(s.U8(12));
            m_pressure = Pressure24(s, 12, 14);
            m_temperature = s.I16(16) * 0.01;
            m_soundSpeed = m_soundSpeedMode == 1 ? m_fixedSoundSpeed
                                                 : SoundSpeed(m_salinity, m_temperature, m_pressure);
            // The magnetometer words are optional and lie outside the 18 bytes BytesRead asks for;
            // when they are absent the old counts stay.
            if (s.Has(18, 6)) {
                m_magX = s.I16(18);
                m_magY = s.I16(20);
                m_magZ = s.I16(22);
            }
        }
        break;
    case 0x50:
        if (time)
            m_time = *time;
        m_temperature = s.I16(20) * 0.01;
        m_soundSpeed = s.U16(22) * 0.1;
        m_distance = s.U16(4) * 0.0001;
        m_quality = s.U16(6);
        break;
    case 0x40:
        TakeClock(s, time, false);
        m_error = s.U16(10);
        m_status = s.U8(19);
        m_battery = s.U16(14) * 0.1;
        m_soundSpeed = s.U16(16) * 0.1;
        m_temperature = s.I16(12) * 0.01;
        m_analogInput1 = m_analogInput1Mode != 0 ? s.U16(20) : 0;
        m_analogInput2 = m_analogInput2Mode != 0 ? s.U16(22) : 0;
        break;
    case 0x42:
        if (m_instrumentType != kQumo) {
            m_heading = 0.0;
            m_pitch = s.I16(6) * 0.1;
            m_roll = s.I16(8) * 0.1;
            m_soundSpeed = s.U16(16) * 0.1;
        }
        break;
    default:
        break;
    }
    return true;
}

// Zeroes the value fields because Accumulate adds straight into them; the average carries the time
// of its first sample.
void CSensorData::StartAverage(ByteView s, const SYSTEMTIME* time)
{
    m_battery = m_soundSpeed = m_heading = m_pitch = m_roll = m_temperature = m_pressure = 0.0;
    m_count = 0;
    m_directionSums.fill(0.0);
    TakeClock(s, time, true);
}

void CSensorData::Accumulate(ByteView s)
{
    m_battery += s.U16(14) * 0.1;
    m_soundSpeed += s.U16(16) * 0.1;
    m_temperature += s.I16(28) * 0.01;
    m_pressure += Pressure24(s, 24, 26);
    // Angles are summed as sine and cosine, because a plain mean fails where the heading wraps
    // from 360 to 0. Even slots take sines, odd slots cosines.
    const double angles[3] = {s.U16(18) * 0.01 / kDegreesPerRadian, s.I16(20) * 0.01 / kDegreesPerRadian,
                              s.I16(22) * 0.01 / kDegreesPerRadian};
    for (int i = 0; i < 3; ++i) {
        m_directionSums[2 * i] += std::sin(angles[i]);
        m_directionSums[2 * i + 1] += std::cos(angles[i]);
    }
    ++m_count;
}

void CSensorData::Average()
{
    // Prevents a division by zero and leaves a finished average untouched if called again.
    if (m_count <= 0)
        return;
    const double n = m_count;
    for (double& sum : m_directionSums)
        sum /= n;
    auto angle = [](double sine, double cosine) {
        if (sine == 0.0 && cosine == 0.0)
            return 0.0;
        // Headings 350 and 20 give 5 here, where a plain mean would give 185.
        return std::atan2(sine, cosine) * kDegreesPerRadian;
    };
    m_heading = angle(m_directionSums[0], m_directionSums[1]);
    // atan2 returns -180 to 180, so a mean of -10 is moved to 350; pitch and roll keep their sign.
    if (m_heading < 0.0)
        m_heading += 360.0;
    m_pitch = angle(m_directionSums[2], m_directionSums[3]);
    m_roll = angle(m_directionSums[4], m_directionSums[5]);
    m_largestCount = std::max(m_largestCount, m_count);
    // A count of 0 lets the carried sample open the next average; the divisions below use n, saved
    // above.
    m_count = 0;
    m_battery /= n;
    m_soundSpeed /= n;
    m_temperature /= n;
    m_pressure /= n;
}
