// Line writers of the profiling velocimeter: the velocity header text block
// of the header file and the ".dat" sample lines.
#include <algorithm>
#include <cmath>

#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "data/writers/writer_common.h"

// Reads fixed offsets up to byte 23 of the structure, so the argument order must match the format
// line by line. Distance is in tenths of a millimetre: 1234 prints as 0.1234 m. The temperature is
// signed, so -150 gives -1.50.
std::string CXqFile::FormatProbeHeaderText(ByteView s) const
{
    return plat::Format("Distance                              %.4lf m\n"
                        "Quality                               %d counts\n"
                        "Lag1 & Lag2 used                      %d %d counts\n"
                        "Noise amplitude (beam1-4)             %d %d %d %d counts\n"
                        "Noise correlation (beam1-4)           %d %d %d %d %%\n"
                        "Temperature                           %.2lf degrees C\n"
                        "Soundspeed                            %.1lf m/s\n",
                        s.U16(4) * 0.0001, s.I16(6), s.U16(8), s.U16(10), s.U8(12), s.U8(13), s.U8(14), s.U8(15),
                        s.U8(16), s.U8(17), s.U8(18), s.U8(19), s.I16(20) * 0.01, s.U16(22) * 0.1);
}

// Writes the leading columns, then for each cell the velocities, amplitudes, signal-to-noise
// values and correlations, each group running over the beams. The last parameter is not used.
std::string CXqFile::FormatProfileSampleLine(ByteView s, std::int32_t sample, std::int32_t) const
{
    const char* sep = m_columnSeparator.c_str();
    // The limits keep both counts at 1 or more and bound the offsets computed from them, as well
    // as the index into m_noise.
    const int beams = std::clamp(m_beams, 1, 4);
    const int cells = std::clamp(m_cells, 1, 128);
    const std::size_t n = static_cast<std::size_t>(beams) * cells;
    std::string line;
    // Time counts from zero while the printed sample number starts at 1: sample 0 is at 0.000 and
    // has number 1.
    if (m_includeVelocityTime)
        plat::AppendFormat(line, "%9.3lf%s", sample * m_sampleInterval, sep);
    plat::AppendFormat(line, "%8d%s%s", sample + 1, sep, ByteToBinaryText(s.U8(2)).c_str());
    for (int c = 0; c < cells; ++c) {
        // The structure stores all cells of one beam before the next beam, while the line goes
        // cell by cell. With 3 beams and 10 cells, beam index 1 and cell index 2 give 12: velocity
        // at byte 28, amplitude at 76, correlation at 106.
        auto index = [&](int b) { return static_cast<std::size_t>(b) * cells + c; };
        for (int b = 0; b < beams; ++b)
            plat::AppendFormat(line, "%s%8.4f", sep, s.I16(4 + 2 * index(b)) * m_velocityScale);
        for (int b = 0; b < beams; ++b)
            plat::AppendFormat(line, "%s%5d", sep, s.U8(4 + 2 * n + index(b)));
        for (int b = 0; b < beams; ++b) {
            // A noise level below 2 counts as 1; an amplitude of 0 counts as
            // the smallest amplitude, 1, so the column stays a number.
            const double noise = m_noise[b] < 2 ? 1.0 : m_noise[b];
            const double amplitude = std::max<int>(1, s.U8(4 + 2 * n + index(b)));
            // Amplitude 100 over noise 10 gives 20.0; amplitude 0 over the same noise gives -20.0
            // instead of minus infinity.
            plat::AppendFormat(line, "%s%6.1f", sep, 20.0 * std::log10(amplitude / noise));
        }
        for (int b = 0; b < beams; ++b)
            plat::AppendFormat(line, "%s%5d", sep, s.U8(4 + 3 * n + index(b)));
    }
    line += "\n";
    return line;
}
