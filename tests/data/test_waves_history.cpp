// The wave history: dates of daily file names, the newest daily data file and
// loading the wave result files of a span of days.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "data/waves/wave_history.h"
#include "platform/calendar.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

// Midnight in the machine's own time zone, the form in which the history reports file dates. The
// tm structure counts years from 1900 and months from 0. With tm_isdst at -1 mktime works out
// summer time itself; a fixed 0 would shift summer dates by an hour.
std::int64_t LocalMidnight(int year, int month, int day)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

double Ole(int year, int month, int day)
{
    return plat::OleDateTime(year, month, day, 0, 0, 0).GetDate();
}

// One result line as the daily files hold it: date and time, fourteen values and the error code.
// Only the date, hm0 and the error code vary, so the tests below use hm0 as the mark by which they
// recognise a line.
std::string WapLine(int month, int day, double hm0, int error = 0)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "%02d %02d 2024 07 08 09 %7.2f    1.00    2.00    3.00    4.50    8.00   10.25   240.00    30.00   "
                  "235.50    0.50  12.345    0.250   123.40 %3d\r\n",
                  month, day, hm0, error);
    return line;
}

TEST(WaveHistoryDates, DateFromFileName)
{
    struct Case {
        const char* name;
        std::int64_t expected;
    };
    // The date is expected directly before the extension, after an underscore, and 0 stands for no
    // date. The second path has a dot in its folder name, so the extension can't start at the
    // first dot. 30 February has to be refused explicitly, since mktime would quietly turn it into
    // 1 March.
    const Case cases[] = {
        {"site_2024_03_05.wap", LocalMidnight(2024, 3, 5)},
        {"/data/rec.v2/site_2024_03_05.wap", LocalMidnight(2024, 3, 5)},
        {"site_2024_03_05.qmrx", LocalMidnight(2024, 3, 5)},   // any extension length
        {"site_2024_03_05", 0},
        {"site.wap", 0},
        {"site-2024_03_05.wap", 0},
        {"site_2024_13_05.wap", 0},
        {"site_2024_02_30.wap", 0},
        {"_2024_03_0x.wap", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWaveHistory::DateFromFileName(c.name), c.expected) << c.name;
}

TEST(WaveHistoryDates, NewestDailyFile)
{
    TempDir dir;
    dir.Write("rec_2024_03_01.qmr", "x");
    dir.Write("rec_2024_03_04.qmr", "x");
    dir.Write("alt_2024_03_04.qmr", "x");   // same date, found first by name
    dir.Write("rec_2024_03_09.qmr", "");    // empty: not counted
    dir.Write("rec_2024_03_08.txt", "x");
    const std::string folder = dir.Path().string();
    // The 9th is newer but empty and the 8th has another extension, which leaves the two files of
    // the 4th. The tie goes to the first name.
    EXPECT_EQ(CWaveHistory::FindNewestFile(folder + "/*_????_??_??.qmr"), dir.File("alt_2024_03_04.qmr"));
    EXPECT_EQ(CWaveHistory::FindNewestFile(folder + "/none*.qmr"), "");

    CWaveHistory history;
    EXPECT_EQ(history.GetLatestFileDate(), 0);   // no folder
    history.m_folder = folder;
    EXPECT_EQ(history.GetLatestFileDate(), LocalMidnight(2024, 3, 4));
    // The prefix narrows the search to names that begin with it; left empty, as above, it admits
    // every daily data file.
    history.m_prefix = "rec";
    EXPECT_EQ(history.GetLatestFileDate(), LocalMidnight(2024, 3, 4));
    history.m_prefix = "other";
    EXPECT_EQ(history.GetLatestFileDate(), 0);
    history.m_prefix = "../rec";   // names inside the folder only
    EXPECT_EQ(history.GetLatestFileDate(), 0);
}

TEST(WaveHistoryLoad, FilesOfTheRangeAreReadCompletely)
{
    TempDir dir;
    dir.Write("site_2024_02_28.wap", WapLine(2, 28, 0.1));
    dir.Write("site_2024_03_01.wap", WapLine(3, 1, 1.0) + WapLine(3, 1, 1.1));
    // Between two good lines stand a blank one, one cut off after the minutes and one with month
    // 13. Each is skipped alone, without ending the file, so 2.0 and 2.5 both arrive.
    dir.Write("site_2024_03_02.wap", WapLine(3, 2, 2.0) + "\r\n" + "03 02 2024 07 08\r\n" +
                                         WapLine(13, 2, 9.0) + WapLine(3, 9, 2.5, 17));
    dir.Write("site_2024_03_03.wap", WapLine(3, 3, 3.0));
    dir.Write("site_2024_03_04.wap", WapLine(3, 4, 4.0));
    dir.Write("site_2024_03_02.txt", WapLine(3, 2, 8.0));
    dir.Write("site.wap", WapLine(3, 2, 8.0));

    CWaveHistory history;
    history.m_folder = dir.Path().string();
    // Both end days belong to the range: two lines from the 1st, two from the 2nd and one from the
    // 3rd make 5. The files of 28 February and 4 March stay out, as do the .txt file and the name
    // without a date.
    ASSERT_EQ(history.LoadHistory(Ole(2024, 3, 1), Ole(2024, 3, 3)), 5);
    std::vector<double> heights;
    for (const CWaveRes& r : history.m_results)
        heights.push_back(r.m_values[0]);
    EXPECT_EQ(heights, (std::vector<double>{1.0, 1.1, 2.0, 2.5, 3.0}));
    // The line's own date counts, not the file's.
    const CWaveRes& last = *std::next(history.m_results.begin(), 3);
    EXPECT_DOUBLE_EQ(last.m_date, plat::OleDateTime(2024, 3, 9, 7, 8, 9).GetDate());
    EXPECT_EQ(last.m_errorCode, 17);
    EXPECT_DOUBLE_EQ(last.m_values[11], 12.345);
    EXPECT_DOUBLE_EQ(last.m_values[13], 123.4);

    // A new load starts from an empty list.
    EXPECT_EQ(history.LoadHistory(Ole(2024, 3, 4), Ole(2024, 3, 4)), 1);
}

TEST(WaveHistoryLoad, UnreadableFileEndsTheLoad)
{
    TempDir dir;
    dir.Write("site_2024_03_01.wap", WapLine(3, 1, 1.0));
    // A link without a target shows up in the folder listing but can't be opened, which fails the
    // same way for every user, unlike a file with its read permission removed.
    std::filesystem::create_symlink(dir.File("missing"), dir.File("site_2024_03_02.wap"));
    dir.Write("site_2024_03_03.wap", WapLine(3, 3, 3.0));
    CWaveHistory history;
    history.m_folder = dir.Path().string();
    // The return value of 0 does not mean an empty list: the line of the 1st stays in m_results,
    // while the 3rd is never reached. Callers that need to know what was loaded have to look at
    // the list.
    EXPECT_EQ(history.LoadHistory(Ole(2024, 3, 1), Ole(2024, 3, 3)), 0);
    EXPECT_EQ(history.m_results.size(), 1u);
}

TEST(WaveHistoryLoad, NothingToLoad)
{
    TempDir dir;
    CWaveHistory history;
    // An unset folder and an empty one both give 0 without an error, even over a whole year of
    // days.
    EXPECT_EQ(history.LoadHistory(Ole(2024, 1, 1), Ole(2025, 1, 1)), 0);   // no folder
    history.m_folder = dir.Path().string();
    EXPECT_EQ(history.LoadHistory(Ole(2024, 1, 1), Ole(2025, 1, 1)), 0);
    EXPECT_TRUE(history.m_results.empty());
}

}  // namespace
