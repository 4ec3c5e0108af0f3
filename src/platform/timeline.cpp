#include "platform/timeline.h"

#include <algorithm>
#include <utility>

namespace jw {

namespace {

constexpr uint64_t TimerDivisor = 65536, TimerClockHz = 1193182;
constexpr uint64_t NsPerSecond = 1'000'000'000, NsPerHundredth = 10'000'000;
constexpr uint64_t HundredthsPerDay = 24ull * 60 * 60 * 100;

}  // namespace

// A tick is TickNs / TickDivisor nanoseconds: 65536 * 10^9 / 1193182, in lowest terms.
constexpr uint64_t TickNs = TimerDivisor * NsPerSecond / 2, TickDivisor = TimerClockHz / 2;
static_assert(TickNs * 2 == TimerDivisor * NsPerSecond && TickDivisor * 2 == TimerClockHz);

uint64_t TickTime(uint64_t k) {
  // floor(k * TickNs / TickDivisor) without 128-bit division: with k = q * TickDivisor + r and
  // TickNs = a * TickDivisor + b, it is q * TickNs + r * a + floor(r * b / TickDivisor), and
  // r * b stays below 2^39. The sums wrap as the exact value's low 64 bits would.
  constexpr uint64_t a = TickNs / TickDivisor, b = TickNs % TickDivisor;
  const uint64_t q = k / TickDivisor, r = k % TickDivisor;
  return q * TickNs + r * a + r * b / TickDivisor;
}

uint64_t TicksBy(uint64_t t) {
  // An estimate within a tick or two, made exact against TickTime.
  uint64_t k = static_cast<uint64_t>(static_cast<double>(t) * TickDivisor / TickNs);
  while (TickTime(k + 1) <= t) ++k;
  while (k > 0 && TickTime(k) > t) --k;
  return k;
}

Timeline::Timeline(TimeOfDay clock, uint64_t endTime)
    : endTime_(endTime), clock_(clock), nextTick_(TickTime(1)) {}

uint64_t Timeline::LiveTime(uint64_t t) const {
  return std::max({t, now_ + 1, lastTime_});
}

void Timeline::Append(TimelineItem item) {
  item.time = LiveTime(item.time);
  Stamp(&item);
  pending_.push_back(std::move(item));
}

void Timeline::Stamp(TimelineItem* item) {
  item->time = std::max({item->time, now_, lastTime_});
  lastTime_ = item->time;
}

const TimelineItem* Timeline::NextItem() {
  if (hasSourced_) return &sourced_;
  if (!pending_.empty()) return &pending_.front();
  if (source_) {
    if (source_(&sourced_)) {
      Stamp(&sourced_);
      hasSourced_ = true;
      return &sourced_;
    }
    source_ = nullptr;  // used up
  }
  return nullptr;
}

TimelineItem Timeline::TakeNext() {
  if (hasSourced_) {
    hasSourced_ = false;
    return std::move(sourced_);
  }
  TimelineItem item = std::move(pending_.front());
  pending_.pop_front();
  return item;
}

uint64_t Timeline::NextEventTime() {
  uint64_t next = nextTick_;
  if (const TimelineItem* item = NextItem()) next = std::min(next, item->time);
  if (const Held* held = RepeatBy(next)) next = held->next;
  return next;
}

void Timeline::Press(const CommandKeys& keys, uint64_t t, uint32_t holder) {
  t = LiveTime(t);
  for (uint8_t i = 0; i < keys.count; ++i) {
    Append({TimelineItem::Key, t, keys.keys[i].ascii, keys.keys[i].scan});
  }
  std::erase_if(holds_, [holder](const Held& held) { return held.holder == holder; });
  if (!keys.repeats) return;
  if (holds_.size() == MaxHolds) holds_.erase(holds_.begin());
  holds_.push_back({keys, holder, t + RepeatDelayNs, NoEnd});
}

void Timeline::Release(uint32_t holder, uint64_t t) {
  for (Held& held : holds_) {
    if (held.holder == holder) held.until = std::min(held.until, t);
  }
}

void Timeline::ReleaseAll(uint64_t t) {
  for (Held& held : holds_) held.until = std::min(held.until, t);
}

// RepeatBy, with a control held (with none, the usual case, asked at least twice a tick, it
// answers at once).
Timeline::Held* Timeline::FirstRepeatBy(uint64_t by) {
  // Let go before its repeat came round.
  std::erase_if(holds_, [](const Held& held) { return held.next >= held.until; });
  Held* first = nullptr;
  for (Held& held : holds_) {
    if (held.next <= by && (!first || held.next < first->next)) first = &held;
  }
  return first;
}

void Timeline::DeliverRepeat(Held* held) {
  for (uint8_t i = 0; i < held->keys.count; ++i) {
    const TimelineItem item = {TimelineItem::Key, held->next, held->keys.keys[i].ascii,
                               held->keys.keys[i].scan};
    if (onDeliver) onDeliver(item);
    PushKey(item.ascii, item.scan);
  }
  held->next += RepeatIntervalNs;
}

bool Timeline::DeliverSome(bool snapWaitsForKeys) {
  bool delivered = false;
  for (;;) {
    const TimelineItem* next = NextItem();
    // A repeat comes in before the events that follow it, after those at its own time.
    const uint64_t itemTime = next ? next->time : NoEnd;
    if (Held* held = RepeatBy(std::min(now_, itemTime)); held && held->next < itemTime) {
      DeliverRepeat(held);
      delivered = true;
      continue;
    }
    if (!next || next->time > now_) break;
    if (next->kind == TimelineItem::Snap && delivered && snapWaitsForKeys) {
      break;  // the program takes the keys first
    }
    const TimelineItem item = TakeNext();
    if (onDeliver) onDeliver(item);
    if (item.kind == TimelineItem::Snap) {
      if (onSnap) onSnap(item);
      Snapped(item);
    } else {
      PushKey(item.ascii, item.scan);
      delivered = true;
    }
  }
  return delivered;
}

void Timeline::AdvanceTo(uint64_t time, bool snapWaitsForKeys) {
  if (time > endTime_) Finish();
  now_ = time;
  if (nextTick_ == now_) {
    nextTick_ = TickTime(++ticks_ + 1);
    RunTimerTick();
  }
  DeliverDue(snapWaitsForKeys);
}

bool Timeline::ComeTo(uint64_t t) {
  if (Reached(t)) return true;
  AwaitRealTime(t);
  return false;
}

void Timeline::WaitForEvent() {
  PumpInput();
  if (DeliverDue(true)) return;
  for (;;) {
    const uint64_t next = NextEventTime();
    if (next > endTime_) Finish();
    if (ComeTo(next)) return AdvanceTo(next, true);
  }
}

void Timeline::Delay(uint32_t ms) {
  const uint64_t target = now_ + ms * NsPerMs;
  PumpInput();
  DeliverDue(false);
  for (;;) {
    const uint64_t next = NextEventTime();
    if (next <= target) {
      if (ComeTo(next)) AdvanceTo(next, false);
      continue;
    }
    if (target > endTime_) Finish();
    if (ComeTo(target)) break;
  }
  now_ = target;
}

TimeOfDay Timeline::Now() {
  const TimeOfDay& c = clock_;
  const uint64_t start = ((c.hours * 60ull + c.minutes) * 60 + c.seconds) * 100 + c.hundredths;
  const uint64_t t = (start + now_ / NsPerHundredth) % HundredthsPerDay;
  return {static_cast<uint8_t>(t / 360000), static_cast<uint8_t>(t / 6000 % 60),
          static_cast<uint8_t>(t / 100 % 60), static_cast<uint8_t>(t % 100)};
}

void Timeline::Finish() {
  ExitProgram(0);
}

}  // namespace jw
