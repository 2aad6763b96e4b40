// The rules of the disk-recording file settings, without a screen.
#include <gtest/gtest.h>

#include "dialogs/disk_files_rules.h"

namespace {

TEST(DiskFilesRules, ChoicesAndEnabledControls)
{
    // The choices stand in the order ASCII, spectrum, append, automatic name, limit, stop at the
    // limit, marker. In "limit with new files" the limit is on and stop is off, so append and
    // marker go from 1 to 0 and the automatic name from 0 to 1. The enabled flags run spectrum,
    // automatic name, limit, append, marker.
    struct Case {
        const char* name;
        DiskFilesChoices in;
        DiskFilesChoices out;
        DiskFilesEnabled enabled;
    } cases[] = {
        {"no limit, append with marker", {1, 1, 1, 0, 0, 0, 1}, {1, 1, 1, 0, 0, 0, 1}, {true, true, false, true, true}},
        {"ASCII off keeps the spectrum mark", {0, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0},
         {false, true, false, true, false}},
        {"limit with new files", {1, 0, 1, 0, 1, 0, 1}, {1, 0, 0, 1, 1, 0, 0}, {true, false, true, false, false}},
        {"limit then stop", {1, 0, 1, 0, 1, 1, 1}, {1, 0, 0, 0, 1, 1, 0}, {true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rules change the choices in place, so each case works on a copy.
        DiskFilesChoices choices = c.in;
        const DiskFilesEnabled e = ApplyDiskFilesRules(choices);
        EXPECT_EQ(choices.autoName, c.out.autoName);
        EXPECT_EQ(choices.append, c.out.append);
        EXPECT_EQ(choices.marker, c.out.marker);
        EXPECT_EQ(choices.waveSpectrum, c.out.waveSpectrum);
        EXPECT_EQ(e.waveSpectrum, c.enabled.waveSpectrum);
        EXPECT_EQ(e.autoName, c.enabled.autoName);
        EXPECT_EQ(e.limit, c.enabled.limit);
        EXPECT_EQ(e.append, c.enabled.append);
        EXPECT_EQ(e.marker, c.enabled.marker);
    }
}

TEST(DiskFilesRules, BaseNameOfTheChosenFile)
{
    EXPECT_EQ(BaseNameOfChosenFile("/data/run1.qmr"), "/data/run1");
    // Just the last extension is removed, so a dot inside the name survives.
    EXPECT_EQ(BaseNameOfChosenFile("/data/run1.2024.qmr"), "/data/run1.2024");
    EXPECT_EQ(BaseNameOfChosenFile("/data/run1"), "/data/run1");
    // A dot in a folder name is not taken for an extension.
    EXPECT_EQ(BaseNameOfChosenFile("/data.d/run1"), "/data.d/run1");
}

}  // namespace
