// A soak: the whole program driven by a million random keys and the ticks between them, from a
// fixed seed, with the game's state checked at every wait. Every command ends at a wait (the
// command loop polls the keyboard before it reads the next key), so every command is checked.
//
// The screen: every drawing primitive clips to the 64000 bytes of the frame buffer. A write
// before the buffer, or past the frame buffer's whole structure, meets AddressSanitizer's red
// zones around it (in the sanitizer build); a write just past the buffer lands in the palette
// that follows it, which is checked here as a canary: the entries the game never changes must
// keep the colours it loaded, and 64..127 must hold one of the six tint ramps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "game/board.h"
#include "game/game_loop.h"
#include "game/matches.h"
#include "platform/backend.h"
#include "platform/services.h"
#include "platform/timeline.h"
#include "scores/dialogs.h"
#include "screen/background.h"
#include "screen/frame_buffer.h"
#include "screen/palette.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

constexpr uint64_t SoakKeys = 1'000'000;
constexpr uint32_t SoakSeed = 20240607;

struct SoakOver {};

// The colour table as the game loads it.
struct PaletteBytes {
  uint8_t rgb[256][3];
};
PaletteBytes LoadedPalette() {
  SetVideoMode(GraphicsMode);
  LoadPalette();
  PaletteBytes p;
  std::memcpy(p.rgb, video.Palette, sizeof p.rgb);
  return p;
}

bool IsTintRamp(const uint8_t (*entries)[3]) {
  for (int tint = 0; tint < 6; ++tint) {
    const bool red = tint <= 2, green = tint == 1 || tint == 3 || tint == 4,
               blue = tint == 2 || tint >= 4;
    bool same = true;
    for (int v = 0; v < RampLength && same; ++v) {
      same = entries[v][0] == (red ? v : 0) && entries[v][1] == (green ? v : 0) &&
             entries[v][2] == (blue ? v : 0);
    }
    if (same) return true;
  }
  return false;
}

// Keys and ticks at random, on the game's logical clock: each wait lets in one tick, or one key
// at a moment before the next tick; a delay lets its ticks pass. Checks the game at every wait.
class SoakBackend : public Backend {
 public:
  void Poll() override { Check(); }
  void WaitForEvent() override {
    Check();
    if (keys_ == SoakKeys) throw SoakOver{};
    if (random_() % 2 == 0) return NextTick();
    const uint64_t next = TickTime(ticks_ + 1);
    now_ += (next - now_) * (random_() % 1000) / 1000;
    const auto [ascii, scan] = RandomKey();
    PushKey(ascii, scan);
    ++keys_;
  }
  void Delay(uint32_t ms) override {
    Check();
    const uint64_t target = now_ + ms * NsPerMs;
    while (TickTime(ticks_ + 1) <= target) NextTick();
    now_ = target;
  }
  TimeOfDay Now() override {
    const uint64_t t = now_ / 10'000'000;  // hundredths
    return {static_cast<uint8_t>(t / 360000 % 24), static_cast<uint8_t>(t / 6000 % 60),
            static_cast<uint8_t>(t / 100 % 60), static_cast<uint8_t>(t % 100)};
  }
  void Restore() override {}

  // What the soak went through.
  uint64_t checks = 0, games = 0;
  int32_t bestScore = 0;
  int16_t highestLevel = 0;
  bool failed = false;

 private:
  void NextTick() {
    now_ = TickTime(++ticks_);
    RunTimerTick();
  }

  // Mostly the game's commands, with the dialogs' keys and any code at all among them.
  std::pair<uint8_t, uint8_t> RandomKey() {
    struct Weighted {
      uint8_t ascii;
      int weight;
    };
    static constexpr Weighted Keys[] = {
        {'j', 180}, {'l', 180}, {'k', 150}, {' ', 120}, {'n', 10}, {'+', 5}, {'p', 10},
        {27, 1},    {13, 30},   {'a', 40},  {'e', 2},   {'J', 5},  {'L', 5}, {'K', 5},
    };
    int pick = static_cast<int>(random_() % 1000);
    for (const Weighted& k : Keys) {
      if (pick < k.weight) return {k.ascii, 0};
      pick -= k.weight;
    }
    const auto ascii = static_cast<uint8_t>(random_());
    return {ascii, ascii == 0 ? static_cast<uint8_t>(random_()) : uint8_t{0}};
  }

  // Reports the first broken rule and stops the soak there.
  void Fail(const std::string& what) {
    ADD_FAILURE() << "after " << keys_ << " keys and " << ticks_ << " ticks: " << what;
    failed = true;
    throw SoakOver{};
  }

  void Check() {
    ++checks;
    if (stick.StickX < 1 || stick.StickX > 7) Fail("StickX " + std::to_string(stick.StickX));
    if (stick.StickY < -2 || stick.StickY > 13) Fail("StickY " + std::to_string(stick.StickY));
    for (int j = TopRow; j < FloorRow; ++j) {
      if (board(LeftWallColumn, j) != CellWall || board(RightWallColumn, j) != CellWall) {
        Fail("a wall at row " + std::to_string(j));
      }
      for (int i = LeftWallColumn + 1; i < RightWallColumn; ++i) {
        if (board(i, j) > JewelColours) Fail("cell code " + std::to_string(board(i, j)));
      }
    }
    for (int i = LeftWallColumn + 1; i < RightWallColumn; ++i) {
      if (board(i, FloorRow) != CellFloor) Fail("the floor at column " + std::to_string(i));
    }
    if (board(LeftWallColumn, FloorRow) != CellCornerLeft ||
        board(RightWallColumn, FloorRow) != CellCornerRight) {
      Fail("a corner");
    }
    if (scoring.Level < 0 || scoring.Level > MaxLevel)
      Fail("Level " + std::to_string(scoring.Level));
    if (scoring.ClearedCount < 0 || scoring.ClearedCount >= JewelsPerLevel) {
      Fail("ClearedCount " + std::to_string(scoring.ClearedCount));
    }
    CheckScore();
    if (!video.Graphics) Fail("the graphics mode is off");
    const size_t below = RampFirst * 3, above = (256 - RampFirst - RampLength) * 3;
    if (std::memcmp(video.Palette, loaded_.rgb, below) != 0 ||
        std::memcmp(video.Palette[RampFirst + RampLength], loaded_.rgb[RampFirst + RampLength],
                    above) != 0) {
      Fail("a palette entry outside the tint ramp was overwritten");
    }
    if (!IsTintRamp(video.Palette + RampFirst)) Fail("palette entries 64..127 are no tint ramp");
    bestScore = std::max(bestScore, scoring.Score);
    highestLevel = std::max(highestLevel, scoring.Level);
  }

  // The score never falls within a game: it goes back to 0 only when a new game follows the
  // again prompt. (It could wrap only past 2^31 points, far beyond any game.)
  void CheckScore() {
    if (dialogs.PromptShown) promptSeen_ = true;
    if (scoring.Score < lastScore_) {
      if (!promptSeen_ || scoring.Score != 0) {
        Fail("Score fell from " + std::to_string(lastScore_) + " to " +
             std::to_string(scoring.Score));
      }
      promptSeen_ = false;
    }
    if (scoring.Score > 0 && !dialogs.PromptShown) promptSeen_ = false;
    if (dialogs.PromptShown && !inPrompt_) ++games;
    inPrompt_ = dialogs.PromptShown;
    lastScore_ = scoring.Score;
  }

  std::mt19937 random_{SoakSeed};
  uint64_t keys_ = 0, ticks_ = 0, now_ = 0;
  int32_t lastScore_ = 0;
  bool promptSeen_ = false, inPrompt_ = false;
  const PaletteBytes loaded_ = LoadedPalette();
};

class SoakTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    board = {};
    stick = {};
    scoring = {};
    game = {};
    dialogs = {};
    ClearKeyboard();
    // One picture among the absent ones, so that both kinds of background come up.
    std::vector<uint8_t> picture(PictureBytes);
    std::mt19937 bytes(SoakSeed);
    for (uint8_t& b : picture) b = static_cast<uint8_t>(bytes());
    test::WriteFileBytes("back3.pic", picture);
  }
  void TearDown() override {
    SetTimerHook(nullptr);
    InstallBackend(nullptr);
    ClearKeyboard();
    TempDirTest::TearDown();
  }
};

TEST_F(SoakTest, MillionRandomKeysKeepTheGameWithinItsRules) {
  SoakBackend soak;
  InstallBackend(&soak);
  int runs = 0;
  try {
    // E at the again prompt ends the program; the soak starts it again.
    for (;; ++runs) RunGame();
  } catch (const SoakOver&) {
  }
  EXPECT_FALSE(soak.failed);
  EXPECT_GT(soak.games, 100u);
  std::printf("%llu checks, %llu games in %d program runs, best score %d, highest level %d\n",
              static_cast<unsigned long long>(soak.checks),
              static_cast<unsigned long long>(soak.games), runs + 1, soak.bestScore,
              soak.highestLevel);
}

}  // namespace
}  // namespace jw
