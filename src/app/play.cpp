#include "app/play.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "app/app_system.h"
#include "app/play_folder.h"
#include "app/replay_folder.h"
#include "game/game_loop.h"
#include "platform/backend.h"
#include "platform/path_text.h"
#include "platform/services.h"
#include "platform/video.h"
#include "replay/packed_events.h"

namespace jw::app {

bool EnterDir(const Options& options) {
  std::string why;
  if (options.dir.empty() || EnterFolder(TextPath(options.dir), &why)) return true;
  Complain("cannot play in " + options.dir, why);
  return false;
}

std::optional<int> PrepareReplay(const Options& options,
                                 const std::vector<std::filesystem::path>& pictureSources,
                                 ReplayScript* script, SnapshotOptions* snapshots) {
  carriedFiles.names = FolderFiles();
  if (auto error = LoadReplayScript(options.replay, script)) {
    const std::string where =
        error->line == 0 ? options.replay : options.replay + ":" + std::to_string(error->line);
    Complain(where, error->message);
    return ExitUsage;
  }
  // A headless replay that takes no snapshot never shows a frame: the game plays as ever, and
  // draws nothing (the page's replay too, which hands over only its snapshots).
  video.Unseen = options.headless && script->events->SnapCount() == 0;
  if (options.inPlace && !script->files.empty()) {
    Complain(options.replay,
             "--in-place takes a script without file lines; one with them "
             "always plays in a private copy of the folder");
    return ExitUsage;
  }
  if (!EnterDir(options)) return ExitFailed;
  snapshots->verify = options.verify;
  if (options.inPlace) return std::nullopt;
  // Every replay plays in a private copy of the folder's table and pictures, with the script's
  // file lines on top, so the player's own table is never touched; the snapshots still come
  // here.
  const std::string here = CurrentFolder();
  if (here.empty()) {
    Complain("cannot find the current folder", std::strerror(errno));
    return ExitFailed;
  }
  snapshots->folder = here;
  AddExitStep(RemoveReplayFolder);
  std::string error;
  if (!EnterReplayFolder(*script, pictureSources, &error)) {
    Complain("cannot replay", error);
    return ExitFailed;
  }
  return std::nullopt;
}

void Play(std::unique_ptr<Timeline> owned, const Wiring& wiring) {
  static std::unique_ptr<Timeline> backend;
  backend = std::move(owned);
  AddExitStep([] { backend->Restore(); });
  if (wiring.script) {
    backend->TakeEventsFrom(ScriptEvents(*wiring.script));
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

}  // namespace jw::app
