// The window's gamepads as the game's pad buttons (platform/pad_keys.h), through SDL's game
// controller API, which names the buttons by their place on the pad whatever the make.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/pad_keys.h"

namespace jw {

// The game's button for a controller button; nothing for a button the game does not use.
std::optional<PadButton> PadButtonFor(Uint8 controllerButton);

// The left stick's sideways axis as the Left and Right buttons: pushed past half way it presses
// one, and it lets go only once back within a quarter of the way, so a stick held near the
// threshold does not chatter.
class StickAsButtons {
 public:
  struct Change {
    std::optional<PadButton> released, pressed;
  };
  Change OnAxis(Sint16 value);

 private:
  std::optional<PadButton> held_;
};

}  // namespace jw
