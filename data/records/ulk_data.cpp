/*
 * Writes the load record as comma-separated text. WriteRecord puts the header out once, guarded by
 * a flag, then appends the line that FormatLine builds from m_res and m_time; the list m_results
 * does not feed the line.
 */
#include "data/records/ulk_data.h"

#include "platform/format.h"

CUlkData::~CUlkData()
{
    m_results.clear();
}

std::string CUlkData::FormatLine() const
{
    const char* d = ",";
    const SYSTEMTIME& t = m_time;
    // The date part only; a time that is no calendar date says so.
    const std::string date =
        plat::IsValidSystemTime(t) ? plat::GetDateFormatter().ShortDate(t) : std::string("Invalid DateTime");
    const auto& v = m_res.m_values;
    // Milliseconds are cut to hundredths, 987 giving 98, and only the two speeds are converted to
    // knots: 2 m/s becomes 3.89.
    return plat::Format("%s %2.2d:%2.2d:%2.2d.%2.2d%s%7.2lf%s%7.2lf%s%7.2lf%s%6.2lf%s%7.2lf%s%7.2lf%s%6.2lf%s%6.2lf%s"
                        "%6.2lf%s%6.1lf%s%6.1lf%s%6.1lf\r\n",
                        date.c_str(), t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10, d,
                        v[CUlkRes::kTension], d, v[CUlkRes::kLift], d, v[CUlkRes::kDrag], d,
                        v[CUlkRes::kLiftDrag], d, v[CUlkRes::kNormLift], d, v[CUlkRes::kNormDrag], d,
                        v[CUlkRes::kNormLiftDrag], d, v[CUlkRes::kDeflectorSpeed] * kKnotsPerMs, d,
                        v[CUlkRes::kSwSpeed] * kKnotsPerMs, d, v[CUlkRes::kFleet], d, v[CUlkRes::kAttack], d,
                        v[CUlkRes::kThirteenth]);
}

DWORD CUlkData::WriteRecord()
{
    if (!m_headerWritten) {
        m_logFile.WriteString(kHeader);
        m_headerWritten = 1;
    }
    const std::string line = FormatLine();
    m_logFile.WriteString(line);
    // The count leaves out the header, even on the call that writes it.
    return static_cast<DWORD>(line.size());
}
