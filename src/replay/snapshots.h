// What a script's snap line does, whichever backend plays the script: write the frame as an
// indexed PNG, or compare it with the one already on disk; and the player's screenshots.
#pragma once

#include <functional>
#include <string>

#include "platform/timeline.h"

namespace jw {

struct SnapshotOptions {
  std::string folder;   // where snapshots go; empty: the current folder
  bool verify = false;  // compare with the snapshots already there instead of writing them
};

// What a script's snap line does under these options: write the frame, or compare it.
std::function<void(const TimelineItem&)> SnapshotHandler(SnapshotOptions snapshots);

// Writes the frame buffer and palette to path as an indexed PNG; a failure ends the run with
// exit code 1.
void WriteSnapOrStop(const std::string& path, const TimelineItem& item);
// Compares the frame buffer and palette with the indexed PNG at path; a difference, or no
// readable picture there, ends the run with exit code 1.
void VerifySnapOrStop(const std::string& path, const TimelineItem& item);

// A screenshot the player asked for, under the item's file name; a failure is reported on
// stderr and the game goes on.
void SaveScreenshot(const TimelineItem& item);

}  // namespace jw
