/*
 * Pure calculations on numbers and a raw configuration record, with no timer, clock or port of
 * their own: callers pass the times in and act on the results. PlanClockSync decodes the record
 * through Word and Long, and ClockNeedsSetting builds on ReducedClockDifference.
 */
#include "document/app_timing.h"

#include <cstdlib>

namespace {

// Low byte first. Nothing checks the bounds here; the 512-byte test in PlanClockSync covers the
// offsets used.
unsigned Word(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<unsigned>(b[at] | (b[at + 1] << 8));
}

std::int32_t Long(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
                                     (static_cast<std::uint32_t>(b[at + 2]) << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

}  // namespace

// With n = 5 at 12:30 the next multiple is minute 15, so the delay is 900 - 750 - 5 = 145 s. An n
// below 1 becomes 1, which avoids a remainder by zero.
int AutoStartDelaySeconds(int n, int minute, int second)
{
    if (n < 1)
        n = 1;
    int now = 60 * minute + second;
    int next = minute + (n - minute % n);
    int delay = 60 * next - now - 5;
    if (delay < 0)
        delay += 60;
    return delay;
}

ClockSyncPlan PlanClockSync(std::span<const std::uint8_t> user, unsigned recordId, std::int64_t now,
                            std::int64_t lastSync, int intervalMinutes)
{
    ClockSyncPlan plan;
    if (user.size() < 512)
        return plan;
    std::int64_t idle = 0;
    if ((user[58] & 0x02) != 0 && recordId == 0x31) {
        unsigned rateWord = Word(user, 436);
        // Bit 0x40 wins when both bits are set. A length word of 600 at rate 2.0 lasts 300 s,
        // giving a delay of 310000 ms.
        double rate = (rateWord & 0x40) != 0 ? 0.75 : (rateWord & 0x02) != 0 ? 2.0 : 1.0;
        auto duration = static_cast<std::int64_t>(Word(user, 446) / rate);
        plan.delayMs = static_cast<unsigned>((duration + 10) * 1000);
        idle = Long(user, 54) - duration;
    } else {
        plan.delayMs = 5000;
        // Widened to signed 64 bits first, so a negative difference stays negative and does not
        // arm.
        idle = static_cast<std::int64_t>(Word(user, 38)) - Word(user, 16);
    }
    plan.arm = idle > 30 && now - lastSync >= static_cast<std::int64_t>(intervalMinutes) * 60;
    return plan;
}

int ReducedClockDifference(double seconds)
{
    // The cast drops the fraction towards zero: 3605.9 becomes 3605 and then 5, and -3605.9
    // becomes -5. A clock off by whole hours therefore counts as correct.
    auto whole = static_cast<long long>(seconds);
    return static_cast<int>(whole % 3600);
}

bool ClockNeedsSetting(double seconds)
{
    return std::abs(ReducedClockDifference(seconds)) > 10;
}
