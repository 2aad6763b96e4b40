// Clock synchronisation steps against a scripted link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/clock_sync.h"
#include "comm/xq_comm.h"
#include "config/instrument_clock.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/time_fixtures.h"

namespace {

// Records the steps that act on the link, in order, and answers each from a preset field.
// IsPortOpen, QueryState and UsesUtc leave no entry in calls, so an expected list says nothing
// about when or how often they are asked.
class FakeLink : public ClockSyncLink {
public:
    bool SetMessages(bool on) override
    {
        // The earlier setting is returned so that a caller can put it back afterwards.
        bool old = messages;
        messages = on;
        calls.push_back(on ? "messages on" : "messages off");
        return old;
    }
    bool IsPortOpen() override { return portOpen; }
    bool OpenPort() override
    {
        calls.push_back("open");
        // A successful open also changes what IsPortOpen reports from then on; a failed one leaves
        // the port closed.
        portOpen = openWorks;
        return openWorks;
    }
    WORD QueryState() override { return state; }
    bool EnterCommandMode() override
    {
        calls.push_back("command mode");
        return enterWorks;
    }
    bool ReadClockDifference(double& seconds) override
    {
        calls.push_back("read clock");
        // The difference is written even when the read is set to fail, so only the return value
        // tells whether it may be used.
        seconds = difference;
        return readWorks;
    }
    bool SetClock(const SYSTEMTIME& time) override
    {
        calls.push_back("set clock");
        // The time is kept even for a failing set, which lets a test see what was sent.
        setTo = time;
        return setWorks;
    }
    void SendContinue() override { calls.push_back("CO"); }
    bool UsesUtc() override { return utc; }

    bool messages = true;
    bool portOpen = true;
    bool openWorks = true;
    WORD state = 2;
    bool enterWorks = true;
    double difference = 0;
    bool readWorks = true;
    bool setWorks = true;
    bool utc = false;
    SYSTEMTIME setTo{};
    std::vector<std::string> calls;
};

// A frozen clock whose local and UTC times differ by exactly two hours, so the hour alone (14 or
// 12) shows which one was used. Sleep returns at once and the tick count stays at 0.
class TwoZoneClock : public plat::Clock {
public:
    SYSTEMTIME LocalNow() override { return testsupport::MakeSystemTime(2026, 5, 4, 14, 7, 9); }
    SYSTEMTIME UtcNow() override { return testsupport::MakeSystemTime(2026, 5, 4, 12, 7, 9); }
    std::uint64_t TickCount() override { return 0; }
    void Sleep(unsigned) override {}
};

using Calls = std::vector<std::string>;

TEST(ClockSync, StepsByStateAndDifference)
{
    struct Case {
        const char* what;
        WORD state;
        double difference;
        bool openPort;
        bool openWorks, enterWorks, readWorks, setWorks;
        bool ok;
        Calls calls;  // between the two message switches
    };
    // State 2 is already command mode, so it needs neither the switch nor "CO". States 1, 4 and 5
    // are taken into command mode first, and once that has worked "CO" follows even if the read or
    // the set fails; otherwise the instrument would be left in command mode. If the switch itself
    // fails, no "CO" is sent. An hour and 5 s counts as 5 s, so the clock is not set.
    const Case cases[] = {
        {"command mode, small difference", 2, 5, true, true, true, true, true, true, {"read clock"}},
        {"command mode, an hour and 5 s", 2, 3605, true, true, true, true, true, true, {"read clock"}},
        {"measuring, 30 s ahead", 1, 30, true, true, true, true, true, true,
         {"command mode", "read clock", "set clock", "CO"}},
        {"measuring, 30 s behind", 1, -30, true, true, true, true, true, true,
         {"command mode", "read clock", "set clock", "CO"}},
        {"retrieval mode, 11 s", 4, 11, true, true, true, true, true, true,
         {"command mode", "read clock", "set clock", "CO"}},
        {"confirmation, set fails", 5, 40, true, true, true, true, false, false,
         {"command mode", "read clock", "set clock", "CO"}},
        {"measuring, read fails", 1, 0, true, true, true, false, true, false, {"command mode", "read clock", "CO"}},
        {"measuring, command mode fails", 1, 0, true, true, false, true, true, false, {"command mode"}},
        {"unknown state", 3, 0, true, true, true, true, true, false, {}},
        {"port closed and opens", 2, 0, false, true, true, true, true, true, {"open", "read clock"}},
        {"port closed and does not open", 2, 0, false, false, true, true, true, false, {"open"}},
    };
    TwoZoneClock clock;
    for (const Case& c : cases) {
        // A new link for each row, so that calls and the port state start clean.
        FakeLink link;
        link.state = c.state;
        link.difference = c.difference;
        link.portOpen = c.openPort;
        link.openWorks = c.openWorks;
        link.enterWorks = c.enterWorks;
        link.readWorks = c.readWorks;
        link.setWorks = c.setWorks;
        ClockSyncResult r = SynchronizeClock(link, clock);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        // Messages are switched off first and on last on every path, failures included, so the
        // rows list only what lies between.
        Calls expected = {"messages off"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        expected.push_back("messages on");
        EXPECT_EQ(link.calls, expected) << c.what;
        EXPECT_TRUE(link.messages) << c.what;
    }
}

TEST(ClockSync, TextsColoursAndTimeZone)
{
    TwoZoneClock clock;
    FakeLink link;
    link.difference = 20;
    ClockSyncResult ok = SynchronizeClock(link, clock);
    // The notice shows the UTC time, although this link takes local time and is set to 14 hours.
    EXPECT_EQ(ok.text, "Clock set to PC time [12:07:09]");
    EXPECT_EQ(ok.textColor, 0x000000u);
    EXPECT_EQ(ok.background, 0x00FF00u);
    EXPECT_EQ(link.setTo.wHour, 14);  // local time

    FakeLink utcLink;
    utcLink.utc = true;
    utcLink.difference = 20;
    SynchronizeClock(utcLink, clock);
    EXPECT_EQ(utcLink.setTo.wHour, 12);

    FakeLink broken;
    // A state that has no handling of its own ends in the failure notice.
    broken.state = 9;
    ClockSyncResult failed = SynchronizeClock(broken, clock);
    EXPECT_EQ(failed.text, "Failed to synchronize clocks [12:07:09]");
    EXPECT_EQ(failed.textColor, 0xFFFFFFu);
    EXPECT_EQ(failed.background, 0x0000FFu);
}

// Against the simulated instrument: the clock is read in command mode, a
// measuring instrument is taken out of measuring and sent on again, and a
// clock more than 10 s off (ahead or behind) is set.
class SimulatorSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test talks to a port
        // that did not open.
        ASSERT_TRUE(inst.Ok());
        ASSERT_TRUE(comm.Open(inst.PortName()));
        ASSERT_TRUE(comm.Configure(9600, 8, 0, 0, 2, 5, 1000));
    }
    // The instrument's clock, offset seconds from the computer's.
    void SetInstrumentClock(int offset)
    {
        SYSTEMTIME now = plat::GetClock().LocalNow();
        // The shift is done in milliseconds since the epoch, so an offset that crosses midnight or
        // a month's end carries into the date.
        SYSTEMTIME st = plat::UnixMsToSystemTime(plat::SystemTimeToUnixMs(now) + offset * 1000LL);
        BcdClock clock;
        SystemTimeToBcdClock(clock, st);
        auto b = clock.Bytes();
        inst.Sim().SetClockBytes(std::string(b.begin(), b.end()));
    }
    // Seconds between the instrument's clock and the computer's now.
    double InstrumentOffset()
    {
        BcdClock clock;
        std::string b = inst.Sim().ClockBytes();
        clock.Read(ByteView(reinterpret_cast<const BYTE*>(b.data()), b.size()));
        SYSTEMTIME read{};
        BcdClockToSystemTime(0, read, clock);
        // Positive when the instrument is ahead. Dividing by 1000.0 keeps the fraction of a
        // second.
        return (plat::SystemTimeToUnixMs(read) - plat::SystemTimeToUnixMs(plat::GetClock().LocalNow())) / 1000.0;
    }

    // Members are destroyed in reverse order: the scope goes before the prompt it refers to, and
    // the link before the instrument at its other end.
    testsupport::SimulatedInstrument inst{testsupport::LineKind::InProcess, 10};
    CXqComm comm;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
};

TEST_F(SimulatorSync, InCommandModeASmallDifferenceStays)
{
    inst.Sim().SetState(2);
    SetInstrumentClock(-4);
    // Taken after the offset is applied; equal bytes at the end show that no new time was written.
    const std::string before = inst.Sim().ClockBytes();
    XqClockLink link(comm, inst.PortName());
    ClockSyncResult r = SynchronizeClock(link, plat::GetClock());
    EXPECT_TRUE(r.ok) << comm.m_errorText;
    EXPECT_FALSE(r.clockSet);
    EXPECT_EQ(inst.Sim().ClockBytes(), before);
    EXPECT_EQ(inst.Sim().State(), 2);
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(comm.m_showErrors.load(), 1);
}

TEST_F(SimulatorSync, AMeasuringInstrumentIsSetAndContinues)
{
    // Ten minutes either way: well past the 10 s limit and short of an hour, so the reduction
    // modulo an hour does not hide it.
    for (int offset : {600, -600}) {
        inst.Sim().SetState(1);
        SetInstrumentClock(offset);
        XqClockLink link(comm, inst.PortName());
        ClockSyncResult r = SynchronizeClock(link, plat::GetClock());
        EXPECT_TRUE(r.ok) << offset << " " << comm.m_errorText;
        EXPECT_TRUE(r.clockSet) << offset;
        EXPECT_LT(std::abs(InstrumentOffset()), 10.0) << offset;
        // "CO" is the last command sent; the simulator must have dealt with it before its state is
        // read.
        ASSERT_TRUE(inst.Sim().WaitIdle());
        EXPECT_EQ(inst.Sim().State(), 1) << offset;  // measuring again after "CO"
    }
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(SimulatorSync, AFailedSetStillLetsTheInstrumentContinue)
{
    inst.Sim().SetState(1);
    SetInstrumentClock(900);
    // The refusal hits the set command only, so entering command mode, reading the clock and "CO"
    // still work.
    inst.Sim().InjectFault({testsupport::InstrumentSimulator::Fault::Refuse, "SC", 5});
    XqClockLink link(comm, inst.PortName());
    ClockSyncResult r = SynchronizeClock(link, plat::GetClock());
    EXPECT_FALSE(r.ok);
    // Only the start of the text is compared, because the time in brackets comes from the real
    // clock.
    EXPECT_EQ(r.text.rfind("Failed to synchronize clocks [", 0), 0u);
    ASSERT_TRUE(inst.Sim().WaitIdle());
    EXPECT_EQ(inst.Sim().State(), 1);
    EXPECT_EQ(prompt.Count(), 0u);  // no message box, only the notice
}

}  // namespace
