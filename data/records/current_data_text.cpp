// Text lines of the current-profile record: one line per beam, the per-cell
// block and the CSV columns.
#include <cmath>

#include "data/records/current_data.h"
#include "data/records/structure_fields.h"
#include "platform/format.h"

namespace {


enum BeamValue { kVelocity, kAmplitude, kCorrelation };

// Bursts count from 0 and samples from 1, so burst 0 with sample 1 is the first pair that gets a
// prefix. Any other pair also holds velocities to three decimals in the callers.
bool HasPrefix(int burst, int sample)
{
    return burst >= 0 && sample > 0;
}

// Removes the separator that follows the last column, whatever its length;
// an empty separator leaves the text as it is.
void DropTrailingSeparator(std::string& text, const std::string& separator)
{
    // The size test must come first: for a shorter text the subtraction would wrap and compare
    // would throw.
    if (!separator.empty() && text.size() >= separator.size() &&
        text.compare(text.size() - separator.size(), separator.size(), separator) == 0)
        text.resize(text.size() - separator.size());
}

}  // namespace

bool CCurrentData::IsCellMissing(int c) const
{
    if (c < 0 || c >= kMaxCells)
        return true;
    // With m_cellZero set, cell 0 counts as present whatever its m_cellInvalid entry holds.
    if (c == 0 && m_cellZero)
        return false;
    return m_cellInvalid[c] == 1;
}

// With size 0.5 and blanking 0.4, cell 2 lies at 3 * 0.5 + 0.4 = 1.9; with m_cellZero set the
// blanking is left out and it lies at 2 * 0.5 = 1.0.
double CCurrentData::CellDistance(int c) const
{
    const int k = m_cellZero ? c : c + 1;
    return k * m_cellSize + (m_cellZero ? 0.0 : m_blankingDistance);
}

void CCurrentData::SpeedAndDirection(int c, double& speed, double& direction) const
{
    // Tested before the missing-cell check, so outside systems 0 and 1 a missing cell gives 0, not
    // -9.0.
    if (m_coordinateSystem != 0 && m_coordinateSystem != 1) {
        speed = 0.0;
        direction = 0.0;
        return;
    }
    if (IsCellMissing(c)) {
        speed = kNoDataValue;
        direction = kNoDataValue;
        return;
    }
    const double e = m_cell[c].velocity[0];
    const double n = m_cell[c].velocity[1];
    speed = std::sqrt(e * e + n * n);
    // Zero velocity is settled here because atan2 can give 180 degrees when n is a negative zero.
    if (e == 0.0 && n == 0.0) {
        direction = 0.0;
        return;
    }
    // Passing e before n measures the angle clockwise from the n axis: e = 1, n = 0 gives 90, and
    // e = -1, n = 0 gives -90, which becomes 270.
    direction = std::atan2(e, n) * kDegreesPerRadian;
    if (direction < 0.0)
        direction += 360.0;
}

std::string CCurrentData::FormatBeamLine(int beam, int burst, int sample, int what) const
{
    std::string line;
    const bool prefix = HasPrefix(burst, sample);
    if (prefix)
        plat::AppendFormat(line, "%5d%s%5d%s", burst + 1, " ", sample, " ");
    const char* format = "%6.1f";
    // At a scale of 0.0001 a velocity of 0.1234 prints in full only with a prefix; without one it
    // becomes 0.123.
    if (what == kVelocity)
        format = prefix && m_velocityScale < 0.001 ? "%8.4f" : "%8.3f";
    // An unknown beam still gives one column per cell, each -9.0, and never indexes the arrays.
    const int b = beam >= 0 && beam < kMaxBeams ? beam : -1;
    for (int c = 0; c < Cells(); ++c) {
        if (c > 0)
            line += ' ';
        double value = kNoDataValue;
        if (b >= 0 && !IsCellMissing(c)) {
            const Cell& cell = m_cell[c];
            value = what == kVelocity ? cell.velocity[b]
                    : what == kAmplitude ? cell.amplitude[b]
                                         : cell.correlation[b];
        }
        line += plat::Format(format, value);
    }
    line += "\n";
    return line;
}

std::string CCurrentData::FormatBeamVelocityLine(int beam, int burst, int sample) const
{
    return FormatBeamLine(beam, burst, sample, kVelocity);
}

std::string CCurrentData::FormatBeamAmplitudeLine(int beam, int burst, int sample) const
{
    return FormatBeamLine(beam, burst, sample, kAmplitude);
}

std::string CCurrentData::FormatBeamCorrelationLine(int beam, int burst, int sample) const
{
    return FormatBeamLine(beam, burst, sample, kCorrelation);
}

// Builds one row per cell. The correlation columns appear only with m_hr or m_vl4rx and the six
// closing zeros only with m_hr, so the column count depends on these flags as well as on Beams().
std::string CCurrentData::FormatProfileBlock(int burst, int sample) const
{
    std::string block;
    const int B = Beams();
    const char* velocityFormat = HasPrefix(burst, sample) && m_velocityScale < 0.001 ? "%s%7.4f" : "%s%7.3f";
    for (int c = 0; c < Cells(); ++c) {
        const bool missing = IsCellMissing(c);
        const Cell& cell = m_cell[c];
        plat::AppendFormat(block, "%3d%s%6.2f", m_cellZero ? c : c + 1, " ", CellDistance(c));
        for (int b = 0; b < B; ++b)
            plat::AppendFormat(block, velocityFormat, " ", missing ? kNoDataValue : cell.velocity[b]);
        // The double constant makes the whole conditional a double, which %5.1f needs; a bare WORD
        // would be passed as an int.
        for (int b = 0; b < B; ++b)
            plat::AppendFormat(block, "%s%5.1f", " ", missing ? kNoDataValue : cell.amplitude[b]);
        if (m_hr || m_vl4rx)
            for (int b = 0; b < B; ++b)
                plat::AppendFormat(block, "%s%5.1f", " ", missing ? kNoDataValue : cell.correlation[b]);
        double speed, direction;
        SpeedAndDirection(c, speed, direction);
        plat::AppendFormat(block, velocityFormat, " ", speed);
        plat::AppendFormat(block, "%s%7.2f", " ", direction);
        if (m_hr)
            for (int i = 0; i < 6; ++i)
                plat::AppendFormat(block, "%s%1d", " ", 0);
        block += "\n";
    }
    return block;
}

// FormatCsvLine has no values for the nine leading titles; it writes only the speed and direction
// pairs, in the same cell order. Cells are numbered from 1 here even with m_cellZero set, unlike
// in FormatProfileBlock.
std::string CCurrentData::FormatCsvHeader(const std::string& separator) const
{
    std::string text;
    for (const char* title : {"DateTime", "Battery", "Heading", "Pitch", "Roll", "Pressure", "Temperature",
                              "AnalogIn1", "AnalogIn2"}) {
        text += title;
        text += separator;
    }
    const char* speedFormat = m_hr ? "Speed#%d(%.3fm)" : "Speed#%d(%.2fm)";
    const char* directionFormat = m_hr ? "Dir#%d(%.3fm)" : "Dir#%d(%.2fm)";
    for (int c = 0; c < Cells(); ++c) {
        plat::AppendFormat(text, speedFormat, c + 1, CellDistance(c));
        text += separator;
        plat::AppendFormat(text, directionFormat, c + 1, CellDistance(c));
        text += separator;
    }
    DropTrailingSeparator(text, separator);
    text += "\n";
    return text;
}

std::string CCurrentData::FormatCsvLine(const std::string& separator) const
{
    std::string text;
    for (int c = 0; c < Cells(); ++c) {
        double speed, direction;
        SpeedAndDirection(c, speed, direction);
        plat::AppendFormat(text, "%7.3f", speed);
        text += separator;
        plat::AppendFormat(text, "%7.2f", direction);
        text += separator;
    }
    // With no cells the text is still empty here, and the line is just a newline.
    DropTrailingSeparator(text, separator);
    text += "\n";
    return text;
}
