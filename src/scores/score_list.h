// The 30-byte high-score record and the queue of records that one table update builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace jw {

inline constexpr int NameCapacity = 25;
inline constexpr size_t ScoreRecordSize = 30;
inline constexpr int TableSize = 10;  // places in the table, and records in the file

// One place of the table, byte for byte as it lies in the file: the name as a length byte and
// 25 characters (only the first length of them count), then the points, signed 32-bit
// little-endian. An empty record has length 0 and points 0.
struct ScoreRecord {
  uint8_t Name[1 + NameCapacity];
  uint8_t Points[4];
};
static_assert(sizeof(ScoreRecord) == ScoreRecordSize);

// A record with the first 25 characters of name and the given points; the characters past the
// name are zeros.
ScoreRecord MakeScoreRecord(std::string_view name, int32_t points);
int32_t PointsOf(const ScoreRecord& record);
// The significant characters of the name. A length above 25 comes only from a damaged file and
// is read as 25.
std::string NameOf(const ScoreRecord& record);

// The table in rank order, for one update: records go in at the tail and come out at the head,
// and it never holds more than ten.
struct ScoreList {
  std::deque<ScoreRecord> Records;
};

// Adds a copy of record at the tail; a full list takes no more.
void ListAppend(ScoreRecord record, ScoreList& list);
// Takes the head record into record. From an empty list record becomes an empty record: name
// length 0 and points 0, its other 25 bytes as they were.
void ListPop(ScoreList& list, ScoreRecord& record);

}  // namespace jw
