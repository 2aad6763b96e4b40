// The profile CSV line of a velocity-profile structure: the record time, the
// sensor values and the horizontal speed and direction of every cell, after
// a line of column titles when the conversion has written no CSV line yet.
#include "config/instrument_clock.h"
#include "data/files/xq_file.h"
#include "data/records/data_record.h"
#include "data/writers/profile_structure.h"
#include "platform/format.h"

namespace {

// Ends a line whose every column was followed by the delimiter: the last
// delimiter goes (all of it, also when it has several characters) and a
// line feed follows.
void EndLine(std::string& line, const std::string& delimiter)
{
    if (line.size() >= delimiter.size() && line.ends_with(delimiter))
        line.resize(line.size() - delimiter.size());
    line += '\n';
}

}  // namespace

std::string CXqFile::FormatProfileCsvLine(const SYSTEMTIME&, ByteView s, std::int32_t, std::int32_t) const
{
    const ProfileStructure p = ReadProfileStructure(*this, s);
    // An empty delimiter would run the columns together.
    const std::string sep = m_csvDelimiter.empty() ? ";" : m_csvDelimiter;
    std::string text;

    if (!m_written[kWrProfileCsv]) {
        std::string title;
        for (const char* name : {"DateTime", "Battery", "Heading", "Pitch", "Roll", "Pressure", "Temperature",
                                 "AnalogIn1", "AnalogIn2"})
            title += name + sep;
        ProfileDistances d = ProfileDistanceRule(m_plan, p.highRes);
        const bool cellZero = CellZero(*this);
        if (cellZero)
            d.blanking = 0.0;
        const char* speedTitle = p.highRes ? "Speed#%d(%.3fm)" : "Speed#%d(%.2fm)";
        const char* directionTitle = p.highRes ? "Dir#%d(%.3fm)" : "Dir#%d(%.2fm)";
        for (int i = 0; i < p.cells; ++i) {
            const double distance = (cellZero ? i : i + 1) * d.cellSize + d.blanking;
            title += plat::Format(speedTitle, i + 1, distance) + sep;
            title += plat::Format(directionTitle, i + 1, distance) + sep;
        }
        EndLine(title, sep);
        text += title;
    }

    const double temperature = s.I16(28) * 0.01;
    std::string line = LocaleDateTimeText(StructureClockTime(s)) + sep;
    line += plat::Format("%5.1f", s.U16(14) * 0.1) + sep;
    for (double angle : {p.Heading(), p.Pitch(), p.Roll()})
        line += plat::Format("%5.1f", angle) + sep;
    const double pressure = !p.highRes && DistanceMeasurementsOn(*this) ? s.U16(26) * 0.001
                                                                        : (s.U8(24) * 65536.0 + s.U16(26)) * 0.001;
    line += plat::Format("%7.3f", pressure) + sep;
    line += plat::Format("%6.2f", temperature) + sep;
    const WORD raw1 = p.highRes ? s.U16(30) : s.U16(12);
    const WORD raw2 = p.highRes ? s.U16(32) : (AnalogInput2Assigned(*this) ? s.U16(16) : 0);
    const bool scaled = AnalogScalingOn(*this);
    for (const auto& [input, raw] : {std::pair{m_analog1, raw1}, std::pair{m_analog2, raw2}}) {
        line += scaled ? plat::Format("%5.1lf", ScaleAnalogInput(*input, raw, temperature, m_plan.SalinitySetting))
                       : plat::Format("%5d", static_cast<int>(raw));
        line += sep;
    }
    const char* speedFormat = p.highRes && FineVelocity(*this) ? "%7.4f" : "%7.3f";
    for (int i = 0; i < p.cells; ++i) {
        // Amplitude-only structures carry no velocities: no-data columns.
        double speed = kNoDataValue, direction = kNoDataValue;
        if (p.hasVelocities)
            HorizontalCurrent(m_plan.CoordinateSystem, p.Velocity(0, i), p.beams > 1 ? p.Velocity(1, i) : 0.0, speed,
                              direction);
        line += plat::Format(speedFormat, speed) + sep;
        line += plat::Format("%7.2f", direction) + sep;
    }
    EndLine(line, sep);
    return text + line;
}
