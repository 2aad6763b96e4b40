// The companion service's state from the system's service manager.
#include "service_link/service_manager.h"

#include <gtest/gtest.h>

#include "support/companion_standin.h"

namespace {

using brinemar::ServiceStateFromShow;
using brinemar::SystemdServiceManager;

TEST(BrinemarServiceState, MapsLoadAndActiveStates)
{
    struct Case {
        const char* text;
        int expected;
    };
    // The load state is decisive when the unit is not found or has a bad setting, giving -1;
    // otherwise the active state picks 1 to 4. The order of the lines does not matter and a
    // trailing carriage return is tolerated. Unknown states and missing keys give 0, and a key
    // must match from the start of its line, so "XLoadState" does not count.
    const Case cases[] = {
        {"LoadState=loaded\nActiveState=active\n", 4},
        {"ActiveState=active\nLoadState=loaded\n", 4},
        {"LoadState=loaded\nActiveState=reloading\n", 4},
        {"LoadState=loaded\nActiveState=activating\n", 2},
        {"LoadState=loaded\nActiveState=deactivating\n", 3},
        {"LoadState=loaded\nActiveState=inactive\n", 1},
        {"LoadState=loaded\nActiveState=failed\n", 1},
        {"LoadState=masked\nActiveState=inactive\n", 1},
        {"LoadState=not-found\nActiveState=inactive\n", -1},
        {"LoadState=bad-setting\nActiveState=inactive\n", -1},
        {"LoadState=loaded\r\nActiveState=active\r\n", 4},
        {"LoadState=loaded\nActiveState=something-new\n", 0},
        {"LoadState=loaded\n", 0},
        {"", 0},
        {"garbage without keys", 0},
        {"XLoadState=loaded\nActiveState=active\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ServiceStateFromShow(c.text), c.expected);
    }
}

TEST(BrinemarSystemd, AsksForTheServiceUnitByName)
{
    testsupport::CompanionFolder folder;
    std::string control = folder.Install("systemctl");
    folder.SetOutput("systemctl", "LoadState=loaded\nActiveState=active\n");
    SystemdServiceManager manager(control);
    EXPECT_EQ(manager.QueryState("BrinemarHauler"), 4);
    auto runs = folder.Runs("systemctl");
    ASSERT_EQ(runs.size(), 1u);
    // The "--" ends the options, so that a unit name beginning with a dash could not be read as
    // one. The ".service" ending is added to the plain name passed in.
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"show", "--property=LoadState", "--property=ActiveState", "--",
                                                      "BrinemarHauler.service"}));
}

TEST(BrinemarSystemd, UnreachableManagerIsMinusTwo)
{
    testsupport::CompanionFolder folder;
    std::string control = folder.Install("systemctl");
    // This text alone would give 4, as in the test before, so -2 has to come from the run having
    // failed.
    folder.SetOutput("systemctl", "LoadState=loaded\nActiveState=active\n");
    folder.SetError("systemctl", "System has not been booted with systemd as init system (PID 1). Can't operate.\n");
    folder.SetExit("systemctl", 1);
    EXPECT_EQ(SystemdServiceManager(control).QueryState("BrinemarHauler"), -2);
    // A control program that cannot be started gives the same result as one that reports failure.
    EXPECT_EQ(SystemdServiceManager(folder.Dir().File("no-systemctl")).QueryState("BrinemarHauler"), -2);
}

TEST(BrinemarSystemd, ReplacedManagerIsTheOneAsked)
{
    // Answers 3 only for the exact name, which shows that the name is passed on unchanged.
    struct Fixed : brinemar::ServiceManager {
        int QueryState(const std::string& name) override { return name == "BrinemarHauler" ? 3 : 0; }
    } fixed;
    // The manager is a local object, so it must be taken out again before the test ends. The check
    // in between is an EXPECT, which lets the reset run even if it fails.
    brinemar::SetServiceManager(&fixed);
    EXPECT_EQ(brinemar::GetServiceManager().QueryState("BrinemarHauler"), 3);
    brinemar::SetServiceManager(nullptr);
    // A null pointer does not leave the manager empty: the getter still returns a reference, now
    // to another object.
    EXPECT_NE(&brinemar::GetServiceManager(), &fixed);
}

}  // namespace
