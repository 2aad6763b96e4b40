// The record base: log file flush rules under an injected clock, closed logs,
// write failures, and the records without a log of their own.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "data/records/data_record.h"
#include "support/file_size_limit.h"
#include "support/scripted.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ClockScope;
using testsupport::ManualClock;
using testsupport::TempDir;

// A record whose formatter writes a given number of bytes and counts its calls.
class SizedRecord : public CDataRecord {
public:
    DWORD WriteRecord() override
    {
        ++calls;
        m_logFile.WriteString(std::string(bytes, fill));
        return bytes;
    }
    DWORD bytes = 1000;
    char fill = 'x';
    int calls = 0;
};

std::uintmax_t SizeOnDisk(const std::string& path)
{
    return std::filesystem::file_size(path);
}

TEST(DataRecordLog, NeverOpenedLogWritesNothingAndSkipsTheFormatter)
{
    SizedRecord record;
    EXPECT_FALSE(record.LogRecord());
    EXPECT_EQ(record.calls, 0);
}

TEST(DataRecordLog, FlushesAfterMoreThanTheByteThreshold)
{
    ManualClock clock;
    ClockScope scope(clock);
    TempDir dir;
    const std::string path = dir.File("log.txt");
    SizedRecord record;
    ASSERT_TRUE(record.OpenLog(path, false));
    EXPECT_EQ(record.m_logPath, path);

    // (bytes written by this call, bytes on disk afterwards, counter afterwards)
    struct Step {
        DWORD bytes;
        std::uintmax_t onDisk;
        DWORD counter;
    };
    const Step steps[] = {
        {1000, 0, 1000},      // 1000: below the threshold
        {1000, 0, 2000},      // 2000: below the threshold
        {1000, 3000, 0},      // 3000: flushed, counter restarts
        {1048, 3000, 1048},
        {1000, 3000, 2048},   // exactly 2048 does not flush
        {1, 5049, 0},         // 2049 does
    };
    for (const Step& step : steps) {
        record.bytes = step.bytes;
        ASSERT_TRUE(record.LogRecord());
        EXPECT_EQ(SizeOnDisk(path), step.onDisk) << "after a write of " << step.bytes;
        EXPECT_EQ(record.m_bytesSinceFlush, step.counter);
    }
}

TEST(DataRecordLog, FlushesAfterMoreThanTheIntervalIncludingAcrossATickWrap)
{
    ManualClock clock;
    ClockScope scope(clock);
    TempDir dir;
    const std::string path = dir.File("log.txt");
    SizedRecord record;
    record.bytes = 10;

    // (last-flush tick set before the call, ms the clock advances, flushed?)
    struct Case {
        DWORD lastFlush;
        std::int64_t advance;
        bool flushed;
    };
    const Case cases[] = {
        {0, 30000, false},
        {0, 30001, true},
        {0xFFFFFFF0u, 29000, false},   // 29016 ms since the flush, across the wrap
        {0xFFFFFFF0u, 30000, true},    // 30016 ms
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(record.OpenLog(path, false));
        ManualClock fresh;
        ClockScope freshScope(fresh);
        record.m_lastFlush.m_tick = c.lastFlush;
        fresh.Advance(c.advance);
        ASSERT_TRUE(record.LogRecord());
        EXPECT_EQ(SizeOnDisk(path), c.flushed ? 10u : 0u) << c.lastFlush << " + " << c.advance;
        if (c.flushed) {
            EXPECT_EQ(record.m_lastFlush.m_tick, CTickCount::Now());
            EXPECT_EQ(record.m_bytesSinceFlush, 0u);
        }
        record.CloseLog();
    }
}

TEST(DataRecordLog, AppendKeepsTheFileAndWritesAtItsEnd)
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", "kept\r\n");
    SizedRecord record;
    record.bytes = 3;
    record.m_headerWritten = 1;
    ASSERT_TRUE(record.OpenLog(path, true));
    EXPECT_EQ(record.m_headerWritten, 0);
    ASSERT_TRUE(record.LogRecord());
    ASSERT_TRUE(record.CloseLog());
    EXPECT_EQ(TempDir::Read(path), "kept\r\nxxx");

    ASSERT_TRUE(record.OpenLog(path, false));
    record.CloseLog();
    EXPECT_EQ(TempDir::Read(path), "");
}

TEST(DataRecordLog, DiskFullClosesTheLogAndLaterCallsFailAtOnce)
{
    TempDir dir;
    const std::string path = dir.File("full.log");
    testsupport::FullDisk full(path);
    SizedRecord record;
    record.bytes = 3000;
    ASSERT_TRUE(record.OpenLog(path, false));
    EXPECT_FALSE(record.LogRecord());
    EXPECT_FALSE(record.IsLogOpen());
    EXPECT_FALSE(record.LogRecord());
    EXPECT_EQ(record.calls, 1);
    // The lock is free: another thread can take it.
    std::thread other([&] { EXPECT_TRUE(record.m_lock.try_lock()); record.m_lock.unlock(); });
    other.join();
}

// Runs in a child process whose files can grow to 4000 bytes only: the first
// flush (3000 bytes) succeeds, the next one fails. Exits 0 when the failed
// write closed the log.
[[noreturn]] void WriteIntoSmallFile(const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4000;
    setrlimit(RLIMIT_FSIZE, &limit);
    SizedRecord record;
    if (!record.OpenLog(path, false))
        _exit(10);
    for (int i = 0; i < 3; ++i)
        if (!record.LogRecord())
            _exit(11);
    record.fill = 'y';
    record.bytes = 2100;   // over the threshold: flushed, and too much for the file
    if (record.LogRecord())
        _exit(12);
    if (record.IsLogOpen())
        _exit(13);
    _exit(0);
}

TEST(DataRecordLogDeathTest, FailedWriteKeepsWhatWasFlushedBefore)
{
    TempDir dir;
    const std::string path = dir.File("log.txt");
    EXPECT_EXIT(WriteIntoSmallFile(path), ::testing::ExitedWithCode(0), "");
    const std::string content = TempDir::Read(path);
    ASSERT_GE(content.size(), 3000u);
    EXPECT_EQ(content.substr(0, 3000), std::string(3000, 'x'));
}

TEST(DataRecordLog, BaseFormatterWritesNothingButCounts)
{
    TempDir dir;
    const std::string path = dir.File("log.txt");
    CTensionData record;   // keeps the base formatter
    ASSERT_TRUE(record.OpenLog(path, false));
    EXPECT_TRUE(record.LogRecord());
    record.CloseLog();
    EXPECT_EQ(TempDir::Read(path), "");
}

TEST(ScourData, SetupTakesCountsAndClearsTheArrays)
{
    CScourData scour;
    EXPECT_DOUBLE_EQ(scour.m_firstRange, 0.1);
    EXPECT_DOUBLE_EQ(scour.m_rangeStep, 0.15);
    EXPECT_EQ(scour.m_samples, 10);
    EXPECT_EQ(scour.m_beams, 4);
    scour.m_profile[511] = 3.0;
    scour.m_beamValues[3] = 1.0;
    scour.m_beamNumbersAndAngles[11] = 2.0;
    scour.Setup(64, 3, true);
    EXPECT_EQ(scour.m_samples, 64);
    EXPECT_EQ(scour.m_beams, 3);
    EXPECT_EQ(scour.m_fixedGeometry, 1);
    EXPECT_EQ(scour.m_profile[511], 0.0);
    EXPECT_EQ(scour.m_beamValues[3], 0.0);
    EXPECT_EQ(scour.m_beamNumbersAndAngles[11], 0.0);
}

}  // namespace
