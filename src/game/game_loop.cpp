#include "game/game_loop.h"

#include "game/board.h"
#include "game/matches.h"
#include "game/views.h"
#include "game/words.h"
#include "platform/services.h"
#include "scores/dialogs.h"
#include "scores/high_scores.h"
#include "screen/background.h"
#include "screen/frame_buffer.h"
#include "screen/layout.h"
#include "screen/palette.h"
#include "screen/text.h"

namespace jw {

GameLoop game;

namespace {

GameEndHook gameEndHook = nullptr;

constexpr int16_t TicksPerStepAtLevel0 = 12;
constexpr uint32_t PhasePauseMs = 200;
constexpr int16_t FreshLastStick = 10;  // differs from every column, so the first pass redraws

// Command keys, after upper-casing. Extended keys go through the same table by their scan code.
enum CommandKey : uint8_t {
  KeyMoveLeft = 'J',
  KeyMoveRight = 'L',
  KeyRotate = 'K',
  KeyStep = ' ',
  KeyPause = 'P',
  KeyQuit = 27,
  KeySpeedUp = '+',
  KeyToggleNext = 'N',
};

}  // namespace

// A stick that a tick landed earlier in this pass is no longer moved, turned or stepped: a move
// could leave it locked above an empty cell. The other commands still act.
void CarryOut(uint8_t key) {
  const bool movable = !stick.Landed;
  switch (key) {
    case KeyMoveLeft:
      if (movable) MoveLeft();
      break;
    case KeyMoveRight:
      if (movable) MoveRight();
      break;
    case KeyRotate:
      if (movable) RotateStick();
      break;
    case KeyStep:
      if (movable) StepDown();
      break;
    case KeyPause:
      PauseGame();
      break;
    case KeyQuit:
      RequestQuit();
      break;
    case KeySpeedUp:
      SpeedUp();
      break;
    case KeyToggleNext:
      ToggleNext();
      break;
    default:
      break;  // keys without a command are dropped
  }
}

uint8_t ReadCommandKey() {
  uint8_t key = UpperChar(GetKey());
  if (key == 0) key = UpperChar(GetKey());  // an extended key: its scan code
  return key;
}

namespace {

// A stick's command loop and a landing are each a call of their own, never folded into the loop
// of games that runs once: where the program is optimised function by function as it runs, for
// each function's next call (the page's), the loops every stick runs are then optimised after
// the first sticks.
[[gnu::noinline]] void RunCommandLoop() {
  NowAsking(Asking::Commands);
  do {
    if (stick.StickX != game.LastStickX || stick.StickY != game.LastStickY || stick.Rotated) {
      DrawStatus();
    }
    DrawNext();
    game.LastStickX = stick.StickX;
    game.LastStickY = stick.StickY;
    stick.Rotated = false;
    if (KeyAvailable()) CarryOut(ReadCommandKey());
  } while (!stick.Landed && !game.QuitRequested);
}

}  // namespace

[[gnu::noinline]] void ResolveLanding() {
  LockStick();
  bool none;
  do {
    DrawBoard();
    DelayMs(PhasePauseMs);
    none = FindMatches();
    if (!none) {
      DrawBoard();
      DelayMs(PhasePauseMs);
      CollapseColumns();
    }
    DrawBoard();
  } while (!none);
  while (KeyAvailable()) GetKey();  // keys typed during the landing are lost
}

namespace {

void DrawFirstStick() {
  for (int k = 1; k <= 3; ++k) stick.Next[k] = static_cast<uint8_t>(RandomBelow(JewelColours) + 1);
}

}  // namespace

void RunGame() {
  BuildScreenMask();
  SetVideoMode(GraphicsMode);
  LoadPalette();
  PlayGames();
  SetVideoMode(TextMode);
}

void PlayGames() {
  game.TickCount = 0;
  game.SavedTimerHook = GetTimerHook();
  SetTimerHook(TimerTick);
  int played = 0;
  do {
    NewGame();
    DrawFirstStick();
    do {
      NewStick();
      RunCommandLoop();
      if (!game.QuitRequested) ResolveLanding();
    } while (!IsGameOver() && !game.QuitRequested);
    DrawStatus();
    SayGameOver();
    ++played;
    if (gameEndHook) gameEndHook({played, scoring.Score, scoring.Level, game.JewelsCleared});
    UpdateHighScores(scoring.Score);
  } while (AskAgain());
  SetTimerHook(game.SavedTimerHook);
}

void SetGameEndHook(GameEndHook hook) {
  gameEndHook = hook;
}

void NewGame() {
  scoring.ClearedCount = 0;
  game.JewelsCleared = 0;
  dialogs.TopTenShown = dialogs.PromptShown = stick.InStep = game.QuitRequested = game.Paused =
      false;
  DrawBox(StatusBox.left, StatusBox.top, StatusBox.right, StatusBox.bottom, PanelText, PanelBack);
  DrawControls();
  stick.NextDirty = true;
  game.ShowNext = false;
  scoring.Score = 0;
  scoring.Level = 0;
  game.LastStickX = FreshLastStick;
  game.LastStickY = FreshLastStick;
  NewStick();
  EmptyBoard();
  DrawBoard();
  ChooseTint();
  LoadBackground();
  NowAsking(Asking::Commands);
  SayNewGame();
}

void TimerTick() {
  ++game.TickCount;
  if (!stick.InStep && game.TickCount >= TicksPerStepAtLevel0 - scoring.Level) {
    game.TickCount = 0;
    if (!game.Paused && !game.QuitRequested) StepDown();
  }
  game.SavedTimerHook();
}

void ToggleNext() {
  game.ShowNext = !game.ShowNext;
  stick.NextDirty = true;
}

void RequestQuit() {
  game.QuitRequested = true;
}

void SpeedUp() {
  if (scoring.Level < MaxLevel) ++scoring.Level;
}

}  // namespace jw
