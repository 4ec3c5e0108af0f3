// The recorded test games (tests/replays) still show what they were recorded for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_loop.h"
#include "platform/headless/headless_backend.h"
#include "replay/replay_script.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

// Counts the 200 ms pauses of each landing: one for a landing without a run, two more for each
// removal, so five or more mean a cascade.
class CascadeCounter : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void WaitForEvent() override {
    run_ = 0;
    HeadlessBackend::WaitForEvent();
  }
  void Delay(uint32_t ms) override {
    most_ = std::max(most_, ++run_);
    HeadlessBackend::Delay(ms);
  }
  [[noreturn]] void Report() {
    std::fprintf(stderr, "removals in one landing: %d\n", (most_ - 1) / 2);
    ExitProgram(0);
  }

 protected:
  [[noreturn]] void Finish() override { Report(); }

 private:
  int run_ = 0, most_ = 0;
};

class ReplaysTest : public test::TempDirTest {
 protected:
  // Plays a recording in this test's folder, seeded with the table it carries.
  [[noreturn]] static void PlayCountingCascades(const std::string& path) {
    ReplayScript script;
    if (LoadReplayScript(path, &script)) std::_Exit(3);
    for (const StartFile& file : script.files) {
      if (file.present && file.hasBytes) test::WriteFileBytes(file.name, file.bytes);
    }
    static CascadeCounter* backend;
    backend = new CascadeCounter(script.clock, script.endTime);
    backend->TakeEventsFrom(ScriptEvents(script));
    backend->onSnap = [](const TimelineItem&) {};
    InstallBackend(backend);
    RunGame();
    backend->Report();
  }
};

TEST_F(ReplaysTest, CascadeGameScoresACascade) {
  const char* candidate = std::getenv("JEWELWELL_CASCADE_RECORDING");
  const std::string path = candidate && *candidate ? candidate
                                                   : std::string(JEWELWELL_SOURCE_DIR) +
                                                         "/tests/replays/cascade/game.rec";
  EXPECT_EXIT(PlayCountingCascades(path), ::testing::ExitedWithCode(0),
              "removals in one landing: ([2-9]|[1-9][0-9])");
}

}  // namespace
}  // namespace jw
