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

// What a recording found in the game's folder at its start: the high-score table's bytes, and
// for each picture its size and checksum; or that the file was absent.
struct StartFile {
  std::string name;  // "Kel.His" or "back1.pic" .. "back5.pic"
  bool present = false;
  bool hasBytes = false;       // the bytes themselves (the table)
  std::vector<uint8_t> bytes;  // when hasBytes
  uint32_t crc = 0;            // otherwise a checksum of the file and its size
  uint64_t size = 0;
};

struct ReplayScript {
  TimeOfDay clock;       // the time of day at the start
  uint64_t endTime = 0;  // logical nanoseconds: the script is used up there
  std::vector<ScriptItem> items;
  std::vector<StartFile> files;
};

// The files of the game's folder that a recording carries.
inline constexpr const char* FolderFiles[] = {"Kel.His",   "back1.pic", "back2.pic",
                                              "back3.pic", "back4.pic", "back5.pic"};

// The CRC-32 (as zip and PNG use it) of bytes.
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0);

struct ScriptError {
  int line;  // 0 when the file could not be read
  std::string message;
};

// Parses a script's text; on a malformed line returns the first error.
std::optional<ScriptError> ParseReplayScript(const std::string& text, ReplayScript* script);
// Reads and parses a file.
std::optional<ScriptError> LoadReplayScript(const std::string& path, ReplayScript* script);

}  // namespace jw
