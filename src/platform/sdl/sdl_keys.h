// The window's keys as the BIOS keyboard delivers them: SDL's key names and modifiers in the
// terms of the shared key table (platform/key_press.h), which gives every code.
//
// A printable key reaches the window twice: as a key press and as the text it types; the
// KeyTranslator joins the two, so that each key gives its codes once.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_press.h"

namespace jw {

// SDL's layout-mapped key and modifier state as the key table names them.
Key KeyFromSdl(SDL_Keycode key);
unsigned ModsFromSdl(Uint16 mod);

class KeyTranslator {
 public:
  KeyPress OnKeyDown(SDL_Keycode key, Uint16 mod) {
    return keys_.OnKeyDown(KeyFromSdl(key), ModsFromSdl(mod));
  }
  std::vector<BiosKey> OnText(std::string_view utf8) { return keys_.OnText(utf8); }
  // With --arrows the arrow keys stand for the game's commands (see ArrowCommand).
  static std::optional<Command> ArrowCommand(SDL_Keycode key, Uint16 mod) {
    return jw::ArrowCommand(KeyFromSdl(key), ModsFromSdl(mod));
  }

 private:
  TypedKeys keys_;
};

}  // namespace jw
