// The timer tick's guards and thresholds, and the command table.
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include "game/board.h"
#include "game/matches.h"
#include "platform/backend.h"
#include "support/game_fixture.h"

namespace jw {
namespace {

class TimerTickTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    EmptyBoard();
    PlaceStick(4, 1);
  }
  // How many ticks pass before the stick steps, from a counter at 0.
  int TicksToStep() {
    const int16_t y = stick.StickY;
    for (int n = 1; n <= 100; ++n) {
      TimerTick();
      if (stick.StickY != y) return n;
    }
    return 0;
  }
};

TEST_F(TimerTickTest, StepsEveryTwelveMinusLevelTicks) {
  for (int16_t level : {0, 1, 5, 10}) {
    scoring.Level = level;
    game.TickCount = 0;
    EXPECT_EQ(TicksToStep(), 12 - level) << "level " << level;
  }
}

TEST_F(TimerTickTest, NoStepDuringAStepButTheCounterKeepsCounting) {
  stick.InStep = true;
  for (int n = 0; n < 20; ++n) TimerTick();
  EXPECT_EQ(stick.StickY, 1);
  EXPECT_EQ(game.TickCount, 20);
  stick.InStep = false;
  TimerTick();  // the step that fell due follows at the first tick after it
  EXPECT_EQ(stick.StickY, 2);
  EXPECT_EQ(game.TickCount, 0);
}

TEST_F(TimerTickTest, PausedAndQuitResetTheCounterWithoutStepping) {
  for (bool* flag : {&game.Paused, &game.QuitRequested}) {
    *flag = true;
    game.TickCount = 0;
    for (int n = 0; n < 12; ++n) TimerTick();
    EXPECT_EQ(stick.StickY, 1);
    EXPECT_EQ(game.TickCount, 0);
    *flag = false;
  }
}

TEST_F(TimerTickTest, CounterIsNotResetBetweenSticks) {
  game.TickCount = 0;
  for (int n = 0; n < 7; ++n) TimerTick();
  NewStick();
  EXPECT_EQ(game.TickCount, 7);
  EXPECT_EQ(TicksToStep(), 5);
}

int savedHookCalls = 0;
void CountingHook() {
  ++savedHookCalls;
}

TEST_F(TimerTickTest, PassesEveryTickOnToTheSavedHook) {
  game.SavedTimerHook = CountingHook;
  savedHookCalls = 0;
  stick.InStep = true;
  for (int n = 0; n < 15; ++n) TimerTick();
  EXPECT_EQ(savedHookCalls, 15);
}

TEST(GameCommandsTest, SpeedUpStopsAtTen) {
  scoring.Level = 9;
  SpeedUp();
  EXPECT_EQ(scoring.Level, 10);
  SpeedUp();
  EXPECT_EQ(scoring.Level, 10);
}

TEST(GameCommandsTest, ToggleNextFlipsThePreviewAndAsksForARedraw) {
  game.ShowNext = false;
  stick.NextDirty = false;
  ToggleNext();
  EXPECT_TRUE(game.ShowNext);
  EXPECT_TRUE(stick.NextDirty);
  ToggleNext();
  EXPECT_FALSE(game.ShowNext);
}

}  // namespace
}  // namespace jw
