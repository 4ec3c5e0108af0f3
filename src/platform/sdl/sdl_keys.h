// The window's keys as the BIOS keyboard delivers them. Every key the game can see gets its code
// here and nowhere else.
//
// A printable key reaches the window twice: as a key press and as the text it types. Its
// character is taken from the text only, so that the keyboard layout, Shift and the keypad's
// digits and signs count as the player sees them; the key press gives the codes of the keys
// that type nothing (Enter, Esc, arrows, function keys) and of the Ctrl and Alt combinations.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_table.h"

namespace jw {

enum class KeyAction {
  None,              // no code (a key the BIOS ignores, or a modifier alone)
  Text,              // the code comes from the text the key types
  Bios,              // the code is in KeyPress::key
  ToggleFullscreen,  // Alt+Enter: the window's, the game never sees it
  Screenshot,        // PrintScreen: the window's, the game never sees it
  Break,             // Ctrl+Break
};

struct KeyPress {
  KeyAction action;
  BiosKey key;
};

// What a key press means, from its layout-mapped key and the modifiers held.
KeyPress TranslateKeyDown(SDL_Keycode key, Uint16 mod);

// With --arrows the arrow keys type the game's letters, as a keyboard layout would: Left j,
// Right l, Up k, Down space. Any other key, or an arrow with Ctrl or Alt held: nullopt.
std::optional<BiosKey> ArrowAsLetter(SDL_Keycode key, Uint16 mod);

// The codes of typed text (UTF-8): one for each printable ASCII character; characters outside
// ASCII have no code on this keyboard and are dropped.
std::vector<BiosKey> KeysForText(std::string_view utf8);

// Joins key presses and the text they type, so that each key gives its codes once: the text
// that follows a key press counts only when that press is one whose code comes from its text
// (Alt+D types "d" as well, but gives only 0, 32).
class KeyTranslator {
 public:
  KeyPress OnKeyDown(SDL_Keycode key, Uint16 mod);
  std::vector<BiosKey> OnText(std::string_view utf8);

 private:
  bool textWanted_ = true;
};

}  // namespace jw
