// The end-of-game dialogs: the name, the Top Ten, the again prompt, and the line input.
#pragma once

#include <cstdint>
#include <string>

#include "scores/score_list.h"

namespace jw {

// What the dialogs have drawn in the current game; NewGame clears both.
struct ScoreDialogs {
  bool TopTenShown;  // the Top Ten box is up
  bool PromptShown;  // the again prompt is up
};

extern ScoreDialogs dialogs;

// Shows the name dialog, reads a name of up to 13 characters, appends (name, Score) at the tail
// of list and sets NameEntered.
void AskName(ScoreList& list, bool& NameEntered, int32_t Score);
// Lists every record of the high-score table in a box and sets TopTenShown.
void ShowTopTen();
// The again prompt, drawn once per game. True for another game, false to stop.
bool AskAgain();

// An echoing line input at (column, row) of at most limit characters (a limit outside 1..25 is
// taken as the nearer end). Ends with Enter; text holds what was typed.
void ReadLine(int column, int row, std::string& text, int limit, uint8_t fg, uint8_t bg);

}  // namespace jw
