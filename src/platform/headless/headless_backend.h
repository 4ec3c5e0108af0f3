// The headless backend: the game's logical clock (platform/timeline.h) driven by a replay
// script, with no real waiting, so a long game plays in milliseconds. The same script always
// gives the same run, byte for byte. docs/replay.md gives the script format and the timing.
#pragma once

#include <functional>
#include <string>

#include "platform/headless/replay_script.h"
#include "platform/timeline.h"

namespace jw {

struct SnapshotOptions {
  std::string folder;   // where snapshots go; empty: the current folder
  bool verify = false;  // compare with the snapshots already there instead of writing them
};

// What a script's snap line does under these options: write the frame, or compare it.
std::function<void(const TimelineItem&)> SnapshotHandler(SnapshotOptions snapshots);

class HeadlessBackend : public Timeline {
 public:
  explicit HeadlessBackend(const ReplayScript& script, SnapshotOptions snapshots = {});
};

// Writes the frame buffer and palette to path as an indexed PNG; a failure ends the run with
// exit code 1.
void WriteSnapOrStop(const std::string& path, const TimelineItem& item);
// Compares the frame buffer and palette with the indexed PNG at path; a difference, or no
// readable picture there, ends the run with exit code 1.
void VerifySnapOrStop(const std::string& path, const TimelineItem& item);

}  // namespace jw
