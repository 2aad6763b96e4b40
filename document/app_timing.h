// The program's timing rules: the delay of the automatic-start timer and
// when the instrument clock is next synchronised during a collection.
#pragma once

#include <cstdint>
#include <span>

// Seconds from minute:second of the hour to 5 s before the next minute that
// is a multiple of n (always after the current minute).
int AutoStartDelaySeconds(int n, int minute, int second);

// Whether a record that arrived during a collection arms the clock
// synchronisation, and with which delay. user is the instrument's user
// configuration record (512 bytes; shorter records schedule nothing).
struct ClockSyncPlan {
    bool arm = false;
    unsigned delayMs = 0;
};
ClockSyncPlan PlanClockSync(std::span<const std::uint8_t> user, unsigned recordId, std::int64_t now,
                            std::int64_t lastSync, int intervalMinutes);

// The part of a clock difference (seconds) that synchronisation looks at:
// whole seconds, reduced modulo one hour with its sign kept.
int ReducedClockDifference(double seconds);
// True when that difference is large enough to correct (more than 10 s
// either way).
bool ClockNeedsSetting(double seconds);
