// What a key press means to the BIOS keyboard, for every backend that has a real keyboard (the
// window and the browser page): each names its keys and modifiers here and gets the same codes.
//
// A printable key types its character, and the character is taken from what the key types, so
// that the keyboard layout, Shift and the keypad's digits and signs count as the player sees
// them; the press itself gives the codes of the keys that type nothing (Enter, Esc, arrows,
// function keys) and of the Ctrl and Alt combinations.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/key_table.h"

namespace jw {

// A key as the layout names it: a printable key by the character it types unshifted ('a', '1',
// '[', ' '), as a value 32..126; any other key by its name.
enum class Key : uint16_t {
  None = 0,
  Enter = 256,
  KeypadEnter,
  Backspace,
  Tab,
  Escape,
  F1,  // F1..F12 in order
  F12 = F1 + 11,
  Home,
  Up,
  PageUp,
  Left,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
  Keypad0,  // Keypad0..Keypad9 in order
  Keypad9 = Keypad0 + 9,
  KeypadPeriod,
  PrintScreen,
  Pause,
  Modifier,  // Shift, Ctrl, Alt, the system keys and the locks, pressed alone
  Other,     // a key without a BIOS code or a character of its own meaning here
};

constexpr Key CharKey(char c) {
  return static_cast<Key>(static_cast<unsigned char>(c));
}
constexpr Key FunctionKey(int n) {  // 1..12
  return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
}
constexpr Key KeypadDigit(int n) {
  return static_cast<Key>(static_cast<int>(Key::Keypad0) + n);
}

// The modifiers held with a key.
enum KeyMod : unsigned {
  ModShift = 1,
  ModCtrl = 2,
  ModAlt = 4,    // the left Alt key: it makes the Alt combinations
  ModAltGr = 8,  // the right Alt key, AltGr in most layouts, where it types characters
  ModNumLock = 16,
};

enum class KeyAction {
  None,              // no code (a key the BIOS ignores, or a modifier alone)
  Text,              // the code comes from the text the key types
  Bios,              // the code is in KeyPress::key
  ToggleFullscreen,  // Alt+Enter: the backend's, the game never sees it
  Screenshot,        // PrintScreen: the backend's, the game never sees it
  Break,             // Ctrl+Break
};

struct KeyPress {
  KeyAction action;
  BiosKey key;
};

// What a key press means, from its layout-mapped key and the modifiers held (KeyMod bits).
KeyPress TranslateKey(Key key, unsigned mods);

// The codes of typed text (UTF-8): one for each printable ASCII character; characters outside
// ASCII have no code on this keyboard and are dropped.
std::vector<BiosKey> KeysForText(std::string_view utf8);

// Joins key presses and the text they type where a backend gets them as two events, so that each
// key gives its codes once: the text that follows a key press counts only when that press is one
// whose code comes from its text (Alt+D types "d" as well, but gives only 0, 32).
class TypedKeys {
 public:
  KeyPress OnKeyDown(Key key, unsigned mods);
  std::vector<BiosKey> OnText(std::string_view utf8);

 private:
  bool textWanted_ = true;
};

// With --arrows the arrow keys stand for the game's commands, as a keyboard layout would give
// their letters: Left moves left, Right right, Up turns, Down drops a row. Any other key, or an
// arrow with Ctrl or Alt held: nullopt.
std::optional<Command> ArrowCommand(Key key, unsigned mods);

}  // namespace jw
