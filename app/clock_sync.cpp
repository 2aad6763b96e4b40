/*
 * Compares the instrument's clock with the computer's, sets it when the difference calls for it,
 * and turns the outcome into a coloured status text. SynchronizeClock wraps Run with the link's
 * messages switched off, and Run puts a measuring instrument back to work afterwards.
 */
#include "app/clock_sync.h"

#include "app/app_timing.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

constexpr WORD kStateMeasuring = 1;
constexpr WORD kStateCommand = 2;
constexpr WORD kStateDataRetrieval = 4;
constexpr WORD kStateConfirm = 5;

// Runs the steps; leaves a measuring instrument measuring again on every
// path once it was taken into command mode.
bool Run(ClockSyncLink& link, plat::Clock& clock, bool& clockSet)
{
    if (!link.IsPortOpen() && !link.OpenPort())
        return false;
    WORD state = link.QueryState();
    if (state != kStateCommand) {
        // In any other state the attempt ends here, before a mode change is asked for.
        if (state != kStateMeasuring && state != kStateDataRetrieval && state != kStateConfirm)
            return false;
        if (!link.EnterCommandMode())
            return false;
    }
    bool ok = true;
    double difference = 0.0;
    if (!link.ReadClockDifference(difference)) {
        ok = false;
    } else if (ClockNeedsSetting(difference)) {
        // When the difference needs no setting, clockSet stays false while ok is still true.
        ok = link.SetClock(link.UsesUtc() ? clock.UtcNow() : clock.LocalNow());
        clockSet = ok;
    }
    // Goes by the state read at the start: an instrument found in command mode stays there.
    if (state != kStateCommand)
        link.SendContinue();
    return ok;
}

}  // namespace

ClockSyncResult SynchronizeClock(ClockSyncLink& link, plat::Clock& clock)
{
    bool messages = link.SetMessages(false);
    ClockSyncResult result;
    result.ok = Run(link, clock, result.clockSet);
    link.SetMessages(messages);
    SYSTEMTIME utc = clock.UtcNow();
    unsigned id = result.ok ? IDS_CLOCK_SET : IDS_CLOCK_SYNC_FAILED;
    result.text = plat::Format(plat::LoadString(id).c_str(), utc.wHour, utc.wMinute, utc.wSecond);
    if (result.ok) {
        // Colours are 0xBBGGRR: black on green here, white on red below.
        result.textColor = 0x000000;
        result.background = 0x00FF00;
    } else {
        result.textColor = 0xFFFFFF;
        result.background = 0x0000FF;
    }
    return result;
}
