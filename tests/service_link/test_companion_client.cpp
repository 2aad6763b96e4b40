// Running a companion program: path, working folder, exit code, start failures.
#include "service_link/companion_client.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/companion_standin.h"

namespace {

namespace fs = std::filesystem;
using brinemar::ProgramPath;
using brinemar::RunCompanionClient;
using testsupport::CompanionFolder;

TEST(BrinemarProgramPath, JoinsFolderAndFileName)
{
    struct Case {
        const char* folder;
        const char* expected;
    };
    // The separator is added only where the folder lacks one, so both spellings give the same
    // path.
    const Case cases[] = {
        {"/opt/brinemar/", "/opt/brinemar/prog"},
        {"/opt/brinemar", "/opt/brinemar/prog"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramPath("prog", c.folder), c.expected) << c.folder;
    // Relative folders and none at all name a file under the working folder,
    // never one found through the search path.
    EXPECT_EQ(ProgramPath("prog", "sub"), (fs::current_path() / "sub" / "prog").string());
    EXPECT_EQ(ProgramPath("prog", ""), (fs::current_path() / "prog").string());
}

TEST(BrinemarRunClient, ReturnsTheExitCodeAndEverythingPrinted)
{
    CompanionFolder folder;
    folder.SetOutput(CompanionFolder::kClient, "out\n");
    folder.SetError(CompanionFolder::kClient, "err\n");
    folder.SetExit(CompanionFolder::kClient, 3);
    // Starts non-empty to show that the call replaces the text instead of appending to it.
    std::string output = "stale";
    // The blank must not split the first argument, and the empty second one must still reach the
    // program.
    EXPECT_EQ(RunCompanionClient(CompanionFolder::kClient, {"a b", ""}, folder.Folder(), output), 3);
    EXPECT_EQ(output, "out\nerr\n");
    auto runs = folder.Runs(CompanionFolder::kClient);
    // Stops the test here when the count is wrong, since runs[0] below would otherwise be out of
    // range.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"a b", ""}));
    // Resolves symbolic links in the temporary folder's path, so that it compares equal to a
    // working folder reported in resolved form.
    EXPECT_EQ(fs::path(runs[0].cwd), fs::canonical(folder.Folder()));
}

TEST(BrinemarRunClient, ProgramThatCannotStartGivesANonZeroCodeAndAReason)
{
    CompanionFolder folder;
    folder.Uninstall(CompanionFolder::kClient);
    // Run as a script this would exit with 0, so a non-zero code shows that it was not started.
    folder.Dir().Write("not-executable", "#!/bin/sh\nexit 0\n");
    // Three different start failures: the program was removed, the folder does not exist, and the
    // file exists but was given no execute permission.
    const std::pair<std::string, std::string> cases[] = {
        {CompanionFolder::kClient, folder.Folder()},
        {CompanionFolder::kService, folder.Dir().File("missing")},
        {"not-executable", folder.Folder()},
    };
    for (const auto& [program, dir] : cases) {
        SCOPED_TRACE(program + " in " + dir);
        std::string output = "stale";
        EXPECT_NE(RunCompanionClient(program, {"count"}, dir, output), 0);
        EXPECT_FALSE(output.empty());
        // Together with the check above, this proves that a reason was written over the old text.
        EXPECT_NE(output, "stale");
    }
}

}  // namespace
