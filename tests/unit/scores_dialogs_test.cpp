// The name dialog, the Top Ten, the again prompt and the line input under them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_loop.h"
#include "game/matches.h"
#include "scores/dialogs.h"
#include "scores/high_scores.h"
#include "scores/score_list.h"
#include "screen/frame_buffer.h"
#include "screen/text.h"
#include "support/fake_backend.h"

namespace jw {
namespace {

using test::Extended;
using test::FakeKey;
using test::KeyBackspace;
using test::KeyEnter;
using test::KeyEscape;
using test::KeyTab;

// A value unlike the colours the tests draw with (9, 11, 34, 35), so a cell still full of it
// proves that nothing was drawn there.
constexpr uint8_t Untouched = 7;  // what the screen holds before a dialog draws

// What cell (column, row) shows: its 64 pixels.
std::vector<uint8_t> Cell(int column, int row) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      pixels.push_back(video.FrameBuffer[8 * (column - 1) + x + ScreenWidth * (8 * (row - 1) + y)]);
    }
  }
  return pixels;
}

// The pixels of character ch in the two colours, from the font table.
std::vector<uint8_t> CharCell(char ch, uint8_t fg, uint8_t bg) {
  const uint8_t* glyph = Font[GlyphForChar(static_cast<uint8_t>(ch))] + 4;
  std::vector<uint8_t> pixels;
  for (int k = 0; k < 64; ++k) pixels.push_back(glyph[k] ? fg : bg);
  return pixels;
}

std::vector<uint8_t> Filled(uint8_t colour) {
  return std::vector<uint8_t>(64, colour);
}

// The text shown on row from column on, one character per cell: '?' for a cell that shows no
// character in fg on bg.
std::string RowText(int column, int row, int length, uint8_t fg, uint8_t bg) {
  std::string text;
  for (int k = 0; k < length; ++k) {
    char shown = '?';
    for (int ch = FirstPrintable; ch <= LastPrintable; ++ch) {
      if (Cell(column + k, row) == CharCell(static_cast<char>(ch), fg, bg)) {
        shown = static_cast<char>(ch);
        break;
      }
    }
    text += shown;
  }
  return text;
}

class DialogsTest : public test::FakeBackendTest {
 protected:
  // The fill must follow the base SetUp and come before the test draws. Writing straight to the
  // frame buffer is followed by NoteWholeScreenDrawn, here and wherever a test wipes the screen
  // again.
  void SetUp() override {
    FakeBackendTest::SetUp();
    std::memset(video.FrameBuffer, Untouched, ScreenBytes);
    NoteWholeScreenDrawn();
  }
  // Adds to the keys already queued, so a test that loops over cases has to call keys_.Reset()
  // first.
  void Give(const std::vector<FakeKey>& keys) {
    for (const FakeKey key : keys) keys_.Add(key);
  }
  // The file is the records' memory images back to back, with no header or count, in the order
  // given. ScoreRecord must therefore stay a plain block of bytes in the file's own layout.
  void WriteRecords(const std::vector<ScoreRecord>& records) {
    std::vector<uint8_t> bytes;
    for (const ScoreRecord& r : records) {
      const auto* p = reinterpret_cast<const uint8_t*>(&r);
      bytes.insert(bytes.end(), p, p + sizeof r);
    }
    test::WriteFileBytes(HighScoreFile, bytes);
  }
};

FakeKey Char(char c) {
  return {static_cast<uint8_t>(c), 0};
}
// Every character becomes a key with scan code 0; keys known only by their scan code come from
// Extended instead.
std::vector<FakeKey> Chars(const std::string& text) {
  std::vector<FakeKey> keys;
  for (const char c : text) keys.push_back(Char(c));
  return keys;
}

// At the limit a new key replaces the last character: of A to P with limit 13, A to L stay and M,
// N, O and P take the 13th place in turn. With limit 1, a space after A removes the A and is then
// itself dropped as a leading space. Escape does not cancel; it is stored like any other code.
TEST_F(DialogsTest, ReadLineEdits) {
  struct Case {
    const char* what;
    int limit;
    std::vector<FakeKey> keys;  // Enter follows
    std::string text;
  };
  const std::vector<Case> cases = {
      {"Enter at once", 13, {}, ""},
      {"first space dropped", 13, Chars(" AB"), "AB"},
      {"later spaces stay", 13, Chars("A B  "), "A B  "},
      {"space after emptying", 13, {Char('A'), KeyBackspace, Char(' '), Char('B')}, "B"},
      {"backspace on empty", 13, {KeyBackspace, KeyBackspace, Char('C')}, "C"},
      {"backspace at the limit", 3, {Char('A'), Char('B'), Char('C'), KeyBackspace}, "AB"},
      {"limit replaces the last", 13, Chars("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLP"},
      {"space replacing the only one", 1, Chars("A "), ""},
      {"codes without a glyph",
       13,
       {KeyEscape, KeyTab, Char('\x7F'), Char('\xE1')},
       "\x1B\t\x7F\xE1"},
      {"extended keys by scan code", 13, {Extended(0x4B), Extended(0x53)}, "KS"},
      {"limit below 1 is 1", 0, Chars("XY"), "Y"},
      {"limit above 25 is 25", 40, Chars(std::string(30, 'W')), std::string(25, 'W')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys_.Reset();
    Give(c.keys);
    keys_.Add(KeyEnter);
    // Old contents that no expected text includes, so each case also shows that ReadLine starts
    // from an empty line.
    std::string text = "old";
    ReadLine(22, 14, text, c.limit, 11, 9);
    EXPECT_EQ(text, c.text);
    // Enter must be the last key taken: ReadLine neither stops early nor leaves keys for the next
    // reader.
    EXPECT_EQ(keys_.KeysLeft(), 0u);
  }
}

// The keys leave Escape and A in the text. Escape holds column 10 without drawing, A stands in 11,
// and the B once in 12 is blanked again. With limit 4 the field is columns 10 to 13, and one more
// cell, 14, is blanked after it.
TEST_F(DialogsTest, ReadLineDrawsTheFieldAfterEachKey) {
  std::vector<uint8_t> before;
  // The hook gets the number of keys already taken, so 0 is the moment before the first one.
  keys_.beforeKey = [&](size_t taken) {
    if (taken == 0) before.assign(video.FrameBuffer, video.FrameBuffer + ScreenBytes);
  };
  Give({KeyEscape, Char('A'), Char('B'), KeyBackspace, KeyEnter});
  std::string text;
  ReadLine(10, 5, text, 4, 11, 9);

  EXPECT_EQ(before, std::vector<uint8_t>(ScreenBytes, Untouched));  // nothing before a key
  EXPECT_EQ(Cell(10, 5), Filled(Untouched));                        // Escape has no glyph
  EXPECT_EQ(Cell(11, 5), CharCell('A', 11, 9));
  for (int column = 12; column <= 14; ++column) EXPECT_EQ(Cell(column, 5), Filled(9)) << column;
  EXPECT_EQ(Cell(15, 5), Filled(Untouched));  // one past the field's blanked cell
  EXPECT_EQ(Cell(9, 5), Filled(Untouched));
}

// The new record goes to the back even though the list is not empty; AskName does not place it by
// score. The name starts at column 22, right after the 16 characters of the prompt, and its 13
// places end at 34.
TEST_F(DialogsTest, AskNameAppendsTheNameWithTheScore) {
  scoring.Score = 123456;
  ScoreList list;
  ListAppend(MakeScoreRecord("FIRST", 999999), list);
  bool NameEntered = false;
  Give(Chars("GUS"));
  keys_.Add(KeyEnter);
  AskName(list, NameEntered, scoring.Score);

  EXPECT_TRUE(NameEntered);
  ASSERT_EQ(list.Records.size(), 2u);
  EXPECT_EQ(NameOf(list.Records.back()), "GUS");
  EXPECT_EQ(PointsOf(list.Records.back()), 123456);
  EXPECT_EQ(RowText(9, 12, 22, 11, 9), "You have a high score.");
  EXPECT_EQ(RowText(6, 14, 16, 11, 9), "Enter your name:");
  EXPECT_EQ(RowText(22, 14, 14, 11, 9), "GUS           ");  // through the blanked cell 35
}

// Enter alone is not a refusal: the record is still added, with its score.
TEST_F(DialogsTest, AskNameStoresAnEmptyName) {
  scoring.Score = 5;
  ScoreList list;
  bool NameEntered = false;
  keys_.Add(KeyEnter);
  AskName(list, NameEntered, scoring.Score);
  ASSERT_EQ(list.Records.size(), 1u);
  EXPECT_EQ(NameOf(list.Records.front()), "");
  EXPECT_EQ(PointsOf(list.Records.front()), 5);
}

// Record n is drawn on row n + 6 in file order, unsorted and not cut at ten. Number and name fill
// columns 5 to 31 and the points start at 32, which leaves 9 columns up to the screen's edge for
// the 11 characters of INT32_MIN.
TEST_F(DialogsTest, TopTenListsEveryRecordOfTheFile) {
  std::vector<ScoreRecord> records = {MakeScoreRecord("ANNA", 900), MakeScoreRecord("", 0),
                                      MakeScoreRecord("MAX", INT32_MIN)};
  for (int k = 4; k <= 12; ++k) records.push_back(MakeScoreRecord("P", 10 - k));
  WriteRecords(records);
  ShowTopTen();

  EXPECT_TRUE(dialogs.TopTenShown);
  EXPECT_EQ(RowText(17, 5, 7, 35, 34), "Top Ten");
  EXPECT_EQ(RowText(5, 7, 30, 35, 34), "1. ANNA" + std::string(20, ' ') + "900");
  EXPECT_EQ(RowText(5, 8, 28, 35, 34), "2." + std::string(25, ' ') + "0");  // no name
  EXPECT_EQ(RowText(5, 9, 3, 35, 34), "3. ");
  EXPECT_EQ(RowText(32, 9, 9, 35, 34), "-21474836");  // the rest is off the screen
  EXPECT_EQ(RowText(5, 18, 4, 35, 34), "12.P");       // below the box's frame
  EXPECT_EQ(RowText(32, 18, 2, 35, 34), "-2");
  EXPECT_EQ(Cell(5, 19), Filled(Untouched));
}

// Rank 19 lands on row 25, the last one, and the 11 records after it must not be drawn past the
// screen. The damaged first byte of Name claims 255 characters, yet only 25 are drawn, in columns
// 8 to 32; the points then cover the 25th, so 24 Z remain.
TEST_F(DialogsTest, TopTenDrawsDownToTheLastRowOfTheScreen) {
  std::vector<ScoreRecord> records;
  for (int k = 1; k <= 30; ++k) records.push_back(MakeScoreRecord("R", k));
  ScoreRecord damaged = MakeScoreRecord(std::string(25, 'Z'), 19);
  damaged.Name[0] = 255;
  records[18] = damaged;
  WriteRecords(records);
  ShowTopTen();
  EXPECT_EQ(RowText(5, 25, 27, 35, 34),
            "19." + std::string(24, 'Z'));  // 25 characters, then the points
  EXPECT_EQ(RowText(32, 25, 2, 35, 34), "19");
}

TEST_F(DialogsTest, TopTenWithoutAFileStops) {
  // The call runs in a child process, so the exit it must make with code 2 does not end the test
  // program. The message is matched against the child's stderr.
  EXPECT_EXIT(ShowTopTen(), ::testing::ExitedWithCode(2), "Runtime error 002 at ShowTopTen\\.");
}

// An extended key is judged by its scan code as if that were a character. Other keys are swallowed
// until an answer comes, so each case ends with its answering key and must leave the queue empty.
TEST_F(DialogsTest, AskAgainAnswers) {
  struct Case {
    std::vector<FakeKey> keys;
    bool again;
  };
  const std::vector<Case> cases = {
      {{Char('A')}, true},
      {{Char('a')}, true},
      {{Char('E')}, false},
      {{Char('e')}, false},
      {{Char('x'), KeyEnter, Char(' '), KeyEscape, Char('e')}, false},
      {{Extended(0x41)}, true},                   // F7, scan code 41h = 'A'
      {{Extended(0x48), Extended(0x65)}, false},  // Up, then Ctrl+F8 (65h = 'e')
      {{Extended(0x12), Char('a')}, true},        // Alt+E is scan code 12h: ignored
  };
  dialogs.TopTenShown = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    keys_.Reset();
    Give(c.keys);
    EXPECT_EQ(AskAgain(), c.again);
    EXPECT_EQ(keys_.KeysLeft(), 0u);
  }
}

TEST_F(DialogsTest, AskAgainDrawsThePromptOnce) {
  keys_.Add(Char('A'));
  AskAgain();
  EXPECT_TRUE(dialogs.PromptShown);
  // The 38 characters fill columns 2 to 39. The untouched cells in rows 18 and 22 show that the
  // box around them reaches no further than rows 19 to 21.
  EXPECT_EQ(RowText(2, 20, 38, 35, 34), "[A]gain, [E]nough, [L]ist high scores:");
  EXPECT_EQ(Cell(1, 18), Filled(Untouched));
  EXPECT_EQ(Cell(1, 22), Filled(Untouched));

  // With PromptShown still set from the first call, the second must answer without drawing, so the
  // wiped screen has to stay as it is to the last pixel.
  std::memset(video.FrameBuffer, Untouched, ScreenBytes);
  NoteWholeScreenDrawn();
  keys_.Reset();
  keys_.Add(Char('E'));
  AskAgain();
  EXPECT_EQ(std::vector<uint8_t>(video.FrameBuffer, video.FrameBuffer + ScreenBytes),
            std::vector<uint8_t>(ScreenBytes, Untouched));
}

TEST_F(DialogsTest, ListKeyShowsTheTopTenAtMostOnce) {
  WriteRecords({MakeScoreRecord("ANNA", 900)});
  // After the first L the file is gone: a second listing would stop the program.
  keys_.beforeKey = [](size_t taken) {
    // One key taken means that the first L has been handled and its list drawn, because AskAgain
    // asks for the next key only after that.
    if (taken == 1) std::remove(HighScoreFile);
  };
  Give({Char('L'), Char('l'), Extended(0x6C), Char('L'), Char('a')});  // 6Ch: Alt+F5 = 'l'
  EXPECT_TRUE(AskAgain());
  EXPECT_TRUE(dialogs.TopTenShown);
  EXPECT_EQ(RowText(5, 7, 7, 35, 34), "1. ANNA");
}

TEST_F(DialogsTest, ListKeyAfterANameShowsNothing) {
  dialogs.TopTenShown = true;  // the update showed the list; there is no file to read
  Give({Char('L'), Char('E')});
  EXPECT_FALSE(AskAgain());
}

}  // namespace
}  // namespace jw
