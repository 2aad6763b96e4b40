// The Ulk load record: its log line (columns, units, time), the header once
// per log file, and the settings' defaults.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/records/ulk_data.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"

namespace {

using testsupport::DateFormatterScope;
using testsupport::IsoDateFormatter;
using testsupport::MakeSystemTime;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Fill(CUlkData& r)
{
    auto& v = r.m_res.m_values;
    v[CUlkRes::kTension] = 1234.5;
    v[CUlkRes::kLift] = 12.25;
    v[CUlkRes::kDrag] = -3.5;
    v[CUlkRes::kLiftDrag] = 2.0;
    v[CUlkRes::kNormLift] = 0.5;
    v[CUlkRes::kNormDrag] = 0.75;
    v[CUlkRes::kNormLiftDrag] = 1.5;
    v[CUlkRes::kSpeed] = 5.0;           // not in the log
    v[CUlkRes::kDeflectorSpeed] = 1.0;  // 1.94 kn
    v[CUlkRes::kSwSpeed] = 2.0;         // 3.89 kn
    v[CUlkRes::kFleet] = 12.5;
    v[CUlkRes::kAttack] = -7.3;
    v[CUlkRes::kThirteenth] = 99.0;
    // Hundredths are cut, not rounded: .987 s shows as .98.
    r.m_time = MakeSystemTime(2024, 3, 15, 9, 5, 3, 987);
    // The second result never reaches the log.
    r.m_res2.m_values.fill(777.0);
}

const char* const kLine =
    "2024-03-15 09:05:03.98,1234.50,  12.25,  -3.50,  2.00,   0.50,   0.75,  1.50,  1.94,  3.89,  12.5,  -7.3,  99.0\r\n";

}  // namespace

TEST(UlkData, ConstructedWithTheDefaultSettingsAndZeroResults)
{
    CUlkData r;
    for (double v : r.m_res.m_values)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(r.m_recordsToAverage, 20u);
    EXPECT_EQ(r.m_speedSource, 0u);
    EXPECT_EQ(r.m_normSpeed, 4.5);
    EXPECT_EQ(r.m_gain, 1.0);
    EXPECT_EQ(r.m_offset, 0.0);
    EXPECT_EQ(r.m_cellNumber, 1u);
    EXPECT_TRUE(r.m_results.empty());
    EXPECT_EQ(std::string(CUlkData::kHeader).size(), 96u);
}

TEST(UlkData, LineCarriesTheFirstResultWithSpeedsInKnots)
{
    IsoDateFormatter iso;
    DateFormatterScope scope(iso);
    CUlkData r;
    Fill(r);
    EXPECT_EQ(r.FormatLine(), kLine);

    // A record time that is no calendar time.
    CUlkData empty;
    EXPECT_EQ(empty.FormatLine(), "Invalid DateTime 00:00:00.00,   0.00,   0.00,   0.00,  0.00,   0.00,   0.00,  0.00,"
                                  "  0.00,  0.00,   0.0,   0.0,   0.0\r\n");
}

TEST(UlkData, HeaderOncePerLogFile)
{
    IsoDateFormatter iso;
    DateFormatterScope scope(iso);
    testsupport::TempDir dir;
    CUlkData r;
    Fill(r);
    const std::string path = dir.File("loads.csv");
    ASSERT_TRUE(r.OpenLog(path, false));
    ASSERT_TRUE(r.LogRecord());
    ASSERT_TRUE(r.LogRecord());
    ASSERT_TRUE(r.CloseLog());
    const std::string header = CUlkData::kHeader;
    EXPECT_EQ(ReadAll(path), header + kLine + kLine);

    // A new file (the base clears its header flag) starts with the header again.
    const std::string second = dir.File("loads2.csv");
    ASSERT_TRUE(r.OpenLog(second, false));
    ASSERT_TRUE(r.LogRecord());
    ASSERT_TRUE(r.CloseLog());
    EXPECT_EQ(ReadAll(second), header + kLine);
    // The count reported to the flush rule is the line's, without the header.
    ASSERT_TRUE(r.OpenLog(dir.File("loads3.csv"), false));
    EXPECT_EQ(r.WriteRecord(), std::string(kLine).size());
    r.CloseLog();
}
