// A replay script's keys and snapshots, kept packed once its lines are read: a script is read
// and checked once, and played from these. A key that falls on a tick takes two bytes, one
// between ticks (a recording's, to the nanosecond) about six, so four hours of play take a few
// hundred kilobytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/timeline.h"

namespace jw {

class PackedEvents {
 public:
  // Adds an event; events come in time order. A key keeps no line; a snapshot keeps its file
  // name and line.
  void Add(const TimelineItem& item) { Add(item, TicksBy(item.time)); }
  // The same, where the caller knows tick, TicksBy(item.time) (the script's reader does).
  void Add(const TimelineItem& item, uint64_t tick);
  size_t Count() const { return count_; }
  size_t SnapCount() const { return snaps_.size(); }

  // Reads the events in order, from the first; the events must outlive it.
  class Reader {
   public:
    explicit Reader(const PackedEvents& events) : events_(events) {}
    // The next event into *item; false after the last.
    bool Next(TimelineItem* item);

   private:
    const PackedEvents& events_;
    size_t block_ = 0, at_ = 0, snaps_ = 0;
    uint64_t tick_ = 0, time_ = 0;
  };

  // Every event, unpacked (tests, the script writer's checks).
  std::vector<TimelineItem> Unpacked() const;

 private:
  // The bytes are kept in blocks of a fixed size, so that they grow without being copied and
  // take no more room than a block beyond what they hold.
  static constexpr size_t BlockBytes = 16384;
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t used;
  };
  struct Snap {
    std::string file;
    int line;
  };
  // The slot of the key among the first keys seen, or RawKey.
  uint8_t KeySlot(uint8_t ascii, uint8_t scan);

  std::vector<Block> blocks_;
  std::vector<Snap> snaps_;
  std::vector<uint16_t> keys_;  // ascii << 8 | scan, by slot
  size_t count_ = 0;
  uint64_t tick_ = 0, time_ = 0;  // of the last event added: the tick it falls on or after
};

}  // namespace jw
