// The headless backend: the game's logical clock (platform/timeline.h) driven by a replay
// script, with no real waiting, so a long game plays in milliseconds. The same script always
// gives the same run, byte for byte. docs/replay.md gives the script format and the timing.
#pragma once

#include "platform/headless/replay_script.h"
#include "platform/timeline.h"

namespace jw {

class HeadlessBackend : public Timeline {
 public:
  explicit HeadlessBackend(const ReplayScript& script);
};

// Writes the frame buffer and palette to the item's file as an indexed PNG; a failure ends the
// run with exit code 1.
void WriteSnapOrStop(const TimelineItem& item);

}  // namespace jw
