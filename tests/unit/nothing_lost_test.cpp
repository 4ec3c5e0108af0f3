// Nothing of the player's is cut, replaced or locked out: the recording is touched only once the
// game has really started and never through a second name; a signal while another game holds
// the table's lock ends the program at once without writing; a table that cannot be kept is
// said before the first game, with the system's own reason and what will happen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_writer.h"
#include "platform/services.h"
#include "scores/score_list.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadFileBytes;
using test::Text;
using test::WriteFileBytes;

ino_t InodeOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class NothingLostTest : public test::TempDirTest {
 protected:
  // Runs a shell command in the test's folder with no display and the player's own folder in
  // it; the exit code, or 128 + the signal.
  static int Sh(const std::string& command) {
    const std::string line = "exec 2>stderr.txt; unset DISPLAY WAYLAND_DISPLAY; export HOME=" +
                             fs::current_path().string() +
                             "/home XDG_DATA_HOME=" + fs::current_path().string() + "/xdg; " +
                             command;
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  static std::string Stderr() { return Text(ReadFileBytes("stderr.txt")); }
  static std::string Game() { return JEWELWELL_BINARY; }

  // A recorded game that ends after a few seconds of play, without its file lines, to replay
  // --in-place: its end rewrites the folder's table.
  static void WriteShortGame(const std::string& name) {
    std::ifstream in(std::string(JEWELWELL_SOURCE_DIR) + "/tests/replays/cascade/game.rec");
    std::ofstream out(name);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("file ", 0) != 0 && line.rfind("snap ", 0) != 0) out << line << "\n";
    }
  }
};

// An existing recording is left exactly as it is, and a new one is not made, whenever the game
// does not start; a recording of two names is refused before anything else.
TEST_F(NothingLostTest, RecordingIsLeftAsItWasUntilTheGameHasStarted) {
  const std::vector<uint8_t> old = Bytes("# an earlier game\nwait 3\n");
  struct Case {
    const char* what;
    std::string args;
    int code;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"no display", "--record old.rec", 1, "cannot open a window: no display"},
      {"--dir naming a file", "--dir afile --record old.rec", 1, "cannot play in afile"},
      {"a new name, no display", "--record new.rec", 1, "cannot open a window: no display"},
      {"a new name, --dir naming a file", "--dir afile --record new.rec", 1, "cannot play in"},
      {"a second name of the recording", "--dir . --record second.rec", 2, "has 2 hard links"},
      {"a link to a second name", "--dir . --record link.rec", 2, "has 2 hard links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    WriteFileBytes("old.rec", old);
    WriteFileBytes("afile", {});
    WriteFileBytes("first.rec", old);
    ASSERT_EQ(::link("first.rec", "second.rec"), 0);
    ASSERT_EQ(::symlink("second.rec", "link.rec"), 0);
    const ino_t inode = InodeOf("old.rec"), shared = InodeOf("first.rec");
    EXPECT_EQ(Sh(Game() + " " + c.args), c.code);
    EXPECT_NE(Stderr().find(c.said), std::string::npos) << Stderr();
    for (const char* name : {"old.rec", "first.rec", "second.rec"}) {
      EXPECT_EQ(ReadFileBytes(name), old) << name;
    }
    EXPECT_EQ(InodeOf("old.rec"), inode);
    EXPECT_EQ(InodeOf("second.rec"), shared);
    EXPECT_FALSE(fs::exists("new.rec"));
  }
}

// The file module's side of it: nothing is touched before Begin, a link is written through, a
// second name or anything but a plain file is refused (also one that became so meanwhile), and
// a pipe is never waited for.
TEST_F(NothingLostTest, DeferredFileTouchesNothingBeforeBeginAndWritesThroughLinks) {
  struct Case {
    const char* what;
    std::function<void()> make;       // what is there when the file is named
    const char* path;                 // the name given
    std::function<void()> meanwhile;  // what changes between Name and Begin
    DeferredFile::From from;
    bool named, begun;  // which steps succeed
    const char* file;   // where the contents go
    const char* after;  // its contents after the write
  };
  const auto old = [] { WriteFileBytes("rec", Bytes("old\n")); };
  const auto nothing = [] {};
  const std::vector<Case> cases = {
      {"a plain file, emptied", old, "rec", nothing, DeferredFile::From::Empty, true, true, "rec",
       "new\n"},
      {"a plain file, added to", old, "rec", nothing, DeferredFile::From::End, true, true, "rec",
       "old\nnew\n"},
      {"a new file", nothing, "rec", nothing, DeferredFile::From::Empty, true, true, "rec",
       "new\n"},
      {"through a link into another folder",
       [] {
         fs::create_directories("elsewhere");
         WriteFileBytes("elsewhere/rec", Bytes("old\n"));
         ASSERT_EQ(::symlink("elsewhere/rec", "link"), 0);
       },
       "link", nothing, DeferredFile::From::Empty, true, true, "elsewhere/rec", "new\n"},
      {"a dangling link makes its file", [] { ASSERT_EQ(::symlink("made", "link"), 0); }, "link",
       nothing, DeferredFile::From::Empty, true, true, "made", "new\n"},
      {"a second name", [] { WriteFileBytes("rec", Bytes("old\n")), ::link("rec", "two"); }, "rec",
       nothing, DeferredFile::From::Empty, false, false, "rec", "old\n"},
      {"a second name made meanwhile", old, "rec", [] { ::link("rec", "two"); },
       DeferredFile::From::Empty, true, false, "rec", "old\n"},
      {"a pipe", [] { ::mkfifo("rec", 0644); }, "rec", nothing, DeferredFile::From::Empty, false,
       false, nullptr, nullptr},
      {"a pipe put there meanwhile", nothing, "rec", [] { ::mkfifo("rec", 0644); },
       DeferredFile::From::Empty, true, false, nullptr, nullptr},
      {"a link put in its place meanwhile", old, "rec",
       [] {
         WriteFileBytes("other", Bytes("other\n"));
         fs::remove("rec");
         ASSERT_EQ(::symlink("other", "rec"), 0);
       },
       DeferredFile::From::Empty, true, false, "other", "other\n"},
      {"a folder", [] { fs::create_directory("rec"); }, "rec", nothing, DeferredFile::From::Empty,
       false, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    c.make();
    const auto before = c.file ? ReadFileBytes(c.file) : std::vector<uint8_t>();
    const bool existed = c.file && fs::exists(c.file);
    DeferredFile file;
    std::string why;
    int error = 0;
    alarm(10);  // a pipe waited for fails the test instead of stalling it
    const bool named = file.Name(c.path, &why, &error);
    EXPECT_EQ(named, c.named) << why;
    if (c.file) {
      EXPECT_EQ(ReadFileBytes(c.file), before);
      EXPECT_EQ(fs::exists(c.file), existed);
    }
    if (named) {
      c.meanwhile();
      const bool begun = file.Begin(c.from, &why, &error);
      EXPECT_EQ(begun, c.begun) << why;
      if (begun) {
        EXPECT_TRUE(WriteAll(file.Fd(), "new\n", 4));
      }
    }
    alarm(0);
    if (c.file) {
      EXPECT_EQ(Text(ReadFileBytes(c.file)), c.after);
    }
    if (std::string(c.path) == "link") {
      EXPECT_TRUE(fs::is_symlink("link"));
    }
  }
}

// Two games that record to one file: the second is refused, at its Name when the first has
// begun, at its Begin when both were named before, and the first recording stays whole; once
// the first game has ended, the file may be recorded to again.
TEST_F(NothingLostTest, ASecondRecordingOfTheSameFileIsRefusedAndTheFirstStaysWhole) {
  const std::string refused = "another running game is recording to it";
  for (const bool namedBeforeTheFirstBegan : {false, true}) {
    SCOPED_TRACE(namedBeforeTheFirstBegan ? "both named first" : "the first begun first");
    fs::remove_all("rec");
    DeferredFile first, second;
    std::string why;
    int error = 0;
    ASSERT_TRUE(first.Name("rec", &why, &error)) << why;
    if (namedBeforeTheFirstBegan) {
      ASSERT_TRUE(second.Name("rec", &why, &error)) << why;
    }
    ASSERT_TRUE(first.Begin(DeferredFile::From::Empty, &why, &error)) << why;
    ASSERT_TRUE(WriteAll(first.Fd(), "first\n", 6));
    if (!namedBeforeTheFirstBegan) {
      EXPECT_FALSE(second.Name("rec", &why, &error));
      EXPECT_EQ(why, refused);
      EXPECT_EQ(error, EBUSY);
      // As a second game that got past the name would be stopped at the start:
      ASSERT_EQ(::symlink("rec", "link"), 0);
      EXPECT_FALSE(second.Name("link", &why, &error)) << "through a link";
      fs::remove("link");
    } else {
      why.clear();
      EXPECT_FALSE(second.Begin(DeferredFile::From::Empty, &why, &error));
      EXPECT_EQ(why, refused);
      EXPECT_EQ(error, EBUSY);
    }
    ASSERT_TRUE(WriteAll(first.Fd(), "whole\n", 6));
    EXPECT_EQ(Text(ReadFileBytes("rec")), "first\nwhole\n");
    ::close(first.Release());  // the first game ends
    DeferredFile third;
    ASSERT_TRUE(third.Name("rec", &why, &error)) << why;
    EXPECT_TRUE(third.Begin(DeferredFile::From::Empty, &why, &error)) << why;
  }
}

// Another game holds the table's folder lock: a signal while this one waits for it to add its
// score ends it at once (long before the next notice that it waits), through the exit steps,
// and the table is not written.
TEST_F(NothingLostTest, SignalDuringTheLockWaitEndsTheProgramAtOnceWithoutWriting) {
  WriteShortGame("game.txt");
  // Ten places of 1000 points, which the game's score does not reach: no name is asked for, and
  // the end of the game goes straight to the lock.
  std::vector<uint8_t> table;
  for (int k = 0; k < TableSize; ++k) {
    const ScoreRecord record = MakeScoreRecord("HIGH", 1000);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    table.insert(table.end(), bytes, bytes + sizeof record);
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all("play");
    fs::create_directory("play");
    WriteFileBytes("play/Kel.His", table);
    const int folder = ::open("play", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execl(JEWELWELL_BINARY, "jewelwell", "--replay", "game.txt", "--headless", "--in-place",
              "--dir", "play", nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    // "game 1: ..." comes as the game ends, just before the table is updated.
    char said[64] = {};
    ASSERT_GT(::read(out[0], said, sizeof said - 1), 0);
    EXPECT_EQ(std::string(said).rfind("game 1:", 0), 0u) << said;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(pid, signal);
    // A program that goes on waiting is ended after 10 s, and fails the test.
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() - signalled > std::chrono::seconds(10)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto took = std::chrono::steady_clock::now() - signalled;
    ::close(out[0]);
    ::close(folder);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), ExitForSignal(signal));
    // The notice that it waits comes every 5 s; the signal does not wait for it.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(ReadFileBytes("play/Kel.His"), table);
    EXPECT_EQ(std::distance(fs::directory_iterator("play"), {}), 1);
  }
}

// A folder whose table cannot be kept: the window game says so before the first game, with the
// system's own reason and that the first game's end stops it with 005; and that end says the
// same reason after the runtime error.
TEST_F(NothingLostTest, TableThatCannotBeKeptIsSaidWithTheRealReasonAndWhatWillHappen) {
  WriteShortGame("game.txt");
  const std::string warned =
      "; the game plays, and stops with runtime error 005 when a game ends\n";
  struct Case {
    const char* what;
    std::function<bool()> make;  // makes folder "ro"; false when it cannot be made here
    const char* reason;          // the line after the stop, after "jewelwell: Kel.His: "
  };
  const auto mountReadOnly = [](bool withTable) {
    fs::create_directory("rw");
    if (withTable) WriteFileBytes("rw/Kel.His", std::vector<uint8_t>(300, 0));
    return std::system(
               "mount --bind rw ro 2>/dev/null && mount -o remount,bind,ro ro "
               "2>/dev/null") == 0;
  };
  const std::vector<Case> cases = {
      {"a read-only file system with a table", [&] { return mountReadOnly(true); },
       "Read-only file system"},
      {"a read-only file system without one", [&] { return mountReadOnly(false); },
       "its folder cannot be written: Read-only file system"},
      {"a folder without write permission", [] { return ::chmod("ro", 0555) == 0; },
       "its folder cannot be written: Permission denied"},
      {"a table without write permission",
       [] {
         WriteFileBytes("ro/Kel.His", std::vector<uint8_t>(300, 0));
         return ::chmod("ro/Kel.His", 0444) == 0;
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directory("ro");
    if (!c.make()) {
      std::printf("skipped: %s (no read-only mount here)\n", c.what);
    } else {
      EXPECT_EQ(Sh(Game() + " --dir ro"), 1);
      EXPECT_EQ(Stderr().substr(0, Stderr().find('\n') + 1),
                "jewelwell: warning: the high scores cannot be kept in " +
                    fs::absolute("ro").string() + ": Kel.His: " + c.reason + warned);
      EXPECT_EQ(Sh(Game() + " --replay game.txt --headless --quiet --in-place --dir ro"), 5);
      EXPECT_EQ(Stderr(), "Runtime error 005 at UpdateHighScores.\njewelwell: Kel.His: " +
                              std::string(c.reason) + "\n");
    }
    std::system("umount ro 2>/dev/null");
    ::chmod("ro", 0755);
    fs::remove_all("ro");
    fs::remove_all("rw");
  }
}

}  // namespace
}  // namespace jw
