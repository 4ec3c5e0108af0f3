#include "scores/dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/record_file.h"
#include "platform/services.h"
#include "scores/high_scores.h"
#include "screen/counted_string.h"
#include "screen/text.h"

namespace jw {

ScoreDialogs dialogs;

namespace {

constexpr uint8_t KeyBackspace = 8, KeyEnter = 13, KeyExtended = 0;
constexpr int CellSize = 8;
constexpr int LastRow = 25;  // the screen's bottom row of text cells

// The name dialog.
constexpr uint8_t NameFg = 11, NameBg = 9;
constexpr int NameLimit = 13;
// The Top Ten box and the again prompt.
constexpr uint8_t ListFg = 35, ListBg = 34;
constexpr int PlaceColumn = 5, NameColumn = 8, PointsColumn = 32, FirstListRow = 7;

void DrawBlankCell(int column, int row, uint8_t fg, uint8_t bg) {
  DrawGlyph(CellSize * (column - 1), CellSize * (row - 1), Font[GlyphSpace], fg, bg);
}

// A key that ReadLine takes as a character: it is appended, or replaces the last one at the
// limit. A lone space is dropped, so a name never starts with one.
void TakeChar(std::string& text, uint8_t code, size_t limit) {
  if (text.size() < limit) {
    text.push_back(static_cast<char>(code));
  } else {
    text.back() = static_cast<char>(code);
  }
  if (text == " ") text.clear();
}

// A place of the Top Ten in words: its name and its points.
std::string PlaceWords(const ScoreRecord& record) {
  const std::string name = NameOf(record);
  return (name.empty() ? "no name" : name) + ", " + IntToText(PointsOf(record)) + " points";
}

// The again prompt's answers in words, by their keys.
const std::vector<std::string> PromptAnswers = {"A: again", "E: enough", "L: list high scores"};

void DrawListRow(int n, const ScoreRecord& record) {
  const int row = n + FirstListRow - 1;
  if (row > LastRow) return;  // a longer file than any the game writes: the rest is off screen
  DrawText(PlaceColumn, row, IntToText(n) + ".", ListFg, ListBg);
  DrawText(NameColumn, row, NameOf(record), ListFg, ListBg);
  DrawText(PointsColumn, row, IntToText(PointsOf(record)), ListFg, ListBg);
}

}  // namespace

void ReadLine(int column, int row, std::string& text, int limit, uint8_t fg, uint8_t bg) {
  limit = std::clamp(limit, 1, NameCapacity);
  text.clear();
  NowAsking(Asking::Text);
  uint8_t code;
  do {
    code = GetKey();
    if (code != KeyExtended && code != KeyBackspace && code != KeyEnter) {
      TakeChar(text, code, static_cast<size_t>(limit));
    }
    if (code == KeyBackspace && !text.empty()) text.pop_back();
    // The text, then background up to one cell past the field's last one.
    DrawText(column, row, text, fg, bg);
    for (int k = column + static_cast<int>(text.size()); k <= column + limit; ++k) {
      DrawBlankCell(k, row, fg, bg);
    }
  } while (code != KeyEnter);
}

void AskName(ScoreList& list, bool& NameEntered, int32_t Score) {
  DrawBox(5, 10, 36, 16, NameFg, NameBg);
  DrawText(9, 12, "You have a high score.", NameFg, NameBg);
  DrawText(6, 14, "Enter your name:", NameFg, NameBg);
  SayShown(ScreenPart::Name, "You have a high score. Enter your name, then press Enter.");
  std::string name;
  ReadLine(22, 14, name, NameLimit, NameFg, NameBg);
  SayShown(ScreenPart::Name, name.empty() ? "No name given." : "Your name: " + name + ".");
  ListAppend(MakeScoreRecord(name, Score), list);
  NameEntered = true;
}

void ShowTopTen() {
  constexpr char Place[] = "ShowTopTen";
  dialogs.TopTenShown = true;
  DrawBox(4, 4, 37, 17, ListFg, ListBg);
  DrawText(17, 5, "Top Ten", ListFg, ListBg);
  RecordFile file(ScoreRecordSize);
  file.OpenExisting(HighScoreFile);
  if (const int result = file.IoResult(); result != 0) ErrorStop(result, Place);
  std::vector<std::string> places;
  for (int n = 1; !file.AtEnd(Place); ++n) {
    ScoreRecord record;
    file.Read(&record, Place);
    DrawListRow(n, record);
    places.push_back(PlaceWords(record));
  }
  file.Close(Place);
  SayShown(ScreenPart::TopTen, "Top Ten", places);
}

bool AskAgain() {
  if (!dialogs.PromptShown) {
    DrawBox(1, 19, 40, 21, ListFg, ListBg);
    DrawText(2, 20, "[A]gain, [E]nough, [L]ist high scores:", ListFg, ListBg);
    dialogs.PromptShown = true;
    SayShown(ScreenPart::Prompt, "Another game? Press a key:", PromptAnswers);
  }
  NowAsking(Asking::Answer);
  for (;;) {
    // An extended key arrives as 0 and then its scan code, which is taken like any other key.
    switch (UpperChar(GetKey())) {
      case 'A':
        return true;
      case 'E':
        return false;
      case 'L':
        if (!dialogs.TopTenShown) ShowTopTen();
        break;
      default:
        break;
    }
  }
}

}  // namespace jw
