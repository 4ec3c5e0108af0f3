// The keyboard buffer, the generator, the error stop and record files.
#include "platform/services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "platform/backend.h"
#include "platform/key_table.h"
#include "platform/random_below.h"
#include "platform/record_file.h"
#include "support/game_fixture.h"

namespace jw {
namespace {

// Covers the services the game calls: keys pushed into the buffer and read back, random draws,
// delays that run the timer hook, stops with a numbered error, record files and key names. Calls
// that end the program run in the child process of EXPECT_EXIT, so the exit code and message can
// be checked and the files they touched examined afterwards. The record file tests use bare names
// in the current directory, and two of them expect it to hold a single entry at the end.
class ServicesTest : public test::GameTest {};

TEST_F(ServicesTest, ExtendedKeysArriveAsZeroThenTheirScanCode) {
  PushKey('j', 36);
  // A key with ASCII 0 takes two reads, 0 and then the scan code; 'j' takes one, and its 36 never
  // comes out.
  PushKey(0, ScanLeft);
  PushKey(0, 32);  // Alt+D
  EXPECT_EQ(GetKey(), 'j');
  EXPECT_EQ(GetKey(), 0);
  EXPECT_TRUE(KeyAvailable());  // the pending scan code counts as waiting
  EXPECT_EQ(GetKey(), ScanLeft);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), 32);
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(ServicesTest, TypeAheadHoldsFifteenKeys) {
  int accepted = 0;
  for (int n = 0; n < 20; ++n) accepted += PushKey(static_cast<uint8_t>('a' + n), 0);
  // The five refused are the newest, 'p' to 't'; what was already waiting stays, in order.
  EXPECT_EQ(accepted, 15);
  for (int n = 0; n < 15; ++n) EXPECT_EQ(GetKey(), 'a' + n);
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(ServicesTest, UpperCharChangesOnlySmallLetters) {
  EXPECT_EQ(UpperChar('a'), 'A');
  EXPECT_EQ(UpperChar('z'), 'Z');
  for (int code : {0, int('@'), int('['), int('`'), int('{'), int('A'), 200, 255})
    EXPECT_EQ(UpperChar(code), code);
}

TEST_F(ServicesTest, RandomBelowIsInRangeAndEven) {
  SeedRandom();
  std::array<int, 6> counts{};
  for (int n = 0; n < 60000; ++n) {
    const uint16_t v = RandomBelow(6);
    ASSERT_LT(v, 6);
    ++counts[v];
  }
  // Each count has a standard deviation of about 91, so 400 leaves more than four of them either
  // way.
  for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}

// The words whose product with n has a low half below 2^32 mod n are the ones a plain
// multiply-shift (or a modulo) would give some values once too often: they are drawn again.
TEST(RandomBelowFromTest, WordsThatWouldFavourAValueAreDrawnAgain) {
  struct Case {
    uint16_t n;
    std::vector<uint32_t> words;
    uint16_t value;  // what the draw gives
    size_t used;     // how many words it took
  };
  // The value is the high half of word * n. For n = 7 the first word gives 2^32 + 3: its low half
  // 3 is below 4, so the value 1 is thrown away, and word 5 gives 35, value 0. For n = 6,
  // 0x80000001 gives 3 * 2^32 + 6, whose low half 6 is high enough to keep the 3.
  const Case cases[] = {
      {3, {0, 0xFFFFFFFF}, 2, 2},       // 2^32 mod 3 = 1: word 0 would favour 0
      {6, {0, 0x80000001}, 3, 2},       // 2^32 mod 6 = 4
      {7, {0x24924925, 5}, 0, 2},       // low half 3, below 2^32 mod 7 = 4
      {1000, {0, 0xFFFFFFFF}, 999, 2},  // 2^32 mod 1000 = 296
      {1000, {1}, 0, 1},                // low half 1000: kept
      {65535, {0, 1}, 0, 2},            // 2^32 mod 65535 = 1: only word 0 is drawn again
      {8, {0}, 0, 1},                   // a power of two: nothing is ever drawn again
      {1, {0}, 0, 1},
  };
  for (const Case& c : cases) {
    size_t used = 0;
    // at() throws if more words are drawn than the case lists. The count matters by itself: for
    // 65535 both words give 0, so the value alone would not show that the first was drawn again.
    const uint16_t value = RandomBelowFrom(c.n, [&] { return c.words.at(used++); });
    EXPECT_EQ(value, c.value) << "n = " << c.n;
    EXPECT_EQ(used, c.used) << "n = " << c.n;
  }
}

TEST_F(ServicesTest, SameTimeOfDayGivesTheSameDraws) {
  SeedRandom();
  const uint16_t a = RandomBelow(1000), b = RandomBelow(1000);
  SeedRandom();
  EXPECT_EQ(RandomBelow(1000), a);
  EXPECT_EQ(RandomBelow(1000), b);
}

TEST_F(ServicesTest, DelayLetsTicksRun) {
  static int ticks;
  ticks = 0;
  SetTimerHook([] { ++ticks; });
  DelayMs(200);  // ticks at 54.9, 109.9 and 164.8 ms
  EXPECT_EQ(ticks, 3);
  // The clock carries over between delays: 200 + 20 ms passes the fourth tick, although 20 ms
  // alone is shorter than a tick.
  DelayMs(20);  // 219.7 ms
  EXPECT_EQ(ticks, 4);
}

TEST_F(ServicesTest, ErrorStopReportsTheNumberAndPlace) {
  // The number is the exit code and, padded to three digits, part of the message. The anchors
  // demand that nothing else went to stderr.
  EXPECT_EXIT(ErrorStop(5, "UpdateHighScores"), ::testing::ExitedWithCode(5),
              "^Runtime error 005 at UpdateHighScores\\.\n$");
  EXPECT_EXIT(ErrorStop(203, "BuildScreenMask"), ::testing::ExitedWithCode(203),
              "Runtime error 203 at BuildScreenMask\\.");
}

TEST_F(ServicesTest, BreakEndsTheProgramAtTheNextWait) {
  EXPECT_EXIT(
      {
        RequestBreak();
        GetKey();
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(ServicesTest, OpenExistingReportsAbsenceThroughTheResult) {
  RecordFile file(30);
  file.OpenExisting("Kel.His");
  EXPECT_EQ(file.IoResult(), ErrorFileNotFound);
  EXPECT_EQ(file.IoResult(), 0);  // reading the result clears it
}

TEST_F(ServicesTest, ReadOnlyFileCountsAsAccessDenied) {
  test::WriteFileBytes("Kel.His", std::vector<uint8_t>(300));
  chmod("Kel.His", 0444);
  RecordFile file(30);
  file.OpenExisting("Kel.His");
  // OpenExisting leaves the error for the caller to read, while Create on the same file stops the
  // program and names the place it was given.
  EXPECT_EQ(file.IoResult(), ErrorAccessDenied);
  EXPECT_EXIT(file.Create("Kel.His", "UpdateHighScores"), ::testing::ExitedWithCode(5),
              "Runtime error 005 at UpdateHighScores\\.");
}

TEST_F(ServicesTest, ShortRecordStopsWithReadError) {
  test::WriteFileBytes("back1.pic", std::vector<uint8_t>(35));
  RecordFile file(30);
  file.OpenExisting("back1.pic");
  ASSERT_EQ(file.IoResult(), 0);
  uint8_t record[30];
  file.Read(record, "Test");
  // After one record of 30, 5 of the 35 bytes are left: enough that AtEnd is false, too few for
  // the next Read, which stops.
  EXPECT_FALSE(file.AtEnd("Test"));
  EXPECT_EXIT(file.Read(record, "LoadBackground"), ::testing::ExitedWithCode(100),
              "Runtime error 100 at LoadBackground\\.");
}

TEST_F(ServicesTest, CreateReplacesTheFileOnlyAtClose) {
  test::WriteFileBytes("Kel.His", {1, 2, 3});
  RecordFile file(2);
  file.Create("Kel.His", "Test");
  const uint8_t record[2] = {7, 8};
  file.Write(record, "Test");
  EXPECT_EQ(test::ReadFileBytes("Kel.His"), (std::vector<uint8_t>{1, 2, 3}));
  file.Close("Test");
  EXPECT_EQ(test::ReadFileBytes("Kel.His"), (std::vector<uint8_t>{7, 8}));
  // The {} becomes the end iterator, so this counts the directory's entries: replacing the file
  // must leave no second one behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

ssize_t FullDisk(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

TEST_F(ServicesTest, FullDiskStopsWith101AndLeavesTheOldFileAlone) {
  test::WriteFileBytes("Kel.His", {1, 2, 3});
  auto writeToFullDisk = [] {
    // Runs in the child process only, so later tests keep the usual write function.
    RecordFileWrite = FullDisk;
    RecordFile file(2);
    file.Create("Kel.His", "UpdateHighScores");
    const uint8_t record[2] = {7, 8};
    file.Write(record, "UpdateHighScores");
  };
  EXPECT_EXIT(writeToFullDisk(), ::testing::ExitedWithCode(101),
              "Runtime error 101 at UpdateHighScores\\.");
  EXPECT_EQ(test::ReadFileBytes("Kel.His"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST(KeyTableTest, NamesAndLetters) {
  struct Case {
    const char* name;
    uint8_t ascii, scan;
  };
  for (const Case c : {Case{"space", 32, 57},    Case{"enter", 13, 28}, Case{"esc", 27, 1},
                       Case{"backspace", 8, 14}, Case{"tab", 9, 15},    Case{"left", 0, 75},
                       Case{"right", 0, 77},     Case{"up", 0, 72},     Case{"down", 0, 80},
                       Case{"home", 0, 71},      Case{"end", 0, 79},    Case{"pgup", 0, 73},
                       Case{"pgdn", 0, 81},      Case{"ins", 0, 82},    Case{"del", 0, 83},
                       Case{"f1", 0, 59},        Case{"F10", 0, 68},    Case{"f11", 0, 133},
                       Case{"f12", 0, 134},      Case{"alt-d", 0, 32},  Case{"ctrl-c", 3, 46}}) {
    const auto key = KeyByName(c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->ascii, c.ascii) << c.name;
    EXPECT_EQ(key->scan, c.scan) << c.name;
  }
  // A name has to match whole: spacebar is not taken for space, nor alt- accepted without its
  // letter.
  for (const char* bad : {"f0", "f13", "alt-", "alt-1", "spacebar", ""}) {
    EXPECT_FALSE(KeyByName(bad)) << bad;
  }
  EXPECT_EQ(LetterScanCode('j'), 36);
  EXPECT_EQ(LetterScanCode('L'), 38);
  EXPECT_EQ(LetterScanCode('1'), 0);
}

}  // namespace
}  // namespace jw
