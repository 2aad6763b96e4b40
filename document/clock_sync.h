// Synchronisation of the instrument clock during a collection: the
// instrument is taken into command mode, its clock read and, when it is more
// than 10 s off the computer's, set to the computer's time; a measuring
// instrument is then told to continue.
#pragma once

#include <string>

#include "document/color_scheme.h"
#include "platform/calendar.h"
#include "platform/win_types.h"

// What synchronisation needs of the instrument link.
class ClockSyncLink {
public:
    virtual ~ClockSyncLink() = default;
    // The link's message boxes on (true) or off; returns the previous state.
    virtual bool SetMessages(bool on) = 0;
    virtual bool IsPortOpen() = 0;
    virtual bool OpenPort() = 0;
    // 1 measuring, 2 command mode, 4 data retrieval, 5 confirmation after a
    // break; anything else is not usable.
    virtual WORD QueryState() = 0;
    // Takes a measuring instrument into command mode (through the data
    // retrieval mode command).
    virtual bool EnterCommandMode() = 0;
    // Reads the instrument clock; seconds is the difference between the
    // computer's clock and the instrument's.
    virtual bool ReadClockDifference(double& seconds) = 0;
    virtual bool SetClock(const SYSTEMTIME& time) = 0;
    // The continue command "CO".
    virtual void SendContinue() = 0;
    // Whether the instrument keeps UTC.
    virtual bool UsesUtc() = 0;
};

struct ClockSyncResult {
    bool ok = false;
    bool clockSet = false;
    std::string text;     // for the status bar's notice pane
    COLORREF textColor = 0;
    COLORREF background = 0;
};

ClockSyncResult SynchronizeClock(ClockSyncLink& link, plat::Clock& clock);

class CXqComm;

// The instrument link as synchronisation uses it; a closed port is opened
// by its name.
class XqClockLink final : public ClockSyncLink {
public:
    XqClockLink(CXqComm& comm, std::string portName) : comm_(comm), portName_(std::move(portName)) {}
    bool SetMessages(bool on) override;
    bool IsPortOpen() override;
    bool OpenPort() override;
    WORD QueryState() override;
    bool EnterCommandMode() override;
    bool ReadClockDifference(double& seconds) override;
    bool SetClock(const SYSTEMTIME& time) override;
    void SendContinue() override;
    bool UsesUtc() override;

private:
    CXqComm& comm_;
    std::string portName_;
};
