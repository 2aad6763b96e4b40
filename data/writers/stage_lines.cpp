// Line writers of the echo-amplitude structures: the profile of the stage
// instrument (".dat"), stage structures (".stg"), probe checks (".pck") and
// range structures (".ra1"-".ra4").
#include <algorithm>

#include "config/probe_check.h"
#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "data/writers/writer_common.h"

// Formats echo-amplitude structures as text rows, reading fields at fixed offsets and joining them
// with the file's column separator. Values for several beams are stored beam after beam, so the
// profile and probe-check writers gather one cell or sample across the blocks, while the range
// writer prints a single block. The two stage writers share one helper for their amplitude cells.
// The functions only return text and change nothing in the file object.
std::string CXqFile::FormatRavikProfileLine(const CSystemTime& time, ByteView s) const
{
    const char* sep = m_columnSeparator.c_str();
    const int beams = std::clamp(m_beams, 1, 4);
    // Cells that fit the structure only.
    const int cells = std::clamp(GetCellsFromSize(0x40, static_cast<int>(s.size()), beams), 0, 128);
    // Velocities take two bytes and amplitudes one, so amplitudes start at 28 + 2n. With 3 beams
    // of 20 cells, n is 60 and they start at 148; beam 1, cell 4 has its velocity at 76 and its
    // amplitude at 172.
    const std::size_t n = static_cast<std::size_t>(beams) * cells;
    std::string line;
    writers::AppendDateTime(line, time, sep);
    // This block ends with a separator and each cell column begins with one, so two separators
    // stand in a row before the first velocity.
    plat::AppendFormat(line, "%s%s%s%s%s%5.1f%s%6.1f%s%6.2f%s%5d%s%5d%s", sep, ByteToBinaryText(s.U16(10) & 0xFF).c_str(),
                       sep, ByteToBinaryText(s.U8(19)).c_str(), sep, s.U16(14) * 0.1, sep, s.U16(16) * 0.1, sep,
                       s.I16(12) * 0.01, sep, s.U16(20), sep, s.U16(22), sep);
    for (int c = 0; c < cells; ++c) {
        for (int b = 0; b < beams; ++b)
            plat::AppendFormat(line, "%s%8.3f", sep, s.I16(28 + 2 * (static_cast<std::size_t>(b) * cells + c)) * 0.001);
        for (int b = 0; b < beams; ++b)
            plat::AppendFormat(line, "%s%5d", sep, s.U8(28 + 2 * n + static_cast<std::size_t>(b) * cells + c));
    }
    line += "\n";
    return line;
}

namespace {

// The amplitude cells of a stage structure (bytes 32 up to the checksum).
void AppendStageCells(std::string& line, ByteView s, const char* sep)
{
    // The last two bytes are left out: 40 bytes give the cells 32 to 37. Adding to i, instead of
    // subtracting from the unsigned size, keeps a very short structure from wrapping round.
    for (std::size_t i = 32; i + 2 < s.size(); ++i)
        plat::AppendFormat(line, "%s%5d", sep, s.U8(i));
    line += "\n";
}

}  // namespace

std::string CXqFile::FormatStageLine(ByteView s) const
{
    const char* sep = m_columnSeparator.c_str();
    // Columns are not in byte order: word 16 is printed after words 18 and 20. The line carries no
    // time or counters.
    std::string line = plat::Format(
        "%7.3f%s%5.1f%s%5.1f%s%7.3f%s%7.3f%s%5d%s%7.3f%s%5d%s%6.1f%s%5d%s%5d%s%5d%s%5d%s%5d", s.U16(4) * 0.001, sep,
        s.I16(6) * 0.1, sep, s.I16(8) * 0.1, sep, s.U16(10) * 0.001, sep, s.I16(12) * 0.001, sep, s.U16(14), sep,
        s.I16(18) * 0.001, sep, s.U16(20), sep, s.U16(16) * 0.1, sep, s.I16(22), sep, s.I16(24), sep, s.I16(26), sep,
        s.I16(28), sep, s.I16(30));
    AppendStageCells(line, s, sep);
    return line;
}

std::string CXqFile::FormatStageCountLine(ByteView s, std::int32_t burst, std::int32_t sample) const
{
    const char* sep = m_columnSeparator.c_str();
    // The offset is added to the values of words 10, 12 and 18 only: 2500 with an offset of 0.1
    // prints 2.600. The constant 0 holds a column that has no source in the structure.
    const double offset = m_wave.m_zlrOffset;
    std::string line = plat::Format("%5d%s%5d%s%7.3f%s%7.3f%s%7.3f%s%5d%s%5d%s%8.3f%s%8.3f%s%8.3f%s%5d%s%5d%s%5d", burst,
                                    sep, sample, sep, s.U16(10) * 0.001 + offset, sep, s.U16(12) * 0.001 + offset, sep,
                                    s.U16(18) * 0.001 + offset, sep, s.U16(14), sep, 0, sep, s.I16(22) * 0.001, sep,
                                    s.I16(24) * 0.001, sep, s.I16(26) * 0.001, sep, s.U8(6), sep, s.U8(7), sep, s.U8(8));
    AppendStageCells(line, s, sep);
    return line;
}

std::string CXqFile::FormatProbeCheckLines(ByteView s) const
{
    const char* sep = m_columnSeparator.c_str();
    const std::size_t samples = s.U16(4);
    // This type has a longer header and a fixed four beams; the others take the beam count from
    // the plan, held to 1-4.
    const bool pointelo = m_fileType == kInstrumentPointelo;
    const std::size_t start = pointelo ? 14 : 8;
    const std::size_t beams = pointelo ? 4 : std::clamp<std::size_t>(m_plan.NumberOfBeams, 1, 4);
    // A sample count beyond the structure's bytes: the check is skipped.
    if (start + beams * samples + 2 > s.size())
        return {};
    std::string text;
    for (std::size_t i = 0; i < samples; ++i) {
        const double d = BoundaryDistance(static_cast<double>(i), m_soundSpeed);
        // Without the option, samples at no positive distance are dropped; the negated test drops
        // a NaN too. Numbering still follows the stored sample, so the first row need not be 1.
        if (!(m_options & kOptVariant) && !(d > 0))
            continue;
        plat::AppendFormat(text, "%5d%s%8.2lf", static_cast<int>(i + 1), sep, d);
        // One block of samples per beam: with start 8 and 100 samples, beam 2 and sample 5 are at
        // byte 213.
        for (std::size_t b = 0; b < beams; ++b)
            plat::AppendFormat(text, "%s%5d", sep, s.U8(start + b * samples + i));
        text += "\n";
    }
    return text;
}

std::string CXqFile::FormatRangeLine(const CSystemTime& time, ByteView s, std::int32_t cells, int beam) const
{
    const char* sep = m_columnSeparator.c_str();
    std::string line;
    writers::AppendDateTime(line, time, sep);
    plat::AppendFormat(line, "%s%7.3f%s%5d%s%5d%s%5d%s%5d", sep, s.U16(12) * 0.001, sep, s.U8(14), sep, s.U8(15), sep,
                       s.U8(16), sep, s.U8(17));
    // The beam counts from 0 and skips whole blocks: 50 cells and beam 2 start at 132. The max
    // keeps a negative count from turning into a huge unsigned offset.
    const std::size_t first = 32 + static_cast<std::size_t>(std::max(cells, 0)) * static_cast<std::size_t>(beam);
    for (std::int32_t k = 0; k < cells; ++k)
        plat::AppendFormat(line, "%s%5d", sep, s.U8(first + static_cast<std::size_t>(k)));
    line += "\n";
    return line;
}
