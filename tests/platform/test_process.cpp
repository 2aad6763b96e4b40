#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "platform/write_signals.h"
#include "support/temp_dir.h"

using testsupport::TempDir;

TEST(Process, ArgumentsArriveVerbatimAndRunNothing)
{
    TempDir dir;
    const std::string marker = dir.File("ran");
    // Each of these would run "touch <marker>" if a shell saw it.
    const std::vector<std::string> hostile = {
        "two words",
        "\"quoted\" 'single'",
        "a; touch " + marker,
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "line1\nline2",
        "| touch " + marker,
        "> " + marker,
        "*",
        "",
    };
    std::vector<std::string> argv = {"printf", "[%s]\\n"};
    argv.insert(argv.end(), hostile.begin(), hostile.end());
    plat::ProcessResult r = plat::RunProcess(argv);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    std::string expected;
    for (const auto& h : hostile)
        expected += "[" + h + "]\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Process, ExitCodesStreamsAndTimeOut)
{
    plat::ProcessResult r = plat::RunProcess({"sh", "-c", "echo out; echo err >&2; exit 3"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");

    plat::ProcessOptions merged;
    merged.mergeStderr = true;
    r = plat::RunProcess({"sh", "-c", "echo out; echo err >&2"}, merged);
    EXPECT_EQ(r.out, "out\nerr\n");
    EXPECT_EQ(r.err, "");

    plat::ProcessOptions quick;
    quick.timeoutMs = 200;
    r = plat::RunProcess({"sleep", "10"}, quick);
    EXPECT_TRUE(r.timedOut);
    EXPECT_NE(r.exitCode, 0);

    // The program closes its output but keeps running: the time-out still holds.
    r = plat::RunProcess({"sh", "-c", "exec >&- 2>&-; sleep 10"}, quick);
    EXPECT_TRUE(r.timedOut);

    r = plat::RunProcess({"/nonexistent/program"});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
    r = plat::RunProcess({});
    EXPECT_FALSE(r.started);

    // Standard input is empty, so a program that reads it does not hang.
    r = plat::RunProcess({"cat"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Process, LargeOutputIsCappedNotLost)
{
    plat::ProcessOptions opts;
    opts.maxOutput = 1000;
    plat::ProcessResult r = plat::RunProcess({"head", "-c", "300000", "/dev/zero"}, opts);
    EXPECT_EQ(r.exitCode, 0);   // the program was not blocked by a full pipe
    EXPECT_EQ(r.out.size(), 1000u);
    EXPECT_TRUE(r.truncated);

    r = plat::RunProcess({"head", "-c", "300000", "/dev/zero"});
    EXPECT_EQ(r.out.size(), 300000u);
    EXPECT_FALSE(r.truncated);
}

TEST(Process, ProgramsStartedGetTheWriteSignalsBack)
{
    // A program that ignores the signals of failed writes starts others with
    // the default action for them, waited for or detached: a program in a
    // pipeline still ends when its reader quits.
    plat::IgnoreWriteSignals();
    // The ignored signals of a process: the mask "SigIgn:" of its status,
    // bit n - 1 for signal n.
    auto ignored = [](const std::string& line) {
        unsigned long long mask = ~0ull;
        std::sscanf(line.c_str(), "SigIgn: %llx", &mask);
        return mask & ((1ull << (SIGPIPE - 1)) | (1ull << (SIGXFSZ - 1)));
    };
    const plat::ProcessResult waited = plat::RunProcess({"grep", "SigIgn", "/proc/self/status"});
    EXPECT_EQ(ignored(waited.out), 0u) << waited.out;

    TempDir dir;
    const std::string status = dir.File("status");
    std::string err;
    ASSERT_TRUE(plat::StartDetached(
        {"sh", "-c", "grep SigIgn /proc/self/status >\"$0.tmp\" && mv \"$0.tmp\" \"$0\"", status}, &err))
        << err;
    // Waits for the file (the bound only keeps a broken start from hanging).
    for (int i = 0; i < 6000 && !std::filesystem::exists(status); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ignored(TempDir::Read(status)), 0u) << TempDir::Read(status);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
}

TEST(Process, WorkingDirectoryAndDetachedStart)
{
    TempDir dir;
    plat::ProcessOptions opts;
    opts.workingDirectory = dir.Path().string();
    plat::ProcessResult r = plat::RunProcess({"pwd"}, opts);
    EXPECT_EQ(r.out, std::filesystem::canonical(dir.Path()).string() + "\n");

    std::string err;
    EXPECT_TRUE(plat::StartDetached({"true"}, &err)) << err;
    EXPECT_FALSE(plat::StartDetached({"/nonexistent/viewer"}, &err));
    EXPECT_FALSE(err.empty());
}
