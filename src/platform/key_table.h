// The BIOS codes of the keys: a character code and a scan code. A key without a character
// (arrows, function keys, Alt+letter) has character code 0, which GetKey turns into two codes.
// Both backends (the window's key events and the replay script's key names) take their codes
// from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace jw {

struct BiosKey {
  uint8_t ascii;
  uint8_t scan;
};

// Scan codes of the extended keys.
inline constexpr uint8_t ScanF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t ScanF11 = 133, ScanF12 = 134;
inline constexpr uint8_t ScanHome = 71, ScanUp = 72, ScanPageUp = 73, ScanLeft = 75, ScanRight = 77,
                         ScanEnd = 79, ScanDown = 80, ScanPageDown = 81, ScanInsert = 82,
                         ScanDelete = 83;

// The scan code of a letter key (either case), or 0 for anything else.
uint8_t LetterScanCode(char letter);
// A printable character (32..126) or a control code as the keyboard delivers it.
BiosKey KeyForChar(uint8_t ch);
// Alt+letter: code 0, then the letter's scan code.
BiosKey AltKey(char letter);
// Ctrl+letter: codes 1..26.
BiosKey CtrlKey(char letter);
// A named key: space, enter, esc, backspace, tab, up, down, left, right, home, end, pgup, pgdn,
// ins, del, f1..f12, alt-X (X a letter), ctrl-X. Case-insensitive.
std::optional<BiosKey> KeyByName(std::string_view name);

}  // namespace jw
