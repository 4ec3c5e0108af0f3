// jewelwell: the command line. Without options the game plays in a window with its files in
// the player's own folder (app/play_folder.h); --replay FILE --headless plays a replay script
// without a display.
//
// Every backend is wired the same way (app/play.h): the script's events (if any) go on its
// timeline, its snap lines are written or compared, a recording sees every event, and each thing
// set up adds its exit step as it is made, so every way out undoes exactly what is there.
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
#include "app/play.h"
#include "app/play_folder.h"
#include "game/game_loop.h"
#include "platform/headless/headless_backend.h"
#include "platform/replay/replay_script.h"
#include "platform/replay/script_writer.h"
#include "platform/replay/snapshots.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services.h"

namespace jw::app {

namespace {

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

// "game 1: score 1234, level 3, 212 jewels" on stdout as each game of a headless replay ends.
void PrintGameEnd(const GameEnd& end) {
  std::printf("game %d: score %d, level %d, %d jewels\n", end.number, static_cast<int>(end.score),
              static_cast<int>(end.level), static_cast<int>(end.jewels));
  std::fflush(stdout);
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
