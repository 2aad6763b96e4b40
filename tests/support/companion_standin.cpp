/*
 * Sets up a folder of fake programs by copying one shell script under several names, then steers
 * each copy through files beside it, such as program.out or program.exit. What a copy records in
 * program.log is read back as argument lists and working folders. The folder holds all the state,
 * which is why the setters and readers can be const. Tests write the canned results before the run
 * and read the log after it.
 */
#include "support/companion_standin.h"

#include <filesystem>
#include <sstream>

namespace testsupport {
namespace {

std::filesystem::path ScriptPath()
{
    return std::filesystem::path(QUMO_SOURCE_DIR) / "tests/support/companion_standin.sh";
}

}  // namespace

CompanionFolder::CompanionFolder()
{
    Install(kClient);
    Install(kService);
}

std::string CompanionFolder::Install(const std::string& program) const
{
    std::filesystem::path target = dir_.Path() / program;
    // Without the overwrite option, installing over an existing name would throw.
    std::filesystem::copy_file(ScriptPath(), target, std::filesystem::copy_options::overwrite_existing);
    // Adds the owner's bits to those copied, so the script can be run even if its source file is
    // not executable.
    std::filesystem::permissions(target, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    return target.string();
}

void CompanionFolder::Uninstall(const std::string& program) const
{
    // Removing a missing program is not an error. Its canned results and log stay in the folder.
    std::filesystem::remove(dir_.Path() / program);
}

void CompanionFolder::SetOutput(const std::string& program, const std::string& out) const
{
    dir_.Write(program + ".out", out);
}

void CompanionFolder::SetOutputFor(const std::string& program, const std::string& verb, const std::string& out) const
{
    dir_.Write(program + ".out." + verb, out);
}

void CompanionFolder::SetError(const std::string& program, const std::string& err) const
{
    dir_.Write(program + ".err", err);
}

void CompanionFolder::SetExit(const std::string& program, int code) const
{
    dir_.Write(program + ".exit", std::to_string(code) + "\n");
}

std::string CompanionFolder::Log(const std::string& program) const
{
    std::string path = dir_.File(program + ".log");
    // A program that has not run yet has no log, which reads as empty text and therefore as no
    // runs.
    return std::filesystem::exists(path) ? TempDir::Read(path) : std::string();
}

std::vector<StandinRun> CompanionFolder::Runs(const std::string& program) const
{
    std::vector<StandinRun> runs;
    // Each run is a count line, that many argument lines and a "cwd=" line. For example "2", "a
    // b", "", "cwd=/tmp/x" gives the arguments "a b" and "" and the folder "/tmp/x".
    std::istringstream in(Log(program));
    std::string line;
    while (std::getline(in, line)) {
        StandinRun run;
        // Throws when the line does not start with a number, so a log that is out of step does not
        // pass unnoticed.
        std::size_t count = std::stoul(line);
        for (std::size_t i = 0; i < count && std::getline(in, line); ++i)
            run.args.push_back(line);
        if (std::getline(in, line) && line.rfind("cwd=", 0) == 0)
            run.cwd = line.substr(4);
        runs.push_back(run);
    }
    return runs;
}

void CompanionFolder::ClearLog(const std::string& program) const
{
    std::filesystem::remove(dir_.File(program + ".log"));
}

}  // namespace testsupport
