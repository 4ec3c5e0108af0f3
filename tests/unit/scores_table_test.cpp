// The high-score record, the list, and the update of "Kel.His" after a game.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game_loop.h"
#include "game/matches.h"
#include "platform/record_file.h"
#include "scores/dialogs.h"
#include "scores/high_scores.h"
#include "scores/score_list.h"
#include "support/fake_backend.h"

namespace jw {
namespace {

using test::FakeBackendTest;
using test::KeyEnter;

// Readable form of one record. The comparison operator lets whole tables be checked with one
// EXPECT_EQ.
struct Entry {
  std::string name;
  int32_t points;
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this operator by argument lookup and prints entries with it when a comparison
// fails.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "(" << e.name << ", " << e.points << ")";
}

const Entry Empty{"", 0};

// Takes the whole object as raw bytes, so comparisons also cover what NameOf and PointsOf do not
// show, such as bytes past the end of the name.
std::vector<uint8_t> Bytes(const ScoreRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return {p, p + sizeof record};
}

// Builds the file image: records of 30 bytes back to back with no header, so ten entries make 300
// bytes.
std::vector<uint8_t> TableBytes(const std::vector<Entry>& entries) {
  std::vector<uint8_t> bytes;
  for (const Entry& e : entries) {
    const std::vector<uint8_t> record = Bytes(MakeScoreRecord(e.name, e.points));
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// Ten entries: the given ones, then empty ones.
std::vector<Entry> Padded(std::vector<Entry> entries) {
  // resize also cuts a list that is longer than the table.
  entries.resize(TableSize, Empty);
  return entries;
}

// Entries X1 .. Xn with points first, first - step, ...
std::vector<Entry> Descending(int n, int32_t first, int32_t step) {
  // Descending(3, 1200, 100) gives X1 with 1200, X2 with 1100 and X3 with 1000.
  std::vector<Entry> entries;
  for (int k = 0; k < n; ++k)
    entries.push_back({std::string("X").append(std::to_string(k + 1)), first - k * step});
  return entries;
}

// Fixes the file layout: byte 0 is the length of the name, bytes 1 to 25 its characters, bytes 26
// to 29 the points with the low byte first. 1234 is 0x04D2, hence D2 04 00 00. A change here would
// make existing tables unreadable.
TEST(ScoreRecordTest, IsThirtyBytesWithLittleEndianPoints) {
  std::vector<uint8_t> al(30, 0);
  al[0] = 2, al[1] = 'A', al[2] = 'L';
  al[26] = 0xD2, al[27] = 0x04;
  EXPECT_EQ(Bytes(MakeScoreRecord("AL", 1234)), al);

  // Negative points are stored in two's complement, so -2 becomes FE FF FF FF.
  const ScoreRecord negative = MakeScoreRecord("", -2);
  EXPECT_EQ(std::vector<uint8_t>(negative.Points, negative.Points + 4),
            (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  for (const int32_t points : {0, 1, -1, 1234, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(PointsOf(MakeScoreRecord("N", points)), points);
  }
}

TEST(ScoreRecordTest, NameKeepsTwentyFiveCharactersAndReadsAnOverlongLengthAs25) {
  const std::string long_name(30, 'Q');
  EXPECT_EQ(NameOf(MakeScoreRecord(long_name, 5)), std::string(25, 'Q'));

  // A length byte of 200 would run through the points and past the end of the record, so reading
  // has to limit it to the 25 characters the field holds.
  ScoreRecord damaged = MakeScoreRecord(std::string(25, 'Z'), 5);
  damaged.Name[0] = 200;
  EXPECT_EQ(NameOf(damaged), std::string(25, 'Z'));
}

TEST(ScoreListTest, IsAQueueOfAtMostTen) {
  ScoreList list;
  // Appends 11 and 12 find the list full and are dropped. The oldest records stay, and they come
  // out in the order they went in.
  for (int k = 1; k <= 12; ++k) ListAppend(MakeScoreRecord("R", k), list);
  EXPECT_EQ(list.Records.size(), 10u);
  ScoreRecord record;
  for (int k = 1; k <= 10; ++k) {
    ListPop(list, record);
    EXPECT_EQ(PointsOf(record), k);
  }
  EXPECT_TRUE(list.Records.empty());
}

// Popping from an empty list clears only the length byte and the points. The letters of BEATRICE
// stay in bytes 1 to 8, which is why the expected bytes start from a copy taken before the pop.
TEST(ScoreListTest, PopFromEmptyListMakesAnEmptyRecordAndLeavesTheOtherBytes) {
  ScoreList list;
  ScoreRecord record = MakeScoreRecord("BEATRICE", -77);
  const std::vector<uint8_t> before = Bytes(record);
  ListPop(list, record);
  std::vector<uint8_t> expected = before;
  expected[0] = 0;
  std::fill(expected.begin() + 26, expected.end(), 0);
  EXPECT_EQ(Bytes(record), expected);
}

// Each test puts a table on disk, runs one update with scripted keys, and then looks at the file,
// at the keys taken and at whether the top ten was shown.
class UpdateHighScoresTest : public FakeBackendTest {
 protected:
  void WriteTable(const std::vector<Entry>& entries) {
    test::WriteFileBytes(HighScoreFile, TableBytes(entries));
  }
  std::vector<uint8_t> FileBytes() const { return test::ReadFileBytes(HighScoreFile); }
  std::vector<Entry> FileEntries() const {
    const std::vector<uint8_t> bytes = FileBytes();
    std::vector<Entry> entries;
    // A tail shorter than a record is left out here, so tests that care about the exact length
    // compare FileBytes instead.
    for (size_t at = 0; at + ScoreRecordSize <= bytes.size(); at += ScoreRecordSize) {
      ScoreRecord record;
      std::memcpy(&record, bytes.data() + at, ScoreRecordSize);
      entries.push_back({NameOf(record), PointsOf(record)});
    }
    return entries;
  }
  // Lists everything in the test's directory, so a second file left behind by an update would show
  // up. The iteration order is unspecified, which does not matter while at most one name is
  // expected.
  std::vector<std::string> DirectoryNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // Runs the update for score, typing name if a name is asked (Enter follows it).
  void Update(int32_t score, const std::string& name = "") {
    scoring.Score = score;
    // The keys start afresh for each update, because NameAsked has to speak of the latest one
    // only: the third worked case expects false after two that took keys.
    keys_.Reset();
    ClearKeyboard();
    keys_.Type(name);
    keys_.Add(KeyEnter);
    UpdateHighScores(scoring.Score);
  }
  // Enter follows even an empty name, so a prompt takes at least one key whatever the name is.
  bool NameAsked() const { return keys_.KeysTaken() > 0; }

  const std::vector<Entry> example_ = Padded(
      {{"ANNA", 900}, {"BEN", 750}, {"CARL", 750}, {"DORA", 600}, {"EMIL", 420}, {"FINN", 300}});
};

// A new score goes below its equals: 750 lands fourth, after BEN and CARL. 300 ties with FINN and
// takes the seventh place, where it beats the first empty record. 0 does not beat an empty record,
// so the table stays as it is.
TEST_F(UpdateHighScoresTest, WorkedExample) {
  struct Case {
    int32_t score;
    std::vector<Entry> expected;
  };
  const std::vector<Case> cases = {
      {750, Padded({{"ANNA", 900},
                    {"BEN", 750},
                    {"CARL", 750},
                    {"GUS", 750},
                    {"DORA", 600},
                    {"EMIL", 420},
                    {"FINN", 300}})},
      {300, Padded({{"ANNA", 900},
                    {"BEN", 750},
                    {"CARL", 750},
                    {"DORA", 600},
                    {"EMIL", 420},
                    {"FINN", 300},
                    {"GUS", 300}})},
      {0, example_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    WriteTable(example_);
    // The flag is global and would otherwise still be true from the case before.
    dialogs.TopTenShown = false;
    Update(c.score, "GUS");
    EXPECT_EQ(FileBytes(), TableBytes(c.expected));
    EXPECT_EQ(NameAsked(), c.score != 0);
    EXPECT_EQ(dialogs.TopTenShown, c.score != 0);
  }
}

// A missing file reads as ten empty records. Zero points only tie with them, so nobody is asked,
// yet the table is still written: ten times 30 zero bytes.
TEST_F(UpdateHighScoresTest, NoFileAndScoreZeroWritesTenEmptyRecords) {
  Update(0);
  EXPECT_FALSE(NameAsked());
  EXPECT_FALSE(dialogs.TopTenShown);
  EXPECT_EQ(FileBytes(), std::vector<uint8_t>(300, 0));
}

TEST_F(UpdateHighScoresTest, NoFileAndScoreOneTakesTheFirstPlace) {
  Update(1, "AL");
  EXPECT_TRUE(NameAsked());
  EXPECT_TRUE(dialogs.TopTenShown);
  EXPECT_EQ(FileBytes(), TableBytes(Padded({{"AL", 1}})));
}

TEST_F(UpdateHighScoresTest, NoFileAndNegativeScoreAsksNothing) {
  Update(-1);
  EXPECT_FALSE(NameAsked());
  EXPECT_EQ(FileBytes(), std::vector<uint8_t>(300, 0));
}

// An empty file is not the same as a missing one. It holds no records at all, and a score enters
// only by beating a record, so even 100000 gets no place. The file is then filled up to ten empty
// records.
TEST_F(UpdateHighScoresTest, EmptyFileHasNoRecordToBeat) {
  test::WriteFileBytes(HighScoreFile, {});
  Update(100000);
  EXPECT_FALSE(NameAsked());
  EXPECT_FALSE(dialogs.TopTenShown);
  EXPECT_EQ(FileBytes(), std::vector<uint8_t>(300, 0));
}

// 400 only ties with C, the last record read. The seven empty records are added when the table is
// written and are not there to be beaten.
TEST_F(UpdateHighScoresTest, ShortTableNotBeatenIsFilledUpWithEmptyRecords) {
  const std::vector<Entry> three = {{"A", 500}, {"B", 450}, {"C", 400}};
  WriteTable(three);
  Update(400);
  EXPECT_FALSE(NameAsked());
  EXPECT_EQ(FileBytes(), TableBytes(Padded(three)));
}

TEST_F(UpdateHighScoresTest, LongerFileKeepsOnlyTheFirstTenPlaces) {
  const std::vector<Entry> twelve = Descending(12, 1200, 100);
  WriteTable(twelve);
  Update(0);
  EXPECT_EQ(FileEntries(), std::vector<Entry>(twelve.begin(), twelve.begin() + 10));

  WriteTable(twelve);
  Update(750, "NEW");  // beats X6 (700)
  std::vector<Entry> expected(twelve.begin(), twelve.begin() + 5);
  expected.push_back({"NEW", 750});
  // NEW takes the sixth place, X6 to X9 move down by one and X10 falls off the end.
  expected.insert(expected.end(), twelve.begin() + 5, twelve.begin() + 9);
  EXPECT_EQ(FileEntries(), expected);
}

TEST_F(UpdateHighScoresTest, TieWithTheTenthChangesNothingAndOneMorePushesItOut) {
  const std::vector<Entry> full = Descending(10, 1000, 100);  // the tenth has 100
  WriteTable(full);
  Update(100);
  EXPECT_FALSE(NameAsked());
  EXPECT_EQ(FileBytes(), TableBytes(full));

  // One point more than the tenth is enough: the nine above stay and the old tenth is dropped.
  Update(101, "LAST");
  std::vector<Entry> expected(full.begin(), full.begin() + 9);
  expected.push_back({"LAST", 101});
  EXPECT_EQ(FileEntries(), expected);
}

// The new score goes in front of the first record it beats, here -5 in second place. The padding
// after DOWN has 0 points, so the finished table need not be in descending order.
TEST_F(UpdateHighScoresTest, NegativeRecordIsBeatenByZero) {
  WriteTable({{"UP", 100}, {"DOWN", -5}});
  Update(0, "ZED");
  EXPECT_TRUE(NameAsked());
  EXPECT_EQ(FileEntries(), Padded({{"UP", 100}, {"ZED", 0}, {"DOWN", -5}}));
}

// Old records must travel as raw bytes. Rebuilding them from name and points would turn the length
// 200 into 25 and lose the 0xEE and the Q.
TEST_F(UpdateHighScoresTest, RecordsAreWrittenBackAsReadAndNewOnesCarryZeros) {
  // A damaged record with a length above 25, and records with bytes past their names.
  ScoreRecord damaged = MakeScoreRecord(std::string(25, 'Z'), 900);
  damaged.Name[0] = 200;
  ScoreRecord padded = MakeScoreRecord("AB", 800);
  padded.Name[10] = 0xEE;
  ScoreRecord empty = MakeScoreRecord("", 0);
  empty.Name[1] = 'Q';
  std::vector<uint8_t> file;
  for (const ScoreRecord& r : {damaged, padded, empty}) {
    const std::vector<uint8_t> bytes = Bytes(r);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  test::WriteFileBytes(HighScoreFile, file);

  Update(700, "C");
  std::vector<uint8_t> expected = TableBytes({{"C", 700}});
  // 700 loses to 900 and 800 and beats the empty record, so the new record sits at byte 60,
  // between the first two old records and the third. Zeros fill the remaining places.
  expected.insert(expected.begin(), file.begin(), file.begin() + 60);
  expected.insert(expected.end(), file.begin() + 60, file.end());
  expected.resize(300, 0);
  EXPECT_EQ(FileBytes(), expected);
}

TEST_F(UpdateHighScoresTest, ShortLastRecordStopsOnlyWhileFewerThanTenAreKept) {
  std::vector<uint8_t> bytes = TableBytes({{"A", 9}});
  // One whole record and five bytes of a second.
  bytes.resize(35, 0x55);
  test::WriteFileBytes(HighScoreFile, bytes);
  EXPECT_EXIT(Update(0), ::testing::ExitedWithCode(100),
              "Runtime error 100 at UpdateHighScores\\.");
  // The update ran in a child process, but its file operations are real, so this shows that the
  // stop came before the table was touched.
  EXPECT_EQ(FileBytes(), bytes);

  std::vector<uint8_t> long_file = TableBytes(Descending(10, 1000, 10));
  const std::vector<uint8_t> whole(long_file);
  // Ten whole records and five bytes more. The table is full before the broken part would be
  // needed, so there is no error and the tail is gone afterwards.
  long_file.resize(305, 0x55);
  test::WriteFileBytes(HighScoreFile, long_file);
  Update(0);
  EXPECT_EQ(FileBytes(), whole);
}

TEST_F(UpdateHighScoresTest, ReadOnlyFileOrDirectoryStopsWithAccessDenied) {
  WriteTable(example_);
  ASSERT_EQ(chmod(HighScoreFile, 0444), 0);
  EXPECT_EXIT(Update(0), ::testing::ExitedWithCode(5), "Runtime error 005 at UpdateHighScores\\.");
  EXPECT_EQ(FileBytes(), TableBytes(example_));
  // No second file may be left behind by the refused update.
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{HighScoreFile});

  // A read-only file counts as no file: a positive score is asked for before the stop.
  EXPECT_EXIT(
      {
        keys_.beforeKey = [](size_t) { std::fprintf(stderr, "name asked\n"); };
        Update(5, "X");
      },
      ::testing::ExitedWithCode(5), "name asked.*Runtime error 005 at UpdateHighScores\\.");

  ASSERT_EQ(chmod(HighScoreFile, 0644), 0);
  std::filesystem::remove(HighScoreFile);
  // Now there is no table and the directory refuses new files, which must end with the same code
  // 5.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  EXPECT_EXIT(Update(0), ::testing::ExitedWithCode(5), "Runtime error 005 at UpdateHighScores\\.");
  // Write permission comes back so that files can be created and removed in the directory again.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  EXPECT_TRUE(DirectoryNames().empty());
}

// Fails the writes from number failAt on with the error, or with 0 bytes when the error is 0.
int writesDone = 0, failAt = 0, failError = 0;
ssize_t FailingWrite(int fd, const void* buffer, size_t size) {
  // With failAt 4 the first three writes really reach the file and the fourth fails, so a partly
  // written table exists at the moment of the error.
  if (++writesDone < failAt) return ::write(fd, buffer, size);
  if (failError == 0) return 0;
  errno = failError;
  return -1;
}

TEST_F(UpdateHighScoresTest, WriteFailureStopsAndLeavesTheOldTable) {
  struct Case {
    int failAt, error, code;
  };
  // The first write, the tenth and two in between fail. A full disk and a write of 0 bytes both
  // end with code 101, while EACCES ends with 5.
  for (const Case c :
       {Case{1, ENOSPC, 101}, Case{10, ENOSPC, 101}, Case{4, 0, 101}, Case{2, EACCES, 5}}) {
    SCOPED_TRACE(c.failAt);
    WriteTable(example_);
    // The statement runs in a child process, so the counters and the replaced RecordFileWrite
    // never reach this one and need no reset.
    EXPECT_EXIT(
        {
          writesDone = 0;
          failAt = c.failAt;
          failError = c.error;
          RecordFileWrite = FailingWrite;
          Update(0);
        },
        ::testing::ExitedWithCode(c.code), "at UpdateHighScores\\.");
    EXPECT_EQ(FileBytes(), TableBytes(example_));
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{HighScoreFile});
  }
}

// While the new table is written, "Kel.His" still holds the old one.
std::vector<uint8_t> seenDuringWrite;
ssize_t PeekingWrite(int fd, const void* buffer, size_t size) {
  // Overwritten at each write, so the test sees the file as it was at the last one.
  seenDuringWrite = test::ReadFileBytes(HighScoreFile);
  return ::write(fd, buffer, size);
}

TEST_F(UpdateHighScoresTest, OldTableStaysWholeUntilTheNewOneIsComplete) {
  WriteTable(example_);
  RecordFileWrite = PeekingWrite;
  Update(750, "GUS");
  // This update runs in the test's own process, so the real write has to be put back for the tests
  // that follow.
  RecordFileWrite = ::write;
  EXPECT_EQ(seenDuringWrite, TableBytes(example_));
  // Index 3 is the place after ANNA, BEN and CARL.
  EXPECT_EQ(FileEntries()[3], (Entry{"GUS", 750}));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{HighScoreFile});
}

}  // namespace
}  // namespace jw
