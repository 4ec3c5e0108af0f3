// jewelwell: the command line. Without options the game plays in a window with its files in
// the current directory; --replay FILE --headless plays a replay script without a display.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "game/game_loop.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/replay_folder.h"
#include "platform/script_writer.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services.h"

namespace {

constexpr int ExitUsage = 2;

const char Usage[] =
    "usage: jewelwell [--dir DIR] [--fullscreen] [--no-aspect] [--record FILE]\n"
    "       jewelwell --replay FILE [--dir DIR] [--fullscreen] [--no-aspect]\n"
    "       jewelwell --replay FILE --headless [--verify] [--dir DIR]\n"
    "       jewelwell --help | --version\n";

const char Help[] =
    "jewelwell: a falling-jewel puzzle game.\n"
    "\n"
    "Options:\n"
    "  --dir DIR       play in DIR (high scores and pictures live there); default: here\n"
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

struct Options {
  std::string dir;
  std::string replay;
  bool headless = false;
  bool verify = false;
  std::string record;
  bool fullscreen = false;
  bool aspect = true;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "jewelwell: %s\n%s", message.c_str(), Usage);
  return ExitUsage;
}

// Returns -1 when the options are good, else the exit code.
int ParseOptions(int argc, char** argv, Options* options) {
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
      return 0;
    } else if (arg == "--version") {
      std::printf("jewelwell %s\n", JEWELWELL_VERSION);
      return 0;
    } else if (arg == "--dir") {
      if (!value(&options->dir)) return UsageError("--dir needs a folder");
    } else if (arg == "--replay") {
      if (!value(&options->replay)) return UsageError("--replay needs a file");
    } else if (arg == "--record") {
      if (!value(&options->record)) return UsageError("--record needs a file");
    } else if (arg == "--verify") {
      options->verify = true;
    } else if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--fullscreen") {
      options->fullscreen = true;
    } else if (arg == "--no-aspect") {
      options->aspect = false;
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  if (options->headless && options->replay.empty())
    return UsageError("--headless needs --replay FILE");
  if (!options->record.empty() && !options->replay.empty())
    return UsageError("--record and --replay do not go together");
  if (options->verify && !options->headless) {
    return UsageError("--verify needs --replay FILE --headless");
  }
  return -1;
}

bool EnterDir(const Options& options) {
  if (options.dir.empty() || chdir(options.dir.c_str()) == 0) return true;
  std::fprintf(stderr, "jewelwell: cannot play in %s: %s\n", options.dir.c_str(),
               std::strerror(errno));
  return false;
}

// Loads the script, enters the folder to play in and says where snapshots go; -1 when all is
// well, else the exit code.
int PrepareReplay(const Options& options, jw::ReplayScript* script,
                  jw::SnapshotOptions* snapshots) {
  if (auto error = jw::LoadReplayScript(options.replay, script)) {
    if (error->line == 0) {
      std::fprintf(stderr, "jewelwell: %s: %s\n", options.replay.c_str(), error->message.c_str());
    } else {
      std::fprintf(stderr, "jewelwell: %s:%d: %s\n", options.replay.c_str(), error->line,
                   error->message.c_str());
    }
    return ExitUsage;
  }
  if (!EnterDir(options)) return 1;
  // A recording carries its folder's files: it replays in a private folder seeded from them,
  // so the player's own table is never touched; the snapshots still come here.
  snapshots->verify = options.verify;
  if (!script->files.empty()) {
    char here[4096];
    if (!getcwd(here, sizeof here)) {
      std::fprintf(stderr, "jewelwell: cannot find the current folder\n");
      return 1;
    }
    snapshots->folder = here;
    std::string error;
    if (!jw::EnterReplayFolder(*script, &error)) {
      std::fprintf(stderr, "jewelwell: %s\n", error.c_str());
      return 1;
    }
  }
  return -1;
}

int RunReplayHeadless(const Options& options) {
  jw::ReplayScript script;
  jw::SnapshotOptions snapshots;
  if (const int code = PrepareReplay(options, &script, &snapshots); code >= 0) return code;
  static jw::HeadlessBackend backend(script, snapshots);
  jw::InstallBackend(&backend);
  jw::RunGame();
  jw::ExitProgram(0);
}

int RunWindow(const Options& options) {
  jw::WindowOptions window;
  window.fullscreen = options.fullscreen;
  window.aspect = options.aspect;
  jw::ReplayScript script;
  if (!options.replay.empty()) {
    jw::SnapshotOptions snapshots;
    if (const int code = PrepareReplay(options, &script, &snapshots); code >= 0) return code;
    window.playback = &script;
    // The snapshots a replay writes: the same pictures as headless, under the same names.
    window.onSnap = jw::SnapshotHandler(snapshots);
    return jw::RunWindowed(window);
  }
  std::FILE* record = nullptr;
  if (!options.record.empty()) {
    // The recording is the player's own file, named on the command line: opened before the
    // game enters its folder, so a relative name means what it meant in the shell.
    record = std::fopen(options.record.c_str(), "w");
    if (!record) {
      std::fprintf(stderr, "jewelwell: cannot write %s: %s\n", options.record.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  if (!EnterDir(options)) return 1;
  static std::optional<jw::ScriptWriter> recorder;
  if (record) {
    recorder.emplace(record);
    recorder->Line("# jewelwell recording; replay with: jewelwell --replay FILE [--headless]");
    window.recorder = &*recorder;
  }
  return jw::RunWindowed(window);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int code = ParseOptions(argc, argv, &options); code >= 0) return code;
  if (!options.replay.empty() && options.headless) return RunReplayHeadless(options);
  return RunWindow(options);
}
