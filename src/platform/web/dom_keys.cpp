#include "platform/web/dom_keys.h"

#include <cctype>
#include <string>

namespace jw {

namespace {

struct NamedDomKey {
  std::string_view name;
  Key key;
};

constexpr NamedDomKey NamedDomKeys[] = {
    {"Enter", Key::Enter},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"Escape", Key::Escape},
    {"Esc", Key::Escape},
    {"Home", Key::Home},
    {"ArrowUp", Key::Up},
    {"PageUp", Key::PageUp},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"End", Key::End},
    {"ArrowDown", Key::Down},
    {"PageDown", Key::PageDown},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"PrintScreen", Key::PrintScreen},
    {"Pause", Key::Pause},
    {"Cancel", Key::Pause},  // Ctrl+Pause is Cancel in browsers
    {"Shift", Key::Modifier},
    {"Control", Key::Modifier},
    {"Alt", Key::Modifier},
    {"AltGraph", Key::Modifier},
    {"Meta", Key::Modifier},
    {"OS", Key::Modifier},
    {"CapsLock", Key::Modifier},
    {"NumLock", Key::Modifier},
    {"ScrollLock", Key::Modifier},
    {"Fn", Key::Modifier},
};

// The physical keys whose unshifted character the Ctrl and Alt combinations name, where the
// layout's key name would be the shifted or AltGr character instead.
struct CodeChar {
  std::string_view code;
  char ch;
};
constexpr CodeChar CodeChars[] = {
    {"Minus", '-'},      {"Equal", '='},     {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''},      {"Backquote", '`'},
    {"Comma", ','},      {"Period", '.'},    {"Slash", '/'},       {"Space", ' '},
};

constexpr std::string_view NumpadPrefix = "Numpad";

struct NamedCommand {
  std::string_view name;
  Command command;
};
constexpr NamedCommand PageCommands[] = {
    {"MoveLeft", Command::MoveLeft}, {"MoveRight", Command::MoveRight},
    {"Turn", Command::Turn},         {"Down", Command::Down},
    {"Next", Command::Next},         {"Faster", Command::Faster},
    {"Pause", Command::Pause},       {"End", Command::End},
    {"Again", Command::Again},       {"Enough", Command::Enough},
    {"List", Command::List},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The one printable ASCII character the key types, or 0.
char TypedChar(std::string_view key) {
  constexpr unsigned char FirstPrintable = 32, LastPrintable = 126;
  if (key.size() != 1) return 0;
  const auto ch = static_cast<unsigned char>(key[0]);
  return ch >= FirstPrintable && ch <= LastPrintable ? static_cast<char>(ch) : 0;
}

// A letter or digit key by its physical place ("KeyD", "Digit1"), or 0.
char CodeLetterOrDigit(std::string_view code) {
  if (code.size() == 4 && StartsWith(code, "Key") && std::isupper(code[3])) {
    return static_cast<char>(std::tolower(code[3]));
  }
  if (code.size() == 6 && StartsWith(code, "Digit") && std::isdigit(code[5])) return code[5];
  for (const CodeChar& entry : CodeChars) {
    if (entry.code == code) return entry.ch;
  }
  return 0;
}

// A keypad key that types no digit (NumLock off): the cursor key printed on it.
Key KeypadKey(std::string_view code) {
  const std::string_view rest = code.substr(NumpadPrefix.size());
  if (rest.size() == 1 && std::isdigit(rest[0])) return KeypadDigit(rest[0] - '0');
  if (rest == "Decimal") return Key::KeypadPeriod;
  if (rest == "Enter") return Key::KeypadEnter;
  return Key::Other;
}

bool AltGrTyping(const DomKeyEvent& event) {
  // Systems that report AltGr as Ctrl+Alt: a character typed so is the layout's own.
  return event.ctrl && event.alt && TypedChar(event.key) != 0 &&
         !std::isalnum(static_cast<unsigned char>(TypedChar(event.key)));
}

}  // namespace

Key KeyFromDom(const DomKeyEvent& event) {
  const bool numpad = StartsWith(event.code, NumpadPrefix);
  if (const char typed = TypedChar(event.key); typed != 0) {
    if (numpad) return CharKey(typed);  // NumLock on: the keypad types
    // The combinations name the key by what it types unshifted, as on the PC.
    if ((event.ctrl || event.alt) && !AltGrTyping(event)) {
      if (const char place = CodeLetterOrDigit(event.code); place != 0) return CharKey(place);
    }
    return CharKey(static_cast<char>(std::tolower(static_cast<unsigned char>(typed))));
  }
  if (numpad && event.key != "NumLock") return KeypadKey(event.code);
  if (event.key.size() >= 2 && event.key.size() <= 3 && event.key[0] == 'F') {
    const std::string digits(event.key.substr(1));
    if (digits.find_first_not_of("0123456789") == std::string::npos) {
      const int n = std::stoi(digits);
      if (n >= 1 && n <= 12) return FunctionKey(n);
    }
  }
  for (const NamedDomKey& entry : NamedDomKeys) {
    if (entry.name == event.key) return entry.key;
  }
  // Alt on some systems turns a letter into another character ("Dead", "∂"): its place counts.
  if (event.alt || event.ctrl) {
    if (const char place = CodeLetterOrDigit(event.code); place != 0) return CharKey(place);
  }
  return Key::Other;
}

unsigned ModsFromDom(const DomKeyEvent& event) {
  unsigned mods = 0;
  if (event.shift) mods |= ModShift;
  if (AltGrTyping(event)) {
    mods |= ModAltGr;
  } else {
    if (event.ctrl) mods |= ModCtrl;
    if (event.alt) mods |= ModAlt;
  }
  // A keypad key that gives a cursor key does so whatever NumLock says: the browser has
  // already read the lock, so the state the table sees is the one that gives the cursor key.
  if (StartsWith(event.code, NumpadPrefix) && TypedChar(event.key) == 0 && event.shift) {
    mods |= ModNumLock;
  }
  return mods;
}

KeyPress TranslateDomKey(const DomKeyEvent& event, std::vector<BiosKey>* codes,
                         const Controls* arrows) {
  codes->clear();
  if (event.meta) return {KeyAction::None, {0, 0}};  // the system's and the browser's keys
  if (arrows) {
    if (const auto command = ArrowCommand(KeyFromDom(event), ModsFromDom(event))) {
      const CommandKeys& typed = (*arrows)[static_cast<size_t>(*command)];
      codes->assign(typed.keys, typed.keys + typed.count);
      return {KeyAction::Bios, typed.keys[0]};
    }
  }
  const KeyPress press = TranslateKey(KeyFromDom(event), ModsFromDom(event));
  if (press.action == KeyAction::Bios) codes->push_back(press.key);
  if (press.action == KeyAction::Text) {
    if (const char typed = TypedChar(event.key); typed != 0) {
      *codes = KeysForText(std::string_view(&typed, 1));
    }
  }
  return press;
}

std::optional<Command> CommandFromPage(std::string_view name) {
  for (const NamedCommand& entry : PageCommands) {
    if (entry.name == name) return entry.command;
  }
  return std::nullopt;
}

}  // namespace jw
