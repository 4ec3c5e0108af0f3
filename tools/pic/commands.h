// The jewelwell-pic command line: import, export and check.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace jw::pic {

inline constexpr int ExitOk = 0, ExitFailed = 1, ExitUsage = 2;

// Runs one command; args are the words after the program name. Returns the exit code.
int RunPicTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace jw::pic
