// The game's controls: the keys each named command types (platform/controls.h), for the inputs
// that stand for keys, the arrows with --arrows, a gamepad's buttons and the page's touch
// buttons. The letters are the game's own command keys, so whatever typed them, the game sees
// and a recording keeps the keys a player at the keyboard would press.
//
// The pad has fewer buttons than the game has answers, so two of its buttons type two keys. The
// game reads only its own command keys in play and only A, E and L at the again prompt, and
// drops every other key in each: the button that turns the jewels (K) also types A, and the one
// that drops a row (space) also types E. In play the second key is dropped, at the again prompt
// the first one is, and the button answers yes or no. The game's key comes first, so that the
// answer can never reach the next game.
#pragma once

#include "platform/controls.h"

namespace jw {

const Controls& GameControls();

}  // namespace jw
