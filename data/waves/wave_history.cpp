/*
 * Finds the daily files of a recording by the date their names end in and reads wave result lines
 * back into memory. Both paths start from a sorted listing of the folder: the newest-file search
 * keeps the latest dated, non-empty match, while LoadHistory turns the lines of the result files
 * in its range into CWaveRes entries. Names and lines that do not parse are passed over. The first
 * path gives seconds since 1970 and the second OLE dates, so the two cannot be compared directly.
 */
#include "data/waves/wave_history.h"

#include <fnmatch.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/calendar.h"
#include "platform/file.h"
#include "platform/format.h"

namespace fs = std::filesystem;

namespace {

// "YYYY_MM_DD" as a valid date; false otherwise.
bool ParseDate(std::string_view text, int& year, int& month, int& day)
{
    if (text.size() != 10 || text[4] != '_' || text[7] != '_')
        return false;
    long long y, m, d;
    if (!plat::ParseInt(text.substr(0, 4), y) || !plat::ParseInt(text.substr(5, 2), m) ||
        !plat::ParseInt(text.substr(8, 2), d))
        return false;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > plat::DaysInMonth(static_cast<int>(y), static_cast<int>(m)))
        return false;
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
    return true;
}

// File names of the folder matching a name pattern, in name order.
std::vector<fs::path> Matches(const fs::path& folder, const std::string& namePattern)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // A folder that cannot be read gives an empty list, and an error on the way ends the scan with
    // the names found so far. FNM_PERIOD keeps a leading * or ? from matching hidden names.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (fnmatch(namePattern.c_str(), name.c_str(), FNM_PERIOD) == 0)
            found.push_back(it->path());
    }
    // Directory order is unspecified; the sort lets FindNewestFile settle equal dates and makes
    // LoadHistory read the days of one prefix in date order.
    std::sort(found.begin(), found.end());
    return found;
}

// Splits the whitespace-separated fields of a line.
std::vector<std::string_view> Fields(std::string_view line)
{
    // The fields are views into the line and must not outlive it. A carriage return counts as a
    // separator, so it does not stick to the last field.
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
            ++at;
        if (at > start)
            fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

}  // namespace

std::int64_t CWaveHistory::DateFromFileName(const std::string& name)
{
    const std::string file = fs::path(name).filename().string();
    const std::size_t dot = file.rfind('.');
    // For rec_2024_03_05.qmr the dot is at 14, the underscore before the date at 3 and the date at
    // 4 to 13.
    if (dot == std::string::npos || dot < 11 || file[dot - 11] != '_')
        return 0;
    int year, month, day;
    if (!ParseDate(std::string_view(file).substr(dot - 10, 10), year, month, day))
        return 0;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Lets mktime work out whether daylight saving time holds on that day, so the result is local
    // midnight in summer too.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(t);
}

std::string CWaveHistory::FindNewestFile(const std::string& pattern)
{
    const fs::path p(pattern);
    std::string kept;
    std::int64_t keptDate = 0;
    for (const fs::path& path : Matches(p.parent_path(), p.filename().string())) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0 || ec)
            continue;
        const std::int64_t date = DateFromFileName(path.string());
        if (date == 0)
            continue;
        if (kept.empty() || date > keptDate) {
            kept = path.string();
            keptDate = date;
        }
    }
    return kept;
}

std::int64_t CWaveHistory::GetLatestFileDate() const
{
    if (m_folder.empty())
        return 0;
    // The prefix names files inside the folder, never another folder.
    if (m_prefix.find('/') != std::string::npos)
        return 0;
    const std::string pattern =
        (fs::path(m_folder) / ((m_prefix.empty() ? std::string("*") : m_prefix) + "_????_??_??.qmr")).string();
    const std::string newest = FindNewestFile(pattern);
    return newest.empty() ? 0 : DateFromFileName(newest);
}

int CWaveHistory::LoadHistory(double firstDate, double lastDate)
{
    m_results.clear();
    if (m_folder.empty())
        return 0;
    for (const fs::path& path : Matches(fs::path(m_folder), "*.wap")) {
        const std::string title = path.stem().string();
        if (title.size() < 10)
            continue;
        int year, month, day;
        if (!ParseDate(std::string_view(title).substr(title.size() - 10), year, month, day))
            continue;
        // The file's date is its midnight, and the range is checked for files, not lines: a
        // firstDate of 45000.5 leaves out the whole file of day 45000.
        const plat::OleDateTime fileDate(year, month, day, 0, 0, 0);
        if (fileDate.GetStatus() != plat::OleDateTime::valid || fileDate.GetDate() < firstDate ||
            fileDate.GetDate() > lastDate)
            continue;
        plat::TextFileReader reader;
        if (!reader.Open(path.string()))
            return 0;
        std::string line;
        while (reader.ReadLine(line)) {
            // A line counts only with all its fields.
            const std::vector<std::string_view> f = Fields(line);
            // Six date and time fields, 14 values and the error code make the 21 fields
            // FormatWaveResultLine writes; fields after them are ignored.
            if (f.size() < 21)
                continue;
            long long when[6];
            bool ok = true;
            for (int i = 0; i < 6 && ok; ++i)
                ok = plat::ParseInt(f[i], when[i]) && when[i] >= 0 && when[i] <= 65535;
            // A refused line may leave this entry half filled; it is copied into the list only
            // after its fields have all been set anew.
            CWaveRes& r = m_scratch;
            for (int i = 0; i < 14 && ok; ++i)
                ok = plat::ParseDouble(f[6 + i], r.m_values[i]);
            long long error = 0;
            // The error bits are written unsigned; older lines may carry
            // them signed. Either way the 32 bits are kept.
            ok = ok && plat::ParseInt(f[20], error) && error >= INT32_MIN && error <= UINT32_MAX;
            if (!ok)
                continue;
            // 4294967295 and -1 both end as -1 here, the same 32 bits.
            r.m_errorCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(error));
            // The line carries month, day, year, but the constructor takes the year first.
            const plat::OleDateTime dt(static_cast<int>(when[2]), static_cast<int>(when[0]), static_cast<int>(when[1]),
                                       static_cast<int>(when[3]), static_cast<int>(when[4]), static_cast<int>(when[5]));
            if (dt.GetStatus() != plat::OleDateTime::valid)
                continue;
            r.m_date = dt.GetDate();
            m_results.push_back(r);
        }
        reader.Close();
    }
    return static_cast<int>(m_results.size());
}
