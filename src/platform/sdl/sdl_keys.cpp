/*
 * Turns SDL's keycodes and modifier bits into the shared key table's Key and Mod values.
 * KeyTranslator passes both results together to that table for a key press, and again to look up
 * an arrow's command. Nothing is remembered between calls: a key's value never depends on the
 * modifiers held with it.
 */
#include "platform/sdl/sdl_keys.h"

namespace jw {

namespace {

struct NamedSdlKey {
  SDL_Keycode sdl;
  Key key;
};

// Keys outside the printable range. The search takes the first match, so a keycode belongs here
// once, though several may share a Key, as the modifiers do.
constexpr NamedSdlKey NamedSdlKeys[] = {
    {SDLK_RETURN, Key::Enter},
    {SDLK_KP_ENTER, Key::KeypadEnter},
    {SDLK_BACKSPACE, Key::Backspace},
    {SDLK_TAB, Key::Tab},
    {SDLK_ESCAPE, Key::Escape},
    {SDLK_F1, FunctionKey(1)},
    {SDLK_F2, FunctionKey(2)},
    {SDLK_F3, FunctionKey(3)},
    {SDLK_F4, FunctionKey(4)},
    {SDLK_F5, FunctionKey(5)},
    {SDLK_F6, FunctionKey(6)},
    {SDLK_F7, FunctionKey(7)},
    {SDLK_F8, FunctionKey(8)},
    {SDLK_F9, FunctionKey(9)},
    {SDLK_F10, FunctionKey(10)},
    {SDLK_F11, FunctionKey(11)},
    {SDLK_F12, FunctionKey(12)},
    {SDLK_HOME, Key::Home},
    {SDLK_UP, Key::Up},
    {SDLK_PAGEUP, Key::PageUp},
    {SDLK_LEFT, Key::Left},
    {SDLK_RIGHT, Key::Right},
    {SDLK_END, Key::End},
    {SDLK_DOWN, Key::Down},
    {SDLK_PAGEDOWN, Key::PageDown},
    {SDLK_INSERT, Key::Insert},
    {SDLK_DELETE, Key::Delete},
    {SDLK_KP_0, KeypadDigit(0)},
    {SDLK_KP_1, KeypadDigit(1)},
    {SDLK_KP_2, KeypadDigit(2)},
    {SDLK_KP_3, KeypadDigit(3)},
    {SDLK_KP_4, KeypadDigit(4)},
    {SDLK_KP_5, KeypadDigit(5)},
    {SDLK_KP_6, KeypadDigit(6)},
    {SDLK_KP_7, KeypadDigit(7)},
    {SDLK_KP_8, KeypadDigit(8)},
    {SDLK_KP_9, KeypadDigit(9)},
    {SDLK_KP_PERIOD, Key::KeypadPeriod},
    {SDLK_PRINTSCREEN, Key::PrintScreen},
    {SDLK_PAUSE, Key::Pause},
    {SDLK_LSHIFT, Key::Modifier},
    {SDLK_RSHIFT, Key::Modifier},
    {SDLK_LCTRL, Key::Modifier},
    {SDLK_RCTRL, Key::Modifier},
    {SDLK_LALT, Key::Modifier},
    {SDLK_RALT, Key::Modifier},
    {SDLK_LGUI, Key::Modifier},
    {SDLK_RGUI, Key::Modifier},
    {SDLK_MODE, Key::Modifier},
    {SDLK_CAPSLOCK, Key::Modifier},
    {SDLK_NUMLOCKCLEAR, Key::Modifier},
    {SDLK_SCROLLLOCK, Key::Modifier},
};

// 32 to 126, both included. Backspace (8), Tab (9), Return (13), Escape (27) and Delete (127) are
// characters to SDL too, but fall outside and so reach the table.
constexpr SDL_Keycode FirstPrintable = ' ', LastPrintable = '~';

}  // namespace

Key KeyFromSdl(SDL_Keycode key) {
  // SDL names a printable key by the character it types unshifted, as the key table does.
  if (key >= FirstPrintable && key <= LastPrintable) return CharKey(static_cast<char>(key));
  for (const NamedSdlKey& entry : NamedSdlKeys) {
    if (entry.sdl == key) return entry.key;
  }
  // A letter beyond ASCII, such as é (233), also ends here.
  return Key::Other;
}

// Either Shift or Ctrl sets its bit, but the two Alts stay apart. Caps Lock and the GUI keys are
// dropped.
unsigned ModsFromSdl(Uint16 mod) {
  unsigned mods = 0;
  if (mod & KMOD_SHIFT) mods |= ModShift;
  if (mod & KMOD_CTRL) mods |= ModCtrl;
  if (mod & KMOD_LALT) mods |= ModAlt;
  if (mod & KMOD_RALT) mods |= ModAltGr;
  if (mod & KMOD_NUM) mods |= ModNumLock;
  return mods;
}

}  // namespace jw
