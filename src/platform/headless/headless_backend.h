// The headless backend: a virtual clock that moves only where the program waits, with the keys
// and snapshots of a replay script. The same script always gives the same run, byte for byte.
//
// Timing rules:
// - Virtual time starts at 0. Tick k (k = 1, 2, ...) falls at k * 65536 / 1193182 seconds,
//   taken in whole nanoseconds (rounded down), so ticks never drift.
// - A script line is due right after the tick its position names: a line after `wait` lines
//   adding up to c ticks is due at the time of tick c, after that tick's handler has run
//   (lines before any wait are due at time 0).
// - KeyAvailable and GetKey with nothing due advance the clock to the next event, the next tick
//   or the next due line, whichever comes first, and let it in. A poll that finds a key waiting,
//   and the first poll that finds nothing, take no time (see services.cpp).
// - DelayMs(ms) advances the clock by exactly ms milliseconds; the ticks and lines that fall
//   due meanwhile are let in at their own times.
// - Keys of lines due at the same moment go into the type-ahead buffer together (fifteen fit;
//   further ones are dropped, as on the PC). A snap line waits until the program has taken the
//   keys before it and waits again: then the frame is written, and the lines after it follow.
// - SeedRandom reads the time of day: the script's clock plus the virtual time, in hundredths.
// - Once the clock has reached the script's end (the last wait), the next wait that would pass it
//   ends the run with exit code 0.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/backend.h"
#include "platform/headless/replay_script.h"

namespace jw {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(ReplayScript script);

  void Poll() override {}
  void WaitForEvent() override;
  void Delay(uint32_t ms) override;
  TimeOfDay Now() override;
  void Restore() override {}

  // The time of tick k, in nanoseconds.
  static uint64_t TickTime(uint64_t k);
  uint64_t NowNs() const { return now_; }
  uint64_t TicksRun() const { return ticks_; }

  // What a snap line does; by default it writes the frame to the line's file.
  std::function<void(const ScriptItem&)> onSnap;

 private:
  uint64_t EndTime() const { return TickTime(script_.endTick); }
  uint64_t NextEventTime() const;
  bool DeliverDue(bool snapWaitsForKeys);
  void AdvanceTo(uint64_t time, bool snapWaitsForKeys);
  [[noreturn]] void Finish();

  ReplayScript script_;
  size_t next_ = 0;
  uint64_t now_ = 0;
  uint64_t ticks_ = 0;
};

// Writes the frame buffer and palette to file as an indexed PNG; a failure ends the run.
void WriteSnapOrStop(const ScriptItem& item);

}  // namespace jw
