/*
 * Puts the global game state, the screen and a headless backend into a known start state for each
 * test. The base fixture's folder is entered first and left last, and the backend is uninstalled
 * before its owner, the fixture, is destroyed.
 */
#include "support/game_fixture.h"

#include <cstring>

#include "game/board.h"
#include "game/game_loop.h"
#include "game/matches.h"
#include "platform/backend.h"
#include "scores/dialogs.h"
#include "screen/frame_buffer.h"

namespace jw::test {

ReplayScript EndlessScript() {
  ReplayScript script;
  script.clock = {12, 0, 0, 0};
  script.endTime = NoEnd;
  return script;
}

void GameTest::SetUp() {
  TempDirTest::SetUp();
  board = {};
  stick = {};
  scoring = {};
  game = {};
  dialogs = {};
  // Must follow the reset of game, which would wipe the saved hook.
  game.SavedTimerHook = GetTimerHook();
  ClearKeyboard();
  const ReplayScript script = EndlessScript();
  backend_ = std::make_unique<HeadlessBackend>(script.clock, script.endTime);
  InstallBackend(backend_.get());
  SetVideoMode(GraphicsMode);
}

void GameTest::TearDown() {
  SetTimerHook(nullptr);
  InstallBackend(nullptr);
  TempDirTest::TearDown();
}

void GameTest::PlaceStick(int16_t x, int16_t y) {
  stick.Current[1] = 1, stick.Current[2] = 2, stick.Current[3] = 3;
  stick.StickX = x;
  stick.StickY = y;
  stick.Landed = false;
}

void GameTest::RememberFrame() {
  frame_.assign(video.FrameBuffer, video.FrameBuffer + ScreenBytes);
}

bool GameTest::FrameUnchanged() const {
  // Needs an earlier RememberFrame: with frame_ still empty this would read ScreenBytes from
  // nothing.
  return std::memcmp(frame_.data(), video.FrameBuffer, ScreenBytes) == 0;
}

}  // namespace jw::test
