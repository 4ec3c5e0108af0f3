// The window's gamepads as the game's commands (platform/controls.h), through SDL's game
// controller API, which names the buttons by their place on the pad whatever the make: the
// D-pad and the left stick move and drop, A turns (and answers again), B drops a row (and
// answers enough), X shows the next stick, Y plays faster, Start pauses, Back ends the game.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/controls.h"

namespace jw {

// The command of a controller button; nothing for a button the game does not use.
std::optional<Command> PadCommandFor(Uint8 controllerButton);

// The left stick's sideways axis as the D-pad's Left and Right: pushed past half way it presses
// one, and it lets go only once back within a quarter of the way, so a stick held near the
// threshold does not chatter.
class StickAsButtons {
 public:
  struct Change {
    std::optional<Command> released, pressed;
  };
  Change OnAxis(Sint16 value);

 private:
  std::optional<Command> held_;
};

}  // namespace jw
