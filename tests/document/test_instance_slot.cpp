// Instance numbers held by lock files: the lowest free slot, freed when the
// holder exits or dies.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/instance_slot.h"
#include "support/temp_dir.h"

namespace {

TEST(InstanceSlot, CopiesTakeTheLowestFreeSlot)
{
    testsupport::TempDir dir;
    InstanceSlot first(dir.Path().string());
    InstanceSlot second(dir.Path().string());
    EXPECT_EQ(first.Acquire(), 0);
    EXPECT_EQ(second.Acquire(), 1);
    first.Release();
    InstanceSlot third(dir.Path().string());
    EXPECT_EQ(third.Acquire(), 0);
    InstanceSlot fourth(dir.Path().string());
    EXPECT_EQ(fourth.Acquire(), 2);
}

// A slot held by another process is taken; it comes free when that process
// is killed without a chance to clean up.
TEST(InstanceSlot, AKilledCopyFreesItsSlot)
{
    testsupport::TempDir dir;
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceSlot slot(dir.Path().string());
        char n = static_cast<char>(slot.Acquire());
        (void)!write(toParent[1], &n, 1);
        char wait = 0;
        (void)!read(toChild[0], &wait, 1);
        _exit(0);
    }
    char childSlot = -1;
    ASSERT_EQ(read(toParent[0], &childSlot, 1), 1);
    EXPECT_EQ(childSlot, 0);
    {
        InstanceSlot mine(dir.Path().string());
        EXPECT_EQ(mine.Acquire(), 1);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    InstanceSlot after(dir.Path().string());
    EXPECT_EQ(after.Acquire(), 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}

TEST(InstanceSlot, SectionNames)
{
    EXPECT_EQ(SettingsSection(0), "Settings");
    EXPECT_EQ(SettingsSection(1), "Settings1");
    EXPECT_EQ(SettingsSection(12), "Settings12");
}

TEST(InstanceSlot, UnusableFolderGivesNoSlot)
{
    InstanceSlot slot("/nonexistent/folder/for/locks");
    EXPECT_EQ(slot.Acquire(), -1);
}

}  // namespace
