// Line writers of the single-point velocimeter with fast sampling: system
// lines (".sen"), the probe distances ending a velocity header line (".vhd"),
// sample lines with their inertial and attitude columns (".dat", "_ENU.dat").
#include <algorithm>

#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "data/writers/writer_common.h"

namespace {

// Formats the system, sample, inertial and attitude text of the fast-sampling velocimeter. A
// sample line can end with a separator instead of a line feed, so that inertial or attitude
// columns can follow on the same row. Most functions only read the file object, but FormatImuLine
// extends a one-byte counter through members it updates, so it must run once per structure and in
// recording order.
constexpr double kGravity = 9.80665;                  // g to m/s^2
constexpr double kDegrees = 57.29577951308232;        // radians to degrees

}  // namespace

std::string CXqFile::FormatSystemLine(const CSystemTime& time, ByteView s, bool checksumGood) const
{
    const char* sep = m_columnSeparator.c_str();
    const double temperature = s.I16(20) * 0.01;
    const WORD counts = s.U16(24);
    // Only the first analog input is printed here, so scaling needs just its setting, together
    // with this structure's own temperature and the configured salinity.
    const std::string analog = m_analogInputScaling && m_analog1
                                   ? plat::Format("%5.1lf", ScaleAnalogInput(*m_analog1, counts, temperature,
                                                                             m_plan.SalinitySetting))
                                   : plat::Format("%5d", counts);
    // Both the flag and output code 3 are needed; either alone keeps the three compass columns in
    // the line.
    const bool attitude = m_plan.StilonFlag1254 != 0 && m_plan.StilonOutputCode == 3;
    std::string line;
    writers::AppendDateTime(line, time, sep);
    plat::AppendFormat(line, "%s%s%s%s%s%5.1f%s%6.1f", sep, ByteToBinaryText(s.U8(22)).c_str(), sep,
                       ByteToBinaryText(s.U8(23)).c_str(), sep, s.U16(10) * 0.1, sep, s.U16(12) * 0.1);
    // With the inertial unit's attitude the compass columns are left out.
    if (!attitude)
        plat::AppendFormat(line, "%s%5.1f%s%5.1f%s%5.1f", sep, s.I16(14) * 0.1, sep, s.I16(16) * 0.1, sep,
                           s.I16(18) * 0.1);
    // The last column is an error flag, not a success flag: 0 for a good checksum, 1 for a bad
    // one.
    plat::AppendFormat(line, "%s%6.2f%s%s%s%2d\n", sep, temperature, sep, analog.c_str(), sep, checksumGood ? 0 : 1);
    return line;
}

// Prints from m_probe, which must already hold the file's distances. The columns have a fixed
// width of 8 and ignore the configured separator; the line feed completes the header line begun
// elsewhere.
std::string CXqFile::FormatDistanceTail() const
{
    const ProbeDistances& p = m_probe;
    return plat::Format("%8.1f%8.1f%8.1f%8.1f%8.1f%8.1f%8.1f%8.1f%8.1f%8.1f\n", p.firstEcho[0], p.firstEcho[1],
                        p.firstEcho[2], p.firstDistance, p.firstDifference, p.lastEcho[0], p.lastEcho[1],
                        p.lastEcho[2], p.lastDistance, p.lastDifference);
}

// Decodes one sample. The caller supplies the temperature for analog scaling and may pass a
// velocity that replaces the decoded one, while amplitudes and correlations still come from the
// structure. The rows have three columns per quantity whatever the beam count.
std::string CXqFile::FormatSampleLine(ByteView s, std::int32_t burst, std::int32_t ensemble, bool checksumGood,
                                      double temperature, bool endOfLine,
                                      const std::array<double, 3>* velocity) const
{
    const char* sep = m_columnSeparator.c_str();
    double vel[3] = {0, 0, 0};
    int amp[3] = {0, 0, 0}, corr[3] = {0, 0, 0};
    // Must not exceed 3, the size of the arrays. The count also moves the blocks: with 3 beams,
    // velocities are at 10-15, amplitudes at 16-18 and correlations at 19-21.
    const int beams = SampleBeams();
    for (int b = 0; b < beams; ++b) {
        vel[b] = s.I16(10 + 2 * static_cast<std::size_t>(b)) * m_velocityScale;
        amp[b] = s.U8(10 + 2 * static_cast<std::size_t>(beams) + b);
        corr[b] = s.U8(10 + 3 * static_cast<std::size_t>(beams) + b);
    }
    if (velocity)
        std::copy(velocity->begin(), velocity->end(), vel);
    const WORD analog1 = s.U16(8);
    // The second input is split over two separate bytes, 5 high and 2 low: 3 and 10 give 778.
    const WORD analog2 = static_cast<WORD>(s.U8(5) * 256 + s.U8(2));
    std::string a1, a2;
    // Both settings must exist; with one missing, both columns fall back to raw counts.
    if (m_analogInputScaling && m_analog1 && m_analog2) {
        a1 = plat::Format("%5.1lf", ScaleAnalogInput(*m_analog1, analog1, temperature, m_plan.SalinitySetting));
        a2 = plat::Format("%5.1lf", ScaleAnalogInput(*m_analog2, analog2, temperature, m_plan.SalinitySetting));
    } else {
        a1 = plat::Format("%5d", analog1);
        a2 = plat::Format("%5d", analog2);
    }
    std::string line = plat::Format("%5d%s%5d", burst, sep, ensemble + 1);
    for (double v : vel)
        plat::AppendFormat(line, "%s%8.4f", sep, v);
    for (int a : amp)
        plat::AppendFormat(line, "%s%5d", sep, a);
    // Amplitude above the beam's noise, subtracted as int so that a weaker signal gives a negative
    // value: 120 over 50 gives 70 * 0.43 = 30.1. Unused beams enter with amplitude 0.
    for (int b = 0; b < 3; ++b)
        plat::AppendFormat(line, "%s%6.1f", sep, (amp[b] - static_cast<int>(m_noise[b])) * 0.43);
    for (int c : corr)
        plat::AppendFormat(line, "%s%5d", sep, c);
    // Pressure has 24 bits, byte 4 above word 6. The closing separator, in place of a line feed,
    // lets further columns follow directly.
    plat::AppendFormat(line, "%s%7.3f%s%s%s%s%s%2d%s", sep, (s.U8(4) * 65536.0 + s.U16(6)) * 0.001, sep, a1.c_str(),
                       sep, a2.c_str(), sep, checksumGood ? 0 : 1, endOfLine ? "\n" : sep);
    return line;
}

std::string CXqFile::FormatImuLine(ByteView s, bool endOfLine)
{
    const char* sep = m_columnSeparator.c_str();
    const BYTE descriptor = s.U8(5);
    const bool known = descriptor == 0xCC || descriptor == 0xD2 || descriptor == 0xD3 || descriptor == 0xC3;
    // An unknown descriptor counts as 0 and prints no columns; only the line ending is written, so
    // the row is still closed.
    const BYTE low = known ? s.U8(4) : 0;
    // The structure holds only the counter's low byte. A drop, say from 255 to 0, means it has
    // wrapped, and the counter goes on at 256. The wraps restart after 255, so the counter stays
    // within 0-65535.
    if (low < m_imuPreviousLow && ++m_imuWraps > 255)
        m_imuWraps = 0;
    m_imuPreviousLow = low;
    const int counter = low + 256 * m_imuWraps;

    std::string line;
    if (known) {
        // The timer follows directly after the floats: 18 of them end at 6 + 72 = 78, 15 at 66 and
        // 9 at 42. A change in the value counts below must agree with these offsets.
        const std::size_t timerAt = descriptor == 0xCC ? 78 : (descriptor == 0xC3 ? 66 : 42);
        static const double kIntervals[] = {1.0, 0.5, 0.25, 0.125, 0.063, 0.031, 0.016};
        const int rate = m_plan.SamplingRateCode;
        // With the bit set, time is counter times sampling interval: code 2 and counter 8 give
        // 2.0. Otherwise the unit's own timer is divided by 62500, so 125000 also gives 2.0. A
        // code outside 0-6 uses an interval of 1.
        const double timer = (m_conf.GetHardwareWord(9) & 0x4000)
                                 ? counter * (rate >= 0 && rate <= 6 ? kIntervals[rate] : 1.0)
                                 : s.U32(timerAt) / 62500.0;
        plat::AppendFormat(line, "%5d%s%10.3f", counter + 1, sep, timer);
        // Here first is the index of a float, not a byte offset: index 3 is read at byte 18.
        auto values = [&](int first, int count, double factor, const char* format) {
            for (int i = 0; i < count; ++i)
                writers::AppendFloatColumn(line, sep, format,
                                           s.F32(6 + 4 * static_cast<std::size_t>(first + i)) * factor);
        };
        // The order of the first two triples depends on the descriptor: 0xCC and 0xD2 begin with
        // the one scaled by gravity, 0xD3 and 0xC3 with the one turned into degrees. Factors and
        // formats must move with them.
        switch (descriptor) {
        case 0xCC:
            values(0, 3, kGravity, "%8.4f");
            values(3, 3, kDegrees, "%8.4f");
            values(6, 12, 1.0, "%8.4f");
            break;
        case 0xD2:
            values(0, 3, kGravity, "%8.4f");
            values(3, 3, kDegrees, "%8.4f");
            values(6, 3, 1.0, "%8.4f");
            break;
        case 0xD3:
            values(0, 3, kDegrees, "%8.4f");
            values(3, 3, kGravity, "%9.5f");
            values(6, 3, 1.0, "%8.4f");
            break;
        default:   // 0xC3
            values(0, 3, kDegrees, "%8.4f");
            values(3, 3, kGravity, "%9.5f");
            values(6, 9, 1.0, "%8.4f");
            break;
        }
    }
    line += endOfLine ? "\n" : sep;
    return line;
}

std::string CXqFile::FormatAttitudeLine(double heading, double pitch, double roll) const
{
    // A damaged orientation matrix gives no attitude; a roll of -100 degrees
    // or more is a real value wider than its column and stays.
    std::string line;
    // No separator before the first column: text in front of it must already end with one, as a
    // sample line without its line feed does.
    writers::AppendFloatColumn(line, "", "%5.1f", heading, false);
    writers::AppendFloatColumn(line, m_columnSeparator.c_str(), "%5.1f", pitch, false);
    writers::AppendFloatColumn(line, m_columnSeparator.c_str(), "%5.1f", roll, false);
    return line + "\n";
}
