// Cell centre distances of the profile and the wave-processing set-up, as
// texts for the ".hdr" file.
#include <cstdlib>

#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "data/writers/header_text.h"
#include "platform/format.h"

namespace {

// First row and row count of the distance tables: rows 1..N, or 0..N-1 with
// the Z-cell (row 0 at the head).
int FirstRow(const CConfig& plan)
{
    // Also used as the offset of the loop end, so the row count stays N: five cells give rows 0 to
    // 4 or 1 to 5.
    return plan.ProfilerSubType ? 0 : 1;
}

}  // namespace

std::string CXqFile::FormatCellDistances() const
{
    // High resolution has its own table with two distance columns and finer digits.
    if (m_plan.HighResolution)
        return FormatCellDistancesHr();
    std::string out = "\n\nCurrent profile cell center distance from head (m)\n" + hdr::Rule() + "\n";
    // The blanking distance goes from centimetres to metres, then to the vertical, and is rounded
    // to steps of 0.05 m: 0.43 m becomes 8.6, rounds to 9 and gives 0.45 m.
    const double blank = RoundHalfAwayFromZero(20.0 * BeamToVertical(m_plan.BlankingDistance * 0.01), 0) * 0.05;
    const double cell = BeamToVertical(m_plan.CellSize);
    // A count above 32767 turns negative here and leaves the table without rows.
    const int n = static_cast<std::int16_t>(m_plan.NumberOfCells);
    const int first = FirstRow(m_plan);
    // Row 0 is the head itself, so the blanking is left out there. With a cell of 0.50 m and a
    // blanking of 0.45 m, row 3 reads 1.95.
    for (int i = first; i < n + first; ++i)
        plat::AppendFormat(out, "%3d  %6.2f\n", i, i == 0 ? 0.0 : i * cell + blank);
    return out;
}

std::string CXqFile::FormatCellDistancesHr() const
{
    std::string out = "\n\nCurrent profile cell center distances from transducer head.\n"
                      "Distances are in meters at nominal speed of sound (1500 m/s).\n"
                      "       Beam    Vertical\n" +
                      hdr::Rule() + "\n";
    // The blanking is not rounded to 0.05 m here, unlike in the standard table, as three decimals
    // are printed.
    const double blankB = m_plan.BlankingDistance * 0.01;
    const double cellB = m_plan.CellSize;
    const double blankV = BeamToVerticalDigits(3, blankB);
    const double cellV = BeamToVerticalDigits(3, cellB);
    const int n = static_cast<std::int16_t>(m_plan.NumberOfCells);
    const int first = FirstRow(m_plan);
    for (int i = first; i < n + first; ++i)
        plat::AppendFormat(out, "%3d  %7.3f  %7.3f\n", i, i == 0 ? 0.0 : i * cellB + blankB, i * cellV + blankV);
    return out;
}

std::string CXqFile::FormatProcessingConfiguration() const
{
    std::string out = "\n\nProcessing configuration\n" + hdr::Rule() + "\n";
    const CXqConf& c = m_conf;

    // The version text: trailing blanks off, the second character made the
    // decimal point, then its leading number.
    std::string version = c.GetTallorFirmwareVersion();
    // Blanks go first, so that a text of one character and padding is not long enough for the
    // point to be put in.
    while (!version.empty() && version.back() == ' ')
        version.pop_back();
    // The second character is replaced whatever it is: "1,23" and "1x23" both become "1.23".
    if (version.size() >= 2)
        version[1] = '.';
    // Digits, a point and digits only: no exponent, sign or words.
    const std::size_t digits = version.find_first_not_of("0123456789.");
    // With no foreign character the search gives npos and the whole text is taken. "1.23b" leaves
    // "1.23"; a text that starts with a letter leaves nothing and prints as 0.00.
    const std::string numeric = version.substr(0, digits);
    const double number = numeric.empty() ? 0.0 : std::strtod(numeric.c_str(), nullptr);
    hdr::Line(out, "Swellcore Version", plat::Format("%.2f", number));

    static const char* const methods[] = {"N/A", "PUV", "SUV", "MLM", "MLM-ZLR"};
    const WORD method = c.GetUserWord(192);
    // Values from 4 up share the last entry, which also keeps the index inside the table.
    hdr::Line(out, "Processing method", methods[method >= 4 ? 4 : method]);
    hdr::Line(out, "Wave Coordinate System", "Beam");
    static const char* const spectra[] = {"Pressure", "Velocity", "Optimized", "ZLR"};
    const WORD spectrum = c.GetUserWord(202);
    // An unknown selection is printed as its number instead of being forced onto a name.
    hdr::Line(out, "Spectrum Selected", spectrum < 4 ? std::string(spectra[spectrum]) : plat::Format("%u", spectrum));
    hdr::Line(out, "Wave Direction", c.GetUserWord(206) == 1 ? "From" : "To");
    std::string beams;
    // Bit 0 stands for beam 1: a word of 0x5 gives " 1 3", and no set bits give an empty value.
    for (int b = 0; b < 4; ++b)
        if (c.GetUserWord(203) & (1u << b))
            plat::AppendFormat(beams, " %d", b + 1);
    // The label is padded to 37, one less than kLabelWidth, because each beam number brings its
    // own leading blank; the first digit then lines up with the other values.
    out += plat::Format("%-37s%s\n", "Beams Included", beams.c_str());
    hdr::Line(out, "Number of Bins for Smoothing", plat::Format("%u", c.GetUserWord(201)));
    // The frequency words count thousandths of a hertz: 500 prints as "0.50 Hz".
    auto hz = [&](int word) { return plat::Format("%.2f Hz", c.GetUserWord(word) * 0.001); };
    hdr::Line(out, "Start Frequency", hz(193));
    hdr::Line(out, "End Frequency", hz(194));
    hdr::Line(out, "Start Frequency ZLR", hz(195));
    hdr::Line(out, "End Frequency ZLR", hz(196));
    hdr::Line(out, "Frequency Step", hz(197));
    hdr::Line(out, "Mounting Height", plat::Format("%.2f m", c.GetUserWord(198) * 0.1));
    // The cast keeps negative offsets: 0xFFF6 is -10 and prints as -1.00 deg. The pressure offset
    // below needs it for the same reason.
    hdr::Line(out, "Directional Offset",
              plat::Format("%.2f deg", static_cast<std::int16_t>(c.GetUserWord(199)) * 0.1));
    hdr::Line(out, "Pressure Offset",
              plat::Format("%.2f dbar", static_cast<std::int16_t>(c.GetUserWord(205)) * 0.001));
    return out;
}
