// The game's controls: what each command types, and that the pad's two-key buttons answer the
// again prompt while in play they do no more than the key they stand for.
#include "game/controls.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "scores/dialogs.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

const CommandKeys& KeysOf(Command command) {
  return GameControls()[static_cast<size_t>(command)];
}

std::vector<std::pair<int, int>> Codes(Command command) {
  const CommandKeys& typed = KeysOf(command);
  std::vector<std::pair<int, int>> codes;
  for (size_t i = 0; i < typed.count; ++i)
    codes.emplace_back(typed.keys[i].ascii, typed.keys[i].scan);
  return codes;
}

TEST(ControlsTest, EachCommandTypesItsKeys) {
  using Codes_ = std::vector<std::pair<int, int>>;
  struct Case {
    Command command;
    Codes_ codes;  // character and scan code, as the keyboard gives them
    bool repeats;
  };
  const Case cases[] = {
      {Command::MoveLeft, {{'j', 0x24}}, true},
      {Command::MoveRight, {{'l', 0x26}}, true},
      {Command::Turn, {{'k', 0x25}}, false},
      {Command::Down, {{' ', 0x39}}, true},
      {Command::Next, {{'n', 0x31}}, false},
      {Command::Faster, {{'+', 0x0D}}, false},
      {Command::Pause, {{'p', 0x19}}, false},
      {Command::End, {{27, 0x01}}, false},
      {Command::Again, {{'a', 0x1E}}, false},
      {Command::Enough, {{'e', 0x12}}, false},
      {Command::List, {{'l', 0x26}}, false},
      {Command::TurnOrAgain, {{'k', 0x25}, {'a', 0x1E}}, false},
      {Command::DownOrEnough, {{' ', 0x39}, {'e', 0x12}}, false},
  };
  static_assert(std::size(cases) == CommandCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    EXPECT_EQ(Codes(c.command), c.codes);
    EXPECT_EQ(KeysOf(c.command).repeats, c.repeats);
  }
}

class PadPromptTest : public test::FakeBackendTest {
 protected:
  void Press(Command command) {
    const CommandKeys& typed = KeysOf(command);
    for (size_t i = 0; i < typed.count; ++i) keys_.Add({typed.keys[i].ascii, typed.keys[i].scan});
  }
};

TEST_F(PadPromptTest, AIsYesAndBIsNoAtTheAgainPrompt) {
  Press(Command::TurnOrAgain);
  EXPECT_TRUE(AskAgain());
  EXPECT_EQ(keys_.KeysLeft(), 0u);
  keys_.Reset();
  // The buttons that mean nothing at the prompt are passed over.
  for (Command other : {Command::Next, Command::Faster, Command::Pause, Command::Down}) {
    Press(other);
  }
  Press(Command::DownOrEnough);
  EXPECT_FALSE(AskAgain());
  EXPECT_EQ(keys_.KeysLeft(), 0u);
}

// In play the second key of A and B is dropped: the game shows exactly what the key alone gives.
class PadInPlayTest : public test::TempDirTest {
 protected:
  static std::string KeyLine(const BiosKey& key) {
    if (key.ascii == ' ') return "key space\n";
    if (key.ascii == 27) return "key esc\n";
    return std::string("key ") + static_cast<char>(key.ascii) + "\n";
  }
  // The frame a few ticks after the keys, as PNG bytes.
  static std::vector<uint8_t> FrameAfter(const std::string& keys) {
    const std::string script = "clock 10:00:00.00\nwait 20\n" + keys + "wait 2\nsnap f.png\n";
    test::WriteFileBytes("game.txt", {script.begin(), script.end()});
    const std::string command = std::string(JEWELWELL_BINARY) + " --replay game.txt --headless";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
    return test::ReadFileBytes("f.png");
  }
};

TEST_F(PadInPlayTest, AAndBDoOnlyWhatTheirKeyDoes) {
  const std::vector<uint8_t> untouched = FrameAfter("");
  for (Command command : {Command::TurnOrAgain, Command::DownOrEnough}) {
    SCOPED_TRACE(static_cast<int>(command));
    const CommandKeys& typed = KeysOf(command);
    ASSERT_EQ(typed.count, 2u);
    const std::vector<uint8_t> key = FrameAfter(KeyLine(typed.keys[0]));
    EXPECT_NE(key, untouched);  // the key did something to see
    EXPECT_EQ(FrameAfter(KeyLine(typed.keys[0]) + KeyLine(typed.keys[1])), key);
  }
}

}  // namespace
}  // namespace jw
