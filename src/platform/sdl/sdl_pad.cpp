#include "platform/sdl/sdl_pad.h"

namespace jw {

namespace {

constexpr int StickPress = SDL_JOYSTICK_AXIS_MAX / 2;
constexpr int StickRelease = SDL_JOYSTICK_AXIS_MAX / 4;

}  // namespace

std::optional<PadButton> PadButtonFor(Uint8 controllerButton) {
  switch (controllerButton) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::Down;
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    default:
      return std::nullopt;
  }
}

StickAsButtons::Change StickAsButtons::OnAxis(Sint16 value) {
  std::optional<PadButton> side;
  if (value <= -StickPress) side = PadButton::Left;
  if (value >= StickPress) side = PadButton::Right;
  // Between the thresholds, on the side it holds, the stick keeps holding it.
  if (!side && held_ == PadButton::Left && value < -StickRelease) side = held_;
  if (!side && held_ == PadButton::Right && value > StickRelease) side = held_;
  if (side == held_) return {};
  Change change{held_, side};
  held_ = side;
  return change;
}

}  // namespace jw
