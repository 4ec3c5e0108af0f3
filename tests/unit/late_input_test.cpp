// Input that reaches a live backend late (a browser hands a touch over at its next frame, with
// the moment the finger came down, while the game's clock has gone on) replays as it played:
// whatever the program was doing when the input came in, its recording's replay shows the
// program the same keys at the same points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/services.h"
#include "platform/timeline.h"

namespace jw {
namespace {

constexpr uint64_t Ms = NsPerMs;

struct RunEnded {};

// A key the machine saw at stampNs and hands to the game once its real time is at arrivesNs.
struct Arrival {
  uint64_t stampNs, arrivesNs;
  char key;
};

// A live backend on a pretend real clock: each wait sleeps until its moment, and input that has
// arrived meanwhile is appended with the time it was stamped with.
class LiveClock final : public Timeline {
 public:
  explicit LiveClock(std::vector<Arrival> arrivals)
      : Timeline({}, NoEnd), arrivals_(std::move(arrivals)) {}

 protected:
  bool Reached(uint64_t t) override { return realNs_ >= t; }
  void AwaitRealTime(uint64_t t) override {
    if (next_ == arrivals_.size()) throw RunEnded{};  // nothing more will come
    realNs_ = std::max(realNs_, std::min(t, arrivals_[next_].arrivesNs));
    for (; next_ < arrivals_.size() && arrivals_[next_].arrivesNs <= realNs_; ++next_) {
      const char key = arrivals_[next_].key;
      Append({TimelineItem::Key, arrivals_[next_].stampNs, static_cast<uint8_t>(key), 0});
    }
  }
  [[noreturn]] void Finish() override { throw RunEnded{}; }

 private:
  std::vector<Arrival> arrivals_;
  size_t next_ = 0;
  uint64_t realNs_ = 0;
};

// The headless replay of what the live run delivered.
class Replay final : public Timeline {
 public:
  Replay(std::vector<TimelineItem> items, uint64_t end) : Timeline({}, end) {
    TakeEventsFrom([items = std::move(items), n = size_t{0}](TimelineItem* item) mutable {
      if (n == items.size()) return false;
      *item = items[n++];
      return true;
    });
  }

 protected:
  [[noreturn]] void Finish() override { throw RunEnded{}; }
};

// A landing as the game makes one: a pause, the keys typed meanwhile thrown away, then the keys
// of the next stick. Returns what the program took, with the clock's ms at each.
std::string PlayLanding(Timeline& backend) {
  InstallBackend(&backend);
  std::string taken;
  try {
    DelayMs(200);
    while (KeyAvailable()) GetKey();
    for (;;) {
      const char key = static_cast<char>(GetKey());
      taken += key + std::to_string(backend.NowNs() / Ms) + " ";
    }
  } catch (const RunEnded&) {
  }
  InstallBackend(nullptr);
  ClearKeyboard();
  return taken;
}

TEST(LateInputTest, AKeyStampedBeforeTheClockReplaysWhereTheProgramTookIt) {
  // Each key is stamped before the moment the program already reached when it comes in: at the
  // pause's end, inside the pause, and at a tick the program has seen.
  for (const Arrival arrival : {Arrival{200 * Ms, 205 * Ms, 'x'}, Arrival{150 * Ms, 205 * Ms, 'y'},
                                Arrival{TickTime(5), TickTime(5) + 3 * Ms, 'z'}}) {
    LiveClock live({arrival});
    std::vector<TimelineItem> delivered;
    live.onDeliver = [&](const TimelineItem& item) { delivered.push_back(item); };
    const std::string played = PlayLanding(live);
    ASSERT_EQ(played.substr(0, 1), std::string(1, arrival.key)) << "the live run took no key";
    Replay replay(delivered, live.NowNs() + 1);
    EXPECT_EQ(PlayLanding(replay), played) << arrival.key;
  }
}

}  // namespace
}  // namespace jw
