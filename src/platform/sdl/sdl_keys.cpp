#include "platform/sdl/sdl_keys.h"

namespace jw {

namespace {

// The keys without a character: their scan codes alone, with Shift, with Ctrl and with Alt, as
// the PC keyboard gives them (0: that combination gives no code). The keypad's keys stand here
// for the cursor keys printed on them; they type digits instead when NumLock is on.
struct ExtendedKey {
  SDL_Keycode key;
  uint8_t plain, shift, ctrl, alt;
  bool keypad;
};

constexpr ExtendedKey ExtendedKeys[] = {
    {SDLK_F1, 59, 84, 94, 104, false},
    {SDLK_F2, 60, 85, 95, 105, false},
    {SDLK_F3, 61, 86, 96, 106, false},
    {SDLK_F4, 62, 87, 97, 107, false},
    {SDLK_F5, 63, 88, 98, 108, false},
    {SDLK_F6, 64, 89, 99, 109, false},
    {SDLK_F7, 65, 90, 100, 110, false},
    {SDLK_F8, 66, 91, 101, 111, false},
    {SDLK_F9, 67, 92, 102, 112, false},
    {SDLK_F10, 68, 93, 103, 113, false},
    {SDLK_F11, ScanF11, 135, 137, 139, false},
    {SDLK_F12, ScanF12, 136, 138, 140, false},
    {SDLK_HOME, ScanHome, ScanHome, 119, 151, false},
    {SDLK_UP, ScanUp, ScanUp, 141, 152, false},
    {SDLK_PAGEUP, ScanPageUp, ScanPageUp, 132, 153, false},
    {SDLK_LEFT, ScanLeft, ScanLeft, 115, 155, false},
    {SDLK_RIGHT, ScanRight, ScanRight, 116, 157, false},
    {SDLK_END, ScanEnd, ScanEnd, 117, 159, false},
    {SDLK_DOWN, ScanDown, ScanDown, 145, 160, false},
    {SDLK_PAGEDOWN, ScanPageDown, ScanPageDown, 118, 161, false},
    {SDLK_INSERT, ScanInsert, ScanInsert, 146, 162, false},
    {SDLK_DELETE, ScanDelete, ScanDelete, 147, 163, false},
    {SDLK_KP_7, ScanHome, ScanHome, 119, 0, true},
    {SDLK_KP_8, ScanUp, ScanUp, 141, 0, true},
    {SDLK_KP_9, ScanPageUp, ScanPageUp, 132, 0, true},
    {SDLK_KP_4, ScanLeft, ScanLeft, 115, 0, true},
    {SDLK_KP_5, 0, 0, 0, 0, true},
    {SDLK_KP_6, ScanRight, ScanRight, 116, 0, true},
    {SDLK_KP_1, ScanEnd, ScanEnd, 117, 0, true},
    {SDLK_KP_2, ScanDown, ScanDown, 145, 0, true},
    {SDLK_KP_3, ScanPageDown, ScanPageDown, 118, 0, true},
    {SDLK_KP_0, ScanInsert, ScanInsert, 146, 0, true},
    {SDLK_KP_PERIOD, ScanDelete, ScanDelete, 147, 0, true},
};

// The control keys that do have a character, alone and with Ctrl (Shift+Tab has none).
struct ControlKey {
  SDL_Keycode key;
  BiosKey plain, ctrl;
};

constexpr ControlKey ControlKeys[] = {
    {SDLK_RETURN, {13, 28}, {10, 28}},    {SDLK_KP_ENTER, {13, 28}, {10, 28}},
    {SDLK_BACKSPACE, {8, 14}, {127, 14}}, {SDLK_TAB, {9, 15}, {0, 0}},
    {SDLK_ESCAPE, {27, 1}, {27, 1}},
};
constexpr BiosKey ShiftTab = {0, 15};

// Ctrl with the keys that give the control codes 27 to 31.
struct CtrlChar {
  SDL_Keycode key;
  BiosKey code;
};
constexpr CtrlChar CtrlChars[] = {
    {SDLK_LEFTBRACKET, {27, 26}},  {SDLK_BACKSLASH, {28, 43}},
    {SDLK_RIGHTBRACKET, {29, 27}}, {SDLK_6, {30, 7}},
    {SDLK_MINUS, {31, 12}},
};

// Alt with the top row: 1..9, 0, minus and equals give scan codes 120..131 alone.
constexpr SDL_Keycode AltTopRow[] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_5,     SDLK_6,
                                     SDLK_7, SDLK_8, SDLK_9, SDLK_0, SDLK_MINUS, SDLK_EQUALS};
constexpr uint8_t AltTopRowFirstScan = 120;

// The right Alt key is AltGr in most layouts, where it types characters: only the left one
// makes Alt combinations.
constexpr Uint16 AltMod = KMOD_LALT;

constexpr KeyPress Code(BiosKey key) {
  return {KeyAction::Bios, key};
}
constexpr KeyPress Code(uint8_t ascii, uint8_t scan) {
  return {KeyAction::Bios, {ascii, scan}};
}
constexpr KeyPress NoCode = {KeyAction::None, {0, 0}};
constexpr KeyPress FromText = {KeyAction::Text, {0, 0}};

bool IsLetter(SDL_Keycode key) {
  return key >= SDLK_a && key <= SDLK_z;
}

bool IsModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

KeyPress ExtendedCode(const ExtendedKey& entry, Uint16 mod) {
  uint8_t scan = entry.plain;
  if (mod & AltMod) {
    scan = entry.alt;
  } else if (mod & KMOD_CTRL) {
    scan = entry.ctrl;
  } else if (mod & KMOD_SHIFT) {
    scan = entry.shift;
  }
  return scan == 0 ? NoCode : Code(0, scan);
}

// The keypad types its digits when NumLock is on, and Shift turns that around.
bool KeypadTypesDigits(Uint16 mod) {
  const bool numLock = (mod & KMOD_NUM) != 0, shift = (mod & KMOD_SHIFT) != 0;
  return numLock != shift;
}

KeyPress AltCode(SDL_Keycode key) {
  if (IsLetter(key)) return Code(AltKey(static_cast<char>(key)));
  for (size_t i = 0; i < std::size(AltTopRow); ++i) {
    if (AltTopRow[i] == key) return Code(0, static_cast<uint8_t>(AltTopRowFirstScan + i));
  }
  if (key == SDLK_SPACE) return FromText;
  return NoCode;
}

KeyPress CtrlCode(SDL_Keycode key) {
  if (IsLetter(key)) return Code(CtrlKey(static_cast<char>(key)));
  for (const CtrlChar& entry : CtrlChars) {
    if (entry.key == key) return Code(entry.code);
  }
  return NoCode;
}

}  // namespace

KeyPress TranslateKeyDown(SDL_Keycode key, Uint16 mod) {
  if (key == SDLK_PRINTSCREEN) return {KeyAction::Screenshot, {0, 0}};
  if (key == SDLK_PAUSE) return (mod & KMOD_CTRL) ? KeyPress{KeyAction::Break, {0, 0}} : NoCode;
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
    return {KeyAction::ToggleFullscreen, {0, 0}};
  }
  if (IsModifierKey(key)) return NoCode;

  for (const ExtendedKey& entry : ExtendedKeys) {
    if (entry.key != key) continue;
    if (entry.keypad && KeypadTypesDigits(mod)) return FromText;
    return ExtendedCode(entry, mod);
  }
  for (const ControlKey& entry : ControlKeys) {
    if (entry.key != key) continue;
    if (mod & KMOD_CTRL) return entry.ctrl.scan == 0 ? NoCode : Code(entry.ctrl);
    if (key == SDLK_TAB && (mod & KMOD_SHIFT)) return Code(ShiftTab);
    return Code(entry.plain);
  }
  if (mod & AltMod) return AltCode(key);
  if (mod & KMOD_CTRL) return CtrlCode(key);
  return FromText;
}

std::vector<BiosKey> KeysForText(std::string_view utf8) {
  constexpr unsigned char FirstPrintable = 32, LastPrintable = 126;
  std::vector<BiosKey> keys;
  for (const char c : utf8) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch >= FirstPrintable && ch <= LastPrintable) keys.push_back(KeyForChar(ch));
  }
  return keys;
}

std::optional<BiosKey> ArrowAsLetter(SDL_Keycode key, Uint16 mod) {
  if (mod & (KMOD_CTRL | KMOD_ALT)) return std::nullopt;
  switch (key) {
    case SDLK_LEFT:
      return KeyForChar('j');
    case SDLK_RIGHT:
      return KeyForChar('l');
    case SDLK_UP:
      return KeyForChar('k');
    case SDLK_DOWN:
      return KeyForChar(' ');
    default:
      return std::nullopt;
  }
}

KeyPress KeyTranslator::OnKeyDown(SDL_Keycode key, Uint16 mod) {
  const KeyPress press = TranslateKeyDown(key, mod);
  // A modifier pressed alone types nothing, and leaves the text of the key before it alone.
  if (!IsModifierKey(key)) textWanted_ = press.action == KeyAction::Text;
  return press;
}

std::vector<BiosKey> KeyTranslator::OnText(std::string_view utf8) {
  if (!textWanted_) {
    textWanted_ = true;  // the text of a combination comes once; text after it is new typing
    return {};
  }
  return KeysForText(utf8);
}

}  // namespace jw
