/*
 * Builds the table of keys for the game's commands on the first call and hands out that same
 * constant table from then on. A key may serve several commands, as l does for MoveRight and List,
 * so a key alone does not identify a command.
 */
#include "game/controls.h"

namespace jw {

namespace {

constexpr uint8_t Escape = 27;

CommandKeys Types(char key, bool repeats = false) {
  return {{KeyForChar(static_cast<uint8_t>(key))}, 1, repeats};
}

// A char as second argument picks this overload, a bool the one above: Types(' ', 'e') holds two
// keys and does not repeat.
CommandKeys Types(char key, char second) {
  return {
      {KeyForChar(static_cast<uint8_t>(key)), KeyForChar(static_cast<uint8_t>(second))}, 2, false};
}

Controls MakeControls() {
  Controls controls = {};
  auto set = [&](Command command, CommandKeys keys) {
    controls[static_cast<size_t>(command)] = keys;
  };
  constexpr bool Repeats = true;
  set(Command::MoveLeft, Types('j', Repeats));
  set(Command::MoveRight, Types('l', Repeats));
  set(Command::Turn, Types('k'));
  set(Command::Down, Types(' ', Repeats));
  set(Command::Next, Types('n'));
  set(Command::Faster, Types('+'));
  set(Command::Pause, Types('p'));
  set(Command::End, Types(static_cast<char>(Escape)));
  set(Command::Again, Types('a'));
  set(Command::Enough, Types('e'));
  set(Command::List, Types('l'));
  set(Command::TurnOrAgain, Types('k', 'a'));
  set(Command::DownOrEnough, Types(' ', 'e'));
  return controls;
}

}  // namespace

const Controls& GameControls() {
  static const Controls controls = MakeControls();
  return controls;
}

}  // namespace jw
