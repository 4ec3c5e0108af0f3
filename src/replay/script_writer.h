// Writes a replay script as a game goes on: the moments of the keys and snapshots the program
// saw, as wait and later lines, so that a replay on any backend gives the same run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/key_table.h"
#include "platform/timeline.h"

namespace jw {

// The script's word for a key: "j", "space", "alt-d", "f7", "code 200", "scan 90".
std::string KeyToken(BiosKey key);

class ScriptWriter {
 public:
  // Writes to out (not owned), named name in messages; each line is flushed, so a run that
  // dies keeps its script. A line that cannot be written (a full disk, a failing device) is
  // reported on stderr at once, ends the recording there with what came before kept whole, and
  // makes the program's exit code 1.
  explicit ScriptWriter(std::FILE* out, std::string name = "the recording")
      : out_(out), name_(std::move(name)) {}
  bool Failed() const { return failed_; }

  void Line(const std::string& text);
  void Clock(TimeOfDay clock);
  // A key or snapshot at its moment of logical time.
  void Item(const TimelineItem& item);
  // The end of the run.
  void End(uint64_t time);

 private:
  void MoveTo(uint64_t time);

  std::FILE* out_;
  std::string name_;
  uint64_t cursor_ = 0;
  uint64_t written_ = 0;  // the bytes of the lines written whole
  bool failed_ = false;
};

}  // namespace jw
