// The game's commands by name, for the inputs that stand for keys: the arrows with --arrows (the
// page's "Arrows move"), a gamepad's buttons and the page's touch buttons. A backend maps such an
// input to a command and types the keys that the program's table gives for it (the game owns the
// table, app hands it to the backend), so the game only ever sees keys, and a recording holds
// keys whatever typed them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/key_table.h"

namespace jw {

enum class Command : uint8_t {
  MoveLeft,
  MoveRight,
  Turn,
  Down,
  Next,
  Faster,
  Pause,
  End,
  Again,  // the again prompt's answers
  Enough,
  List,
  TurnOrAgain,   // one pad button: turns in play, answers again at the prompt
  DownOrEnough,  // one pad button: a row down in play, enough at the prompt
};
inline constexpr size_t CommandCount = static_cast<size_t>(Command::DownOrEnough) + 1;

// What a command types: up to two keys, in order. One that repeats types them again and again
// while it is held (platform/timeline.h has the rate).
struct CommandKeys {
  BiosKey keys[2];
  uint8_t count;
  bool repeats;
};

// The keys of every command, by Command.
using Controls = std::array<CommandKeys, CommandCount>;

}  // namespace jw
