#include "scores/high_scores.h"

#include "platform/record_file.h"
#include "scores/dialogs.h"
#include "scores/score_list.h"

namespace jw {

namespace {

constexpr char Place[] = "UpdateHighScores";

// Reads the table up to its tenth kept place. The new entry goes in front of the first record
// whose points are lower than the score, so equal scores keep their older entries ahead; once
// it is in, the record that would be eleventh is never read.
void ReadTable(RecordFile& file, ScoreList& list, bool& NameEntered, int32_t Score) {
  int kept = 0;
  while (!file.AtEnd(Place) && kept < TableSize) {
    ScoreRecord record;
    file.Read(&record, Place);
    if (!NameEntered && PointsOf(record) < Score) {
      AskName(list, NameEntered, Score);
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

}  // namespace

void UpdateHighScores(int32_t Score) {
  bool NameEntered = false;
  ScoreList list;
  RecordFile file(ScoreRecordSize);
  file.OpenExisting(HighScoreFile);
  if (file.IoResult() != 0) {
    // No table (or one we may not rewrite): any positive score takes the first place.
    if (Score > 0) AskName(list, NameEntered, Score);
  } else {
    ReadTable(file, list, NameEntered, Score);
  }
  WriteTable(file, list);
  if (NameEntered) ShowTopTen();
}

}  // namespace jw
