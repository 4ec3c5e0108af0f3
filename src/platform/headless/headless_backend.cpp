#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/snapshot/png_snapshot.h"
#include "screen/frame_buffer.h"

namespace jw {

namespace {

constexpr uint64_t TimerDivisor = 65536, TimerClockHz = 1193182;
constexpr uint64_t NsPerSecond = 1'000'000'000, NsPerMs = 1'000'000, NsPerHundredth = 10'000'000;
constexpr uint64_t HundredthsPerDay = 24ull * 60 * 60 * 100;

}  // namespace

HeadlessBackend::HeadlessBackend(ReplayScript script)
    : onSnap(WriteSnapOrStop), script_(std::move(script)) {}

uint64_t HeadlessBackend::TickTime(uint64_t k) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(k) * TimerDivisor * NsPerSecond /
                               TimerClockHz);
}

uint64_t HeadlessBackend::NextEventTime() const {
  uint64_t next = TickTime(ticks_ + 1);
  if (next_ < script_.items.size()) next = std::min(next, TickTime(script_.items[next_].tick));
  return next;
}

bool HeadlessBackend::DeliverDue(bool snapWaitsForKeys) {
  bool delivered = false;
  while (next_ < script_.items.size() && TickTime(script_.items[next_].tick) <= now_) {
    const ScriptItem& item = script_.items[next_];
    if (item.kind == ScriptItem::Snap) {
      if (delivered && snapWaitsForKeys) break;  // the program takes the keys first
      onSnap(item);
    } else {
      PushKey(item.ascii, item.scan);
      delivered = true;
    }
    ++next_;
  }
  return delivered;
}

void HeadlessBackend::AdvanceTo(uint64_t time, bool snapWaitsForKeys) {
  if (time > EndTime()) Finish();
  now_ = time;
  if (TickTime(ticks_ + 1) == now_) {
    ++ticks_;
    RunTimerTick();
  }
  DeliverDue(snapWaitsForKeys);
}

void HeadlessBackend::WaitForEvent() {
  if (DeliverDue(true)) return;
  AdvanceTo(NextEventTime(), true);
}

void HeadlessBackend::Delay(uint32_t ms) {
  const uint64_t target = now_ + ms * NsPerMs;
  DeliverDue(false);
  while (NextEventTime() <= target) AdvanceTo(NextEventTime(), false);
  if (target > EndTime()) Finish();
  now_ = target;
}

TimeOfDay HeadlessBackend::Now() {
  const TimeOfDay& c = script_.clock;
  const uint64_t start = ((c.hours * 60ull + c.minutes) * 60 + c.seconds) * 100 + c.hundredths;
  const uint64_t t = (start + now_ / NsPerHundredth) % HundredthsPerDay;
  return {static_cast<uint8_t>(t / 360000), static_cast<uint8_t>(t / 6000 % 60),
          static_cast<uint8_t>(t / 100 % 60), static_cast<uint8_t>(t % 100)};
}

void HeadlessBackend::Finish() {
  ExitProgram(0);
}

void WriteSnapOrStop(const ScriptItem& item) {
  std::string error;
  if (!WritePngSnapshot(item.file, video.FrameBuffer, video.Palette, &error)) {
    std::fprintf(stderr, "jewelwell: cannot write snapshot %s (line %d): %s\n", item.file.c_str(),
                 item.line, error.c_str());
    ExitProgram(1);
  }
}

}  // namespace jw
