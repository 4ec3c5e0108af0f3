// The window's pad buttons: the command of each controller button the game uses, and the stick's
// two thresholds.
#include "platform/sdl/sdl_pad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jw {
namespace {

TEST(SdlPadTest, ControllerButtonsByTheirPlaceOnThePad) {
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_DPAD_LEFT), Command::MoveLeft);
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), Command::MoveRight);
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_DPAD_DOWN), Command::Down);
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_A), Command::TurnOrAgain);
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_B), Command::DownOrEnough);
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_X), Command::Next);
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_Y), Command::Faster);
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_START), Command::Pause);
  EXPECT_EQ(PadCommandFor(SDL_CONTROLLER_BUTTON_BACK), Command::End);
  for (const auto unused : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_GUIDE,
                            SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_LEFTSTICK}) {
    EXPECT_EQ(PadCommandFor(unused), std::nullopt) << unused;
  }
}

// What the stick pressed (+L, +R) and let go (-L, -R) over a run of axis values.
std::string Moves(const std::vector<Sint16>& values) {
  StickAsButtons stick;
  std::string moves;
  const auto name = [](Command b) { return b == Command::MoveLeft ? "L" : "R"; };
  for (const Sint16 value : values) {
    const StickAsButtons::Change change = stick.OnAxis(value);
    if (change.released) moves += std::string("-") + name(*change.released);
    if (change.pressed) moves += std::string("+") + name(*change.pressed);
  }
  return moves;
}

TEST(SdlPadTest, TheStickPressesPastHalfWayAndLetsGoWithinAQuarter) {
  struct Case {
    std::vector<Sint16> values;
    const char* moves;
  };
  const Case cases[] = {
      {{0, 10000, 16000, 0}, ""},              // never past half way
      {{-16384, 0}, "+L-L"},                   // just past it
      {{20000, 12000, 20000, 8000}, "+R-R"},   // held between the thresholds: no chatter
      {{20000, 9000, 8191, 20000}, "+R-R+R"},  // back within a quarter: let go
      {{-32768, 32767, 0}, "+L-L+R-R"},        // straight across
      {{-20000, 10000, -10000}, "+L-L"},       // over the middle lets go, however far
      {{32767, 32767, 32767}, "+R"},           // no repeat from the stick itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Moves(c.values), c.moves) << ::testing::PrintToString(c.values);
  }
}

}  // namespace
}  // namespace jw
