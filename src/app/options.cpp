#include "app/options.h"

#include <cstdio>

namespace jw::app {

namespace {

const char Usage[] =
    "usage: jewelwell [--dir DIR] [--fullscreen] [--no-aspect] [--record FILE]\n"
    "       jewelwell --replay FILE [--dir DIR] [--fullscreen] [--no-aspect]\n"
    "       jewelwell --replay FILE --headless [--verify] [--dir DIR]\n"
    "       jewelwell --help | --version\n";

const char Help[] =
    "jewelwell: a falling-jewel puzzle game.\n"
    "\n"
    "Options:\n"
    "  --dir DIR       play in DIR (high scores and pictures live there); default: the\n"
    "                  window game's own folder $XDG_DATA_HOME/jewelwell, a replay here\n"
    "  --fullscreen    start in fullscreen (Alt+Enter toggles it)\n"
    "  --no-aspect     show square pixels instead of the 4:3 shape of the screen\n"
    "  --record FILE   write a recording of the games to FILE\n"
    "  --replay FILE   play back a recording or replay script (see docs/replay.md); in the\n"
    "                  window Space pauses, F switches to 8x speed and back, Esc stops\n"
    "  --headless      with --replay: run without a window, on a virtual clock\n"
    "  --verify        with --replay --headless: compare each snapshot with the file on disk\n"
    "  --help          show this help\n"
    "  --version       show the version\n"
    "\n"
    "Keys: J left, L right, K rotate, space down, N preview, + faster, P pause, Esc quit.\n";

ParsedOptions UsageError(const std::string& message) {
  std::fprintf(stderr, "jewelwell: %s\n%s", message.c_str(), Usage);
  return {{}, ExitUsage};
}

ParsedOptions Done(int code) {
  return {{}, code};
}

}  // namespace

void Complain(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "jewelwell: %s: %s\n", what.c_str(), why.c_str());
}

ParsedOptions ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      std::fputs("\n", stdout);
      std::fputs(Help, stdout);
      return Done(0);
    } else if (arg == "--version") {
      std::printf("jewelwell %s\n", JEWELWELL_VERSION);
      return Done(0);
    } else if (arg == "--dir") {
      if (!value(&options.dir)) return UsageError("--dir needs a folder");
    } else if (arg == "--replay") {
      if (!value(&options.replay)) return UsageError("--replay needs a file");
    } else if (arg == "--record") {
      if (!value(&options.record)) return UsageError("--record needs a file");
    } else if (arg == "--verify") {
      options.verify = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--no-aspect") {
      options.aspect = false;
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  if (options.headless && options.replay.empty()) {
    return UsageError("--headless needs --replay FILE");
  }
  if (!options.record.empty() && !options.replay.empty()) {
    return UsageError("--record and --replay do not go together");
  }
  if (options.verify && !options.headless) {
    return UsageError("--verify needs --replay FILE --headless");
  }
  return {options, std::nullopt};
}

}  // namespace jw::app
