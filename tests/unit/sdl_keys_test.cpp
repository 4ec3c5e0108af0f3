// The window's key table: the BIOS codes of key presses and typed text, and the rule that gives
// each key its codes once although it arrives both as a press and as text.
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "game/controls.h"

namespace jw {

bool operator==(const BiosKey& a, const BiosKey& b) {
  return a.ascii == b.ascii && a.scan == b.scan;
}
std::ostream& operator<<(std::ostream& out, const BiosKey& key) {
  return out << "{" << int(key.ascii) << ", " << int(key.scan) << "}";
}

namespace {

struct PressCase {
  const char* what;
  SDL_Keycode key;
  Uint16 mod;
  KeyAction action;
  BiosKey code;  // for KeyAction::Bios
};

void PrintTo(const PressCase& c, std::ostream* out) {
  *out << c.what;
}

class KeyPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(KeyPressTest, GivesTheBiosCode) {
  const PressCase c = GetParam();
  KeyTranslator keys;
  const KeyPress press = keys.OnKeyDown(c.key, c.mod);
  ASSERT_EQ(press.action, c.action);
  if (c.action == KeyAction::Bios) {
    EXPECT_EQ(press.key, c.code);
  }
}

constexpr Uint16 None = KMOD_NONE, NumLock = KMOD_NUM;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPressTest,
    ::testing::Values(
        // Keys with a character code of their own.
        PressCase{"Enter", SDLK_RETURN, None, KeyAction::Bios, {13, 28}},
        PressCase{"keypad Enter", SDLK_KP_ENTER, NumLock, KeyAction::Bios, {13, 28}},
        PressCase{"Backspace", SDLK_BACKSPACE, None, KeyAction::Bios, {8, 14}},
        PressCase{"Tab", SDLK_TAB, None, KeyAction::Bios, {9, 15}},
        PressCase{"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, KeyAction::Bios, {0, 15}},
        PressCase{"Esc", SDLK_ESCAPE, None, KeyAction::Bios, {27, 1}},
        PressCase{"Esc with NumLock", SDLK_ESCAPE, NumLock, KeyAction::Bios, {27, 1}},
        // Ctrl and Alt with letters: the layout's letter, its scan code on the PC.
        PressCase{"Ctrl+A", SDLK_a, KMOD_LCTRL, KeyAction::Bios, {1, 30}},
        PressCase{"Ctrl+Z", SDLK_z, KMOD_RCTRL, KeyAction::Bios, {26, 44}},
        PressCase{"Ctrl+Shift+C", SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, KeyAction::Bios, {3, 46}},
        PressCase{"Alt+D", SDLK_d, KMOD_LALT, KeyAction::Bios, {0, 32}},
        PressCase{"Alt+K", SDLK_k, KMOD_LALT | NumLock, KeyAction::Bios, {0, 37}},
        PressCase{"Alt+1", SDLK_1, KMOD_LALT, KeyAction::Bios, {0, 120}},
        PressCase{"Alt+=", SDLK_EQUALS, KMOD_LALT, KeyAction::Bios, {0, 131}},
        PressCase{"Ctrl+1 has no code", SDLK_1, KMOD_LCTRL, KeyAction::None, {}},
        PressCase{"Ctrl+[", SDLK_LEFTBRACKET, KMOD_LCTRL, KeyAction::Bios, {27, 26}},
        // AltGr (the right Alt) types characters in many layouts.
        PressCase{"AltGr+Q", SDLK_q, KMOD_RALT, KeyAction::Text, {}},
        // Extended keys: 0, then the scan code.
        PressCase{"F1", SDLK_F1, None, KeyAction::Bios, {0, 59}},
        PressCase{"F10", SDLK_F10, None, KeyAction::Bios, {0, 68}},
        PressCase{"F11", SDLK_F11, None, KeyAction::Bios, {0, 133}},
        PressCase{"F12", SDLK_F12, None, KeyAction::Bios, {0, 134}},
        PressCase{"Shift+F1", SDLK_F1, KMOD_LSHIFT, KeyAction::Bios, {0, 84}},
        PressCase{"Ctrl+F10", SDLK_F10, KMOD_LCTRL, KeyAction::Bios, {0, 103}},
        PressCase{"Alt+F12", SDLK_F12, KMOD_LALT, KeyAction::Bios, {0, 140}},
        PressCase{"Home", SDLK_HOME, None, KeyAction::Bios, {0, 71}},
        PressCase{"Up", SDLK_UP, None, KeyAction::Bios, {0, 72}},
        PressCase{"PgUp", SDLK_PAGEUP, None, KeyAction::Bios, {0, 73}},
        PressCase{"Left", SDLK_LEFT, None, KeyAction::Bios, {0, 75}},
        PressCase{"Right", SDLK_RIGHT, None, KeyAction::Bios, {0, 77}},
        PressCase{"End", SDLK_END, None, KeyAction::Bios, {0, 79}},
        PressCase{"Down", SDLK_DOWN, None, KeyAction::Bios, {0, 80}},
        PressCase{"PgDn", SDLK_PAGEDOWN, None, KeyAction::Bios, {0, 81}},
        PressCase{"Ins", SDLK_INSERT, None, KeyAction::Bios, {0, 82}},
        PressCase{"Del", SDLK_DELETE, None, KeyAction::Bios, {0, 83}},
        PressCase{"Shift+Left", SDLK_LEFT, KMOD_RSHIFT, KeyAction::Bios, {0, 75}},
        PressCase{"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, KeyAction::Bios, {0, 115}},
        PressCase{"Alt+Down", SDLK_DOWN, KMOD_LALT, KeyAction::Bios, {0, 160}},
        // The keypad: cursor keys with NumLock off, digits (as text) with it on; Shift swaps.
        PressCase{"keypad 4, NumLock off", SDLK_KP_4, None, KeyAction::Bios, {0, 75}},
        PressCase{"keypad 2, NumLock off", SDLK_KP_2, None, KeyAction::Bios, {0, 80}},
        PressCase{"keypad 7, NumLock off", SDLK_KP_7, None, KeyAction::Bios, {0, 71}},
        PressCase{"keypad 0, NumLock off", SDLK_KP_0, None, KeyAction::Bios, {0, 82}},
        PressCase{"keypad ., NumLock off", SDLK_KP_PERIOD, None, KeyAction::Bios, {0, 83}},
        PressCase{"keypad 5, NumLock off", SDLK_KP_5, None, KeyAction::None, {}},
        PressCase{"keypad 4, NumLock on", SDLK_KP_4, NumLock, KeyAction::Text, {}},
        PressCase{"Shift+keypad 4, NumLock on",
                  SDLK_KP_4,
                  NumLock | KMOD_LSHIFT,
                  KeyAction::Bios,
                  {0, 75}},
        PressCase{"keypad +", SDLK_KP_PLUS, None, KeyAction::Text, {}},
        // Printable keys: their character comes from the text they type.
        PressCase{"K", SDLK_k, None, KeyAction::Text, {}},
        PressCase{"Shift+=", SDLK_EQUALS, KMOD_LSHIFT, KeyAction::Text, {}},
        PressCase{"space", SDLK_SPACE, None, KeyAction::Text, {}},
        PressCase{"Alt+space", SDLK_SPACE, KMOD_LALT, KeyAction::Text, {}},
        PressCase{"a key outside ASCII", 0xE9, None, KeyAction::Text, {}},
        // The window's own keys, and keys the BIOS ignores.
        PressCase{"Alt+Enter", SDLK_RETURN, KMOD_LALT, KeyAction::ToggleFullscreen, {}},
        PressCase{"AltGr+Enter", SDLK_RETURN, KMOD_RALT, KeyAction::ToggleFullscreen, {}},
        PressCase{"PrintScreen", SDLK_PRINTSCREEN, None, KeyAction::Screenshot, {}},
        PressCase{"Ctrl+Break", SDLK_PAUSE, KMOD_LCTRL, KeyAction::Break, {}},
        PressCase{"Pause", SDLK_PAUSE, None, KeyAction::None, {}},
        PressCase{"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, KeyAction::None, {}},
        PressCase{"CapsLock", SDLK_CAPSLOCK, None, KeyAction::None, {}}),
    [](const ::testing::TestParamInfo<PressCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name + "_" + std::to_string(info.index);
    });

TEST(KeysForTextTest, PrintableCharactersGiveTheirCodes) {
  const std::vector<BiosKey> keys = KeysForText("jK +~");
  const std::vector<BiosKey> expected = {{'j', 36}, {'K', 37}, {' ', 57}, {'+', 13}, {'~', 41}};
  EXPECT_EQ(keys, expected);
}

TEST(KeysForTextTest, CharactersOutsideAsciiAndControlCodesAreDropped) {
  EXPECT_TRUE(KeysForText("\xc3\xa9").empty());  // é
  EXPECT_TRUE(KeysForText("\x7f\x1b").empty());
  const std::vector<BiosKey> expected = {{'a', 30}, {'b', 48}};
  EXPECT_EQ(KeysForText("a\xe2\x82\xac"
                        "b"),
            expected);  // a€b
}

// A key press followed by the text it types, as the window delivers them.
std::vector<BiosKey> Type(KeyTranslator& keys, SDL_Keycode key, Uint16 mod, const char* text) {
  std::vector<BiosKey> codes;
  const KeyPress press = keys.OnKeyDown(key, mod);
  if (press.action == KeyAction::Bios) codes.push_back(press.key);
  if (text != nullptr) {
    for (const BiosKey code : keys.OnText(text)) codes.push_back(code);
  }
  return codes;
}

TEST(KeyTranslatorTest, EachKeyGivesItsCodesOnce) {
  KeyTranslator keys;
  using Codes = std::vector<BiosKey>;
  EXPECT_EQ(Type(keys, SDLK_j, None, "j"), (Codes{{'j', 36}}));
  EXPECT_EQ(Type(keys, SDLK_d, KMOD_LALT, "d"), (Codes{{0, 32}}));  // not also a "d"
  EXPECT_EQ(Type(keys, SDLK_EQUALS, KMOD_LSHIFT, "+"), (Codes{{'+', 13}}));
  EXPECT_EQ(Type(keys, SDLK_1, KMOD_LCTRL, "1"), Codes{});  // Ctrl+1 types nothing
  EXPECT_EQ(Type(keys, SDLK_KP_PLUS, NumLock, "+"), (Codes{{'+', 13}}));
  EXPECT_EQ(Type(keys, SDLK_KP_8, NumLock, "8"), (Codes{{'8', 9}}));
  EXPECT_EQ(Type(keys, SDLK_KP_8, None, nullptr), (Codes{{0, 72}}));
  EXPECT_EQ(Type(keys, SDLK_RETURN, None, nullptr), (Codes{{13, 28}}));
}

TEST(KeyTranslatorTest, AModifierPressedBetweenAKeyAndItsTextChangesNothing) {
  KeyTranslator keys;
  keys.OnKeyDown(SDLK_a, None);
  keys.OnKeyDown(SDLK_LSHIFT, KMOD_LSHIFT);
  EXPECT_EQ(keys.OnText("a"), (std::vector<BiosKey>{{'a', 30}}));

  keys.OnKeyDown(SDLK_d, KMOD_LALT);
  keys.OnKeyDown(SDLK_LSHIFT, KMOD_LALT | KMOD_LSHIFT);
  EXPECT_TRUE(keys.OnText("d").empty());
}

TEST(KeyTranslatorTest, TextWithoutAKeyPressCounts) {
  KeyTranslator keys;
  keys.OnKeyDown(SDLK_d, KMOD_LALT);
  EXPECT_TRUE(keys.OnText("d").empty());
  // Text from an input method after the combination's own text is new typing.
  EXPECT_EQ(keys.OnText("x"), (std::vector<BiosKey>{{'x', 45}}));
}

}  // namespace
}  // namespace jw

namespace jw {
namespace {

// --arrows: each arrow stands for the game's command, and so types its letter, as the text of a
// key would; with Ctrl or Alt, and for any other key, nothing changes.
TEST(ArrowsAsLetters, TypeTheGamesLetters) {
  const struct {
    SDL_Keycode key;
    Uint16 mod;
    std::optional<char> letter;
  } cases[] = {
      {SDLK_LEFT, 0, 'j'},       {SDLK_RIGHT, 0, 'l'},         {SDLK_UP, 0, 'k'},
      {SDLK_DOWN, 0, ' '},       {SDLK_LEFT, KMOD_SHIFT, 'j'}, {SDLK_LEFT, KMOD_CTRL, {}},
      {SDLK_DOWN, KMOD_ALT, {}}, {SDLK_HOME, 0, {}},           {SDLK_j, 0, {}},
  };
  for (const auto& c : cases) {
    const std::optional<Command> got = KeyTranslator::ArrowCommand(c.key, c.mod);
    ASSERT_EQ(got.has_value(), c.letter.has_value()) << SDL_GetKeyName(c.key) << " " << c.mod;
    if (c.letter) {
      const CommandKeys& typed = GameControls()[static_cast<size_t>(*got)];
      ASSERT_EQ(typed.count, 1);
      EXPECT_EQ(typed.keys[0], KeyForChar(static_cast<uint8_t>(*c.letter)));
    }
  }
}

}  // namespace
}  // namespace jw
