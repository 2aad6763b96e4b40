// Automatic-start delay, clock-synchronisation scheduling and the clock
// difference that synchronisation corrects.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "document/app_timing.h"

namespace {

// The target is the next multiple of n strictly after the current minute, less five seconds: at
// 30:00 with n = 15 it is 44:55, 895 s away. If that moment has passed, one minute is added, not a
// whole interval: 44:58 gives -3 + 60 = 57. The multiple is not wrapped at the hour, so n = 7 at
// 59:59 aims for 62:55.
TEST(AutoStartDelay, NextMultipleOfTheIntervalFiveSecondsEarly)
{
    struct Case {
        int n, minute, second, delay;
    };
    const Case cases[] = {
        {10, 20, 30, 565},  // 12:20:30 -> 12:29:55
        {15, 30, 0, 895},   // 10:30:00 -> 10:44:55
        {15, 44, 50, 5},    // 10:44:50 -> 10:44:55
        {15, 44, 58, 57},   // 10:44:58 -> 10:45:55
        {1, 44, 57, 58},    // not -2
        {1, 0, 0, 55},
        {59, 58, 0, 55},    // next = 59
        {7, 59, 59, 176},   // next = 63, past the hour
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoStartDelaySeconds(c.n, c.minute, c.second), c.delay)
            << c.n << " at " << c.minute << ":" << c.second;
}

std::array<std::uint8_t, 512> User()
{
    return {};
}

// Low byte first; bits above the sixteenth are dropped. The caller keeps at + 1 below 512, as
// operator[] does not check.
void PutWord(std::array<std::uint8_t, 512>& u, std::size_t at, unsigned v)
{
    u[at] = static_cast<std::uint8_t>(v);
    u[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(ClockSyncSchedule, WaveBurstDurationSetsTheDelay)
{
    struct Case {
        unsigned samples, rateWord;
        unsigned delayMs;
    };
    // The delay is the burst's length in whole seconds plus 10 s: 2048 samples at 2 Hz give 1024 +
    // 10, and 1024 / 0.75 = 1365.33 is cut to 1365 first.
    const Case cases[] = {
        {2048, 0x0002, 1034000},  // 2 Hz
        {1024, 0x0040, 1375000},  // 0.75 Hz: 1365 + 10
        {1024, 0x0000, 1034000},  // 1 Hz
    };
    for (const Case& c : cases) {
        auto u = User();
        u[58] = 0x02;
        PutWord(u, 436, c.rateWord);
        PutWord(u, 446, c.samples);
        PutWord(u, 54, 3600);  // burst interval
        ClockSyncPlan plan = PlanClockSync(u, 0x31, 10000, 0, 120);
        EXPECT_TRUE(plan.arm) << c.samples;
        EXPECT_EQ(plan.delayMs, c.delayMs) << c.samples;
    }
}

TEST(ClockSyncSchedule, IdleTimeAndIntervalDecide)
{
    struct Case {
        unsigned word38, word16;
        std::int64_t now, last;
        bool arm;
    };
    // Idle time is word 38 less word 16 and has to be signed: 60 - 900 taken as unsigned would be
    // huge and would arm.
    const Case cases[] = {
        {900, 60, 7200, 0, true},    // idle 840
        {90, 60, 7200, 0, false},    // idle 30 is not enough
        {900, 60, 7199, 0, false},   // less than 120 minutes since the last one
        {60, 900, 7200, 0, false},   // negative idle
    };
    for (const Case& c : cases) {
        auto u = User();
        PutWord(u, 38, c.word38);
        PutWord(u, 16, c.word16);
        ClockSyncPlan plan = PlanClockSync(u, 0x20, c.now, c.last, 120);
        EXPECT_EQ(plan.arm, c.arm) << c.word38 << " " << c.word16 << " " << c.now;
        // The delay is filled in even when nothing is armed, so arm alone tells whether to
        // schedule.
        EXPECT_EQ(plan.delayMs, 5000u);
    }
    // A record other than a wave header uses the profile rule even in wave mode.
    auto u = User();
    u[58] = 0x02;
    PutWord(u, 38, 900);
    PutWord(u, 16, 60);
    EXPECT_EQ(PlanClockSync(u, 0x20, 7200, 0, 120).delayMs, 5000u);
    // A short record schedules nothing.
    std::array<std::uint8_t, 100> shortRecord{};
    EXPECT_FALSE(PlanClockSync(shortRecord, 0x20, 7200, 0, 120).arm);
}

TEST(ClockDifference, ReducedModuloAnHourAndCorrectedBeyondTenSeconds)
{
    struct Case {
        double seconds;
        int reduced;
        bool set;
    };
    // The fraction and whole hours go before the limit is applied: 10.9 becomes 10 and is left
    // alone, 7211 becomes 11 and is corrected. The sign survives.
    const Case cases[] = {
        {3605.0, 5, false}, {-30.0, -30, true}, {11.0, 11, true}, {10.9, 10, false},
        {-10.0, -10, false}, {-11.5, -11, true}, {7211.0, 11, true}, {0.0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReducedClockDifference(c.seconds), c.reduced) << c.seconds;
        EXPECT_EQ(ClockNeedsSetting(c.seconds), c.set) << c.seconds;
    }
}

}  // namespace
