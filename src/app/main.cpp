// jewelwell: the command line. Without options the game plays in a window with its files in
// the player's own folder (app/play_folder.h); --replay FILE --headless plays a replay script
// without a display.
//
// Every backend is wired the same way (app/play.h): the script's events (if any) go on its
// timeline, its snap lines are written or compared, a recording sees every event, and each thing
// set up adds its exit step as it is made, so every way out undoes exactly what is there.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/app_system.h"
#include "app/options.h"
#include "app/play.h"
#include "app/play_folder.h"
#include "app/replay_folder.h"
#include "app/window_module.h"
#include "game/controls.h"
#include "game/game_loop.h"
#include "platform/backend.h"
#include "platform/file_writer.h"
#include "platform/headless/headless_backend.h"
#include "platform/path_text.h"
#include "platform/record_file.h"
#include "platform/services.h"
#include "replay/replay_script.h"
#include "replay/script_writer.h"
#include "replay/snapshots.h"
#include "scores/high_scores.h"

namespace jw::app {

namespace {

// Where a replay looks for a picture its script names that the folder it plays from lacks, as
// play would have it: the player's own folder, then the pictures that came with the game.
std::vector<std::filesystem::path> PictureSources() {
  std::vector<std::filesystem::path> sources;
  std::string why;
  if (const auto own = PlayersFolder(&why)) {
    sources.push_back(*own);
  }
  if (const auto installed = FindInstalledPictures(ProgramFile(), JEWELWELL_PICTURES_FROM_GAMES)) {
    sources.push_back(*installed);
  }
  return sources;
}

// "game 1: score 1234, level 3, 212 jewels" on stdout as each game of a headless replay ends.
void PrintGameEnd(const GameEnd& end) {
  std::printf("game %d: score %d, level %d, %d jewels\n", end.number, static_cast<int>(end.score),
              static_cast<int>(end.level), static_cast<int>(end.jewels));
  std::fflush(stdout);
}

// Why the recording must not be written to the file named, or empty: the game's own files in
// the play folder (the table or a picture would be lost before the first game), and anything but
// a plain file of one name.
std::string RecordRefusal(const Options& options) {
  namespace fs = std::filesystem;
  const FileIdentity info = Identify(options.record);
  std::error_code error;
  const fs::path record =
      fs::weakly_canonical(fs::absolute(TextPath(options.record), error), error);
  // The folder the game is about to play in: --dir, or the player's own.
  std::string why;
  const auto playFolder =
      options.dir.empty() ? PlayersFolder(&why) : std::optional<fs::path>(TextPath(options.dir));
  if (!playFolder) return {};  // no folder to play in: the game stops before it records anything
  const fs::path folder = *playFolder;
  for (const std::string& name : FolderFiles()) {
    const fs::path own = folder / name;
    const FileIdentity ownInfo = Identify(PathText(own));
    std::error_code ownError;
    const bool sameFile = info.exists && ownInfo.exists && ownInfo.device == info.device &&
                          ownInfo.index == info.index;
    const bool sameName = !error &&
                          fs::weakly_canonical(fs::absolute(own, ownError), ownError) == record &&
                          !ownError;
    if (sameFile || sameName) {
      return std::string("that is the game's own ") +
             (name == HighScoreFile ? "high-score table" : "background picture") +
             " in the play folder; record to another file";
    }
  }
  if (const std::string refusal = info.exists ? NotPlainFileOfOneName(info.status) : "";
      !refusal.empty()) {
    return refusal + "; record to a plain file of its own";
  }
  return {};
}

// Without --dir the window game plays in the player's own folder, made on the first start
// with the pictures that came with the game, which it finds from where the program itself is.
bool EnterPlayFolder(const Options& options) {
  if (!options.dir.empty()) return EnterDir(options);
  return EnterPlayersFolder(ProgramFile(), JEWELWELL_PICTURES_FROM_GAMES, Complain);
}

// The window game says at once when its table cannot be kept, not only after a whole game;
// the game still plays, and still stops at the end of the first game as it always has.
void WarnIfTableCannotBeKept() {
  std::string why;
  if (RewriteRefused(HighScoreFile, &why)) {
    const std::string here = CurrentFolder();
    Complain("warning", "the high scores cannot be kept in " + (here.empty() ? "." : here) + ": " +
                            HighScoreFile + ": " + why +
                            "; the game plays, and stops with runtime error 005 when a game ends");
  }
}

int RunReplay(const Options& options) {
  static ReplayScript script;
  SnapshotOptions snapshots;
  if (const auto code = PrepareReplay(options, PictureSources(), &script, &snapshots)) {
    return *code;
  }
  std::unique_ptr<Timeline> backend;
  if (options.headless) {
    backend = std::make_unique<HeadlessBackend>(script.clock, script.endTime);
    if (!options.quiet) SetGameEndHook(PrintGameEnd);
  } else {
    WindowOptions window{options.fullscreen, options.aspect, /*playback=*/true, false,
                         &GameControls()};
    std::string error;
    backend = OpenWindowFromModule(window, script.clock, script.endTime, &error);
    if (!backend) {
      Complain("cannot open a window", error);
      return ExitFailed;
    }
  }
  Play(std::move(backend), {&script, SnapshotHandler(snapshots), nullptr});
}

int RunLive(const Options& options) {
  // The recording is the player's own file, named on the command line: checked and its folder
  // kept before the game enters its own, so a relative name means what it meant in the shell.
  // It is touched only once the window is open; any failure before leaves it as it was.
  DeferredFile record;
  if (!options.record.empty()) {
    std::string why = RecordRefusal(options);
    if (!why.empty()) {
      Complain("--record " + options.record, why);
      return ExitUsage;
    }
    int error = 0;
    if (!record.Name(options.record, &why, &error)) {
      Complain("cannot write " + options.record, why);
      return ExitFailed;
    }
  }
  if (!EnterPlayFolder(options)) return ExitFailed;
  WarnIfTableCannotBeKept();
  WindowOptions window{options.fullscreen, options.aspect, /*playback=*/false, options.arrows,
                       &GameControls()};
  std::string error;
  std::unique_ptr<Timeline> backend = OpenWindowFromModule(window, LocalTimeOfDay(), NoEnd, &error);
  if (!backend) {
    Complain("cannot open a window", error);
    return ExitFailed;
  }
  static std::optional<ScriptWriter> recorder;
  if (!options.record.empty()) {
    std::string why;
    int number = 0;
    std::FILE* out = nullptr;
    if (!record.Begin(DeferredFile::From::Empty, &why, &number) ||
        (out = ::fdopen(record.Fd(), "w")) == nullptr) {
      Complain("cannot write " + options.record, why.empty() ? std::strerror(errno) : why);
      return ExitFailed;
    }
    record.Release();
    recorder.emplace(out, options.record);
    recorder->Line("# jewelwell recording; replay with: jewelwell --replay FILE [--headless]");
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

namespace {

constexpr char OutOfMemory[] = "jewelwell: out of memory\n";

// Memory that cannot be had where no handler is (a destructor, an exit step) still ends the
// program with one line, undoing what start-up did, never with an abort.
void OnTerminate() {
  try {
    if (const std::exception_ptr current = std::current_exception())
      std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    std::fputs(OutOfMemory, stderr);
    jw::RunExitSteps();
    std::_Exit(jw::app::ExitFailed);
  } catch (...) {
  }
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments as the program's text (on Windows, the command line's own UTF-16 words).
  std::vector<std::string> words = jw::ProgramArguments(argc, argv);
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  argc = static_cast<int>(words.size());
  argv = arguments.data();
  // From the start: memory that runs out anywhere ends with the one line, never an abort.
  jw::EndOnOutOfMemory(OutOfMemory, jw::app::ExitFailed);
  std::set_terminate(OnTerminate);
  // Whatever ends the program here also goes out through the exit steps.
  try {
    jw::ExitProgram(jw::app::Main(argc, argv));
  } catch (const std::bad_alloc&) {
    std::fputs(OutOfMemory, stderr);
    jw::ExitProgram(jw::app::ExitFailed);
  }
}
