// A backend for tests of code that waits for keys: each wait hands over the next key of a list,
// and a wait with the list used up throws, so a test that expects fewer keys fails instead of
// hanging. No time passes and no tick runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "support/temp_dir.h"

namespace jw::test {

struct FakeKey {
  uint8_t ascii;
  uint8_t scan;
};

inline constexpr FakeKey KeyEnter{13, 0x1C}, KeyBackspace{8, 0x0E}, KeyEscape{27, 0x01},
    KeyTab{9, 0x0F};
// An extended key: code 0, then its scan code.
inline constexpr FakeKey Extended(uint8_t scan) {
  return {0, scan};
}

struct OutOfKeys : std::runtime_error {
  OutOfKeys() : std::runtime_error("the program waited for more keys than the test gave") {}
};

class FakeBackend : public Backend {
 public:
  void Add(FakeKey key) { keys_.push_back(key); }
  void Add(std::initializer_list<FakeKey> keys) { keys_.insert(keys_.end(), keys); }
  // Plain characters, each with scan code 0.
  void Type(std::string_view text);
  // Forgets the keys given so far.
  void Reset() {
    keys_.clear();
    next_ = 0;
  }
  size_t KeysTaken() const { return next_; }
  size_t KeysLeft() const { return keys_.size() - next_; }

  // Runs at each wait, before the next key is handed over, with the number of keys taken so far.
  std::function<void(size_t)> beforeKey;

  void Poll() override {}
  void WaitForEvent() override;
  void Delay(uint32_t) override {}
  TimeOfDay Now() override { return {12, 0, 0, 0}; }
  void Restore() override {}

  // The words for a screen reader, as "part: heading | item | item" lines, and the standing.
  void Say(ScreenPart part, std::string_view heading,
           const std::vector<std::string>& items) override;
  void Stand(std::string_view words) override { standing = words; }
  bool HearsWords() const override { return true; }
  std::vector<std::string> said;
  std::string standing;

 private:
  std::vector<FakeKey> keys_;
  size_t next_ = 0;
};

// A fixture in a fresh directory with the game state reset, the screen in graphics mode, an
// empty keyboard and a FakeBackend installed.
class FakeBackendTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  FakeBackend keys_;
};

}  // namespace jw::test
