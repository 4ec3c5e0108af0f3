// The game's words for a screen reader: what each change of the screen says, made from the
// game's state (platform/services.h SayShown and SayStanding carry them to the machine).
#pragma once

namespace jw {

// A new game: the dialogs' words go, and the game says its level.
void SayNewGame();
// The status texts were drawn: the standing (level, score, jewels), and the level when it rose.
void SayStatus();
// The pause screen shows (paused) or went (not paused).
void SayPaused(bool paused);
// The game ended: its score, level and jewels.
void SayGameOver();

}  // namespace jw
