// The gamepad's buttons as keys. A pad button types the keys a player would press for it, so it
// goes through the same type-ahead buffer and timeline as the keyboard: it is recorded as keys
// and replays as keys, and the game never knows a pad was there.
//
// A button types up to two keys. The game reads only its own command keys in play and only
// A, E and L at the again prompt, and drops every other key in each, so the button that turns
// the jewels (K) also types A, and the one that drops a row (space) also types E: in play the
// second key is dropped, at the again prompt the first one is, and the button answers yes or no.
// The game's key comes first, so that the answer can never reach the next game.
#pragma once

#include <cstddef>

#include "platform/key_table.h"

namespace jw {

enum class PadButton {
  Left,   // the D-pad or the left stick to the left
  Right,  // ... to the right
  Down,   // the D-pad down
  A,
  B,
  X,
  Y,
  Start,
  Back,
};

struct PadKeys {
  BiosKey keys[2];
  size_t count;
};

// The keys a pad button types, in order.
PadKeys KeysForPadButton(PadButton button);

// Whether a held button types its keys again and again, as a held key does.
bool PadButtonRepeats(PadButton button);

}  // namespace jw
