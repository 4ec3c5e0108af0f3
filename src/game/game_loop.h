// Start-up, the games one after another, and the timer-tick handler.
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace jw {

struct GameLoop {
  int16_t TickCount;
  TimerHook SavedTimerHook;
  int16_t LastStickX;
  int16_t LastStickY;
  bool ShowNext;
  bool Paused;
  bool QuitRequested;
  int32_t JewelsCleared;  // in this game, all of them (the level's count starts over)
};

// How a game ended, for whoever watches the session (the headless replay prints it).
struct GameEnd {
  int number;  // 1 for the session's first game
  int32_t score;
  int16_t level;
  int32_t jewels;
};
using GameEndHook = void (*)(const GameEnd& end);
// Called at the end of every game, before its score goes to the table; nullptr: nobody.
void SetGameEndHook(GameEndHook hook);

extern GameLoop game;

// The whole program after the platform is up: screen set-up, PlayGames, text mode again.
void RunGame();
void PlayGames();
void NewGame();
void TimerTick();
// The command loop's key: a plain key upper-cased, an extended key by its scan code.
uint8_t ReadCommandKey();
// Carries out the command of a key read by ReadCommandKey; keys without one are dropped.
void CarryOut(uint8_t key);
// A landed stick: locked in, the runs resolved one by one, and the keys typed meanwhile lost.
void ResolveLanding();
void ToggleNext();
void RequestQuit();
void SpeedUp();

}  // namespace jw
