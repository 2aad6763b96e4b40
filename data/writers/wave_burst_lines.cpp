// Line writers of the raw wave bursts: the ".whd" header line and the ".wad"
// sample lines and profile-in-burst blocks.
#include <algorithm>
#include <cmath>

#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "data/writers/writer_common.h"

namespace {

// About 0.9063. The header line applies this factor to the first blanking column in every case,
// but to the cell size just when HasZlr() is true.
const double kCos25 = std::cos(25.0 * M_PI / 180.0);
constexpr double kZlrWindowUnit = 0.02390625;   // m per count

// Time of a wave sample with its milliseconds: ".0" on the whole second,
// otherwise three digits (".005", ".500").
void AppendSampleTime(std::string& out, const CSystemTime& t, const char* sep)
{
    writers::AppendDateTime(out, t, sep);
    // The fraction takes two characters on the whole second and four otherwise, so lines differ in
    // length and the columns must be told apart by the separator.
    if (t.wMilliseconds == 0)
        out += ".0";
    else
        plat::AppendFormat(out, ".%3.3d", t.wMilliseconds);
}

}  // namespace

std::string CXqFile::FormatWaveHeaderLine(const CSystemTime& time, ByteView s, std::int32_t burst,
                                          std::uint32_t options) const
{
    const char* sep = m_columnSeparator.c_str();
    const BYTE flags = s.U8(56);
    // 32768 counts make 750.0, so 100 counts give 2.289. This value is printed twice: first times
    // kCos25 (2.07 here), and again unprojected after the four byte columns.
    const double blanking = s.U16(12) * 750.0 / 32768.0;
    double cellSize = m_plan.DistanceFromRegister(s.U16(30));
    if (m_conf.HasZlr())
        cellSize *= kCos25;
    std::string line;
    writers::AppendDateTime(line, time, sep);
    // The values at bytes 24 and 26 can exceed 16 bits. Flag 0x04 extends the first and flag 0x02
    // the second by 65.535, so a raw 1000 prints as 1.000 without its flag and as 66.535 with it.
    plat::AppendFormat(line, "%s%5d%s%5d%s%6.2f%s%5.1f%s%6.1f%s%5.1f%s%5.1f%s%5.1f%s%7.3f%s%7.3f%s%6.2f%s%6.2f", sep,
                       burst, sep, s.U16(10), sep, blanking * kCos25, sep, s.U16(14) * 0.1, sep, s.U16(16) * 0.1, sep,
                       s.U16(18) * 0.1, sep, s.I16(20) * 0.1, sep, s.I16(22) * 0.1, sep,
                       s.U16(24) * 0.001 + ((flags & 0x04) ? 65.535 : 0.0), sep,
                       s.U16(26) * 0.001 + ((flags & 0x02) ? 65.535 : 0.0), sep, s.I16(28) * 0.01, sep, cellSize);
    for (int b = 0; b < 4; ++b)
        plat::AppendFormat(line, "%s%5d", sep, s.U8(32 + b));
    plat::AppendFormat(line, "%s%6.2f%s%6.2f%s%6.2f", sep, blanking, sep, s.U16(46) * kZlrWindowUnit, sep,
                       s.U16(54) * 0.01);
    // The extra column goes last, so the columns before it keep their places whether or not the
    // option is set.
    if (options & kOptVariant)
        plat::AppendFormat(line, "%s%6.2f", sep, s.U16(44) * kZlrWindowUnit);
    line += "\n";
    return line;
}

namespace {

// The columns of a wave sample after its time or counters. suv selects the
// SUV structure's columns in place of the analog input.
std::string SampleColumns(const CXqFile& f, ByteView s, const std::array<double, 4>& v, bool suv)
{
    const char* sep = f.m_columnSeparator.c_str();
    const bool zlr = f.m_conf.HasZlr();
    const double offset = f.m_wave.m_zlrOffset;
    std::string line;
    // The offset is added after the counts are scaled, so it is in the unit of the result: 1500
    // counts with an offset of 0.2 print as 1.700.
    plat::AppendFormat(line, "%s%7.3f%s%7.3f", sep, s.U16(4) * 0.001 + offset, sep, s.U16(6) * 0.001 + offset);
    if (zlr)
        plat::AppendFormat(line, "%s%7.3f%s%5d", sep, s.U16(16) * 0.001 + offset, sep, s.U8(21));
    // Both branches read the same two bytes. With suv, bytes 8 and 9 are separate signed values
    // (0xFE is -2 times the scale) and bytes 2-3 come first; otherwise they form one unsigned
    // 16-bit number. The two kinds of line therefore differ in column count.
    if (suv) {
        const double scale = f.m_wave.m_suvVelocityScale;
        plat::AppendFormat(line, "%s%5.1f%s%5.1f%s%5.1f", sep, s.I16(2) * 0.1, sep,
                           static_cast<std::int8_t>(s.U8(8)) * scale, sep, static_cast<std::int8_t>(s.U8(9)) * scale);
    } else {
        plat::AppendFormat(line, "%s%5d", sep, s.U16(8));
    }
    // With HasZlr() byte 21 has already been printed beside the extra distance above, so both
    // loops stop at three beams; v[3] is then left out as well.
    const int n = zlr ? 3 : 4;
    for (int b = 0; b < n; ++b)
        plat::AppendFormat(line, "%s%8.3f", sep, v[b]);
    for (int b = 0; b < n; ++b)
        plat::AppendFormat(line, "%s%5d", sep, s.U8(18 + b));
    line += "\n";
    return line;
}

}  // namespace

std::string CXqFile::FormatWaveSampleLine(const CSystemTime& time, ByteView s, const std::array<double, 4>& v) const
{
    std::string line;
    AppendSampleTime(line, time, m_columnSeparator.c_str());
    return line + SampleColumns(*this, s, v, false);
}

std::string CXqFile::FormatSuvSampleLine(const CSystemTime& time, ByteView s, const std::array<double, 4>& v) const
{
    std::string line;
    AppendSampleTime(line, time, m_columnSeparator.c_str());
    return line + SampleColumns(*this, s, v, true);
}

// Burst and sample counters stand where FormatWaveSampleLine puts the time; the columns after them
// come from the same SampleColumns call and stay identical.
std::string CXqFile::FormatWaveSampleCountLine(ByteView s, const std::array<double, 4>& v, std::int32_t burst,
                                               std::int32_t sample) const
{
    return plat::Format("%5d%s%5d", burst, m_columnSeparator.c_str(), sample) + SampleColumns(*this, s, v, false);
}

std::string CXqFile::FormatSuvSampleCountLine(ByteView s, const std::array<double, 4>& v, std::int32_t burst,
                                              std::int32_t sample) const
{
    return plat::Format("%5d%s%5d", burst, m_columnSeparator.c_str(), sample) + SampleColumns(*this, s, v, true);
}

// Gives one line for the whole sample, then one line per cell. With zero cells the text is the
// first line alone.
std::string CXqFile::FormatZezoZurfileBlock(ByteView s, std::int32_t burst, std::int32_t sample) const
{
    const char* sep = m_columnSeparator.c_str();
    // The upper limit of 4 matches the size of vel[] below; both clamped counts also fix where the
    // amplitude and correlation bytes are looked for.
    const int beams = std::clamp(m_beams, 1, 4);
    const int cells = std::clamp(m_cells, 0, 128);
    // The clock starts at byte 24 here instead of the default 4. Its milliseconds stay 0 because
    // they are printed from bytes 30-31. An unreadable clock gives an empty time, but the line is
    // still written.
    const CSystemTime t = writers::ClockOf(s, 0, 24);
    std::string text;
    writers::AppendDateTime(text, t, sep);
    plat::AppendFormat(text, ".%3.3d%s%5d%s%5d%s%7.3f%s%7.3f%s%5d%s%7.3f%s%5d%s%5.1f%s%5.1f%s%5.1f%s%5d%s%1d%s%3d\n",
                       s.U16(30), sep, burst, sep, sample, sep, s.F32(20), sep, s.F32(4), sep, s.U16(8), sep,
                       s.F32(12), sep, s.U16(16), sep, s.U16(32) * 0.01, sep, s.I16(34) * 0.01, sep, s.I16(36) * 0.01,
                       sep, s.I16(18), sep, beams, sep, cells);

    // Rounds to the nearest 0.05: 0.53 becomes 10.6, then 11, then 0.55. Cell c lies c + 1 cell
    // sizes further, so with a size of 0.5 the first row shows 1.050.
    const double start = std::round(BeamToVertical(m_plan.BlankingDistance * 0.01) * 20.0) * 0.05;
    const double cellSize = BeamToVertical(m_plan.CellSize);
    // This bit chooses four decimals instead of three for the beam velocities and the speed alike.
    const bool fine = (m_conf.GetUserWord(29) & 0x10) != 0;
    const char* vf = fine ? "%s%7.4f" : "%s%7.3f";
    const std::size_t n = static_cast<std::size_t>(beams) * cells;
    // Velocities take two bytes per value from byte 38, followed by one byte per value for
    // amplitudes and then correlations. With 3 beams and 10 cells, n is 30, amplitudes start at 98
    // and correlations at 128.
    const std::size_t amplitudes = 38 + 2 * n, correlations = 38 + 3 * n;
    for (int c = 0; c < cells; ++c) {
        plat::AppendFormat(text, "%3d%s%7.3f", c + 1, sep, start + (c + 1) * cellSize);
        // Zeroed because the speed below reads vel[1] even when there is just one beam.
        double vel[4] = {0, 0, 0, 0};
        for (int b = 0; b < beams; ++b) {
            // Values are stored beam by beam but printed cell by cell. With 10 cells, beam 1 and
            // cell 2 give index 12, which is byte 62.
            const std::size_t i = static_cast<std::size_t>(b) * cells + c;
            vel[b] = s.I16(38 + 2 * i) * m_velocityScale;
            plat::AppendFormat(text, vf, sep, vel[b]);
        }
        for (int b = 0; b < beams; ++b)
            plat::AppendFormat(text, "%s%5.1f", sep, s.U8(amplitudes + static_cast<std::size_t>(b) * cells + c) * 0.5);
        for (int b = 0; b < beams; ++b)
            plat::AppendFormat(text, "%s%5.1f", sep,
                               static_cast<double>(s.U8(correlations + static_cast<std::size_t>(b) * cells + c)));
        double speed = 0, direction = 0;
        // In other coordinate systems both columns print as 0, so the row keeps its column count.
        if (m_plan.CoordinateSystem == 0 || m_plan.CoordinateSystem == 1) {
            speed = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1]);
            direction = writers::DirectionOf(vel[0], vel[1]);
        }
        plat::AppendFormat(text, vf, sep, speed);
        plat::AppendFormat(text, "%s%7.2f\n", sep, direction);
    }
    return text;
}
