// The table update on an arbitrary "Kel.His", an arbitrary score and arbitrary keys for the name.
//
// Input: the score (4 bytes, little-endian), one byte whose top bit says there is no file and
// whose low seven bits count the key bytes that follow, the keys, then the file's bytes.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "game/game_loop.h"
#include "game/matches.h"
#include "platform/services.h"
#include "scores/dialogs.h"
#include "scores/high_scores.h"
#include "scores/score_list.h"

namespace {

using jw::ScoreRecord;
using jw::ScoreRecordSize;
using jw::TableSize;
using jw::fuzz::ByteKeys;

constexpr uint8_t NoFileFlag = 0x80, KeyCountMask = 0x7F;
constexpr int NameLimit = 13;

ByteKeys keys;

std::vector<ScoreRecord> Records(const std::vector<uint8_t>& bytes) {
  std::vector<ScoreRecord> records(bytes.size() / ScoreRecordSize);
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * ScoreRecordSize);
  return records;
}

bool Same(const ScoreRecord& a, const ScoreRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool AllZero(const ScoreRecord& r) {
  return Same(r, ScoreRecord{});
}

// A new entry: the score, a name of at most 13 characters that a player can type, zeros after it.
bool GoodEntry(const ScoreRecord& r, int32_t score) {
  const int length = r.Name[0];
  if (jw::PointsOf(r) != score || length > NameLimit) return false;
  if (length > 0 && r.Name[1] == ' ') return false;
  for (int k = 1; k <= length; ++k) {
    if (r.Name[k] == 0 || r.Name[k] == 8 || r.Name[k] == 13) return false;
  }
  for (int k = length + 1; k <= jw::NameCapacity; ++k) {
    if (r.Name[k] != 0) return false;
  }
  return true;
}

// The place the entry takes: in front of the first of the records read that it beats, or
// TableSize for none.
size_t EntryPlace(const std::vector<ScoreRecord>& old, bool absent, int32_t score) {
  if (absent) return score > 0 ? 0 : TableSize;
  const size_t readable = std::min<size_t>(old.size(), TableSize);
  for (size_t i = 0; i < readable; ++i) {
    if (jw::PointsOf(old[i]) < score) return i;
  }
  return TableSize;
}

// The update reads records until ten are kept; it reaches a short last record only when the
// whole ones and the entry make fewer than ten.
bool ReachesShortRecord(size_t fileBytes, size_t place) {
  const size_t whole = fileBytes / ScoreRecordSize;
  const size_t kept = whole + (place != TableSize ? 1 : 0);
  return fileBytes % ScoreRecordSize != 0 && kept < TableSize;
}

// The table the update must write: the old records in their order with the entry in front of
// the first one it beats, ten in all, empty records after them.
void CheckNewTable(const std::vector<ScoreRecord>& old, bool absent, size_t place, int32_t score,
                   const std::vector<uint8_t>& written) {
  FUZZ_CHECK(written.size() == TableSize * ScoreRecordSize);
  const std::vector<ScoreRecord> table = Records(written);
  const bool entered = place != TableSize;
  FUZZ_CHECK(jw::dialogs.TopTenShown == entered);
  const size_t oldKept = absent ? 0 : std::min<size_t>(old.size(), TableSize - (entered ? 1 : 0));
  size_t from = 0;
  for (size_t i = 0; i < TableSize; ++i) {
    if (entered && i == place) {
      FUZZ_CHECK(GoodEntry(table[i], score));
    } else if (from < oldKept) {
      FUZZ_CHECK(Same(table[i], old[from]));
      ++from;
    } else {
      FUZZ_CHECK(AllZero(table[i]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  jw::fuzz::SetUpFuzzing(&keys);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(data[k]) << (8 * k);
  const auto score = static_cast<int32_t>(bits);
  const bool absent = (data[4] & NoFileFlag) != 0;
  const size_t keyBytes = std::min<size_t>(data[4] & KeyCountMask, size - 5);
  const uint8_t* file = data + 5 + keyBytes;
  const std::vector<uint8_t> before(file, data + size);

  jw::fuzz::ResetGameState();
  jw::scoring.Score = score;
  if (absent) {
    ::unlink(jw::HighScoreFile);
  } else {
    jw::fuzz::WriteWholeFile(jw::HighScoreFile, before.data(), before.size());
  }
  keys.Start(data + 5, keyBytes);

  enum { Done, Stop, NoKeys } outcome = Done;
  int number = 0;
  try {
    jw::UpdateHighScores(jw::scoring.Score);
  } catch (const jw::fuzz::Stopped& stop) {
    outcome = Stop;
    number = stop.number;
  } catch (const jw::fuzz::OutOfInput&) {
    outcome = NoKeys;
  }

  // Never a temporary file left behind, never a lost table.
  FUZZ_CHECK(jw::fuzz::FolderHoldsOnly(jw::HighScoreFile));
  const std::vector<ScoreRecord> old = Records(before);
  const size_t place = EntryPlace(old, absent, score);
  if (outcome == NoKeys) FUZZ_CHECK(place != TableSize);
  if (outcome != Done) {
    FUZZ_CHECK(absent ? !jw::fuzz::Exists(jw::HighScoreFile)
                      : jw::fuzz::ReadWholeFile(jw::HighScoreFile) == before);
  }
  // Only the short last record of a damaged file stops the update, and only when it is reached.
  if (outcome == Stop) FUZZ_CHECK(number == jw::ErrorDiskRead);
  if (outcome != NoKeys) {
    FUZZ_CHECK((outcome == Stop) == (!absent && ReachesShortRecord(before.size(), place)));
  }
  if (outcome == Done) {
    CheckNewTable(old, absent, place, score, jw::fuzz::ReadWholeFile(jw::HighScoreFile));
  }
  return 0;
}
