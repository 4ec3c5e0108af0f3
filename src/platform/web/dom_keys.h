// The page's keys as the BIOS keyboard delivers them: a browser keydown event (its key and code
// names and the modifiers held) in the terms of the shared key table (platform/key_press.h).
//
// One keydown carries both the press and the character it types (its key name, when that is a
// single character), so no joining of two events is needed here.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_press.h"

namespace jw {

struct DomKeyEvent {
  std::string_view key;   // KeyboardEvent.key: "j", "J", "Enter", "ArrowLeft", "Dead", ...
  std::string_view code;  // KeyboardEvent.code: the physical key, "KeyJ", "Numpad7", ...
  bool shift = false, ctrl = false, alt = false, meta = false;
};

// What the press means, and in codes the BIOS codes it gives (none for the page's own keys).
// With arrows (the page's "Arrows move" box: the game's controls) the arrows type the keys of
// their commands (ArrowCommand).
KeyPress TranslateDomKey(const DomKeyEvent& event, std::vector<BiosKey>* codes,
                         const Controls* arrows = nullptr);

// The command of one of the page's touch buttons, by the name it gives ("MoveLeft", "Turn", ...);
// nothing for another name.
std::optional<Command> CommandFromPage(std::string_view name);

// The key and modifiers the table sees for the event (for the tests and TranslateDomKey).
Key KeyFromDom(const DomKeyEvent& event);
unsigned ModsFromDom(const DomKeyEvent& event);

}  // namespace jw
