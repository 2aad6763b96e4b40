/*
 * Runs one clock synchronisation over a ClockSyncLink and turns the outcome into a text with
 * colours. SynchronizeClock silences the link's messages around Run, which opens the port if
 * needed, enters command mode, compares the clocks, sets the instrument's clock when it is far
 * enough off and resumes measuring. XqClockLink implements the link's steps on the serial port
 * object.
 */
#include "document/clock_sync.h"

#include "document/app_timing.h"
#include "comm/xq_comm.h"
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
        // An unlisted state, such as 3, ends the attempt before anything is sent to change the
        // mode.
        if (state != kStateMeasuring && state != kStateDataRetrieval && state != kStateConfirm)
            return false;
        if (!link.EnterCommandMode())
            return false;
    }
    bool ok = true;
    double difference = 0.0;
    // A failed read or set is only noted in ok, because returning here would skip the continue
    // command below.
    if (!link.ReadClockDifference(difference)) {
        ok = false;
    } else if (ClockNeedsSetting(difference)) {
        // The time is taken just before it is sent, as UTC or local time to match the port's time
        // stamp setting.
        ok = link.SetClock(link.UsesUtc() ? clock.UtcNow() : clock.LocalNow());
        clockSet = ok;
    }
    // An instrument found in command mode stays there; one taken out of another state is told to
    // go on.
    if (state != kStateCommand)
        link.SendContinue();
    return ok;
}

}  // namespace

ClockSyncResult SynchronizeClock(ClockSyncLink& link, plat::Clock& clock)
{
    // The previous setting is kept and put back after Run, whatever its result.
    bool messages = link.SetMessages(false);
    ClockSyncResult result;
    result.ok = Run(link, clock, result.clockSet);
    link.SetMessages(messages);
    SYSTEMTIME utc = clock.UtcNow();
    // Success covers a clock that needed no correction as well; clockSet tells the two apart. The
    // time shown is UTC even when local time was sent.
    unsigned id = result.ok ? IDS_CLOCK_SET : IDS_CLOCK_SYNC_FAILED;
    result.text = plat::Format(plat::LoadString(id).c_str(), utc.wHour, utc.wMinute, utc.wSecond);
    if (result.ok) {
        result.textColor = 0x000000;
        result.background = 0x00FF00;
    } else {
        result.textColor = 0xFFFFFF;
        result.background = 0x0000FF;
    }
    return result;
}

bool XqClockLink::SetMessages(bool on)
{
    // The exchange stores the new setting and returns the old one in one step.
    return comm_.m_showErrors.exchange(on ? 1 : 0) != 0;
}

bool XqClockLink::IsPortOpen()
{
    return comm_.IsOpen();
}

bool XqClockLink::OpenPort()
{
    return comm_.Open(portName_) != 0;
}

WORD XqClockLink::QueryState()
{
    WORD state = comm_.QueryState();
    // The port object's own record of the state is updated along with the answer.
    comm_.m_state = state;
    return state;
}

bool XqClockLink::EnterCommandMode()
{
    // Through the data-retrieval mode, in which the clock can be read and set.
    return comm_.SetDataRetMode() != 0;
}

bool XqClockLink::ReadClockDifference(double& seconds)
{
    // A return of 0.0 counts as a failed read; the difference is then left untouched.
    if (comm_.GetClock() == 0.0)
        return false;
    seconds = comm_.m_clockDifference;
    return true;
}

bool XqClockLink::SetClock(const SYSTEMTIME& time)
{
    return comm_.SetClock(time) != 0;
}

void XqClockLink::SendContinue()
{
    // The result is ignored, so a failed continue does not change what the synchronisation
    // reports.
    comm_.SendCommand(TRUE, comm_.m_cmdTimeout, CXqComm::BuildCommand("CO"), nullptr, 0, TRUE);
}

bool XqClockLink::UsesUtc()
{
    return comm_.m_utcTimeStamps != 0;
}
