// A script loaded from a file or a pipe is read and checked once, its events kept packed; it must
// give exactly the events its text gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "replay/replay_script.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

const char Script[] =
    "# every kind of line\n"
    "clock 11:59:58.50\n"
    "file Kel.His absent\n"
    "key j\n"
    "wait 3\n"
    "  later 12.25  \n"
    "type Ab c\n"
    "wait 2\r\n"
    "snap one.png\n"
    "later 0\n"
    "wait 1\n"
    "key scan 72\n"
    "later 99.000001\n";

std::vector<ScriptItem> Drain(const ReplayScript& script) {
  Timeline::EventSource events = ScriptEvents(script);
  std::vector<ScriptItem> items;
  for (ScriptItem item; events(&item);) items.push_back(item);
  return items;
}

void ExpectSameEvents(const std::vector<ScriptItem>& got, const std::vector<ScriptItem>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t n = 0; n < got.size(); ++n) {
    EXPECT_EQ(got[n].kind, want[n].kind) << n;
    EXPECT_EQ(got[n].time, want[n].time) << n;
    EXPECT_EQ(got[n].ascii, want[n].ascii) << n;
    EXPECT_EQ(got[n].scan, want[n].scan) << n;
    EXPECT_EQ(got[n].file, want[n].file) << n;
    EXPECT_EQ(got[n].line, want[n].line) << n;
  }
}

class ScriptReadingTest : public test::TempDirTest {};

TEST_F(ScriptReadingTest, AFileGivesTheEventsOfItsText) {
  ReplayScript whole;
  ASSERT_FALSE(ParseReplayScript(Script, &whole));
  const std::vector<ScriptItem> items = ScriptItems(whole);
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[5].file, "one.png");
  EXPECT_EQ(items[5].line, 9);
  std::ofstream("game.rec") << Script;
  ReplayScript loaded;
  ASSERT_FALSE(LoadReplayScript("game.rec", &loaded));
  EXPECT_EQ(loaded.endTime, whole.endTime);
  EXPECT_EQ(loaded.clock.hours, 11);
  EXPECT_EQ(loaded.clock.hundredths, 50);
  ASSERT_EQ(loaded.files.size(), 1u);
  ExpectSameEvents(Drain(loaded), items);
  ExpectSameEvents(Drain(loaded), items);  // a second timeline plays it from the start
}

TEST_F(ScriptReadingTest, APipeIsReadWhole) {
  // A pipe whose writer has written the script and gone, named as a shell's <(...) names one.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], Script, sizeof Script - 1), static_cast<ssize_t>(sizeof Script - 1));
  ::close(ends[1]);
  ReplayScript loaded;
  const auto error = LoadReplayScript("/proc/self/fd/" + std::to_string(ends[0]), &loaded);
  ::close(ends[0]);
  ASSERT_FALSE(error) << error->message;
  ReplayScript whole;
  ASSERT_FALSE(ParseReplayScript(Script, &whole));
  ExpectSameEvents(Drain(loaded), ScriptItems(whole));
}

// What a test's writer hands the reader through a pipe, named as a shell's <(...) names one.
std::optional<ScriptError> LoadThroughPipe(const std::string& text, ReplayScript* script) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  std::thread writer([&text, fd = ends[1]] {
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;  // the reader stopped at a limit
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  });
  auto error = LoadReplayScript("/proc/self/fd/" + std::to_string(ends[0]), script);
  ::close(ends[0]);
  writer.join();
  return error;
}

// "wait 1", then comment lines up to exactly size bytes in all.
std::string ScriptOfSize(uint64_t size) {
  std::string text = "wait 1\n";
  while (text.size() < size) {
    const size_t line = std::min<uint64_t>(size - text.size(), 1024);
    text += line == 1 ? "\n" : "#" + std::string(line - 2, 'x') + "\n";
  }
  return text;
}

// A line, and a script, may be as long as the limit and not a byte longer, the same from a file,
// from a pipe and as text.
TEST_F(ScriptReadingTest, TheLimitsAreExactAndTheSameFromFilesAndPipes) {
  const std::string line = "wait 1\n#" + std::string(MaxLineBytes - 1, 'x');
  const std::string large = ScriptOfSize(MaxScriptBytes + 1);
  const int largeLine =
      1 + static_cast<int>(std::count(large.begin(), large.begin() + MaxScriptBytes, '\n'));
  const struct {
    const char* what;
    std::string text;
    int line;  // of the error; 0: none
    const char* message;
  } cases[] = {
      {"a line at the limit", line + "\nwait 1\n", 0, ""},
      {"a line at the limit, the last", line, 0, ""},
      {"a line a byte over", line + "x\nwait 1\n", 2, "a line longer than 64 KB"},
      {"a script at the limit", ScriptOfSize(MaxScriptBytes), 0, ""},
      {"a script a byte over", large, largeLine, "the script is larger than 64 MB"},
  };
  std::signal(SIGPIPE, SIG_IGN);
  for (const auto& c : cases) {
    std::ofstream("game.rec", std::ios::binary) << c.text;
    ReplayScript script;
    const std::optional<ScriptError> errors[] = {LoadReplayScript("game.rec", &script),
                                                 LoadThroughPipe(c.text, &script),
                                                 ParseReplayScript(c.text, &script)};
    const char* const from[] = {"a file", "a pipe", "text"};
    for (int n = 0; n < 3; ++n) {
      SCOPED_TRACE(std::string(c.what) + " from " + from[n]);
      const std::optional<ScriptError>& error = errors[n];
      if (c.line == 0) {
        EXPECT_FALSE(error) << error->line << ": " << error->message;
      } else {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->message, c.message);
      }
    }
  }
}

// The file is read once: what it says after that changes nothing of the run.
TEST_F(ScriptReadingTest, AFileChangedAfterItIsReadPlaysAsItWasRead) {
  std::ofstream("game.rec") << "key j\nwait 1\nkey k\n";
  ReplayScript loaded;
  ASSERT_FALSE(LoadReplayScript("game.rec", &loaded));
  {
    std::fstream file("game.rec", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(6);
    file << "wait Z";  // line 2 now: "wait Z", no longer a number
  }
  ReplayScript read;
  ASSERT_FALSE(ParseReplayScript("key j\nwait 1\nkey k\n", &read));
  ExpectSameEvents(Drain(loaded), ScriptItems(read));
}

// A malformed line is found however late it comes, before the script is handed to a timeline,
// by its line number.
TEST_F(ScriptReadingTest, ALateBadLineStopsTheScriptBeforeItPlays) {
  std::string text;
  for (int n = 0; n < 5000; ++n) text += "wait 1\nkey j\n";
  text += "key sapce\n";
  std::ofstream("game.rec") << text;
  ReplayScript loaded;
  const auto error = LoadReplayScript("game.rec", &loaded);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 10001);
  EXPECT_EQ(error->message, "unknown key 'sapce'");
}

}  // namespace
}  // namespace jw
