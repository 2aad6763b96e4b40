// The serial-port settings' rate lists, without a screen.
#include <gtest/gtest.h>

#include "dialogs/comm_dlg_rules.h"

namespace {

// Checks the length of the rate lists for all four pairs of driver and mode, then how a list index
// is turned back into a rate, with no dialog or application involved.
TEST(SerialRates, ListsByDriverAndMode)
{
    struct Case {
        bool fast, expert;
        std::size_t baud, recorder;
    } cases[] = {{false, false, 10, 10}, {false, true, 10, 10}, {true, false, 10, 12}, {true, true, 12, 12}};
    for (const Case& c : cases) {
        const SerialRateLists l = MakeSerialRateLists(c.fast, c.expert);
        EXPECT_EQ(l.baud.size(), c.baud);
        EXPECT_EQ(l.recorder.size(), c.recorder);
        EXPECT_EQ(RateIndex(l.recorder, 1250000), -1);
    }
}

TEST(SerialRates, MissingSelectionKeepsThePreviousRate)
{
    const SerialRateLists l = MakeSerialRateLists(false, false);
    EXPECT_EQ(RateIndex(l.baud, 600000), -1);
    EXPECT_EQ(RateAtSelection(l.baud, -1, 600000), 600000);
    EXPECT_EQ(RateAtSelection(l.baud, RateIndex(l.baud, 115200), 9600), 115200);
    // Index 99 lies past the ten entries and is handled like -1: the previous rate, 9600, comes
    // back.
    EXPECT_EQ(RateAtSelection(l.baud, 99, 9600), 9600);
}

}  // namespace
