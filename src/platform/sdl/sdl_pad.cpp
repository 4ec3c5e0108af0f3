/*
 * Turns controller input into game commands: buttons through a fixed mapping, the stick's axis
 * through a small state machine. OnAxis needs the axis values in the order they came, since each
 * answer depends on the side held before.
 */
#include "platform/sdl/sdl_pad.h"

namespace jw {

namespace {

// Of 32767 these are 16383 and 8191: a stick at 10000 keeps a side it already holds but cannot
// press one.
constexpr int StickPress = SDL_JOYSTICK_AXIS_MAX / 2;
constexpr int StickRelease = SDL_JOYSTICK_AXIS_MAX / 4;

}  // namespace

std::optional<Command> PadCommandFor(Uint8 controllerButton) {
  switch (controllerButton) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return Command::MoveLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return Command::MoveRight;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return Command::Down;
    case SDL_CONTROLLER_BUTTON_A:
      return Command::TurnOrAgain;
    case SDL_CONTROLLER_BUTTON_B:
      return Command::DownOrEnough;
    case SDL_CONTROLLER_BUTTON_X:
      return Command::Next;
    case SDL_CONTROLLER_BUTTON_Y:
      return Command::Faster;
    case SDL_CONTROLLER_BUTTON_START:
      return Command::Pause;
    case SDL_CONTROLLER_BUTTON_BACK:
      return Command::End;
    default:
      return std::nullopt;
  }
}

StickAsButtons::Change StickAsButtons::OnAxis(Sint16 value) {
  std::optional<Command> side;
  if (value <= -StickPress) side = Command::MoveLeft;
  if (value >= StickPress) side = Command::MoveRight;
  // Between the thresholds, on the side it holds, the stick keeps holding it.
  if (!side && held_ == Command::MoveLeft && value < -StickRelease) side = held_;
  if (!side && held_ == Command::MoveRight && value > StickRelease) side = held_;
  if (side == held_) return {};
  // A jump straight across, say from -20000 to 20000, releases MoveLeft and presses MoveRight in
  // one change.
  Change change{held_, side};
  held_ = side;
  return change;
}

}  // namespace jw
