// Inputs the fuzzers found mishandled, kept as regression tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/timeline.h"
#include "replay/replay_script.h"
#include "replay/script_writer.h"

namespace jw {
namespace {

using namespace std::string_literals;

// A NUL in a snapshot's name cut the name short when the file was made ("a\0.png" wrote "a"),
// and other control characters made names no script could write back.
TEST(ReplayScriptInputsTest, SnapshotNameWithAControlCharacterIsRefused) {
  for (const std::string& name : {"a\0.png"s, "a\x01.png"s, "tab\there.png"s, "del\x7f.png"s}) {
    SCOPED_TRACE(name);
    ReplayScript script;
    const auto error = ParseReplayScript("wait 1\nsnap " + name + "\n", &script);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->line, 2);
  }
  ReplayScript script;
  EXPECT_FALSE(ParseReplayScript("snap caf\xc3\xa9.png\n", &script).has_value());
}

// wait 0 after a later went back to the tick before: the next key came before the one already
// given, and the script could end before its own last key.
TEST(ReplayScriptInputsTest, WaitZeroLeavesTheMomentAsItIs) {
  ReplayScript script;
  ASSERT_FALSE(ParseReplayScript("later 12.5\nkey esc\nwait 0\nkey j\n", &script).has_value());
  ASSERT_EQ(ScriptItems(script).size(), 2u);
  EXPECT_EQ(ScriptItems(script)[0].time, 12'500'000u);
  EXPECT_EQ(ScriptItems(script)[1].time, 12'500'000u);
  EXPECT_EQ(script.endTime, 12'500'000u);

  ASSERT_FALSE(ParseReplayScript("later 12.5\nwait 1\nkey j\n", &script).has_value());
  EXPECT_EQ(ScriptItems(script)[0].time, TickTime(1));
}

// A recording merged the ticks between two keys into one wait line, which the parser refuses
// past MaxWaitTicks: a pause of more than 63 days made a recording that would not replay.
TEST(ScriptWriterInputsTest, PauseLongerThanOneWaitLineReplays) {
  const uint64_t time = TickTime(2 * MaxWaitTicks + 5) + 1000;
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  ASSERT_NE(out, nullptr);
  {
    ScriptWriter writer(out);
    writer.Item({TimelineItem::Key, time, 'j', 0x24, {}, 0});
    writer.End(time);
  }
  std::fclose(out);
  const std::string written(text, length);
  std::free(text);

  ReplayScript script;
  const auto error = ParseReplayScript(written, &script);
  ASSERT_FALSE(error.has_value()) << written << error->message;
  ASSERT_EQ(ScriptItems(script).size(), 1u);
  EXPECT_EQ(ScriptItems(script)[0].time, time);
  EXPECT_EQ(script.endTime, time);
}

}  // namespace
}  // namespace jw
