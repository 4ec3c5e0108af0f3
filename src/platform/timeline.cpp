#include "platform/timeline.h"

#include <algorithm>
#include <utility>

namespace jw {

namespace {

constexpr uint64_t TimerDivisor = 65536, TimerClockHz = 1193182;
constexpr uint64_t NsPerSecond = 1'000'000'000, NsPerHundredth = 10'000'000;
constexpr uint64_t HundredthsPerDay = 24ull * 60 * 60 * 100;

}  // namespace

uint64_t TickTime(uint64_t k) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(k) * TimerDivisor * NsPerSecond /
                               TimerClockHz);
}

uint64_t TicksBy(uint64_t t) {
  uint64_t k = static_cast<uint64_t>(static_cast<unsigned __int128>(t) * TimerClockHz /
                                     (TimerDivisor * NsPerSecond));
  while (TickTime(k + 1) <= t) ++k;
  while (k > 0 && TickTime(k) > t) --k;
  return k;
}

Timeline::Timeline(TimeOfDay clock, uint64_t endTime) : endTime_(endTime), clock_(clock) {}

void Timeline::Append(TimelineItem item) {
  item.time = std::max(item.time, items_.empty() ? now_ : std::max(now_, items_.back().time));
  items_.push_back(std::move(item));
}

uint64_t Timeline::NextEventTime() const {
  uint64_t next = TickTime(ticks_ + 1);
  if (next_ < items_.size()) next = std::min(next, items_[next_].time);
  return next;
}

bool Timeline::DeliverDue(bool snapWaitsForKeys) {
  bool delivered = false;
  while (next_ < items_.size() && items_[next_].time <= now_) {
    const TimelineItem& item = items_[next_];
    if (item.kind == TimelineItem::Snap) {
      if (delivered && snapWaitsForKeys) break;  // the program takes the keys first
      ++next_;
      if (onDeliver) onDeliver(item);
      if (onSnap) onSnap(item);
      Snapped(item);
    } else {
      ++next_;
      if (onDeliver) onDeliver(item);
      PushKey(item.ascii, item.scan);
      delivered = true;
    }
  }
  return delivered;
}

void Timeline::AdvanceTo(uint64_t time, bool snapWaitsForKeys) {
  if (time > endTime_) Finish();
  now_ = time;
  if (TickTime(ticks_ + 1) == now_) {
    ++ticks_;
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
