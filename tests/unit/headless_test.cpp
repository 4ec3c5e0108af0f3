// The replay script, the virtual clock, and whole games played headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/board.h"
#include "game/game_loop.h"
#include "game/matches.h"
#include "platform/headless/headless_backend.h"
#include "platform/video.h"
#include "replay/replay_script.h"
#include "replay/snapshots.h"
#include "scores/dialogs.h"
#include "screen/frame_buffer.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

// Covers each form a script line can take, with the key, time and file it must come out as.
TEST(ReplayScriptTest, ParsesEveryKindOfLine) {
  ReplayScript script;
  ASSERT_FALSE(
      ParseReplayScript("# a comment\n"
                        "clock 20:15:07.42\n"
                        "\n"
                        "key j\n"
                        "wait 3\n"
                        "key alt-d\n"
                        "key code 200\n"
                        "key scan 75\n"
                        "key #\n"
                        "type A b \n"
                        "wait 2\n"
                        "snap end.png\n",
                        &script));
  EXPECT_EQ(script.clock.hours, 20);
  EXPECT_EQ(script.clock.minutes, 15);
  EXPECT_EQ(script.clock.seconds, 7);
  EXPECT_EQ(script.clock.hundredths, 42);
  // Only the wait lines move the time here: 3 ticks and then 2, so the script ends at tick 5, the
  // moment of its snap.
  EXPECT_EQ(script.endTime, TickTime(5));
  const std::vector<ScriptItem> items = ScriptItems(script);
  struct Expected {
    ScriptItem::Kind kind;
    uint64_t tick;
    uint8_t ascii, scan;
  };
  // A named key carries both its character and its scan code, alt-d only the scan code 32, "key
  // code" only the character and "key scan" only the scan code. "key #" is a key, not a comment,
  // and the blank at the end of "type A b " counts as a fourth key.
  const Expected expected[] = {{ScriptItem::Key, 0, 'j', 36}, {ScriptItem::Key, 3, 0, 32},
                               {ScriptItem::Key, 3, 200, 0},  {ScriptItem::Key, 3, 0, 75},
                               {ScriptItem::Key, 3, '#', 4},  {ScriptItem::Key, 3, 'A', 30},
                               {ScriptItem::Key, 3, ' ', 57}, {ScriptItem::Key, 3, 'b', 48},
                               {ScriptItem::Key, 3, ' ', 57}, {ScriptItem::Snap, 5, 0, 0}};
  // An assertion that stops the test, because the loop below indexes items by the length of
  // expected.
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t n = 0; n < std::size(expected); ++n) {
    EXPECT_EQ(items[n].kind, expected[n].kind) << n;
    EXPECT_EQ(items[n].time, TickTime(expected[n].tick)) << n;
    EXPECT_EQ(items[n].ascii, expected[n].ascii) << n;
    EXPECT_EQ(items[n].scan, expected[n].scan) << n;
  }
  EXPECT_EQ(items.back().file, "end.png");
}

TEST(ReplayScriptTest, LaterMovesWithinATickAndWaitGoesOnToTheNextTicks) {
  ReplayScript script;
  ASSERT_FALSE(
      ParseReplayScript("wait 2\nlater 12.5\nkey a\nwait 1\nkey b\nlater 100\n"
                        "wait 1\nkey c\n",
                        &script));
  const std::vector<ScriptItem> items = ScriptItems(script);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].time, TickTime(2) + 12'500'000);
  EXPECT_EQ(items[1].time, TickTime(3));  // the first tick after the cursor
  // Tick 3 falls at 164.8 ms, so 100 ms later is 264.8 ms; tick 4 (219.7 ms) has passed by then,
  // and the next one is tick 5 (274.6 ms).
  EXPECT_EQ(items[2].time, TickTime(5));  // 100 ms on from tick 3 is past tick 4
}

TEST(ReplayScriptTest, MalformedLinesNameTheirLine) {
  struct Case {
    const char* text;
    int line;
  };
  // Blank and valid lines count towards the number reported, hence 2 and 3 in two of the cases.
  // Some values are just past a limit: code 256 does not fit a byte, and the seventh decimal of
  // "later" is finer than a nanosecond.
  for (const Case c :
       {Case{"wait 1\nfly 3\n", 2}, Case{"key sapce\n", 1}, Case{"wait -1\n", 1}, Case{"wait\n", 1},
        Case{"clock 25:00:00.00\n", 1}, Case{"clock 12:00\n", 1}, Case{"\n\nsnap ../x.png\n", 3},
        Case{"snap x.txt\n", 1}, Case{"key code 256\n", 1}, Case{"type\n", 1}, Case{"key\n", 1},
        Case{"later 1.2345678\n", 1}, Case{"later x\n", 1}}) {
    ReplayScript script;
    const auto error = ParseReplayScript(c.text, &script);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->line, c.line) << c.text;
    EXPECT_FALSE(error->message.empty());
  }
}

TEST(HeadlessClockTest, TicksFallAtTheTimerRateWithoutDrift) {
  // The ticks are not multiples of a rounded length: 18 times 54925401 would give 988657218, 2 ns
  // short of the value expected for tick 18. Adding up rounded ticks would drift in this way.
  EXPECT_EQ(TickTime(1), 54925401u);
  EXPECT_EQ(TickTime(18), 988657220u);
  // A day of ticks, in whole nanoseconds: 1573040 ticks are 86399.9 s.
  EXPECT_EQ(TickTime(1573040) / 1'000'000'000u, 86399u);
}

TEST(HeadlessClockTest, TimeOfDayFollowsTheVirtualClock) {
  ReplayScript script;
  script.clock = {23, 59, 59, 90};
  // 100 ticks are about 5.5 s, so the delay of 250 ms ends well before the script does.
  script.endTime = TickTime(100);
  HeadlessBackend backend(script.clock, script.endTime);
  InstallBackend(&backend);
  backend.Delay(250);
  const TimeOfDay t = backend.Now();
  // 23:59:59.90 and 0.25 s make 00:00:00.15, so the carry runs through all four fields and past
  // midnight.
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 15);
  // The backend is a local of this test, so it is taken out before it is destroyed.
  InstallBackend(nullptr);
}

// Whole games, in a child process: the script's snap lines call a probe that looks at the
// program's state at that moment, and the run ends when the script is used up.
class HeadlessGameTest : public test::TempDirTest {
 protected:
  // Plays script; the probe runs at every snap and may end the child with a failure.
  static void Play(const std::string& text, void (*probe)(const ScriptItem&)) {
    ReplayScript script;
    if (auto error = ParseReplayScript(text, &script)) {
      std::fprintf(stderr, "bad script line %d\n", error->line);
      // Neither 0, which the tests expect, nor the 1 of a failed probe, so a bad script can be
      // told from both.
      std::_Exit(3);
    }
    static HeadlessBackend* backend;
    backend = new HeadlessBackend(script.clock, script.endTime);
    // The events and the probe are in place before RunGame, since the first snap may come at any
    // moment of the game.
    backend->TakeEventsFrom(ScriptEvents(script));
    backend->onSnap = probe;
    InstallBackend(backend);
    RunGame();
    ExitProgram(0);
  }
};

// Ends the child with 1, so the test's ExitedWithCode(0) fails and the message on stderr says why.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "probe failed: %s\n", what);
  std::_Exit(1);
}

// Sticks dropped straight into column 4 with the space key until the entry cell stays full.
std::string DropSticks(const char* clock) {
  std::string text = std::string("clock ") + clock + "\n";
  // With three jewels to a stick, five sticks fill the 15 rows of a column, and a cleared run of
  // three makes room for one more, so twelve rounds are more than enough.
  for (int n = 0; n < 12; ++n) text += "wait 8\ntype               \nwait 1\ntype    \n";
  return text;
}

// "probe ok" is printed only at the second snap, after the checks of both, so a run that stops
// before the prompt does not match the test's pattern.
void ProbeFullWell(const ScriptItem& item) {
  if (item.file == "over.png") {
    // IsGameOver without QuitRequested tells a full entry cell from an end asked for with Esc.
    if (!IsGameOver() || game.QuitRequested) Fail("the game should end by a full entry cell");
    if (scoring.Score != 3) Fail("one run of three at level 0 scores 3");
  } else if (item.file == "prompt.png") {
    if (!dialogs.TopTenShown || !dialogs.PromptShown) Fail("the Top Ten and the prompt are up");
    // "GUS" in the first row of the list, cells (8..10, 7), in 35 on 34.
    int foreground = 0;
    // Cells are 8 by 8 pixels and count from 1: row 7 starts at y = 6 * 8 = 48, column 8 at x = 7
    // * 8 = 56, and column 10 ends before x = 80.
    for (int y = 48; y < 56; ++y) {
      for (int x = 56; x < 80; ++x) {
        const uint8_t pixel = video.FrameBuffer[y * ScreenWidth + x];
        if (pixel != 34 && pixel != 35) Fail("the list row is drawn in 35 on 34");
        foreground += pixel == 35;
      }
    }
    // An empty row would pass the colour check above with no pixel in 35; three letters need at
    // least 30 of the 192.
    if (foreground < 30) Fail("the name is on the list");
    std::fprintf(stderr, "probe ok\n");
  }
}

TEST_F(HeadlessGameTest, GameScoresARunAndEndsByAFullEntryCell) {
  const std::string script = DropSticks("09:30:05.00") +
                             "wait 30\nsnap over.png\ntype GUS\nkey enter\nwait 5\n"
                             "snap prompt.png\nkey e\nwait 5\n";
  EXPECT_EXIT(Play(script, ProbeFullWell), ::testing::ExitedWithCode(0), "probe ok");
  // Ten records of 30 bytes. In the first, byte 0 is the length of the name, followed by its
  // letters, and byte 26 is the low byte of the score; that both are 3 is chance. The other nine
  // records stay zero.
  std::vector<uint8_t> expected(300, 0);
  expected[0] = 3, expected[1] = 'G', expected[2] = 'U', expected[3] = 'S', expected[26] = 3;
  EXPECT_EQ(test::ReadFileBytes("Kel.His"), expected);
}

void ProbeEsc(const ScriptItem& item) {
  if (item.file != "quit.png") return;
  if (!game.QuitRequested) Fail("Esc requests the end");
  // The script moves no stick, so the one abandoned was falling in column 4; nothing else has
  // landed there yet.
  for (int j = 1; j <= 15; ++j) {
    if (board(4, j) != CellEmpty) Fail("the abandoned stick is not written into the board");
  }
  // The stick's image stays on screen: its bottom jewel's cell is not empty.
  const int row = stick.StickY + 2;
  // A cell is 13 wide and 12 high, and the 6 added to each coordinate reaches its middle: for row
  // 5 that is y = 54, and for column 4 x = 159. A row below 1 would give an index before the
  // buffer.
  if (row < 1 || video.FrameBuffer[(12 * row - 12 + 6) * ScreenWidth + 13 * 4 + 101 + 6] == 0) {
    Fail("the stick's image stays on screen");
  }
  if (!dialogs.PromptShown) Fail("the again prompt follows");
  std::fprintf(stderr, "probe ok\n");
}

TEST_F(HeadlessGameTest, EscEndsTheGameWithoutWritingTheStick) {
  EXPECT_EXIT(
      Play("clock 10:00:00.00\nwait 60\nkey esc\nwait 10\nsnap quit.png\nwait 5\n", ProbeEsc),
      ::testing::ExitedWithCode(0), "probe ok");
  // The table is written even after a score of 0, as ten empty records, and no name is asked for.
  EXPECT_EQ(test::ReadFileBytes("Kel.His"), std::vector<uint8_t>(300, 0));
}

TEST_F(HeadlessGameTest, AgainStartsAFreshGame) {
  // Without captures, the lambda converts to the plain function pointer that Play takes.
  auto probe = [](const ScriptItem& item) {
    if (item.file != "second.png") return;
    // All three are left over from the first game unless the new one resets them; the snap comes
    // one tick after the answer.
    if (game.QuitRequested || dialogs.PromptShown || scoring.Score != 0) Fail("a fresh game");
    if (stick.StickX != 4) Fail("a new stick at the entry column");
    std::fprintf(stderr, "probe ok\n");
  };
  EXPECT_EXIT(
      Play("clock 10:00:00.00\nwait 5\nkey esc\nwait 5\nkey a\nwait 1\nsnap second.png\n", probe),
      ::testing::ExitedWithCode(0), "probe ok");
}

TEST_F(HeadlessGameTest, SameScriptGivesTheSameScreens) {
  const std::string script = DropSticks("09:30:48.00") + "wait 20\nsnap a.png\n";
  // Each run has a folder of its own, so the second does not start with files the first left, and
  // both pictures remain to be compared.
  for (const char* name : {"first", "second"}) {
    std::filesystem::create_directory(name);
    std::filesystem::current_path(name);
    EXPECT_EXIT(Play(script, [](const ScriptItem& item) { WriteSnapOrStop(item.file, item); }),
                ::testing::ExitedWithCode(0), "");
    std::filesystem::current_path("..");
  }
  const auto first = test::ReadFileBytes("first/a.png");
  // Two empty results would compare equal, so the size is checked first.
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(first, test::ReadFileBytes("second/a.png"));
}

// What a game leaves at its end: the well, the score and the level, and whether any pixel was
// drawn, written to state.txt in the current folder.
void WriteEndState(const ScriptItem& item) {
  // The child's memory is gone when it exits, so the state reaches the test through a file.
  if (item.file != "end.png") return;
  std::string state = std::to_string(scoring.Score) + " " + std::to_string(scoring.Level) + "\n";
  for (int j = 1; j <= 15; ++j) {
    for (int i = 1; i <= 7; ++i) state += static_cast<char>('0' + board(i, j));
    state += '\n';
  }
  const bool drawn = std::any_of(video.FrameBuffer, video.FrameBuffer + ScreenBytes,
                                 [](uint8_t pixel) { return pixel != 0; });
  state += drawn ? "drawn\n" : "not drawn\n";
  test::WriteFileBytes("state.txt", std::vector<uint8_t>(state.begin(), state.end()));
}

// The same game, with its frame unseen and seen: only the pixels differ.
TEST_F(HeadlessGameTest, AnUnseenFramePlaysTheSameGame) {
  std::string script = "clock 09:30:48.00\n";
  for (int n = 0; n < 6; ++n) script += "key j\nwait 3\nkey k\nwait 20\nkey l\nkey l\nwait 40\n";
  const std::string drops = DropSticks("09:30:48.00");
  // DropSticks puts its clock line first; it is cut off here because the script already begins
  // with the same one.
  script += drops.substr(drops.find('\n') + 1);
  script += "wait 30\ntype GUS\nkey enter\nwait 5\nsnap end.png\nwait 5\n";
  for (const bool unseen : {true, false}) {
    const char* folder = unseen ? "unseen" : "seen";
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    // Set before the child starts, so the child plays with it, and cleared afterwards because
    // video is shared with the tests that follow.
    video.Unseen = unseen;
    EXPECT_EXIT(Play(script, WriteEndState), ::testing::ExitedWithCode(0), "");
    video.Unseen = false;
    std::filesystem::current_path("..");
  }
  const auto text = [](const char* name) {
    const std::vector<uint8_t> bytes = test::ReadFileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  };
  std::string unseen = text("unseen/state.txt"), seen = text("seen/state.txt");
  // The line break in front matters: "not drawn" also ends with "drawn".
  EXPECT_TRUE(seen.ends_with("\ndrawn\n")) << seen;
  EXPECT_TRUE(unseen.ends_with("\nnot drawn\n")) << unseen;
  // Cuts off the last line, the one that must differ, and leaves the score, the level and the 15
  // rows of the well to be compared.
  seen.resize(seen.rfind("drawn"));
  unseen.resize(unseen.rfind("not drawn"));
  EXPECT_EQ(seen, unseen);
  EXPECT_EQ(test::ReadFileBytes("seen/Kel.His"), test::ReadFileBytes("unseen/Kel.His"));
}

}  // namespace
}  // namespace jw
