/*
 * Packs a name and its points into fixed-size bytes and back, and queues such records for a table
 * update, first in, first out.
 */
#include "scores/score_list.h"

#include <algorithm>

namespace jw {

ScoreRecord MakeScoreRecord(std::string_view name, int32_t points) {
  ScoreRecord record{};
  const size_t length = std::min(name.size(), static_cast<size_t>(NameCapacity));
  record.Name[0] = static_cast<uint8_t>(length);
  std::copy_n(name.begin(), length, record.Name + 1);
  const auto bits = static_cast<uint32_t>(points);
  // Lowest byte first on any host: 300 is stored as 44, 1, 0, 0, and -1 as four 255s.
  for (int k = 0; k < 4; ++k) record.Points[k] = static_cast<uint8_t>(bits >> (8 * k));
  return record;
}

int32_t PointsOf(const ScoreRecord& record) {
  uint32_t bits = 0;
  // Widened before the shift: a byte of 128 or more moved up 24 bits would not fit a signed int.
  for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(record.Points[k]) << (8 * k);
  return static_cast<int32_t>(bits);
}

std::string NameOf(const ScoreRecord& record) {
  const int length = std::min<int>(record.Name[0], NameCapacity);
  return std::string(reinterpret_cast<const char*>(record.Name + 1), length);
}

void ListAppend(ScoreRecord record, ScoreList& list) {
  if (list.Records.size() >= static_cast<size_t>(TableSize)) return;
  list.Records.push_back(record);
}

void ListPop(ScoreList& list, ScoreRecord& record) {
  if (list.Records.empty()) {
    record.Name[0] = 0;
    std::fill_n(record.Points, 4, 0);
    return;
  }
  record = list.Records.front();
  list.Records.pop_front();
}

}  // namespace jw
