#include "app/options.h"

#include <cstdio>

#include "platform/file_writer.h"

namespace jw::app {

namespace {

const char Usage[] =
    "usage: jewelwell [--dir DIR] [--fullscreen] [--no-aspect] [--arrows] [--record FILE]\n"
    "       jewelwell --replay FILE [--dir DIR] [--fullscreen] [--no-aspect]\n"
    "       jewelwell --replay FILE --headless [--verify] [--quiet] [--in-place] [--dir DIR]\n"
    "       jewelwell --help | --version\n";

const char Help[] =
    "jewelwell: a falling-jewel puzzle game.\n"
    "\n"
    "Options:\n"
    "  --dir DIR       play in DIR (high scores and pictures live there); default: the\n"
    "                  window game's own folder $XDG_DATA_HOME/jewelwell, a replay here\n"
    "  --fullscreen    start in fullscreen (Alt+Enter toggles it)\n"
    "  --no-aspect     show square pixels instead of the 4:3 shape of the screen\n"
    "  --arrows        the arrow keys type J, L, K and space (left, right, turn, down)\n"
    "  --record FILE   write a recording of the games to FILE\n"
    "  --replay FILE   play back a recording or replay script (jewelwell-replay(5)); in\n"
    "                  the window Space pauses, F switches to 8x speed and back, Esc stops\n"
    "  --headless      with --replay: run without a window, on a virtual clock\n"
    "  --verify        with --replay --headless: compare each snapshot with the file on disk\n"
    "  --quiet         with --replay --headless: leave out the line about each game\n"
    "  --in-place      with --replay: play a script without file lines in the play folder\n"
    "                  itself, so its Kel.His is rewritten (by default a replay plays in a\n"
    "                  private copy of the folder's table and pictures)\n"
    "  --help          show this help\n"
    "  --version       show the version\n"
    "\n"
    "Keys: J left, L right, K rotate, space down, N preview, + faster, P pause, Esc quit;\n"
    "Alt+Enter fullscreen, PrintScreen saves the screen as jewelwell-DATE-TIME.png here.\n";

ParsedOptions UsageError(const std::string& message) {
  std::fprintf(stderr, "jewelwell: %s\n%s", message.c_str(), Usage);
  return {{}, ExitUsage};
}

ParsedOptions Done(int code) {
  return {{}, code};
}

}  // namespace

void Complain(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "jewelwell: %s: %s\n", Printable(what).c_str(), Printable(why).c_str());
}

ParsedOptions ParseOptions(int argc, char** argv) {
  Options options;
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--dir") {
      if (!value(&options.dir)) return UsageError("--dir needs a folder");
    } else if (arg == "--replay") {
      if (!value(&options.replay)) return UsageError("--replay needs a file");
    } else if (arg == "--record") {
      if (!value(&options.record)) return UsageError("--record needs a file");
    } else if (arg == "--verify") {
      options.verify = true;
    } else if (arg == "--in-place") {
      options.inPlace = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--no-aspect") {
      options.aspect = false;
    } else if (arg == "--arrows") {
      options.arrows = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg.starts_with("-")) {
      return UsageError("unknown option '" + Printable(arg) + "'");
    } else {
      return UsageError("unexpected argument '" + Printable(arg) + "'");
    }
  }
  if (help) {
    std::fputs(Usage, stdout);
    std::fputs("\n", stdout);
    std::fputs(Help, stdout);
    return Done(0);
  }
  if (version) {
    std::printf("jewelwell %s\n", JEWELWELL_VERSION);
    return Done(0);
  }
  if (options.headless && options.replay.empty()) {
    return UsageError("--headless needs --replay FILE");
  }
  if (!options.record.empty() && !options.replay.empty()) {
    return UsageError("--record and --replay do not go together");
  }
  if (options.inPlace && options.replay.empty()) {
    return UsageError("--in-place needs --replay FILE");
  }
  if (options.verify && !options.headless) {
    return UsageError("--verify needs --replay FILE --headless");
  }
  if (options.quiet && !options.headless) {
    return UsageError("--quiet needs --replay FILE --headless");
  }
  if (options.arrows && !options.replay.empty()) {
    return UsageError("--arrows is for play: a replay holds the keys the game received");
  }
  return {options, std::nullopt};
}

}  // namespace jw::app
