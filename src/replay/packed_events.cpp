#include "replay/packed_events.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace jw {

namespace {

// An event is a head byte, then its time and key. The head's top two bits say how its time
// follows from the one before, its low six which key it is.
enum TimeForm : uint8_t {
  SameTime = 0,      // nothing follows
  OnTick = 1,        // the ticks on since the last event's tick
  BetweenTicks = 2,  // those ticks, then the nanoseconds past that tick
};
constexpr int FormShift = 6;
constexpr uint8_t WhatMask = 0x3F;
constexpr uint8_t RawKey = 62;     // the key's two codes follow the time
constexpr uint8_t SnapEvent = 63;  // the next of the snapshots
constexpr size_t KeySlots = RawKey;

// A number takes seven bits a byte, the lowest first, the high bit set on all bytes but its last.
constexpr size_t MaxNumberBytes = 10;
constexpr size_t MaxEventBytes = 1 + 2 * MaxNumberBytes + 2;

uint8_t* PutNumber(uint8_t* to, uint64_t value) {
  while (value >= 0x80) {
    *to++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *to++ = static_cast<uint8_t>(value);
  return to;
}

uint64_t TakeNumber(const uint8_t** from) {
  const uint8_t* p = *from;
  uint64_t value = *p & 0x7F;
  for (int shift = 7; *p++ & 0x80; shift += 7) value |= uint64_t{*p & 0x7Fu} << shift;
  *from = p;
  return value;
}

}  // namespace

uint8_t PackedEvents::KeySlot(uint8_t ascii, uint8_t scan) {
  const uint16_t key = static_cast<uint16_t>(ascii << 8 | scan);
  const auto found = std::find(keys_.begin(), keys_.end(), key);
  if (found != keys_.end()) return static_cast<uint8_t>(found - keys_.begin());
  if (keys_.size() == KeySlots) return RawKey;
  keys_.push_back(key);
  return static_cast<uint8_t>(keys_.size() - 1);
}

void PackedEvents::Add(const TimelineItem& item, uint64_t tick) {
  uint8_t event[MaxEventBytes];
  uint8_t* end = event + 1;
  uint8_t form = SameTime;
  if (item.time != time_) {
    const uint64_t past = item.time - TickTime(tick);
    form = past == 0 ? OnTick : BetweenTicks;
    end = PutNumber(end, tick - tick_);
    if (past != 0) end = PutNumber(end, past);
    tick_ = tick;
    time_ = item.time;
  }
  uint8_t what = SnapEvent;
  if (item.kind == TimelineItem::Snap) {
    snaps_.push_back({item.file, item.line});
  } else if ((what = KeySlot(item.ascii, item.scan)) == RawKey) {
    *end++ = item.ascii;
    *end++ = item.scan;
  }
  event[0] = static_cast<uint8_t>(form << FormShift | what);

  const size_t size = static_cast<size_t>(end - event);
  if (blocks_.empty() || BlockBytes - blocks_.back().used < size) {
    blocks_.push_back({std::make_unique<uint8_t[]>(BlockBytes), 0});
  }
  Block& block = blocks_.back();
  std::memcpy(block.bytes.get() + block.used, event, size);
  block.used += size;
  ++count_;
}

bool PackedEvents::Reader::Next(TimelineItem* item) {
  if (block_ == events_.blocks_.size()) return false;
  const Block& block = events_.blocks_[block_];
  const uint8_t* p = block.bytes.get() + at_;
  const uint8_t head = *p++;
  const uint8_t form = head >> FormShift, what = head & WhatMask;
  if (form != SameTime) {
    tick_ += TakeNumber(&p);
    time_ = TickTime(tick_);
    if (form == BetweenTicks) time_ += TakeNumber(&p);
  }
  item->time = time_;
  if (what == SnapEvent) {
    const Snap& snap = events_.snaps_[snaps_++];
    item->kind = TimelineItem::Snap;
    item->ascii = item->scan = 0;
    item->file = snap.file;
    item->line = snap.line;
  } else {
    if (what == RawKey) {
      item->ascii = p[0];
      item->scan = p[1];
      p += 2;
    } else {
      const uint16_t key = events_.keys_[what];
      item->ascii = static_cast<uint8_t>(key >> 8);
      item->scan = static_cast<uint8_t>(key);
    }
    item->kind = TimelineItem::Key;
    item->file.clear();
    item->line = 0;
  }
  at_ = static_cast<size_t>(p - block.bytes.get());
  if (at_ == block.used) ++block_, at_ = 0;
  return true;
}

std::vector<TimelineItem> PackedEvents::Unpacked() const {
  std::vector<TimelineItem> items;
  items.reserve(count_);
  Reader reader(*this);
  for (TimelineItem item; reader.Next(&item);) items.push_back(item);
  return items;
}

}  // namespace jw
