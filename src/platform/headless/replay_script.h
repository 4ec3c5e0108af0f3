// The replay script: a timeline of ticks, keys and snapshots that drives the headless backend.
// The format is documented in docs/replay.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/timeline.h"

namespace jw {

using ScriptItem = TimelineItem;

struct ReplayScript {
  TimeOfDay clock;       // the time of day at the start
  uint64_t endTime = 0;  // logical nanoseconds: the script is used up there
  std::vector<ScriptItem> items;
};

struct ScriptError {
  int line;  // 0 when the file could not be read
  std::string message;
};

// Parses a script's text; on a malformed line returns the first error.
std::optional<ScriptError> ParseReplayScript(const std::string& text, ReplayScript* script);
// Reads and parses a file.
std::optional<ScriptError> LoadReplayScript(const std::string& path, ReplayScript* script);

}  // namespace jw
