// A script's events are kept packed: every time, key and snapshot must come back as it went in.
#include "replay/packed_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jw {
namespace {

void ExpectSame(const std::vector<TimelineItem>& got, const std::vector<TimelineItem>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t n = 0; n < got.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(got[n].kind, want[n].kind);
    EXPECT_EQ(got[n].time, want[n].time);
    EXPECT_EQ(got[n].ascii, want[n].ascii);
    EXPECT_EQ(got[n].scan, want[n].scan);
    EXPECT_EQ(got[n].file, want[n].file);
    EXPECT_EQ(got[n].line, want[n].line);
  }
}

std::vector<TimelineItem> PackedAndBack(const std::vector<TimelineItem>& items) {
  PackedEvents events;
  for (const TimelineItem& item : items) events.Add(item);
  EXPECT_EQ(events.Count(), items.size());
  return events.Unpacked();
}

TEST(PackedEventsTest, EveryFormOfTimeComesBack) {
  const uint64_t farOff = TickTime(uint64_t{1} << 40) + 3;  // ticks that take six bytes
  const std::vector<TimelineItem> items = {
      {TimelineItem::Key, 0, 'j', 36},                          // at the start
      {TimelineItem::Key, 0, 'k', 37},                          // at the same moment
      {TimelineItem::Key, 1, 'k', 37},                          // a nanosecond on
      {TimelineItem::Key, TickTime(1) - 1, 0, 72},              // just before a tick
      {TimelineItem::Key, TickTime(1), 0, 72},                  // on it
      {TimelineItem::Snap, TickTime(1), 0, 0, "a.png", 7},      // a snapshot then
      {TimelineItem::Key, TickTime(129), ' ', 57},              // 128 ticks on: two bytes
      {TimelineItem::Key, TickTime(129) + 54'000'000, 13, 28},  // late in the tick
      {TimelineItem::Snap, TickTime(200) + 5, 0, 0, "b.png", 9000},
      {TimelineItem::Key, farOff, 255, 255},
      {TimelineItem::Snap, farOff, 0, 0, "c.png", 12},
  };
  ExpectSame(PackedAndBack(items), items);
}

// More keys than the packing names by slot, and more events than one block holds.
TEST(PackedEventsTest, ManyKeysAndManyEventsComeBack) {
  std::vector<TimelineItem> items;
  uint64_t time = 0;
  for (int n = 0; n < 40000; ++n) {
    time += n % 3 == 0 ? 0 : n % 3 == 1 ? TickTime(n % 7 + 1) - TickTime(0) : 16'777'216 + n;
    const uint8_t code = static_cast<uint8_t>(n * 37 % 251);
    if (n % 1000 == 999) {
      items.push_back({TimelineItem::Snap, time, 0, 0, "s" + std::to_string(n) + ".png", n});
    } else {
      items.push_back({TimelineItem::Key, time, code, static_cast<uint8_t>(n % 5)});
    }
  }
  ExpectSame(PackedAndBack(items), items);
}

}  // namespace
}  // namespace jw
