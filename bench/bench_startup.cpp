// Start-up of the program: from launching build/app/qumo to its main window
// painted for the first time, five starts. Each start has settings of its own
// (a fresh configuration folder), so it meets the program as on a first run.
// The program is told by QUMO_FIRST_PAINT_PROBE to print "first paint <ms>"
// and quit once it has painted (app/first_paint_probe.h).
//
// Run it on a display as a person would, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/bench_startup
// (without DISPLAY the program draws offscreen). QUMO_PROGRAM=<path> times
// another build of the program.
//
// Reported: the wall time per start (launch to exit right after the first
// paint) and the counter first_paint_ms, the time the program itself counts
// from main() to its first paint.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

std::string Program()
{
    const char* chosen = std::getenv("QUMO_PROGRAM");
    return chosen != nullptr && *chosen != '\0' ? chosen : QUMO_PROGRAM_PATH;
}

// Starts the program once; the milliseconds it reports, or -1.
long StartOnce(const std::string& program)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long ms = -1;
    const std::size_t at = text.find("first paint ");
    if (at != std::string::npos)
        ms = std::strtol(text.c_str() + at + 12, nullptr, 10);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

void BM_LaunchToFirstPaint(benchmark::State& state)
{
    const std::string program = Program();
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QUMO_FIRST_PAINT_PROBE", "1", 1);
    const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                       ("qumo-startup-" + std::to_string(getpid()));
    double paintSum = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const std::filesystem::path config = base / std::to_string(runs);
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const auto start = std::chrono::steady_clock::now();
        const long ms = StartOnce(program);
        const auto end = std::chrono::steady_clock::now();
        if (ms < 0) {
            state.SkipWithError(("the program did not report its first paint: " + program).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        paintSum += static_cast<double>(ms);
        ++runs;
    }
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    if (runs > 0)
        state.counters["first_paint_ms"] = paintSum / runs;
}
BENCHMARK(BM_LaunchToFirstPaint)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
