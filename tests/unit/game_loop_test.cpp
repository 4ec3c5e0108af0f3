// The timer tick's guards and thresholds, and the command table.
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/board.h"
#include "game/matches.h"
#include "platform/backend.h"
#include "platform/key_table.h"
#include "platform/services.h"
#include "platform/video.h"
#include "screen/background.h"
#include "screen/palette.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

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

// What one key does to a stick at (4, 5) in an empty well: the command loop reads it as the
// command table sees it, a letter in either case, an extended key by its scan code.
class CommandTableTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    EmptyBoard();
    PlaceStick(4, 5);
  }
  void Press(BiosKey key) {
    ClearKeyboard();
    ASSERT_TRUE(PushKey(key.ascii, key.scan));
    ASSERT_TRUE(KeyAvailable());
    CarryOut(ReadCommandKey());
  }
};

TEST_F(CommandTableTest, EachKeyCarriesOutItsCommand) {
  enum Effect { Left, Right, Turned, Down, Quit, Faster, Preview, Nothing };
  struct Case {
    const char* name;
    BiosKey key;
    Effect effect;
  };
  const Case cases[] = {
      {"j", {'j', 0x24}, Left},
      {"J", {'J', 0x24}, Left},
      {"l", {'l', 0x26}, Right},
      {"L", {'L', 0x26}, Right},
      {"k", {'k', 0x25}, Turned},
      {"space", {' ', 0x39}, Down},
      {"Esc", {27, 0x01}, Quit},
      {"+", {'+', 0x0D}, Faster},
      {"n", {'n', 0x31}, Preview},
      {"x", {'x', 0x2D}, Nothing},
      // Extended keys: code 0, then a scan code that the table takes as a character.
      {"Left arrow (scan 75, 'K')", {0, ScanLeft}, Turned},
      {"Alt+D (scan 32, ' ')", {0, 0x20}, Down},
      {"Alt+] (scan 27, Esc)", {0, 0x1B}, Quit},
      {"Up arrow (scan 72, 'H')", {0, ScanUp}, Nothing},
      {"Right arrow (scan 77, 'M')", {0, ScanRight}, Nothing},
  };
  for (const Case& c : cases) {
    TearDown();  // the case before's folder goes, and each case starts afresh
    SetUp();
    Press(c.key);
    const bool turned = stick.Current[1] != 1;
    EXPECT_EQ(stick.StickX, c.effect == Left ? 3 : c.effect == Right ? 5 : 4) << c.name;
    EXPECT_EQ(stick.StickY, c.effect == Down ? 6 : 5) << c.name;
    EXPECT_EQ(turned, c.effect == Turned) << c.name;
    EXPECT_EQ(game.QuitRequested, c.effect == Quit) << c.name;
    EXPECT_EQ(scoring.Level, c.effect == Faster ? 1 : 0) << c.name;
    EXPECT_EQ(game.ShowNext, c.effect == Preview) << c.name;
    EXPECT_FALSE(KeyAvailable()) << c.name << ": both codes of the key are used";
  }
}

// Down is scan code 80, 'P': it pauses, and the next key ends the pause.
TEST_F(CommandTableTest, DownArrowPauses) {
  ClearKeyboard();
  ASSERT_TRUE(PushKey(0, ScanDown));
  ASSERT_TRUE(PushKey('x', 0x2D));
  ASSERT_TRUE(KeyAvailable());
  CarryOut(ReadCommandKey());
  EXPECT_FALSE(game.Paused);
  EXPECT_FALSE(KeyAvailable()) << "the pause took the key that ended it";
  EXPECT_EQ(stick.StickY, 5);
}

// Keys typed while a landing resolves are lost: the next stick starts with none waiting.
TEST_F(CommandTableTest, KeysWaitingAtALandingAreLost) {
  stick.StickY = 13;  // the bottom jewel on row 15, against the floor
  stick.Landed = true;
  ClearKeyboard();
  for (const uint8_t c : {'j', 'j', 'k'}) ASSERT_TRUE(PushKey(c, 0));
  ResolveLanding();
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(board(4, 15), 3);
}

// A new game draws the tint first, then the picture: the two draws after the new stick's three.
TEST_F(CommandTableTest, NewGameTintsThenPicksThePicture) {
  constexpr std::array<std::array<uint8_t, 3>, 6> RampTops = {
      {{63, 0, 0}, {63, 63, 0}, {63, 0, 63}, {0, 63, 0}, {0, 63, 63}, {0, 0, 63}}};
  for (int k = 1; k <= 5; ++k) {
    test::WriteFileBytes("back" + std::to_string(k) + ".pic",
                         std::vector<uint8_t>(PictureBytes, static_cast<uint8_t>(64 + 10 * k)));
  }
  BuildScreenMask();
  for (const TimeOfDay clock : {TimeOfDay{12, 0, 0, 0}, TimeOfDay{7, 31, 2, 45},
                                TimeOfDay{23, 59, 58, 99}, TimeOfDay{0, 0, 0, 1}}) {
    ReplayScript script = test::EndlessScript();
    script.clock = clock;
    HeadlessBackend backend(script.clock, script.endTime);
    InstallBackend(&backend);
    NewGame();
    SeedRandom();
    for (int k = 1; k <= 3; ++k) RandomBelow(JewelColours);
    const int tint = RandomBelow(6);
    const int picture = RandomBelow(5) + 1;
    const auto& top = video.Palette[RampFirst + RampLength - 1];
    EXPECT_EQ((std::array<uint8_t, 3>{top[0], top[1], top[2]}), RampTops[tint]);
    EXPECT_EQ(video.FrameBuffer[ScreenWidth * (ScreenHeight - 1)], 64 + 10 * picture);
    InstallBackend(backend_.get());
  }
}

}  // namespace
}  // namespace jw
