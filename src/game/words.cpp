/*
 * Turns the game's state into sentences and hands them on two ways: SayStanding gets the current
 * totals, SayShown gets single events. SayNewGame sets the level that SayStatus later compares
 * against.
 */
#include "game/words.h"

#include <cstdint>
#include <string>

#include "game/game_loop.h"
#include "game/matches.h"
#include "platform/services.h"
#include "screen/counted_string.h"

namespace jw {

namespace {

// The level the words last said, so that a rise is said once.
int16_t levelSaid = 0;

std::string LevelWords() {
  return "Level " + IntToText(scoring.Level);
}

// "score 340, level 2, 25 jewels cleared"
std::string ScoreWords() {
  return "score " + IntToText(scoring.Score) + ", level " + IntToText(scoring.Level) + ", " +
         IntToText(game.JewelsCleared) + " jewels cleared";
}

std::string StandingWords() {
  return "Playing: " + ScoreWords() + ".";
}

}  // namespace

void SayNewGame() {
  if (!WordsHeard()) return;
  for (const ScreenPart part : {ScreenPart::Name, ScreenPart::TopTen, ScreenPart::Prompt}) {
    SayShown(part, "");
  }
  // Without this, a game following one that ended at level 3 would announce level 0 twice.
  levelSaid = scoring.Level;
  SayShown(ScreenPart::Play, "A new game: " + LevelWords() + ".");
  SayStanding(StandingWords());
}

void SayStatus() {
  // Returning here leaves levelSaid alone, so a rise nobody heard is still announced by a later
  // heard status.
  if (!WordsHeard()) return;
  SayStanding(StandingWords());
  if (scoring.Level == levelSaid) return;
  levelSaid = scoring.Level;
  SayShown(ScreenPart::Play, LevelWords() + ".");
}

void SayPaused(bool paused) {
  SayShown(ScreenPart::Play, paused ? "Paused. Press any key to continue." : "Playing again.");
}

void SayGameOver() {
  if (!WordsHeard()) return;
  const std::string over = "Game over: " + ScoreWords() + ".";
  // Replaces the standing sentence that still begins "Playing:".
  SayStanding(over);
  SayShown(ScreenPart::Play, over);
}

}  // namespace jw
