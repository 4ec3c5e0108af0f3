/*
 * Turns gamepad buttons into the key codes a keyboard would give, through KeyForChar, and tells
 * which buttons repeat while held.
 */
#include "platform/pad_keys.h"

namespace jw {

namespace {

constexpr uint8_t Escape = 27;

}  // namespace

PadKeys KeysForPadButton(PadButton button) {
  switch (button) {
    case PadButton::Left:
      return {{KeyForChar('j')}, 1};
    case PadButton::Right:
      return {{KeyForChar('l')}, 1};
    case PadButton::Down:
      return {{KeyForChar(' ')}, 1};
    case PadButton::A:  // turn; at the again prompt: again
      return {{KeyForChar('k'), KeyForChar('a')}, 2};
    case PadButton::B:  // one row down; at the again prompt: enough
      return {{KeyForChar(' '), KeyForChar('e')}, 2};
    case PadButton::X:
      return {{KeyForChar('n')}, 1};
    case PadButton::Y:
      return {{KeyForChar('+')}, 1};
    case PadButton::Start:
      return {{KeyForChar('p')}, 1};
    case PadButton::Back:
      return {{KeyForChar(Escape)}, 1};
  }
  // Reached only by a value outside the enumeration, which types nothing.
  return {{}, 0};
}

bool PadButtonRepeats(PadButton button) {
  // B types a space as Down does, yet doesn't repeat, so holding it gives its keys once.
  return button == PadButton::Left || button == PadButton::Right || button == PadButton::Down;
}

}  // namespace jw
