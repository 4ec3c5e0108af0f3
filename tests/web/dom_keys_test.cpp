// The page's keys: a browser keydown (key and code names, modifiers) gives the same BIOS codes
// the window gives for the same key.
#include "platform/web/dom_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "game/controls.h"

namespace jw {
namespace {

struct DomCase {
  const char* what;
  DomKeyEvent event;
  KeyAction action;
  std::vector<std::pair<int, int>> codes;  // ascii, scan
};

void PrintTo(const DomCase& c, std::ostream* out) {
  *out << c.what;
}

class DomKeyTest : public ::testing::TestWithParam<DomCase> {};

TEST_P(DomKeyTest, GivesTheWindowsCodes) {
  const DomCase& c = GetParam();
  std::vector<BiosKey> codes;
  const KeyPress press = TranslateDomKey(c.event, &codes);
  EXPECT_EQ(press.action, c.action);
  std::vector<std::pair<int, int>> got;
  for (const BiosKey key : codes) got.emplace_back(key.ascii, key.scan);
  EXPECT_EQ(got, c.codes);
}

DomKeyEvent Key(const char* key, const char* code, bool shift = false, bool ctrl = false,
                bool alt = false, bool meta = false) {
  return {key, code, shift, ctrl, alt, meta};
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DomKeyTest,
    ::testing::Values(
        // Printable keys type what the layout gives.
        DomCase{"j", Key("j", "KeyJ"), KeyAction::Text, {{'j', 36}}},
        DomCase{"Shift+J", Key("J", "KeyJ", true), KeyAction::Text, {{'J', 36}}},
        DomCase{"space", Key(" ", "Space"), KeyAction::Text, {{' ', 57}}},
        DomCase{"Shift+=", Key("+", "Equal", true), KeyAction::Text, {{'+', 13}}},
        DomCase{"z on a German layout", Key("z", "KeyY"), KeyAction::Text, {{'z', 44}}},
        DomCase{"AltGr+Q as Ctrl+Alt",
                Key("@", "KeyQ", false, true, true),
                KeyAction::Text,
                {{'@', 3}}},
        // Ctrl+Alt with a letter or digit is the combination, not AltGr typing the letter.
        DomCase{"Ctrl+Alt+D", Key("d", "KeyD", false, true, true), KeyAction::Bios, {{0, 32}}},
        DomCase{"Ctrl+Alt+1", Key("1", "Digit1", false, true, true), KeyAction::Bios, {{0, 120}}},
        DomCase{"a key outside ASCII", Key("\xc3\xa9", "Digit2"), KeyAction::Text, {}},
        DomCase{"a dead key", Key("Dead", "BracketLeft"), KeyAction::Text, {}},
        // Keys with codes of their own.
        DomCase{"Enter", Key("Enter", "Enter"), KeyAction::Bios, {{13, 28}}},
        DomCase{"Esc", Key("Escape", "Escape"), KeyAction::Bios, {{27, 1}}},
        DomCase{"Backspace", Key("Backspace", "Backspace"), KeyAction::Bios, {{8, 14}}},
        DomCase{"Shift+Tab", Key("Tab", "Tab", true), KeyAction::Bios, {{0, 15}}},
        DomCase{"Left", Key("ArrowLeft", "ArrowLeft"), KeyAction::Bios, {{0, 75}}},
        DomCase{
            "Ctrl+Left", Key("ArrowLeft", "ArrowLeft", false, true), KeyAction::Bios, {{0, 115}}},
        DomCase{"F1", Key("F1", "F1"), KeyAction::Bios, {{0, 59}}},
        DomCase{"Alt+F12", Key("F12", "F12", false, false, true), KeyAction::Bios, {{0, 140}}},
        DomCase{"Del", Key("Delete", "Delete"), KeyAction::Bios, {{0, 83}}},
        // Ctrl and Alt combinations.
        DomCase{"Ctrl+A", Key("a", "KeyA", false, true), KeyAction::Bios, {{1, 30}}},
        DomCase{"Ctrl+Shift+C", Key("C", "KeyC", true, true), KeyAction::Bios, {{3, 46}}},
        DomCase{"Alt+D", Key("d", "KeyD", false, false, true), KeyAction::Bios, {{0, 32}}},
        DomCase{"Alt+D typing another character",
                Key("\xe2\x88\x82", "KeyD", false, false, true),
                KeyAction::Bios,
                {{0, 32}}},
        DomCase{"Alt+1", Key("1", "Digit1", false, false, true), KeyAction::Bios, {{0, 120}}},
        DomCase{"Ctrl+[", Key("[", "BracketLeft", false, true), KeyAction::Bios, {{27, 26}}},
        DomCase{"Alt+space", Key(" ", "Space", false, false, true), KeyAction::Text, {{' ', 57}}},
        // The keypad: digits when the lock is on, cursor keys when it is off; Shift swaps.
        DomCase{"keypad 8, NumLock on", Key("8", "Numpad8"), KeyAction::Text, {{'8', 9}}},
        DomCase{"keypad 8, NumLock off", Key("ArrowUp", "Numpad8"), KeyAction::Bios, {{0, 72}}},
        DomCase{"Shift+keypad 4, NumLock on",
                Key("ArrowLeft", "Numpad4", true),
                KeyAction::Bios,
                {{0, 75}}},
        DomCase{"keypad 5, NumLock off", Key("Clear", "Numpad5"), KeyAction::None, {}},
        DomCase{"keypad Enter", Key("Enter", "NumpadEnter"), KeyAction::Bios, {{13, 28}}},
        DomCase{"keypad +", Key("+", "NumpadAdd"), KeyAction::Text, {{'+', 13}}},
        // The page's own keys, and keys that give nothing.
        DomCase{"Alt+Enter",
                Key("Enter", "Enter", false, false, true),
                KeyAction::ToggleFullscreen,
                {}},
        DomCase{"PrintScreen", Key("PrintScreen", "PrintScreen"), KeyAction::Screenshot, {}},
        DomCase{"Ctrl+Break", Key("Cancel", "Pause", false, true), KeyAction::Break, {}},
        DomCase{"Shift alone", Key("Shift", "ShiftLeft", true), KeyAction::None, {}},
        DomCase{"the system's Meta+R",
                Key("r", "KeyR", false, false, false, true),
                KeyAction::None,
                {}}),
    [](const ::testing::TestParamInfo<DomCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name + "_" + std::to_string(info.index);
    });

// With the page's "Arrows move" box the arrows type the game's letters, as --arrows does in the
// window; with Ctrl or Alt, and every other key, they give what they give without it.
TEST(DomArrowsTest, ArrowsTypeTheGamesLettersOnlyWhenAsked) {
  struct Case {
    DomKeyEvent event;
    std::pair<int, int> plain, asLetters;
  };
  const Case cases[] = {
      {Key("ArrowLeft", "ArrowLeft"), {0, 75}, {'j', 0x24}},
      {Key("ArrowRight", "ArrowRight"), {0, 77}, {'l', 0x26}},
      {Key("ArrowUp", "ArrowUp"), {0, 72}, {'k', 0x25}},
      {Key("ArrowDown", "ArrowDown"), {0, 80}, {' ', 0x39}},
      {Key("ArrowLeft", "ArrowLeft", false, true), {0, 115}, {0, 115}},  // Ctrl+Left
      {Key("Home", "Home"), {0, 71}, {0, 71}},
  };
  for (const Case& c : cases) {
    for (const bool asLetters : {false, true}) {
      std::vector<BiosKey> codes;
      TranslateDomKey(c.event, &codes, asLetters ? &GameControls() : nullptr);
      ASSERT_EQ(codes.size(), 1u) << c.event.key;
      const auto expected = asLetters ? c.asLetters : c.plain;
      EXPECT_EQ(std::make_pair(int{codes[0].ascii}, int{codes[0].scan}), expected)
          << c.event.key << (asLetters ? " as letters" : "");
    }
  }
}

// The page's touch buttons name their commands; an unknown name is no command.
TEST(PageCommandsTest, EachButtonNamesItsCommand) {
  EXPECT_EQ(CommandFromPage("MoveLeft"), Command::MoveLeft);
  EXPECT_EQ(CommandFromPage("Down"), Command::Down);
  EXPECT_EQ(CommandFromPage("Enough"), Command::Enough);
  EXPECT_EQ(CommandFromPage("TurnOrAgain"), std::nullopt);  // the pad's, not the page's
  EXPECT_EQ(CommandFromPage(""), std::nullopt);
}

}  // namespace
}  // namespace jw
