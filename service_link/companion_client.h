// Running the companion service's programs: the client and the service
// program, from the companion folder, with an argument vector.
#pragma once

#include <string>
#include <vector>

namespace brinemar {

// Program path: the companion folder joined with the program's file name,
// made absolute so it does not depend on the working folder the program is
// started in. An empty folder means the caller's working folder.
std::string ProgramPath(const std::string& program, const std::string& folder);

// Runs program from folder (also its working folder) with the arguments, each
// one argument as given, standard input empty. Standard output and standard
// error are collected together into output. Returns the program's exit code,
// or a non-zero system error code when it could not be started; then output is
// the reason, or "Unknown error!" when there is none.
int RunCompanionClient(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, std::string& output);

}  // namespace brinemar
