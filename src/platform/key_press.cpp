#include "platform/key_press.h"

#include <iterator>

namespace jw {

namespace {

// The keys without a character: their scan codes alone, with Shift, with Ctrl and with Alt, as
// the PC keyboard gives them (0: that combination gives no code). The keypad's keys stand here
// for the cursor keys printed on them; they type digits instead when NumLock is on.
struct ExtendedKey {
  Key key;
  uint8_t plain, shift, ctrl, alt;
  bool keypad;
};

constexpr ExtendedKey ExtendedKeys[] = {
    {FunctionKey(1), 59, 84, 94, 104, false},
    {FunctionKey(2), 60, 85, 95, 105, false},
    {FunctionKey(3), 61, 86, 96, 106, false},
    {FunctionKey(4), 62, 87, 97, 107, false},
    {FunctionKey(5), 63, 88, 98, 108, false},
    {FunctionKey(6), 64, 89, 99, 109, false},
    {FunctionKey(7), 65, 90, 100, 110, false},
    {FunctionKey(8), 66, 91, 101, 111, false},
    {FunctionKey(9), 67, 92, 102, 112, false},
    {FunctionKey(10), 68, 93, 103, 113, false},
    {FunctionKey(11), ScanF11, 135, 137, 139, false},
    {FunctionKey(12), ScanF12, 136, 138, 140, false},
    {Key::Home, ScanHome, ScanHome, 119, 151, false},
    {Key::Up, ScanUp, ScanUp, 141, 152, false},
    {Key::PageUp, ScanPageUp, ScanPageUp, 132, 153, false},
    {Key::Left, ScanLeft, ScanLeft, 115, 155, false},
    {Key::Right, ScanRight, ScanRight, 116, 157, false},
    {Key::End, ScanEnd, ScanEnd, 117, 159, false},
    {Key::Down, ScanDown, ScanDown, 145, 160, false},
    {Key::PageDown, ScanPageDown, ScanPageDown, 118, 161, false},
    {Key::Insert, ScanInsert, ScanInsert, 146, 162, false},
    {Key::Delete, ScanDelete, ScanDelete, 147, 163, false},
    {KeypadDigit(7), ScanHome, ScanHome, 119, 0, true},
    {KeypadDigit(8), ScanUp, ScanUp, 141, 0, true},
    {KeypadDigit(9), ScanPageUp, ScanPageUp, 132, 0, true},
    {KeypadDigit(4), ScanLeft, ScanLeft, 115, 0, true},
    {KeypadDigit(5), 0, 0, 0, 0, true},
    {KeypadDigit(6), ScanRight, ScanRight, 116, 0, true},
    {KeypadDigit(1), ScanEnd, ScanEnd, 117, 0, true},
    {KeypadDigit(2), ScanDown, ScanDown, 145, 0, true},
    {KeypadDigit(3), ScanPageDown, ScanPageDown, 118, 0, true},
    {KeypadDigit(0), ScanInsert, ScanInsert, 146, 0, true},
    {Key::KeypadPeriod, ScanDelete, ScanDelete, 147, 0, true},
};

// The control keys that do have a character, alone and with Ctrl (Shift+Tab has none).
struct ControlKey {
  Key key;
  BiosKey plain, ctrl;
};

constexpr ControlKey ControlKeys[] = {
    {Key::Enter, {13, 28}, {10, 28}},     {Key::KeypadEnter, {13, 28}, {10, 28}},
    {Key::Backspace, {8, 14}, {127, 14}}, {Key::Tab, {9, 15}, {0, 0}},
    {Key::Escape, {27, 1}, {27, 1}},
};
constexpr BiosKey ShiftTab = {0, 15};

// Ctrl with the keys that give the control codes 27 to 31.
struct CtrlChar {
  Key key;
  BiosKey code;
};
constexpr CtrlChar CtrlChars[] = {
    {CharKey('['), {27, 26}}, {CharKey('\\'), {28, 43}}, {CharKey(']'), {29, 27}},
    {CharKey('6'), {30, 7}},  {CharKey('-'), {31, 12}},
};

// Alt with the top row: 1..9, 0, minus and equals give scan codes 120..131 alone.
constexpr char AltTopRow[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '='};
constexpr uint8_t AltTopRowFirstScan = 120;

constexpr KeyPress Code(BiosKey key) {
  return {KeyAction::Bios, key};
}
constexpr KeyPress Code(uint8_t ascii, uint8_t scan) {
  return {KeyAction::Bios, {ascii, scan}};
}
constexpr KeyPress NoCode = {KeyAction::None, {0, 0}};
constexpr KeyPress FromText = {KeyAction::Text, {0, 0}};

bool IsLetter(Key key) {
  return key >= CharKey('a') && key <= CharKey('z');
}

char LetterOf(Key key) {
  return static_cast<char>(key);
}

KeyPress ExtendedCode(const ExtendedKey& entry, unsigned mods) {
  uint8_t scan = entry.plain;
  if (mods & ModAlt) {
    scan = entry.alt;
  } else if (mods & ModCtrl) {
    scan = entry.ctrl;
  } else if (mods & ModShift) {
    scan = entry.shift;
  }
  return scan == 0 ? NoCode : Code(0, scan);
}

// The keypad types its digits when NumLock is on, and Shift turns that around.
bool KeypadTypesDigits(unsigned mods) {
  const bool numLock = (mods & ModNumLock) != 0, shift = (mods & ModShift) != 0;
  return numLock != shift;
}

KeyPress AltCode(Key key) {
  if (IsLetter(key)) return Code(AltKey(LetterOf(key)));
  for (size_t i = 0; i < std::size(AltTopRow); ++i) {
    if (CharKey(AltTopRow[i]) == key) return Code(0, static_cast<uint8_t>(AltTopRowFirstScan + i));
  }
  if (key == CharKey(' ')) return FromText;
  return NoCode;
}

KeyPress CtrlCode(Key key) {
  if (IsLetter(key)) return Code(CtrlKey(LetterOf(key)));
  for (const CtrlChar& entry : CtrlChars) {
    if (entry.key == key) return Code(entry.code);
  }
  return NoCode;
}

}  // namespace

KeyPress TranslateKey(Key key, unsigned mods) {
  if (key == Key::PrintScreen) return {KeyAction::Screenshot, {0, 0}};
  if (key == Key::Pause) return (mods & ModCtrl) ? KeyPress{KeyAction::Break, {0, 0}} : NoCode;
  if ((key == Key::Enter || key == Key::KeypadEnter) && (mods & (ModAlt | ModAltGr))) {
    return {KeyAction::ToggleFullscreen, {0, 0}};
  }
  if (key == Key::Modifier || key == Key::None) return NoCode;

  for (const ExtendedKey& entry : ExtendedKeys) {
    if (entry.key != key) continue;
    if (entry.keypad && KeypadTypesDigits(mods)) return FromText;
    return ExtendedCode(entry, mods);
  }
  for (const ControlKey& entry : ControlKeys) {
    if (entry.key != key) continue;
    if (mods & ModCtrl) return entry.ctrl.scan == 0 ? NoCode : Code(entry.ctrl);
    if (key == Key::Tab && (mods & ModShift)) return Code(ShiftTab);
    return Code(entry.plain);
  }
  if (mods & ModAlt) return AltCode(key);
  if (mods & ModCtrl) return CtrlCode(key);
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

KeyPress TypedKeys::OnKeyDown(Key key, unsigned mods) {
  const KeyPress press = TranslateKey(key, mods);
  // A modifier pressed alone types nothing, and leaves the text of the key before it alone.
  if (key != Key::Modifier) textWanted_ = press.action == KeyAction::Text;
  return press;
}

std::vector<BiosKey> TypedKeys::OnText(std::string_view utf8) {
  if (!textWanted_) {
    textWanted_ = true;  // the text of a combination comes once; text after it is new typing
    return {};
  }
  return KeysForText(utf8);
}

std::optional<Command> ArrowCommand(Key key, unsigned mods) {
  if (mods & (ModCtrl | ModAlt)) return std::nullopt;
  switch (key) {
    case Key::Left:
      return Command::MoveLeft;
    case Key::Right:
      return Command::MoveRight;
    case Key::Up:
      return Command::Turn;
    case Key::Down:
      return Command::Down;
    default:
      return std::nullopt;
  }
}

}  // namespace jw
