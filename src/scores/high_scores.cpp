#include "scores/high_scores.h"

#include <functional>

#include "platform/record_file.h"
#include "scores/dialogs.h"
#include "scores/score_list.h"

namespace jw {

namespace {

constexpr char Place[] = "UpdateHighScores";

// Reads the table up to its tenth kept place. The new entry goes in front of the first record
// whose points are lower than the score, so equal scores keep their older entries ahead; once
// it is in, the record that would be eleventh is never read. enter puts the entry at the tail
// of list; placed is true once it has (and from the start when there is nothing to place).
void ReadTable(RecordFile& file, ScoreList& list, bool& placed, int32_t Score,
               const std::function<void()>& enter) {
  int kept = 0;
  while (!file.AtEnd(Place) && kept < TableSize) {
    ScoreRecord record;
    file.Read(&record, Place);
    if (!placed && PointsOf(record) < Score) {
      enter();
      placed = true;
      ++kept;
    }
    if (kept < TableSize) {
      ListAppend(record, list);
      ++kept;
    }
  }
}

// Writes exactly ten records: the list, then empty records once it is exhausted. The buffer is
// cleared before each pop so that an empty record carries zeros, not the last record's name.
void WriteTable(RecordFile& file, ScoreList& list) {
  file.Create(HighScoreFile, Place);
  for (int k = 0; k < TableSize; ++k) {
    ScoreRecord record{};
    ListPop(list, record);
    file.Write(&record, Place);
  }
  file.Close(Place);
}

// The first look at the table, with nothing held: asks for a name when the score earns a
// place, and gives the entry made of it.
bool AskForEntry(int32_t Score, ScoreRecord* entry) {
  bool NameEntered = false;
  ScoreList list;
  size_t at = 0;
  auto ask = [&] {
    at = list.Records.size();
    AskName(list, NameEntered, Score);
  };
  RecordFile file(ScoreRecordSize);
  file.OpenExisting(HighScoreFile);
  if (file.IoResult() != 0) {
    // No table (or one we may not rewrite): any positive score takes the first place.
    if (Score > 0) ask();
  } else {
    bool placed = false;
    ReadTable(file, list, placed, Score, ask);
  }
  if (NameEntered) *entry = list.Records[at];
  return NameEntered;
}

// Under the lock, so another game cannot rewrite it meanwhile: the table as it stands now,
// which another game may have changed while the name was typed, with the entry put in by the
// same rule, written back.
void MergeEntry(int32_t Score, const ScoreRecord* entry) {
  ScoreList list;
  RecordFile file(ScoreRecordSize);
  file.Lock(HighScoreFile, Place);
  file.OpenExisting(HighScoreFile);
  auto enter = [&] { ListAppend(*entry, list); };
  bool placed = entry == nullptr;
  if (file.IoResult() != 0) {
    if (!placed) enter();
  } else {
    ReadTable(file, list, placed, Score, enter);
  }
  WriteTable(file, list);
}

}  // namespace

void UpdateHighScores(int32_t Score) {
  ScoreRecord entry;
  const bool NameEntered = AskForEntry(Score, &entry);
  MergeEntry(Score, NameEntered ? &entry : nullptr);
  if (NameEntered) ShowTopTen();
}

}  // namespace jw
