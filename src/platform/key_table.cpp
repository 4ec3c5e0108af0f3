/*
 * Maps characters, letters and key names to pairs of character code and scan code, using constant
 * tables and no changing state. Letters go through LetterScanCode, which the Alt and Ctrl builders
 * share; other characters are searched for in the tables. KeyByName tries the fixed names first,
 * then works out function keys and the alt- and ctrl- forms.
 */
#include "platform/key_table.h"

#include <array>
#include <cctype>
#include <string>

namespace jw {

namespace {

// Scan codes of the letter keys, A to Z, on the PC keyboard.
constexpr std::array<uint8_t, 26> LetterScans = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                 36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                 31, 20, 22, 47, 17, 45, 21, 44};

// Scan codes of the other keys that give a character, as the unshifted and shifted layouts
// of a US keyboard place them.
struct CharScan {
  char ch;
  uint8_t scan;
};
constexpr CharScan OtherScans[] = {
    {'1', 2},  {'!', 2},  {'2', 3},   {'@', 3},  {'3', 4},  {'#', 4},  {'4', 5},   {'$', 5},
    {'5', 6},  {'%', 6},  {'6', 7},   {'^', 7},  {'7', 8},  {'&', 8},  {'8', 9},   {'*', 9},
    {'9', 10}, {'(', 10}, {'0', 11},  {')', 11}, {'-', 12}, {'_', 12}, {'=', 13},  {'+', 13},
    {'[', 26}, {'{', 26}, {']', 27},  {'}', 27}, {';', 39}, {':', 39}, {'\'', 40}, {'"', 40},
    {'`', 41}, {'~', 41}, {'\\', 43}, {'|', 43}, {',', 51}, {'<', 51}, {'.', 52},  {'>', 52},
    {'/', 53}, {'?', 53}, {' ', 57},
};

struct NamedKey {
  const char* name;
  BiosKey key;
};
constexpr NamedKey NamedKeys[] = {
    {"space", {' ', 57}},        {"enter", {13, 28}},      {"esc", {27, 1}},
    {"backspace", {8, 14}},      {"tab", {9, 15}},         {"up", {0, ScanUp}},
    {"down", {0, ScanDown}},     {"left", {0, ScanLeft}},  {"right", {0, ScanRight}},
    {"home", {0, ScanHome}},     {"end", {0, ScanEnd}},    {"pgup", {0, ScanPageUp}},
    {"pgdn", {0, ScanPageDown}}, {"ins", {0, ScanInsert}}, {"del", {0, ScanDelete}},
    {"f11", {0, ScanF11}},       {"f12", {0, ScanF12}},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

// Either case gives the same index: 'd' becomes 'D', index 3, scan code 32. The cast to unsigned
// char keeps toupper's argument in its valid range.
uint8_t LetterScanCode(char letter) {
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  return upper >= 'A' && upper <= 'Z' ? LetterScans[upper - 'A'] : 0;
}

BiosKey KeyForChar(uint8_t ch) {
  if (const uint8_t scan = LetterScanCode(static_cast<char>(ch)); scan != 0) return {ch, scan};
  for (const CharScan& entry : OtherScans) {
    if (static_cast<uint8_t>(entry.ch) == ch) return {ch, entry.scan};
  }
  for (const NamedKey& entry : NamedKeys) {
    // Codes 8, 9, 13 and 27 stop here as Backspace, Tab, Enter and Esc, before the Ctrl+letter
    // rule below. Without the test for 0, character 0 would match the first arrow entry.
    if (entry.key.ascii == ch && ch != 0) return entry.key;
  }
  // Code 3 takes entry 2, the scan code of C, 46.
  if (ch >= 1 && ch <= 26) return {ch, LetterScans[ch - 1]};  // Ctrl+letter
  return {ch, 0};
}

BiosKey AltKey(char letter) {
  return {0, LetterScanCode(letter)};
}

// Expects a letter, as the subtraction has no check of its own: 'c' gives 67 - 65 + 1 = 3.
BiosKey CtrlKey(char letter) {
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  return {static_cast<uint8_t>(upper - 'A' + 1), LetterScanCode(letter)};
}

std::optional<BiosKey> KeyByName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const NamedKey& entry : NamedKeys) {
    if (lower == entry.name) return entry.key;
  }
  // At most two digits get through, so stoi can neither fail nor overflow. "f10" gives 59 + 10 - 1
  // = 68; f11 and f12 were found in the table, their codes not following on from F10.
  if (lower.size() >= 2 && lower[0] == 'f' &&
      lower.find_first_not_of("0123456789", 1) == std::string::npos && lower.size() <= 3) {
    const int number = std::stoi(lower.substr(1));
    if (number >= 1 && number <= 10) return BiosKey{0, static_cast<uint8_t>(ScanF1 + number - 1)};
  }
  const bool alt = lower.rfind("alt-", 0) == 0, ctrl = lower.rfind("ctrl-", 0) == 0;
  // The exact length allows just one character after the prefix, and the scan code test makes it a
  // letter, as CtrlKey needs.
  if ((alt || ctrl) && lower.size() == (alt ? 5u : 6u) && LetterScanCode(lower.back()) != 0) {
    return alt ? AltKey(lower.back()) : CtrlKey(lower.back());
  }
  return std::nullopt;
}

}  // namespace jw
