// A fixture with the whole program state reset, the screen in graphics mode and a headless
// backend whose virtual clock runs as long as a test needs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "replay/replay_script.h"
#include "support/temp_dir.h"

namespace jw::test {

class GameTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A stick of jewels 1, 2, 3 at (x, y), not landed.
  void PlaceStick(int16_t x, int16_t y);
  void RememberFrame();
  bool FrameUnchanged() const;

  std::unique_ptr<HeadlessBackend> backend_;
  std::vector<uint8_t> frame_;
};

// A script that lasts far longer than any test.
ReplayScript EndlessScript();

}  // namespace jw::test
