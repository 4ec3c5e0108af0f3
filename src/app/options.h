// The command line: what the player asked for, or the exit code of a usage error.
#pragma once

#include <optional>
#include <string>

namespace jw::app {

inline constexpr int ExitUsage = 2;   // a command line the game cannot follow
inline constexpr int ExitFailed = 1;  // something the game needed could not be had

struct Options {
  std::string dir;
  std::string replay;
  bool headless = false;
  bool verify = false;
  bool quiet = false;  // no line per game from a headless replay
  bool inPlace = false;
  std::string record;
  bool fullscreen = false;
  bool aspect = true;
  bool arrows = false;  // the window's arrow keys type the game's letters
};

// The options, or the exit code when the program ends here (0 after --help or --version, with
// their text on stdout; ExitUsage with a message and the usage on stderr).
struct ParsedOptions {
  Options options;
  std::optional<int> exitCode;
};
ParsedOptions ParseOptions(int argc, char** argv);

// "jewelwell: what: why" on stderr, the one shape of every message the program gives.
void Complain(const std::string& what, const std::string& why);

}  // namespace jw::app
