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
void ToggleNext();
void RequestQuit();
void SpeedUp();

}  // namespace jw
