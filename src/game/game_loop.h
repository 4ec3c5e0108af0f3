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
};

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
