// The replay script: the keys and snapshots of a run at their moments on the game's clock, which
// every backend plays alike (headless, in the window, on the page). The format is documented in
// docs/replay.md.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/timeline.h"
#include "replay/packed_events.h"

namespace jw {

using ScriptItem = TimelineItem;

// What a recording found in the game's folder at its start: the high-score table's bytes, and
// for each picture its size and checksum; or that the file was absent.
struct StartFile {
  std::string name;  // one of carriedFiles.names
  bool present = false;
  bool hasBytes = false;       // the bytes themselves (the table)
  std::vector<uint8_t> bytes;  // when hasBytes
  uint32_t crc = 0;            // otherwise a checksum of the file and its size
  uint64_t size = 0;
};

struct ReplayScript {
  TimeOfDay clock;       // the time of day at the start
  uint64_t endTime = 0;  // logical nanoseconds: the script is used up there
  std::vector<StartFile> files;
  // The keys and snapshots, read and checked once; shared with the timelines that play them.
  std::shared_ptr<PackedEvents> events = std::make_shared<PackedEvents>();
  std::string path;  // the file it was read from
};

// The files of the game's folder that a recording carries, as its file lines name them: the
// table first, then the pictures. The app sets them, from the layers that own the names, before
// it reads a script (app/replay_folder.h); a file line naming any other is malformed.
struct CarriedFiles {
  std::vector<std::string> names;
};
extern CarriedFiles carriedFiles;
// The most bytes a file line carries. The game reads at most ten records of the table (300
// bytes) and whether more follow, so a longer table is carried by its first bytes and plays the
// same.
inline constexpr size_t MaxCarriedBytes = 32000;

// The CRC-32 (as zip and PNG use it) of bytes.
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0);

// What a script may take: its size, a line's length, and the virtual time it covers.
inline constexpr uint64_t MaxScriptBytes = uint64_t{64} << 20;
inline constexpr size_t MaxLineBytes = size_t{64} << 10;
// A file line with the most bytes fits in a line: two hex digits a byte, with room for
// "file NAME bytes ".
static_assert(2 * MaxCarriedBytes + 1024 <= MaxLineBytes);
// Over a year: a recording of a window left open for months still replays.
inline constexpr uint64_t MaxScriptHours = 10000;
inline constexpr uint64_t MaxScriptNs = MaxScriptHours * 3600 * 1000 * NsPerMs;

struct ScriptError {
  int line;  // 0 when the file could not be read
  std::string message;
};

// Parses a script's text; on a malformed line (or one past the limits) returns the first error,
// whose message shows any byte of the line outside printable ASCII escaped.
std::optional<ScriptError> ParseReplayScript(const std::string& text, ReplayScript* script);
// Reads a file (a plain file, a pipe or a device, read as it comes, no further than the limits)
// once, checking every line: its clock, files and end, and its events packed.
std::optional<ScriptError> LoadReplayScript(const std::string& path, ReplayScript* script);
// The script's keys and snapshots in order, for Timeline::TakeEventsFrom.
Timeline::EventSource ScriptEvents(const ReplayScript& script);
// The same, unpacked (tests, and what checks the script writer).
std::vector<ScriptItem> ScriptItems(const ReplayScript& script);

}  // namespace jw
