// The replay script: a timeline of ticks, keys and snapshots that drives the headless backend.
// The format is documented in docs/replay.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace jw {

struct ScriptItem {
  enum Kind { Key, Snap } kind;
  uint64_t tick;      // due right after this tick (0: at the start)
  uint8_t ascii = 0;  // Key
  uint8_t scan = 0;
  std::string file;  // Snap: a plain file name in the current directory
  int line = 0;
};

struct ReplayScript {
  TimeOfDay clock;       // the time of day at the start
  uint64_t endTick = 0;  // the script is used up once this tick has passed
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
