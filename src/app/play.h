// What every backend gets from the app, the same way for each: the script's events on its
// timeline, what a snap line does, the recording, and the exit steps for what is set up.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/options.h"
#include "platform/timeline.h"
#include "replay/replay_script.h"
#include "replay/script_writer.h"
#include "replay/snapshots.h"

namespace jw::app {

struct Wiring {
  const ReplayScript* script = nullptr;
  std::function<void(const TimelineItem&)> onSnap;
  ScriptWriter* recorder = nullptr;
};

// Enters --dir, if one was given; false after saying why not.
bool EnterDir(const Options& options);

// Loads the script (its file lines may name the files of FolderFiles), enters the folder to play
// in and says where snapshots go; nullopt when all is well, else the exit code. A picture the
// script names that the folder lacks is looked for in pictureSources (app/replay_folder.h).
std::optional<int> PrepareReplay(const Options& options,
                                 const std::vector<std::filesystem::path>& pictureSources,
                                 ReplayScript* script, SnapshotOptions* snapshots);

// Runs the game on the backend, wired as above, and exits through the exit steps.
[[noreturn]] void Play(std::unique_ptr<Timeline> owned, const Wiring& wiring);

}  // namespace jw::app
