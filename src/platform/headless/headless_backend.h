// The headless backend: the game's logical clock (platform/timeline.h) driven by a replay
// script, with no real waiting, so a long game plays in milliseconds. The same script always
// gives the same run, byte for byte. docs/replay.md gives the script format and the timing.
#pragma once

#include "platform/timeline.h"

namespace jw {

class HeadlessBackend : public Timeline {
 public:
  HeadlessBackend(TimeOfDay clock, uint64_t endTime) : Timeline(clock, endTime) {}
};

}  // namespace jw
