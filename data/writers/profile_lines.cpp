// Sensor and data lines of the velocity-profile structures: the sensor file
// ".sen" line and the profile record of the ".dat" file (a head line and one
// line per cell), read from the raw structure and the file's configuration.
#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "config/sea_water.h"
#include "data/files/xq_file.h"
#include "data/records/data_record.h"
#include "data/writers/profile_structure.h"
#include "platform/format.h"

namespace {

// An analog input column: the scaled value with the file's scaling, else
// the raw count.
std::string AnalogColumn(const CXqFile& f, const CAnalogInput* input, WORD raw, double temperature)
{
    // AnalogScalingOn also checks that both inputs are set, so it must come before the pointer is
    // followed. Without scaling the pointer is not touched and may be null.
    if (AnalogScalingOn(f))
        return plat::Format("%5.1lf", ScaleAnalogInput(*input, raw, temperature, f.m_plan.SalinitySetting));
    return plat::Format("%5d", static_cast<int>(raw));
}

}  // namespace

// Builds the line without a line end, because FormatProfileDataLine appends the beam and cell
// counts to it. High-resolution structures return early with their own column set; standard ones
// may gain extra columns at the end.
std::string CXqFile::FormatProfileSensorLine(const SYSTEMTIME& t, ByteView s, std::int32_t burst,
                                             std::int32_t sample) const
{
    const ProfileStructure p = ReadProfileStructure(*this, s);
    const char* sep = m_columnSeparator.c_str();
    // Signed hundredths of a degree, so -150 reads as -1.50.
    const double temperature = s.I16(28) * 0.01;
    const std::string status = ByteToBinaryText(s.U8(25));

    if (p.highRes) {
        // The distance measurements concern the standard header only: the
        // high-resolution header always carries the pressure.
        const double pressure = (s.U8(24) * 65536.0 + s.U16(26)) * 0.001;
        const std::string a1 = AnalogColumn(*this, m_analog1, s.U16(30), temperature);
        const std::string a2 = AnalogColumn(*this, m_analog2, s.U16(32), temperature);
        // Word 10 follows the seconds as three digits of milliseconds, where the standard header
        // keeps an error code byte column. The burst is printed from 1, the sample as it was
        // passed in.
        return plat::Format("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s%5d%s%5d%s%s%s%s%s%5.1f%s%6.1f%s%5.1f%s"
                            "%5.1f%s%5.1f%s%7.3f%s%6.2f%s%s%s%s",
                            t.wMonth, sep, t.wDay, sep, t.wYear, sep, t.wHour, sep, t.wMinute, sep, t.wSecond,
                            s.U16(10), sep, burst + 1, sep, sample, sep, ByteToBinaryText(s.U16(12) & 0xFFu).c_str(),
                            sep, status.c_str(), sep, s.U16(14) * 0.1, sep, s.U16(16) * 0.1, sep, p.Heading(), sep,
                            p.Pitch(), sep, p.Roll(), sep, pressure, sep, temperature, sep, a1.c_str(), sep,
                            a2.c_str());
    }

    // Standard header. With distance measurements on, bytes 24 and 26 hold
    // the distance quality and the distance (mm) instead of the pressure.
    double pressure = 0.0;
    std::string pressureColumn;
    // This branch yields two columns instead of one, so the line grows by a column: 1500 with
    // quality 40 gives 1.500 and 40. The variable pressure stays 0 here, and the sound speed
    // computed below then uses that.
    if (DistanceMeasurementsOn(*this)) {
        pressureColumn = plat::Format("%7.3f%s%5d", s.U16(26) * 0.001, sep, s.U8(24));
    } else {
        pressure = (s.U8(24) * 65536.0 + s.U16(26)) * 0.001;
        pressureColumn = plat::Format("%7.3f", pressure);
    }
    // Word 16 has two uses: the sound speed in tenths of a metre per second, or the second analog
    // input when one is assigned. Unassigned, 15000 prints as 1500.0 and the analog column gets a
    // raw value of 0.
    const bool analog2 = AnalogInput2Assigned(*this);
    const WORD analog2Raw = analog2 ? s.U16(16) : 0;
    double soundSpeed = s.U16(16) * 0.1;
    // With the word taken by the analog input, the sound speed has to come from elsewhere: the
    // fixed setting if one is chosen, else a value computed from salinity, temperature and
    // pressure. The pressure must therefore be known by now.
    if (analog2)
        soundSpeed = m_plan.SoundSpeedFixed == 1 ? m_plan.SoundSpeedSetting
                                                 : SoundSpeed(m_plan.SalinitySetting, temperature, pressure);
    const std::string a1 = AnalogColumn(*this, m_analog1, s.U16(12), temperature);
    const std::string a2 = AnalogColumn(*this, m_analog2, analog2Raw, temperature);
    // The pressure goes in as ready text because it may hold one column or two.
    std::string line = plat::Format(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%s%s%s%s%5.1f%s%6.1f%s%5.1f%s%5.1f%s%5.1f%s%s%s%6.2f%s%s%s%s",
        t.wMonth, sep, t.wDay, sep, t.wYear, sep, t.wHour, sep, t.wMinute, sep, t.wSecond, sep,
        ByteToBinaryText(s.U16(10) & 0xFFu).c_str(), sep, status.c_str(), sep, s.U16(14) * 0.1, sep, soundSpeed, sep,
        p.Heading(), sep, p.Pitch(), sep, p.Roll(), sep, pressureColumn.c_str(), sep, temperature, sep, a1.c_str(),
        sep, a2.c_str());
    // These values lie in bytes 32 to 51 and exist in structure 0x20 when word 30 is 1. That
    // header runs to byte 118, so the reads stay clear of the cell data; the shorter headers have
    // cells at these offsets.
    if (p.id == 0x20 && s.U16(30) == 1)
        plat::AppendFormat(line, " %8d%s %8d%s%6.1f%s%6.1f%s%6.1f%s%6.1f%s%6.1f%s%6.2f", static_cast<int>(s.U32(32)),
                           sep, static_cast<int>(s.U32(36)), sep, static_cast<double>(s.I16(40)), sep,
                           s.I16(42) * 0.1, sep, s.I16(44) * 0.1, sep, s.I16(46) * 0.1, sep, s.I16(48) * 0.1, sep,
                           s.I16(50) * 0.01);
    // Independent of the block above: both may be added to one line, in this order. The last word
    // read, at 116, ends just where the cell data of structure 0x20 starts.
    if (p.id == 0x20 && PressureRawDataOn(*this))
        plat::AppendFormat(line, " %8d%s %8d%s %8d%s %8.2f", s.U16(110), sep, s.U16(112), sep, s.U16(114), sep,
                           s.I16(116) * 0.01);
    return line;
}

// Returns several lines at once: the head line, then one line per cell. The time passed in is
// ignored, since the head line takes the structure's own clock.
std::string CXqFile::FormatProfileDataLine(const SYSTEMTIME&, ByteView s, std::int32_t burst,
                                           std::int32_t sample) const
{
    const ProfileStructure p = ReadProfileStructure(*this, s);
    const char* sep = m_columnSeparator.c_str();
    // The separator is part of the format, so a velocity column brings its own. The fourth decimal
    // needs both a high-resolution structure and the configuration bit.
    const char* velocityFormat = p.highRes && FineVelocity(*this) ? "%s%7.4f" : "%s%7.3f";

    std::string text = FormatProfileSensorLine(p.Time(), s, burst, sample);
    // The counts complete the sensor line and tell a reader how many cell lines follow and how
    // many beam columns they have.
    plat::AppendFormat(text, "%s%1d%s%3d\n", sep, p.beams, sep, p.cells);

    ProfileDistances d = ProfileDistanceRule(m_plan, p.highRes);
    const bool cellZero = CellZero(*this);
    // With the Z-cell the first row is the head itself, so no blanking is added. Three cells of
    // 0.50 m then lie at 0.00, 0.50 and 1.00; without it, and with a blanking of 0.45 m, at 0.95,
    // 1.45 and 1.95.
    if (cellZero)
        d.blanking = 0.0;
    for (int i = 0; i < p.cells; ++i) {
        const int k = cellZero ? i : i + 1;
        plat::AppendFormat(text, p.highRes ? "%3d%s%7.3f" : "%3d%s%6.2f", k, sep, k * d.cellSize + d.blanking);
        // Amplitude-only structures have no velocities: their velocity,
        // speed and direction columns carry the no-data value.
        for (int b = 0; b < p.beams; ++b)
            plat::AppendFormat(text, velocityFormat, sep, p.hasVelocities ? p.Velocity(b, i) : kNoDataValue);
        for (int b = 0; b < p.beams; ++b)
            plat::AppendFormat(text, "%s%5.1f", sep, static_cast<double>(p.Amplitude(b, i)));
        // Standard structures get no correlation columns, so the column count differs between the
        // two kinds.
        if (p.highRes)
            for (int b = 0; b < p.beams; ++b)
                plat::AppendFormat(text, "%s%5.1f", sep, static_cast<double>(p.Correlation(b, i)));
        double speed = kNoDataValue, direction = kNoDataValue;
        // With a single beam the second component is taken as 0, because reading beam index 1
        // would run past the velocities into the amplitudes.
        if (p.hasVelocities)
            HorizontalCurrent(m_plan.CoordinateSystem, p.Velocity(0, i), p.beams > 1 ? p.Velocity(1, i) : 0.0, speed,
                              direction);
        plat::AppendFormat(text, velocityFormat, sep, speed);
        plat::AppendFormat(text, "%s%7.2f", sep, direction);
        // High-resolution lines end with six constant zero columns; they take nothing from the
        // structure.
        if (p.highRes)
            for (int c = 0; c < 6; ++c)
                plat::AppendFormat(text, "%s%1d", sep, 0);
        text += '\n';
    }
    return text;
}
