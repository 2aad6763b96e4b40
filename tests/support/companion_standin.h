// A folder holding stand-ins for the companion service's programs: copies of
// companion_standin.sh under the programs' names. Each run of a stand-in is
// logged (its arguments, its working folder) and prints the canned output
// and exit code the test set for it.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

// One run of a stand-in.
struct StandinRun {
    std::vector<std::string> args;  // the arguments after the program path
    std::string cwd;                // its working folder
};

class CompanionFolder {
public:
    static constexpr const char* kClient = "Velmar.Hauler.Client.exe";
    static constexpr const char* kService = "Velmar.Hauler.Service.exe";

    // Installs the client and service stand-ins.
    CompanionFolder();

    const TempDir& Dir() const { return dir_; }
    std::string Folder() const { return dir_.Path().string(); }

    // Installs one more stand-in under the given name; returns its path.
    std::string Install(const std::string& program) const;
    // Removes a program, as if it were not installed.
    void Uninstall(const std::string& program) const;

    // What the next runs of program print and end with.
    void SetOutput(const std::string& program, const std::string& out) const;
    // What runs of program whose first argument is verb print besides.
    void SetOutputFor(const std::string& program, const std::string& verb, const std::string& out) const;
    void SetError(const std::string& program, const std::string& err) const;
    void SetExit(const std::string& program, int code) const;

    // The raw log of program, and its runs parsed (arguments without line
    // breaks in them parse exactly).
    std::string Log(const std::string& program) const;
    std::vector<StandinRun> Runs(const std::string& program) const;
    void ClearLog(const std::string& program) const;

private:
    TempDir dir_;
};

}  // namespace testsupport
