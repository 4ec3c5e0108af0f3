// Recordings: the script writer, the folder a recording carries, and verified replays.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "app/replay_folder.h"
#include "platform/key_table.h"
#include "platform/timeline.h"
#include "replay/replay_script.h"
#include "replay/script_writer.h"
#include "scores/score_list.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

// Writes items through a ScriptWriter and parses the text back.
ReplayScript RoundTrip(const std::vector<TimelineItem>& items, uint64_t end) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  ScriptWriter writer(out);
  writer.Clock({7, 8, 9, 10});
  for (const TimelineItem& item : items) writer.Item(item);
  writer.End(end);
  std::fclose(out);
  ReplayScript script;
  const auto error = ParseReplayScript(text, &script);
  EXPECT_FALSE(error) << text;
  std::free(text);
  return script;
}

TEST(ScriptWriterTest, KeysComeBackAtTheirExactMoments) {
  const std::vector<TimelineItem> items = {
      {TimelineItem::Key, 0, 'j', 36},
      {TimelineItem::Key, 0, 'J', 36},
      {TimelineItem::Key, TickTime(3), ' ', 57},
      {TimelineItem::Key, TickTime(3) + 1, 0, 75},  // a nanosecond after a tick
      {TimelineItem::Key, TickTime(40) - 7, 0, 32},
      {TimelineItem::Snap, TickTime(41) + 123456789, 0, 0, "shot.png"},
      {TimelineItem::Key, TickTime(41) + 123456789, 13, 28},
      {TimelineItem::Key, TickTime(50000) + 54'000'000, 200, 0},
  };
  const ReplayScript script = RoundTrip(items, TickTime(60000) + 5);
  const std::vector<ScriptItem> read = ScriptItems(script);
  EXPECT_EQ(script.clock.hours, 7);
  EXPECT_EQ(script.clock.hundredths, 10);
  ASSERT_EQ(read.size(), items.size());
  for (size_t n = 0; n < items.size(); ++n) {
    EXPECT_EQ(read[n].kind, items[n].kind) << n;
    EXPECT_EQ(read[n].time, items[n].time) << n;
    EXPECT_EQ(read[n].ascii, items[n].ascii) << n;
    if (items[n].ascii == 0) {
      EXPECT_EQ(read[n].scan, items[n].scan) << n;
    }
    EXPECT_EQ(read[n].file, items[n].file) << n;
  }
  EXPECT_EQ(script.endTime, TickTime(60000) + 5);
}

TEST(ScriptWriterTest, EveryKeyHasAToken) {
  // Every character code, and every extended key, written and read back gives the same codes.
  std::vector<TimelineItem> items;
  for (int code = 1; code < 256; ++code) {
    items.push_back({TimelineItem::Key, 0, static_cast<uint8_t>(code), 0});
  }
  for (int scan = 0; scan < 256; ++scan) {
    items.push_back({TimelineItem::Key, 0, 0, static_cast<uint8_t>(scan)});
  }
  const ReplayScript script = RoundTrip(items, 0);
  const std::vector<ScriptItem> read = ScriptItems(script);
  ASSERT_EQ(read.size(), items.size());
  for (size_t n = 0; n < items.size(); ++n) {
    EXPECT_EQ(read[n].ascii, items[n].ascii) << n;
    if (items[n].ascii == 0) {
      EXPECT_EQ(read[n].scan, items[n].scan) << n;
    }
  }
}

TEST(ReplayScriptFilesTest, FileLines) {
  ReplayScript script;
  ASSERT_FALSE(ParseReplayScript(
      "file Kel.His bytes 0347555300\nfile back1.pic absent\nfile back2.pic crc32 0a1B2c3D 64000\n",
      &script));
  ASSERT_EQ(script.files.size(), 3u);
  EXPECT_EQ(script.files[0].bytes, (std::vector<uint8_t>{3, 'G', 'U', 'S', 0}));
  EXPECT_FALSE(script.files[1].present);
  EXPECT_EQ(script.files[2].crc, 0x0a1b2c3du);
  EXPECT_EQ(script.files[2].size, 64000u);
  for (const char* bad :
       {"file ../Kel.His absent\n", "file Kel.His bytes 0g\n", "file Kel.His bytes 012\n",
        "file back1.pic crc32 123 64000\n", "file back1.pic present\n",
        "file Kel.His absent\nfile Kel.His absent\n"}) {
    EXPECT_TRUE(ParseReplayScript(bad, &script)) << bad;
  }
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
}

// The checksum of a picture goes eight bytes at a time: any length and any split comes to the
// sum zip and PNG give.
TEST(ReplayScriptFilesTest, ChecksumsOfAnyLengthAndSplit) {
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  const auto* bytes = reinterpret_cast<const uint8_t*>(fox.data());
  EXPECT_EQ(Crc32(bytes, fox.size()), 0x414FA339u);
  for (size_t split = 0; split <= fox.size(); ++split) {
    EXPECT_EQ(Crc32(bytes + split, fox.size() - split, Crc32(bytes, split)), 0x414FA339u) << split;
  }
  EXPECT_EQ(Crc32(bytes, 0), 0u);
}

// The real program on a script, in the test's folder.
class ReplayCommandTest : public test::TempDirTest {
 protected:
  int Run(const std::string& script, const std::string& extra = "") {
    test::WriteFileBytes("game.txt", std::vector<uint8_t>(script.begin(), script.end()));
    const std::string command =
        std::string(JEWELWELL_BINARY) + " --replay game.txt --headless " + extra + " 2>stderr.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Stderr() {
    const auto bytes = test::ReadFileBytes("stderr.txt");
    return std::string(bytes.begin(), bytes.end());
  }
};

const char PausedGame[] = "clock 10:00:00.00\nwait 30\nkey p\nsnap paused.png\nkey x\nwait 5\n";

TEST_F(ReplayCommandTest, RecordingReplaysInAPrivateFolder) {
  const std::vector<uint8_t> table(300, 0x41);
  test::WriteFileBytes("Kel.His", table);
  std::string script = "file Kel.His absent\n";
  for (int n = 1; n <= 5; ++n) script += "file back" + std::to_string(n) + ".pic absent\n";
  // Esc at once, then a name for the score of 0 is not asked: the table is rewritten empty,
  // in the private folder only.
  script += std::string(PausedGame) + "key esc\nwait 5\nkey l\nwait 2\nsnap list.png\nkey e\n";
  ASSERT_EQ(Run(script), 0) << Stderr();
  EXPECT_EQ(test::ReadFileBytes("Kel.His"), table);
  EXPECT_FALSE(test::ReadFileBytes("paused.png").empty());
  EXPECT_FALSE(test::ReadFileBytes("list.png").empty());
}

// A recording carries the table the game read, however long: the game reads ten records of it
// at most, and its replay shows the same Top Ten as the game itself on the whole table. Tables
// whose hex would not fit in a line, or past what a line carries, are carried by their start.
TEST_F(ReplayCommandTest, ATableOfAnyLengthIsCarriedSoItsReplayPlaysTheSameGame) {
  // Esc at once: the 0 points beat the table's -1, a name is typed and the list is snapped.
  const std::string game =
      "clock 12:00:00.00\nwait 2\nkey esc\nwait 1\ntype NEW\nkey enter\nwait 2\nsnap list.png\n"
      "key e\nwait 5\n";
  for (const size_t records : {size_t{10}, size_t{1100}, size_t{3000}}) {
    SCOPED_TRACE(std::to_string(records) + " records");
    std::vector<uint8_t> table;
    for (size_t k = 0; k < records; ++k) {
      const ScoreRecord r = MakeScoreRecord("OLD" + std::to_string(k), -1 - static_cast<int>(k));
      const auto* p = reinterpret_cast<const uint8_t*>(&r);
      table.insert(table.end(), p, p + sizeof r);
    }
    test::WriteFileBytes("Kel.His", table);
    carriedFiles.names = FolderFiles();
    std::string lines;
    for (const StartFile& file : DescribeFolder()) lines += StartFileLine(file) + "\n";
    std::filesystem::remove("list.png");
    ASSERT_EQ(Run(lines + game), 0) << Stderr();
    ASSERT_TRUE(std::filesystem::exists("list.png")) << "the replay ended before the list";
    std::filesystem::rename("list.png", "carried.png");
    EXPECT_EQ(test::ReadFileBytes("Kel.His"), table) << "the replay wrote the player's table";
    // The game itself, on the whole table.
    ASSERT_EQ(Run(game, "--in-place"), 0) << Stderr();
    EXPECT_EQ(test::ReadFileBytes("Kel.His").size(), 300u);
    EXPECT_EQ(test::ReadFileBytes("carried.png"), test::ReadFileBytes("list.png"))
        << "the replay showed another Top Ten";
  }
}

TEST_F(ReplayCommandTest, PictureThatDiffersIsLeftOutWithAWarning) {
  test::WriteFileBytes("back1.pic", std::vector<uint8_t>(64000, 100));
  ASSERT_EQ(Run("file back1.pic crc32 00000000 64000\nwait 2\n"), 0);
  EXPECT_NE(Stderr().find("back1.pic here is not the recording's"), std::string::npos) << Stderr();
}

// A replay takes each picture its script names by checksum from the folder it plays from
// (--dir, else the current one), else from the player's own folder or the pictures that came
// with the game, whichever has that one; only a picture none has is left out, with a warning.
TEST_F(ReplayCommandTest, ReplaysFindTheirPicturesWherePlayDoes) {
  namespace fs = std::filesystem;
  const std::vector<uint8_t> mine(64000, 90), other(64000, 100);
  auto scriptFor = [](auto contentOf) {
    std::string script;
    for (int n = 1; n <= 5; ++n) {
      const std::vector<uint8_t> bytes = contentOf(n);
      char line[64];
      std::snprintf(line, sizeof line, "file back%d.pic crc32 %08x %zu\n", n,
                    Crc32(bytes.data(), bytes.size()), bytes.size());
      script += line;
    }
    return script + "clock 12:00:00.00\nwait 3\nsnap shot.png\n";
  };
  auto shipped = [](int n) {
    return test::ReadFileBytes(std::string(JEWELWELL_PICTURES_DIR) + "/back" + std::to_string(n) +
                               ".pic");
  };
  const std::string ofMine = scriptFor([&](int) { return mine; });
  const std::string ofShipped = scriptFor(shipped);
  struct Case {
    const char* what;
    const std::string& script;
    std::function<std::vector<uint8_t>(int)> here, own, dir;  // empty: no such picture
    bool found;
  };
  auto none = [](int) { return std::vector<uint8_t>(); };
  auto minePictures = [&](int) { return mine; };
  auto otherPictures = [&](int) { return other; };
  const Case cases[] = {
      {"the folder's own", ofMine, minePictures, none, none, true},
      {"none here: the player's", ofMine, none, minePictures, none, true},
      {"others here: the player's", ofMine, otherPictures, minePictures, none, true},
      {"--dir's, not the current folder's", ofMine, otherPictures, none, minePictures, true},
      {"the shipped ones here", ofShipped, shipped, none, none, true},
      {"others here and the player's: the installed", ofShipped, otherPictures, otherPictures, none,
       true},
      {"none anywhere", ofMine, otherPictures, otherPictures, none, false},
  };
  std::map<const std::string*, std::vector<uint8_t>> screens;  // of the first case of a script
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"here", "xdg", "dir"}) fs::remove_all(folder);
    const std::pair<const char*, const std::function<std::vector<uint8_t>(int)>&> folders[] = {
        {"here", c.here}, {"xdg/jewelwell", c.own}, {"dir", c.dir}};
    for (const auto& [folder, content] : folders) {
      fs::create_directories(folder);
      for (int n = 1; n <= 5; ++n) {
        const std::vector<uint8_t> bytes = content(n);
        if (!bytes.empty())
          test::WriteFileBytes(folder + ("/back" + std::to_string(n) + ".pic"), bytes);
      }
    }
    test::WriteFileBytes("game.rec", std::vector<uint8_t>(c.script.begin(), c.script.end()));
    const bool withDir = !c.dir(1).empty();
    const std::string command =
        "cd here && XDG_DATA_HOME=" + (fs::current_path() / "xdg").string() +
        " HOME=" + fs::current_path().string() + " " + JEWELWELL_BINARY +
        " --replay ../game.rec --headless" + (withDir ? " --dir ../dir" : "") +
        " >/dev/null 2>../stderr.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << Stderr();
    const std::vector<uint8_t> screen =
        test::ReadFileBytes(withDir ? "dir/shot.png" : "here/shot.png");
    ASSERT_FALSE(screen.empty());
    if (!c.found) {
      EXPECT_NE(Stderr().find("back1.pic, back2.pic, back3.pic, back4.pic, back5.pic here are not "
                              "the recording's"),
                std::string::npos)
          << Stderr();
      EXPECT_NE(screen, screens[&c.script]);
      continue;
    }
    EXPECT_EQ(Stderr(), "");
    if (screens.count(&c.script) == 0) screens[&c.script] = screen;
    EXPECT_EQ(screen, screens[&c.script]);
  }
}

TEST_F(ReplayCommandTest, VerifyComparesEverySnapshot) {
  ASSERT_EQ(Run(PausedGame), 0) << Stderr();
  EXPECT_EQ(Run(PausedGame, "--verify"), 0) << Stderr();
  // The preview shown before the pause makes another screen, and the run says which.
  std::string other = PausedGame;
  other.replace(other.find("key p"), 5, "key n\nkey p");
  EXPECT_EQ(Run(other, "--verify"), 1);
  EXPECT_NE(Stderr().find("snap paused.png (line 5)"), std::string::npos) << Stderr();
  std::remove("paused.png");
  EXPECT_EQ(Run(PausedGame, "--verify"), 1);
  EXPECT_NE(Stderr().find("nothing to compare with"), std::string::npos) << Stderr();
}

TEST_F(ReplayCommandTest, MalformedScriptNamesItsLine) {
  EXPECT_EQ(Run("clock 10:00:00.00\nwait 3\nkey sapce\n"), 2);
  EXPECT_NE(Stderr().find("game.txt:3: unknown key 'sapce'"), std::string::npos) << Stderr();
  EXPECT_EQ(
      std::system((std::string(JEWELWELL_BINARY) + " --replay missing.txt --headless 2>/dev/null")
                      .c_str()) >>
          8,
      2);
}

}  // namespace
}  // namespace jw

namespace jw {
namespace {

// A --replay file that cannot be a script ends the program with 2 and a message saying why:
// the system's own words where it could not be read.
TEST_F(ReplayCommandTest, FileThatIsNoScriptSaysWhat) {
  std::filesystem::create_directory("folder");
  test::WriteFileBytes("empty.rec", {});
  test::WriteFileBytes("comments.rec", {'#', ' ', 'x', '\n', '\n'});
  test::WriteFileBytes("picture.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0});
  test::WriteFileBytes("words.txt", {'h', 'e', 'l', 'l', 'o', '\n', 'w', 'a', 'i', 't', ' ', '1'});
  // A NUL anywhere, even in a comment after good lines, in the middle of a long line or among
  // the last few bytes, tells a file that was never a script.
  const std::string good = "wait 1\nkey j\n# a comment of some length, then ";
  auto withNul = [](std::string text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  test::WriteFileBytes("nul-inside.rec",
                       withNul(good + std::string(1, '\0') + " and more\nwait 1\n"));
  test::WriteFileBytes("nul-at-end.rec", withNul(good + "\nwait 1\n#" + std::string(1, '\0')));
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"folder", "folder: a folder, not a replay script"},
      {"empty.rec", "empty.rec: empty: nothing to replay"},
      {"/dev/null", "/dev/null: empty: nothing to replay"},
      {"comments.rec", "comments.rec: empty: nothing to replay, only comments"},
      {"picture.png", "picture.png: not a replay script (jewelwell-replay(5) describes them)"},
      {"words.txt", "words.txt: not a replay script (jewelwell-replay(5) describes them)"},
      {"nul-inside.rec",
       "nul-inside.rec: not a replay script (jewelwell-replay(5) describes them)"},
      {"nul-at-end.rec",
       "nul-at-end.rec: not a replay script (jewelwell-replay(5) describes them)"},
      {"missing.rec", "missing.rec: cannot read it: No such file or directory"},
      // A file whose first read fails: the failure, not an empty script.
      {"/proc/self/mem", "/proc/self/mem: cannot read it: Input/output error"},
  };
  for (const auto& c : cases) {
    const std::string command = std::string(JEWELWELL_BINARY) + " --replay " + c.file +
                                " --headless >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << c.file;
    EXPECT_EQ(Stderr(), std::string("jewelwell: ") + c.message + "\n");
  }
}

// An argument the game does not take is a usage error, after --help and --version too.
TEST_F(ReplayCommandTest, StrayArgumentsAreUsageErrors) {
  test::WriteFileBytes("game.txt", {'w', 'a', 'i', 't', ' ', '1', '\n'});
  for (const char* args :
       {"--version extra", "--help extra", "extra", "--replay game.txt --headless extra", "--quiet",
        "--replay game.txt --quiet", "--arrows --replay game.txt --headless"}) {
    const std::string command =
        std::string(JEWELWELL_BINARY) + " " + args + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << args;
    EXPECT_NE(Stderr().find("\nusage: jewelwell"), std::string::npos) << args << ": " << Stderr();
    EXPECT_TRUE(test::ReadFileBytes("stdout.txt").empty()) << args;
  }
}

// A headless replay tells each game as it ends, on stdout; --quiet leaves that out.
TEST_F(ReplayCommandTest, HeadlessReplayTellsEachGame) {
  const std::string cascade = std::string(JEWELWELL_SOURCE_DIR) + "/tests/replays/cascade/game.rec";
  auto stdoutOf = [](const std::string& args) {
    const std::string command =
        std::string(JEWELWELL_BINARY) + " " + args + " >stdout.txt 2>stderr.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << args;
    const auto bytes = test::ReadFileBytes("stdout.txt");
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(stdoutOf("--replay " + cascade + " --headless"),
            "game 1: score 6, level 0, 6 jewels\n");
  EXPECT_EQ(stdoutOf("--replay " + cascade + " --headless --quiet"), "");
  const std::string two =
      "clock 12:00:00.00\nwait 2\nkey esc\nwait 1\nkey a\nwait 2\nkey esc\nwait 1\nkey e\n";
  test::WriteFileBytes("two.txt", std::vector<uint8_t>(two.begin(), two.end()));
  EXPECT_EQ(stdoutOf("--replay two.txt --headless"),
            "game 1: score 0, level 0, 0 jewels\ngame 2: score 0, level 0, 0 jewels\n");
}

// Each game's summary counts that game's jewels only: the recorded game clears six, and a second
// game quit at once after it has cleared none.
TEST_F(ReplayCommandTest, EachGameCountsItsOwnJewels) {
  const auto recorded =
      test::ReadFileBytes(std::string(JEWELWELL_SOURCE_DIR) + "/tests/replays/cascade/game.rec");
  std::string script(recorded.begin(), recorded.end());
  const size_t end = script.rfind("key e\n");  // the again prompt's "end"
  ASSERT_NE(end, std::string::npos);
  script = script.substr(0, end) + "key a\nwait 2\nkey esc\nwait 1\nkey e\n";
  test::WriteFileBytes("two.rec", std::vector<uint8_t>(script.begin(), script.end()));
  const std::string command =
      std::string(JEWELWELL_BINARY) + " --replay two.rec --headless >stdout.txt 2>stderr.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << Stderr();
  const auto out = test::ReadFileBytes("stdout.txt");
  EXPECT_EQ(std::string(out.begin(), out.end()),
            "game 1: score 6, level 0, 6 jewels\ngame 2: score 0, level 0, 0 jewels\n");
}

}  // namespace
}  // namespace jw
