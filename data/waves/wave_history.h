// The wave results of past bursts, read back from the daily wave result files
// (".wap") of a recording for a span of days, and the date of the newest
// daily data file. Daily files end their title in "_YYYY_MM_DD".
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>

class CWaveRes {
public:
    virtual ~CWaveRes() = default;

    double m_date = 0.0;                  // OLE date of the line
    // Hm0, H1/3, H1/10, Hmax (m), Tm02, Tp (s), mean ZLR distance (m),
    // direction at the peak, spreading at the peak, mean direction (deg),
    // unidirectivity index, burst pressure (dbar), surface current speed
    // (m/s) and direction (deg).
    std::array<double, 14> m_values{};
    std::int32_t m_errorCode = 0;
};

class CWaveHistory {
public:
    virtual ~CWaveHistory() = default;

    // Local midnight (seconds since 1970) of the date a file name ends in
    // before its extension; 0 when it carries none.
    static std::int64_t DateFromFileName(const std::string& name);
    // The file matching the pattern (a folder and a name with * and ?) whose
    // name carries the latest date; empty when none. Empty files and names
    // without a date do not count; of two with the same date the first in
    // name order wins.
    static std::string FindNewestFile(const std::string& pattern);
    // Date of the newest daily data file (".qmr") of the recording in the
    // folder; 0 when there is none or no folder is set.
    std::int64_t GetLatestFileDate() const;
    // Reads every ".wap" file of the folder whose date lies in the range
    // (OLE dates, both ends included). Returns the number of results, or 0
    // when a file could not be opened (the list keeps what was read).
    int LoadHistory(double firstDate, double lastDate);

    std::list<CWaveRes> m_results;
    std::string m_prefix;    // beginning of the daily data-file names; empty: any
    std::string m_folder;    // folder of the daily files

private:
    CWaveRes m_scratch;
};
