// The game's clock: a logical time that moves only where the program waits, with the timer's
// ticks at their fixed times and the keys and snapshots of a timeline of events. The headless
// backend fills the timeline from a replay script and never really waits; the window fills it
// from the keyboard, stamping each key with the moment it came in, and waits in real time until
// each moment has come. Both therefore show the program the same run for the same events, which
// is what makes a recording replay exactly.
//
// Rules:
// - Logical time starts at 0. Tick k (k = 1, 2, ...) falls at k * 65536 / 1193182 seconds,
//   in whole nanoseconds rounded down, so ticks never drift.
// - An event with time t comes in when the clock reaches t; a tick and events at the same time:
//   the tick first.
// - WaitForEvent lets in what is due now; with nothing due it moves the clock to the next tick or
//   event, whichever comes first, and lets it in.
// - Delay(ms) moves the clock by exactly ms milliseconds; what falls due meanwhile comes in at
//   its own time.
// - Keys due at the same moment go into the type-ahead buffer together (fifteen fit; more are
//   dropped). A snapshot waits until the program has taken the keys before it and waits again.
// - Input that comes in while the program waits (a live backend's keys, buttons and snapshots)
//   is stamped with its own moment, but never at or before a moment the clock has already
//   reached: the program has seen that moment go by without it, and a replay, which has every
//   event from the start, must not give it there. It comes a nanosecond later instead.
// - A held control (a pad's or a touch screen's button) types its keys when it is pressed and,
//   when it repeats, again RepeatDelayNs later and then every RepeatIntervalNs, at those times on
//   this clock, until its holder lets it go: a held button's keys are timeline events like any
//   other, so a recording holds them at the times the game saw them. Each holder (a finger, a
//   pad's button) repeats on its own, whatever other controls are pressed meanwhile; a new press
//   by the same holder takes the place of its old one. At most MaxHolds repeat at once: a press
//   beyond that ends the oldest hold.
// - The time of day is the clock at the start plus the logical time, in hundredths.
// - Once the clock has reached the end time, the next wait that would pass it ends the run with
//   exit code 0.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/controls.h"

namespace jw {

inline constexpr uint64_t NsPerMs = 1'000'000;
inline constexpr uint64_t NoEnd = std::numeric_limits<uint64_t>::max();
// The most ticks one wait line of a script may give (about 63 days).
inline constexpr uint64_t MaxWaitTicks = 100'000'000;
// A held control repeats as a held key does on the PC's keyboard.
inline constexpr uint64_t RepeatDelayNs = 400 * NsPerMs, RepeatIntervalNs = 50 * NsPerMs;
// More holds at once than a hand has fingers.
inline constexpr size_t MaxHolds = 10;

// The time of tick k in nanoseconds, and the number of ticks that have fallen by time t.
uint64_t TickTime(uint64_t k);
uint64_t TicksBy(uint64_t t);

struct TimelineItem {
  enum Kind { Key, Snap } kind = Key;
  uint64_t time = 0;  // nanoseconds of logical time
  uint8_t ascii = 0;  // Key
  uint8_t scan = 0;
  std::string file = {};  // Snap: a plain file name in the current directory
  int line = 0;           // Snap: where a script gave it
};

class Timeline : public Backend {
 public:
  Timeline(TimeOfDay clock, uint64_t endTime);

  void Poll() override { PumpInput(); }
  void WaitForEvent() override;
  void Delay(uint32_t ms) override;
  TimeOfDay Now() override;
  void Restore() override {}

  // Adds an event that came in live (see the rules above for its moment); events come in time
  // order.
  void Append(TimelineItem item);
  // Where a script's events come from: each call gives the next one, false when there are no
  // more. The timeline asks for one at a time as the clock reaches them, so a long script is
  // never held whole.
  using EventSource = std::function<bool(TimelineItem*)>;
  void TakeEventsFrom(EventSource source) { source_ = std::move(source); }
  // A control pressed at time t by holder (what holds it: a pad and its button, a finger), and
  // let go at time t: see the rules above. ReleaseAll lets every held control go (no finger is
  // left on the screen, the page was hidden).
  void Press(const CommandKeys& keys, uint64_t t, uint32_t holder);
  void Release(uint32_t holder, uint64_t t);
  void ReleaseAll(uint64_t t);

  uint64_t NowNs() const { return now_; }
  uint64_t TicksRun() const { return ticks_; }
  TimeOfDay StartClock() const { return clock_; }

  // Takes a snapshot.
  std::function<void(const TimelineItem&)> onSnap;
  // Sees every event as it comes in (a recording writes them down).
  std::function<void(const TimelineItem&)> onDeliver;

 protected:
  // Whether real time has come as far as logical time t (always, without a window).
  virtual bool Reached(uint64_t) { return true; }
  // Waits in real time until t has come or input has arrived (input is appended).
  virtual void AwaitRealTime(uint64_t) {}
  // Takes in input that has arrived, without waiting.
  virtual void PumpInput() {}
  // A snapshot has been taken (onSnap has run); the window says so.
  virtual void Snapped(const TimelineItem&) {}
  // The end of the run; by default the program exits with code 0.
  [[noreturn]] virtual void Finish();
  // The moment of the last event appended.
  uint64_t LastEventTime() const { return lastTime_; }

  uint64_t endTime_;

 private:
  // The next event not yet delivered, or nullptr.
  const TimelineItem* NextItem();
  uint64_t NextEventTime();
  // The moment a live event at t comes in.
  uint64_t LiveTime(uint64_t t) const;
  // An event's moment: never before what the clock or the events before it reached.
  void Stamp(TimelineItem* item);
  // The front event, taken out.
  TimelineItem TakeNext();
  // The held control whose repeat falls first, when it falls by time `by`, else nullptr.
  struct Held {
    CommandKeys keys;
    uint32_t holder;
    uint64_t next, until;
  };
  Held* RepeatBy(uint64_t by) { return holds_.empty() ? nullptr : FirstRepeatBy(by); }
  Held* FirstRepeatBy(uint64_t by);
  void DeliverRepeat(Held* held);
  // Delivers what is due by now (false when nothing was); most calls find nothing due and answer
  // without DeliverSome's work.
  bool DeliverDue(bool snapWaitsForKeys) {
    if (holds_.empty()) {
      const TimelineItem* next = NextItem();
      if (!next || next->time > now_) return false;
    }
    return DeliverSome(snapWaitsForKeys);
  }
  bool DeliverSome(bool snapWaitsForKeys);
  void AdvanceTo(uint64_t time, bool snapWaitsForKeys);
  // Waits in real time until t has come; false when input arrived first.
  bool ComeTo(uint64_t t);

  TimeOfDay clock_;
  // The script's next event, read and not yet delivered: it comes before every one appended
  // since, as it is read only when none waits. Kept apart from those, so that a replay's events
  // go from the script to the program without a queue between.
  TimelineItem sourced_;
  bool hasSourced_ = false;
  std::deque<TimelineItem> pending_;  // appended, not yet delivered
  EventSource source_;
  uint64_t lastTime_ = 0;  // of the last event appended
  uint64_t now_ = 0;
  uint64_t ticks_ = 0;
  uint64_t nextTick_;        // TickTime(ticks_ + 1)
  std::vector<Held> holds_;  // oldest first
};

}  // namespace jw
