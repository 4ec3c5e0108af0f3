// jewelwell: the command line. Without options the game plays in a window with its files in
// the player's own folder (app/play_folder.h); --replay FILE --headless plays a replay script
// without a display.
//
// Every backend is wired here the same way: the script's events (if any) go on its timeline,
// its snap lines are written or compared, a recording sees every event, and each thing set up
// adds its exit step as it is made, so every way out undoes exactly what is there.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/play_folder.h"
#include "game/game_loop.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/replay/replay_folder.h"
#include "platform/replay/replay_script.h"
#include "platform/replay/script_writer.h"
#include "platform/replay/snapshots.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services.h"

namespace jw::app {

namespace {

bool EnterDir(const Options& options) {
  if (options.dir.empty() || chdir(options.dir.c_str()) == 0) return true;
  Complain("cannot play in " + options.dir, std::strerror(errno));
  return false;
}

const char* HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user ? user->pw_dir : nullptr;
}

// Without --dir the window game plays in the player's own folder, made on the first start with
// the pictures that came with the game, which it finds from where the program itself is.
bool EnterPlayFolder(const Options& options) {
  if (!options.dir.empty()) return EnterDir(options);
  std::string why;
  const auto folder = PlayFolderPath(std::getenv("XDG_DATA_HOME"), HomeFolder(), &why);
  if (!folder) {
    Complain("no folder to play in", why);
    return false;
  }
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto pictures = FindInstalledPictures(program, JEWELWELL_PICTURES_FROM_GAMES);
  std::vector<std::string> warnings;
  if (!PreparePlayFolder(*folder, pictures, &warnings, &why)) {
    Complain("cannot make the folder to play in", why);
    return false;
  }
  for (const std::string& warning : warnings) Complain("a picture was not copied", warning);
  if (!pictures) {
    Complain("no pictures to copy into " + folder->string(),
             "none beside " + program.parent_path().string() + " in " +
                 JEWELWELL_PICTURES_FROM_GAMES + " or pictures");
  }
  if (chdir(folder->c_str()) != 0) {
    Complain("cannot play in " + folder->string(), std::strerror(errno));
    return false;
  }
  return true;
}

// Loads the script, enters the folder to play in and says where snapshots go; nullopt when all
// is well, else the exit code.
std::optional<int> PrepareReplay(const Options& options, ReplayScript* script,
                                 SnapshotOptions* snapshots) {
  if (auto error = LoadReplayScript(options.replay, script)) {
    const std::string where =
        error->line == 0 ? options.replay : options.replay + ":" + std::to_string(error->line);
    Complain(where, error->message);
    return ExitUsage;
  }
  if (!EnterDir(options)) return ExitFailed;
  // A recording carries its folder's files: it replays in a private folder seeded from them,
  // so the player's own table is never touched; the snapshots still come here.
  snapshots->verify = options.verify;
  if (!script->files.empty()) {
    char here[4096];
    if (!getcwd(here, sizeof here)) {
      Complain("cannot find the current folder", std::strerror(errno));
      return ExitFailed;
    }
    snapshots->folder = here;
    AddExitStep(RemoveReplayFolder);
    std::string error;
    if (!EnterReplayFolder(*script, &error)) {
      Complain("cannot replay", error);
      return ExitFailed;
    }
  }
  return std::nullopt;
}

// "game 1: score 1234, level 3, 212 jewels" on stdout as each game of a headless replay ends.
void PrintGameEnd(const GameEnd& end) {
  std::printf("game %d: score %d, level %d, %d jewels\n", end.number, static_cast<int>(end.score),
              static_cast<int>(end.level), static_cast<int>(end.jewels));
  std::fflush(stdout);
}

// What every backend gets: the events to play, what a snap line does, and the recording.
struct Wiring {
  const ReplayScript* script = nullptr;
  std::function<void(const TimelineItem&)> onSnap;
  ScriptWriter* recorder = nullptr;
};

[[noreturn]] void Play(std::unique_ptr<Timeline> owned, const Wiring& wiring) {
  static std::unique_ptr<Timeline> backend;
  backend = std::move(owned);
  AddExitStep([] { backend->Restore(); });
  if (wiring.script) {
    for (const TimelineItem& item : wiring.script->items) backend->Append(item);
  }
  backend->onSnap = wiring.onSnap;
  if (ScriptWriter* recorder = wiring.recorder) {
    recorder->Clock(backend->StartClock());
    for (const StartFile& file : DescribeFolder()) recorder->Line(StartFileLine(file));
    backend->onDeliver = [recorder](const TimelineItem& item) { recorder->Item(item); };
    AddExitStep([recorder] { recorder->End(backend->NowNs()); });
  }
  InstallBackend(backend.get());
  backend->Run(RunGame);
  ExitProgram(0);
}

int RunReplay(const Options& options) {
  static ReplayScript script;
  SnapshotOptions snapshots;
  if (const auto code = PrepareReplay(options, &script, &snapshots)) return *code;
  std::unique_ptr<Timeline> backend;
  if (options.headless) {
    backend = std::make_unique<HeadlessBackend>(script.clock, script.endTime);
    if (!options.quiet) SetGameEndHook(PrintGameEnd);
  } else {
    WindowOptions window{options.fullscreen, options.aspect, /*playback=*/true, false};
    std::string error;
    backend = OpenWindow(window, script.clock, script.endTime, &error);
    if (!backend) {
      Complain("cannot open a window", error);
      return ExitFailed;
    }
  }
  Play(std::move(backend), {&script, SnapshotHandler(snapshots), nullptr});
}

int RunLive(const Options& options) {
  std::FILE* record = nullptr;
  if (!options.record.empty()) {
    // The recording is the player's own file, named on the command line: opened before the
    // game enters its folder, so a relative name means what it meant in the shell.
    record = std::fopen(options.record.c_str(), "w");
    if (!record) {
      Complain("cannot write " + options.record, std::strerror(errno));
      return ExitFailed;
    }
  }
  if (!EnterPlayFolder(options)) return ExitFailed;
  static std::optional<ScriptWriter> recorder;
  if (record) {
    recorder.emplace(record);
    recorder->Line("# jewelwell recording; replay with: jewelwell --replay FILE [--headless]");
  }
  WindowOptions window{options.fullscreen, options.aspect, /*playback=*/false, options.arrows};
  std::string error;
  std::unique_ptr<Timeline> backend = OpenWindow(window, LocalTimeOfDay(), NoEnd, &error);
  if (!backend) {
    Complain("cannot open a window", error);
    return ExitFailed;
  }
  Play(std::move(backend), {nullptr, SaveScreenshot, recorder ? &*recorder : nullptr});
}

int Main(int argc, char** argv) {
  // Before any file is opened: a signal from now on ends the program through the exit steps,
  // which finish the recording and remove what is half-written.
  CatchSignals();
  const ParsedOptions parsed = ParseOptions(argc, argv);
  if (parsed.exitCode) return *parsed.exitCode;
  if (!parsed.options.replay.empty()) return RunReplay(parsed.options);
  return RunLive(parsed.options);
}

}  // namespace

}  // namespace jw::app

int main(int argc, char** argv) {
  // Whatever ends the program here also goes out through the exit steps.
  jw::ExitProgram(jw::app::Main(argc, argv));
}
