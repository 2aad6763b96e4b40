// Line writers of the single-cell velocity structures (ids 0x01, 0x70, 0x80,
// 0x81) and of the high-resolution profile id 0x2A.
#include <cmath>

#include "config/record_helpers.h"
#include "config/sea_water.h"
#include "data/files/xq_file.h"
#include "data/writers/writer_common.h"

namespace {

// Everything one velocity line prints, decoded and corrected.
struct VelocityValues {
    // Texts are made in Decode because their form depends on the flags below: the status can show
    // 8, 11 or 16 bits, and an analog input a scaled value or raw counts.
    std::string errorText, statusText, analog1, analog2;
    double vel[3] = {0, 0, 0};
    int amp[3] = {0, 0, 0};
    // Here c is the sound speed the instrument measured with or was set to, and used is the one
    // the groupA velocities are corrected to.
    double battery = 0, c = 0, used = 0, heading = 0, pitch = 0, roll = 0;
    double pressure = 0, depth = 0, temperature = 0, conductivity = 0, salinity = 0;
    double speed = 0, direction = 0;
    // These flags choose the column layout in Columns. Decode sets ms5 only when the other two are
    // false.
    bool groupA = false, serialCt = false, ms5 = false;
    float ms5Values[4] = {0, 0, 0, 0};
    int mag[3] = {0, 0, 0};
};

// Searching backwards from position 0 can match only at the start; a serial shorter than the
// prefix gives false.
bool HeadSerialStarts(const std::string& serial, const char* prefix)
{
    return serial.rfind(prefix, 0) == 0;
}

}  // namespace

std::string CXqFile::FormatHighResLine(const CSystemTime& time, ByteView s) const
{
    const char* sep = m_columnSeparator.c_str();
    // The bit changes only the decimals printed; the scale itself comes from m_velocityScale.
    const bool fine = (m_conf.GetUserWord(29) & 0x10) != 0;
    const char* v = fine ? "%s%8.4f" : "%s%8.3f";
    std::string line;
    writers::AppendDateTime(line, time, sep);
    // Added straight to the time text as its milliseconds, so 7 becomes ".007".
    plat::AppendFormat(line, ".%3.3d", s.U16(10));
    for (int b = 0; b < 3; ++b)
        plat::AppendFormat(line, v, sep, s.I16(36 + 2 * b) * m_velocityScale);
    // Six single bytes follow the three two-byte velocities, which end at 36 + 6 = 42.
    for (int k = 0; k < 6; ++k)
        plat::AppendFormat(line, "%s%5d", sep, s.U8(42 + k));
    line += "\n";
    return line;
}

namespace {

// Decodes the common quantities of an id 0x01/0x70/0x80 (mag false) or 0x81
// (mag true) structure.
VelocityValues Decode(const CXqFile& f, ByteView s, bool mag)
{
    // The order of the steps matters: pressure and temperature come before the sound speed, the
    // serial sensor may then replace temperature and sound speed, and only after that are the
    // velocity correction and the analog scaling done with the final values.
    VelocityValues r;
    const int id = s.U8(1);
    const CConfig& plan = f.m_plan;
    const WORD error = s.U16(10);
    const BYTE status = s.U8(25);
    r.errorText = ByteToBinaryText(error & 0xFF);
    r.battery = s.U16(14) * 0.1;
    r.heading = s.I16(18) * 0.1;
    r.pitch = s.I16(20) * 0.1;
    r.roll = s.I16(22) * 0.1;
    r.pressure = (s.U8(24) * 65536.0 + s.U16(26)) * 0.001;
    r.temperature = s.I16(28) * 0.01;
    // This word has several meanings: the second analog input in the magnetometer structure or
    // when the user bits are set, the sound speed in tenths otherwise, and the conductivity when
    // the serial sensor has delivered.
    const WORD word16 = s.U16(16);
    WORD analog2 = 0;
    if (mag) {
        analog2 = word16;
        r.c = s.U16(30) * 0.1;
    } else if (f.m_conf.GetUserWord(35) & 0x0222) {
        analog2 = word16;
        // With the analog input in its place, the measured sound speed is not in the structure and
        // has to come from the setting or be computed.
        r.c = plan.SoundSpeedFixed == 1 ? plan.SoundSpeedSetting
                                        : SoundSpeed(plan.SalinitySetting, r.temperature, r.pressure);
    } else {
        r.c = word16 * 0.1;
    }

    // Velocities and amplitudes by the beam layout.
    const std::size_t v0 = mag ? 40 : 30;
    // Amplitudes follow the last velocity, so their place moves with the beam count: with two
    // beams and v0 = 30, velocities are at 30 and 32, amplitudes at 34 and 35. Unused places stay
    // 0 and are still printed.
    switch (f.m_beams) {
    case 1:
        r.vel[0] = s.I16(v0) * 0.001;
        r.amp[0] = s.U8(v0 + 2);
        break;
    case 2:
        r.vel[0] = s.I16(v0) * 0.001;
        r.vel[1] = s.I16(v0 + 2) * 0.001;
        r.amp[0] = s.U8(v0 + 4);
        r.amp[1] = s.U8(v0 + 5);
        break;
    default:
        for (int b = 0; b < 3; ++b) {
            r.vel[b] = s.I16(v0 + 2 * b) * 0.001;
            r.amp[b] = s.U8(v0 + 6 + b);
        }
        break;
    }
    if (mag)
        for (int k = 0; k < 3; ++k)
            r.mag[k] = s.I16(34 + 2 * k);

    const std::string serial = f.m_conf.GetHeadSerialNumber();
    const std::int32_t type = f.m_conf.GetInstrumentType();
    // The length is tested before the third character is read. The result decides whether the
    // velocities are corrected and two more columns appear.
    r.groupA = (type == kInstrumentCorvane && serial.size() >= 3 && serial[2] == 'L') ||
               (type == kInstrumentCorvaneProfiler &&
                (HeadSerialStarts(serial, "K3R") || HeadSerialStarts(serial, "K6R") || HeadSerialStarts(serial, "N6R")));

    r.serialCt = plan.SerialCtSensor == 1 && (mag || id == 0x01);
    if (r.serialCt) {
        // Only with this bit do the words hold the sensor's data. Temperature is then unsigned
        // with an offset of 10000: 25000 gives 15.000. The sound speed is computed again from it;
        // without the bit, conductivity stays 0.
        if (error & 0x100) {
            r.temperature = (static_cast<int>(s.U16(28)) - 10000) * 0.001;
            r.conductivity = word16 * 0.0001;
            r.c = SoundSpeed(plan.SalinitySetting, r.temperature, r.pressure);
        }
        r.salinity = Salinity(r.conductivity * 10.0, r.temperature, r.pressure);
        const std::string bits = ByteToBinaryText(error >> 8) + ByteToBinaryText(status);
        // Keeps the last 11 characters: the whole status byte and the lowest three bits of the
        // error word's high byte.
        r.statusText = bits.substr(bits.size() - 11);
    } else {
        r.statusText = ByteToBinaryText(status);
    }

    // The sonde block is read only where it lies inside the structure (before
    // the checksum word).
    r.ms5 = !r.groupA && !r.serialCt && (f.m_conf.GetUserWord(34) & 0x1000) && s.size() >= 66;
    if (r.ms5) {
        // The floats are six bytes apart, at 42, 48, 54 and 60. The last ends at 64, which with
        // the two checksum bytes makes the required 66.
        for (int k = 0; k < 4; ++k)
            r.ms5Values[k] = s.F32(42 + 6 * k);
        r.statusText = ByteToBinaryText(error >> 8) + ByteToBinaryText(status);
    }

    // Stays 1 except for groupA without a fixed sound speed. There a velocity scales with the
    // sound speed: 1515 over 1500 gives 1.01, so 2.000 becomes 2.020.
    double ratio = 1.0;
    if (r.groupA) {
        if (plan.SoundSpeedFixed == 1) {
            r.used = plan.SoundSpeedSetting;
        } else {
            // The salinity here is user word 37 in tenths, not the plan's setting used for the
            // other sound speeds.
            r.used = SoundSpeed(f.m_conf.GetUserWord(37) * 0.1, r.temperature, r.pressure);
            // A zero on either side leaves the velocities uncorrected instead of dividing by zero
            // or wiping them out.
            if (r.used > 0 && r.c > 0)
                ratio = r.used / r.c;
        }
        r.depth = PressureToDepth(r.pressure, 0.0);
    }
    // Beam coordinates have no horizontal components, so both stay 0. The common ratio does not
    // change the direction; the speed is multiplied by it below.
    if (plan.CoordinateSystem == 0 || plan.CoordinateSystem == 1) {
        r.speed = std::sqrt(r.vel[0] * r.vel[0] + r.vel[1] * r.vel[1]);
        r.direction = writers::DirectionOf(r.vel[0], r.vel[1]);
    }
    for (double& v : r.vel)
        v *= ratio;
    r.speed *= ratio;

    // Analog inputs, scaled when asked for and the settings exist.
    const bool scale = f.m_analogInputScaling && f.m_analog1 &&
                       (r.serialCt || f.m_analog2);
    // With the serial sensor, scaling can be on while the second setting is null, hence the test
    // for each input; that input then prints raw.
    auto analog = [&](const CAnalogInput* setting, WORD raw) {
        if (scale && setting)
            return plat::Format("%5.1lf", ScaleAnalogInput(*setting, raw, r.temperature, plan.SalinitySetting));
        return plat::Format("%5d", raw);
    };
    r.analog1 = analog(f.m_analog1, s.U16(12));
    r.analog2 = analog(f.m_analog2, analog2);
    return r;
}

// The line after the time text (and counters): every column up to and with
// the direction, then magnetometer columns when asked, the sonde tail, "\n".
std::string Columns(const VelocityValues& r, const char* sep, bool mag)
{
    std::string line;
    plat::AppendFormat(line, "%s%s%s%s%s%8.3f%s%8.3f%s%8.3f%s%5d%s%5d%s%5d%s%5.1f%s%6.1f", sep, r.errorText.c_str(), sep,
                       r.statusText.c_str(), sep, r.vel[0], sep, r.vel[1], sep, r.vel[2], sep, r.amp[0], sep, r.amp[1],
                       sep, r.amp[2], sep, r.battery, sep, r.c);
    // A groupA line has two more columns: the corrected sound speed here and the depth before the
    // temperature. A change of columns must be matched in whatever reads or labels them.
    if (r.groupA)
        plat::AppendFormat(line, "%s%6.1f", sep, r.used);
    plat::AppendFormat(line, "%s%5.1f%s%5.1f%s%5.1f%s%7.3f", sep, r.heading, sep, r.pitch, sep, r.roll, sep,
                       r.pressure);
    if (r.groupA)
        plat::AppendFormat(line, "%s%7.3f%s%6.2f", sep, r.depth, sep, r.temperature);
    else
        plat::AppendFormat(line, r.serialCt ? "%s%7.3f" : "%s%6.2f", sep, r.temperature);
    // With the serial sensor, conductivity and salinity take the place of the second analog input,
    // which makes the line one column longer.
    if (r.serialCt)
        plat::AppendFormat(line, "%s%s%s%8.4f%s%8.3f", sep, r.analog1.c_str(), sep, r.conductivity, sep, r.salinity);
    else
        plat::AppendFormat(line, "%s%s%s%s", sep, r.analog1.c_str(), sep, r.analog2.c_str());
    plat::AppendFormat(line, "%s%8.3f%s%8.2f", sep, r.speed, sep, r.direction);
    if (mag)
        plat::AppendFormat(line, "%s%5d%s%5d%s%5d", sep, r.mag[0], sep, r.mag[1], sep, r.mag[2]);
    if (r.ms5) {
        // The sonde's floats as it sent them: a silent sonde answers NaN.
        const char* formats[] = {"%6.2f", "%5.2f", "%6.1f", "%8.4f"};
        for (int k = 0; k < 4; ++k)
            writers::AppendFloatColumn(line, sep, formats[k], r.ms5Values[k]);
    }
    line += "\n";
    return line;
}

}  // namespace

namespace {

// Time text of the velocity lines, with the sub-second counter when it is on.
std::string VelocityTime(const CSystemTime& t, const char* sep, bool subSecond, WORD& last, WORD& next)
{
    std::string text;
    writers::AppendDateTime(text, t, sep);
    if (subSecond) {
        // The structure's clock has whole seconds only, so lines within one second are told apart
        // by steps of 250: .000, .250, .500, .750. A fifth line starts again at .000.
        if (t.wSecond != last)
            next = 0;
        plat::AppendFormat(text, ".%3.3d", next);
        // Both values belong to the caller and carry over to the next line, so each line must ask
        // for its time exactly once and in file order.
        last = t.wSecond;
        next = static_cast<WORD>((next + 250) % 1000);
    }
    return text;
}

}  // namespace

// Not const, because the sub-second counter moves on with each call; formatting the same structure
// twice can give different times.
std::string CXqFile::FormatVelocityLine(const CSystemTime& time, ByteView s)
{
    const char* sep = m_columnSeparator.c_str();
    std::string line = VelocityTime(time, sep, m_subSecond, m_subSecondLast, m_subSecondNext);
    return line + Columns(Decode(*this, s, false), sep, false);
}

// Differs from FormatVelocityLine by the burst and ensemble columns after the time and the
// magnetometer columns near the end. Both advance the same sub-second counter.
std::string CXqFile::FormatVelocityMagLine(const CSystemTime& time, ByteView s, std::int32_t burst,
                                           std::int32_t ensemble)
{
    const char* sep = m_columnSeparator.c_str();
    std::string line = VelocityTime(time, sep, m_subSecond, m_subSecondLast, m_subSecondNext);
    plat::AppendFormat(line, "%s%5d%s%5d", sep, burst, sep, ensemble);
    return line + Columns(Decode(*this, s, true), sep, true);
}
