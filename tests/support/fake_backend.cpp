/*
 * Feeds a fixed list of keys to code that waits for input and keeps the words it would speak as
 * text lines. The fixture resets the shared game state and the keyboard before it installs this
 * backend, and uninstalls it before the folder goes.
 */
#include "support/fake_backend.h"

#include "game/game_loop.h"
#include "game/matches.h"
#include "scores/dialogs.h"
#include "screen/frame_buffer.h"

namespace jw::test {

void FakeBackend::Type(std::string_view text) {
  for (const char c : text) keys_.push_back({static_cast<uint8_t>(c), 0});
}

void FakeBackend::Say(ScreenPart part, std::string_view heading,
                      const std::vector<std::string>& items) {
  // Indexed by the ScreenPart value, so the order must match that enum.
  static constexpr const char* Parts[] = {"play", "name", "top ten", "prompt"};
  std::string line = std::string(Parts[static_cast<int>(part)]) + ": " + std::string(heading);
  for (const std::string& item : items) line += " | " + item;
  said.push_back(line);
}

void FakeBackend::WaitForEvent() {
  if (beforeKey) beforeKey(next_);
  // Checked after beforeKey has run, so the hook can still add the key this wait takes.
  if (next_ >= keys_.size()) throw OutOfKeys();
  PushKey(keys_[next_].ascii, keys_[next_].scan);
  ++next_;
}

void FakeBackendTest::SetUp() {
  TempDirTest::SetUp();
  game = {};
  dialogs = {};
  scoring = {};
  ClearKeyboard();
  InstallBackend(&keys_);
  SetVideoMode(GraphicsMode);
}

void FakeBackendTest::TearDown() {
  InstallBackend(nullptr);
  ClearKeyboard();
  TempDirTest::TearDown();
}

}  // namespace jw::test
