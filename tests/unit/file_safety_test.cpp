// Nothing the player owns is lost or replaced: the one writer on links, devices, pipes,
// sockets, folders and hard links; two games rewriting one table; left-overs of killed runs;
// replays in a private folder; the recording's file; the limits on what is read; the messages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pic/commands.h"
#include "platform/file_writer.h"
#include "platform/record_file.h"
#include "platform/services.h"
#include "replay/png_snapshot.h"
#include "replay/replay_script.h"
#include "replay/script_writer.h"
#include "scores/high_scores.h"
#include "scores/score_list.h"
#include "support/fake_backend.h"

namespace jw {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::KeyEnter;
using test::ReadFileBytes;
using test::Text;
using test::WriteFileBytes;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Ten records, the k-th named prefix + k with the given points.
std::vector<uint8_t> Table(const std::vector<std::pair<std::string, int32_t>>& entries) {
  std::vector<uint8_t> bytes;
  for (size_t k = 0; k < static_cast<size_t>(TableSize); ++k) {
    const ScoreRecord r = k < entries.size() ? MakeScoreRecord(entries[k].first, entries[k].second)
                                             : MakeScoreRecord("", 0);
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
  }
  return bytes;
}

std::vector<std::string> NamesIn(const std::vector<uint8_t>& table) {
  std::vector<std::string> names;
  for (size_t at = 0; at + ScoreRecordSize <= table.size(); at += ScoreRecordSize) {
    ScoreRecord record;
    std::memcpy(&record, table.data() + at, ScoreRecordSize);
    if (record.Name[0] != 0) names.push_back(NameOf(record));
  }
  return names;
}

// A Unix socket bound at path, as a server leaves it.
void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// A small indexed picture of the screen, for the snapshot writer.
bool WriteSnapshot(const std::string& path, std::string* why) {
  static uint8_t frame[320 * 200] = {};
  static uint8_t palette[256][3] = {};
  return WritePngSnapshot(path, frame, palette, why);
}

class FileSafetyTest : public test::FakeBackendTest {
 protected:
  void TearDown() override {
    RecordFileWrite = ::write;
    RecordFileLockNoticeSeconds = 5;
    FakeBackendTest::TearDown();
  }

  // Runs a shell command in the test's folder; the exit code, or 128 + the signal.
  static int Sh(const std::string& command) {
    const int status = std::system(("exec 2>stderr.txt; " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  static std::string Stderr() { return Text(ReadFileBytes("stderr.txt")); }
  static std::string Game() { return JEWELWELL_BINARY; }
  static std::string PicTool() {
    return fs::path(JEWELWELL_BINARY).parent_path() / "tools" / "jewelwell-pic";
  }

  // Runs the table update for score; a name asked for is name.
  void Update(int32_t score, const std::string& name = "X") {
    keys_.Reset();
    ClearKeyboard();
    keys_.Type(name);
    keys_.Add(KeyEnter);
    UpdateHighScores(score);
  }
};

// Every writer: the game's table, the snapshots, the picture tool's outputs.
struct Writer {
  const char* what;
  std::function<bool(const std::string& path)> write;  // true when it wrote
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"ReplaceFile",
       [](const std::string& path) {
         std::string why;
         return ReplaceFile(path, "new", 3, &why);
       }},
      {"the table",
       [](const std::string& path) {
         const int status = [&] {
           const pid_t pid = ::fork();
           if (pid == 0) {
             RecordFile file(3);
             file.Create(path.c_str(), "Test");
             file.Write("new", "Test");
             file.Close("Test");
             ::_exit(0);
           }
           int s = 0;
           ::waitpid(pid, &s, 0);
           return s;
         }();
         return WIFEXITED(status) && WEXITSTATUS(status) == 0;
       }},
      {"a snapshot",
       [](const std::string& path) {
         std::string why;
         return WriteSnapshot(path, &why);
       }},
      {"jewelwell-pic export",
       [](const std::string& path) {
         WriteFileBytes("in.pic", std::vector<uint8_t>(64000, 70));
         std::ostringstream out, err;
         return pic::RunPicTool({"export", "in.pic", path}, out, err) == 0;
       }},
  };
  return writers;
}

// What a writer must refuse, left exactly as it was.
TEST_F(FileSafetyTest, EveryWriterRefusesAnythingButAPlainFileOfOneName) {
  struct Case {
    const char* what;
    std::function<void()> make;  // makes "out" (and what it leads to)
  };
  const std::vector<Case> cases = {
      {"a folder", [] { ASSERT_EQ(::mkdir("out", 0755), 0); }},
      {"a named pipe", [] { ASSERT_EQ(::mkfifo("out", 0644), 0); }},
      {"a socket", [] { MakeSocket("out"); }},
      {"a link to /dev/full", [] { ASSERT_EQ(::symlink("/dev/full", "out"), 0); }},
      {"a link to a pipe",
       [] {
         ASSERT_EQ(::mkfifo("pipe", 0644), 0);
         ASSERT_EQ(::symlink("pipe", "out"), 0);
       }},
      {"a hard link",
       [] {
         WriteFileBytes("other", Bytes("old"));
         ASSERT_EQ(::link("other", "out"), 0);
       }},
  };
  for (const Writer& writer : Writers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.what) + " on " + c.what);
      for (const char* name : {"out", "pipe", "other", "in.pic"}) fs::remove_all(name);
      c.make();
      const mode_t before = ModeOf("out");
      alarm(20);  // a writer that opened the pipe would hang
      EXPECT_FALSE(writer.write("out"));
      alarm(0);
      EXPECT_EQ(ModeOf("out"), before);
      if (fs::exists("other")) {
        EXPECT_EQ(Text(ReadFileBytes("other")), "old");
      }
      for (const auto& entry : fs::directory_iterator(".")) {
        EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos);
      }
    }
  }
}

// A link is written through: the file it names gets the new contents, in its own folder, and
// the link stays a link; the old file's mode is kept.
TEST_F(FileSafetyTest, EveryWriterWritesThroughLinksAndKeepsTheMode) {
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* target;  // where the contents must land
    mode_t mode;         // its mode afterwards
  };
  const mode_t mask = ::umask(022);
  const std::vector<Case> cases = {
      {"a new file", [] {}, "out", 0644},
      {"a private file",
       [] {
         WriteFileBytes("out", Bytes("old"));
         ::chmod("out", 0600);
       },
       "out", 0600},
      {"a link into another folder",
       [] {
         fs::create_directory("shared");
         WriteFileBytes("shared/file", Bytes("old"));
         ::chmod("shared/file", 0640);
         ASSERT_EQ(::symlink("shared/file", "out"), 0);
       },
       "shared/file", 0640},
      {"a chain of relative links",
       [] {
         fs::create_directories("a/b");
         WriteFileBytes("a/b/file", Bytes("old"));
         ASSERT_EQ(::symlink("file", "a/b/link"), 0);
         ASSERT_EQ(::symlink("a/b/link", "out"), 0);
       },
       "a/b/file", 0644},
      {"a link to nothing yet",
       [] {
         fs::create_directory("shared");
         ASSERT_EQ(::symlink("shared/new", "out"), 0);
       },
       "shared/new", 0644},
  };
  for (const Writer& writer : Writers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.what) + " on " + c.what);
      for (const char* name : {"out", "shared", "a", "in.pic"}) fs::remove_all(name);
      c.make();
      const bool link = S_ISLNK(ModeOf("out"));
      ASSERT_TRUE(writer.write("out"));
      EXPECT_EQ(S_ISLNK(ModeOf("out")), link);
      EXPECT_NE(Text(ReadFileBytes(c.target)), "old");
      EXPECT_FALSE(ReadFileBytes(c.target).empty());
      EXPECT_EQ(ModeOf(c.target) & 07777, c.mode);
      EXPECT_EQ(ModeOf(c.target) & S_IFMT, static_cast<mode_t>(S_IFREG));
    }
  }
  ::umask(mask);
}

// A copy that must not replace anything (a picture put into the player's folder) takes its name
// only while the name is free: a file that appeared there meanwhile stays as it is, and the
// copy's temporary file goes.
TEST_F(FileSafetyTest, CommitIfAbsentLeavesAFileThatAppearedMeanwhile) {
  std::string why;
  int error = 0;
  FileWriter late;
  ASSERT_TRUE(late.Open("copy", &why, &error)) << why;
  ASSERT_TRUE(late.WriteAll("mine", 4));
  WriteFileBytes("copy", Bytes("theirs"));  // another run made it meanwhile
  EXPECT_FALSE(late.CommitIfAbsent(/*sync=*/true, &why, &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(Text(ReadFileBytes("copy")), "theirs");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 1) << "the temporary file stays";

  FileWriter first;
  ASSERT_TRUE(first.Open("free", &why, &error)) << why;
  ASSERT_TRUE(first.WriteAll("mine", 4));
  EXPECT_TRUE(first.CommitIfAbsent(/*sync=*/true, &why, &error)) << why;
  EXPECT_EQ(Text(ReadFileBytes("free")), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 2);
}

// Run as root in another user's folder, a rewrite keeps the old file's owner and group (and
// mode), so its owner can still rewrite it; a new file is root's as any new file.
TEST_F(FileSafetyTest, EveryWriterKeepsTheOwnerAndGroupAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t Ann = 1234;
  constexpr gid_t Staff = 2345;
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* target;
    uid_t owner;
    gid_t group;
  };
  const std::vector<Case> cases = {
      {"another user's file",
       [] {
         WriteFileBytes("out", Bytes("old"));
         ASSERT_EQ(::chown("out", Ann, Staff), 0);
         ::chmod("out", 0640);
       },
       "out", Ann, Staff},
      {"a link to another user's file in their folder",
       [] {
         fs::create_directory("ann");
         WriteFileBytes("ann/file", Bytes("old"));
         ASSERT_EQ(::chown("ann", Ann, Staff), 0);
         ASSERT_EQ(::chown("ann/file", Ann, Staff), 0);
         ::chmod("ann/file", 0640);
         ASSERT_EQ(::symlink("ann/file", "out"), 0);
       },
       "ann/file", Ann, Staff},
      {"a new file in another user's folder",
       [] {
         fs::create_directory("ann");
         ASSERT_EQ(::chown("ann", Ann, Staff), 0);
         ASSERT_EQ(::symlink("ann/new", "out"), 0);
       },
       "ann/new", 0, 0},
  };
  for (const Writer& writer : Writers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.what) + " on " + c.what);
      for (const char* name : {"out", "ann", "in.pic"}) fs::remove_all(name);
      c.make();
      const mode_t mode = ModeOf(c.target) & 07777;
      ASSERT_TRUE(writer.write("out"));
      struct stat info;
      ASSERT_EQ(::stat(c.target, &info), 0);
      EXPECT_NE(Text(ReadFileBytes(c.target)), "old");
      EXPECT_EQ(info.st_uid, c.owner);
      EXPECT_EQ(info.st_gid, c.group);
      if (c.owner != 0) {
        EXPECT_EQ(info.st_mode & 07777, mode);
      }
    }
  }
}

// jewelwell-pic as the player runs it, the first case of the report among them.
TEST_F(FileSafetyTest, PictureToolRefusesDevicesAndPipesOnBothSides) {
  WriteFileBytes("ok.pic", std::vector<uint8_t>(64000, 80));
  ASSERT_EQ(Sh(PicTool() + " export ok.pic ok.png"), 0) << Stderr();
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  struct Case {
    std::string command;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"import ok.png /dev/full", "cannot write /dev/full: not a regular file"},
      {"export ok.pic /dev/null", "cannot write /dev/null: not a regular file"},
      {"check /dev/zero", "cannot read /dev/zero: not a regular file"},
      {"check pipe", "cannot read pipe: not a regular file"},
      {"import pipe out.pic", "cannot read pipe: not a regular file"},
      {"import /dev/zero out.pic", "cannot read /dev/zero: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Sh("timeout 20 " + PicTool() + " " + c.command), 1);
    EXPECT_EQ(Stderr(), "jewelwell-pic: " + std::string(c.message) + "\n");
  }
  struct stat info;
  ASSERT_EQ(::stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_FALSE(fs::exists("out.pic"));
}

// AddressSanitizer reserves terabytes of address space at start, so a limit on it ends a
// sanitized program before it begins: in that build the memory limits are left out.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// "ulimit -v KB; " for a shell command, or nothing in the sanitized build.
std::string MemoryLimit(int kilobytes) {
  return Sanitized ? "" : "ulimit -v " + std::to_string(kilobytes) + "; ";
}

// Sizes are told by stat before anything is read: a sparse picture of 3 GB is checked at once.
TEST_F(FileSafetyTest, HugePictureIsCheckedByItsSize) {
  ASSERT_EQ(Sh("truncate -s 3G big.pic && truncate -s 300M big.png"), 0);
  EXPECT_EQ(Sh(MemoryLimit(400000) + "timeout 20 " + PicTool() + " check big.pic >out.txt"), 0)
      << Stderr();
  EXPECT_NE(Text(ReadFileBytes("out.txt")).find("big.pic: 3221225472 bytes"), std::string::npos);
  EXPECT_EQ(Sh("timeout 20 " + PicTool() + " import big.png out.pic"), 1);
  EXPECT_NE(Stderr().find("314572800 bytes, more than the"), std::string::npos) << Stderr();
  // The replay folder compares a picture's size before reading any of it.
  const std::string script = "file back1.pic crc32 00000000 64000\nwait 1\n";
  WriteFileBytes("game.txt", Bytes(script));
  ASSERT_EQ(::rename("big.pic", "back1.pic"), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Sh(MemoryLimit(400000) + Game() + " --replay game.txt --headless"), 0) << Stderr();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_NE(Stderr().find("back1.pic here is not the recording's"), std::string::npos);
}

TEST_F(FileSafetyTest, SnapshotLargerThanAnyScreenIsNotRead) {
  ASSERT_EQ(Sh("truncate -s 2G shot.png && mkfifo pipe.png"), 0);
  for (const char* name : {"shot.png", "pipe.png"}) {
    SCOPED_TRACE(name);
    std::string why;
    alarm(20);
    EXPECT_FALSE(ReadPngSnapshot(name, nullptr, nullptr, &why));
    alarm(0);
    EXPECT_NE(why.find(name == std::string("shot.png") ? "larger than any snapshot"
                                                       : "not a regular file"),
              std::string::npos)
        << why;
  }
}

// Every errno value becomes a DOS error the game knows; none passes through as it is.
TEST(DosErrorTest, EveryErrnoValueHasItsNearestDosError) {
  struct Case {
    int error, dos;
  };
  for (const Case c : {Case{ENOENT, 2}, Case{ENOTDIR, 3}, Case{ELOOP, 3}, Case{EMFILE, 4},
                       Case{EACCES, 5}, Case{EROFS, 5}, Case{EISDIR, 5}, Case{EIO, 100},
                       Case{ENOSPC, 101}, Case{EDQUOT, 101}, Case{EFBIG, 101}}) {
    EXPECT_EQ(DosErrorFromErrno(c.error), c.dos) << std::strerror(c.error);
  }
  const std::set<int> known = {2, 3, 4, 5, 100, 101};
  for (int error = 1; error < 256; ++error) {
    EXPECT_TRUE(known.count(DosErrorFromErrno(error))) << error << " " << std::strerror(error);
  }
}

// Another game rewrites the table while the name is typed: the name goes into the table as it
// stands when it is written, by the same rule, and both entries are kept when both earn a place.
TEST_F(FileSafetyTest, NameGoesIntoTheTableAsItStandsWhenItIsWritten) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int32_t>> before, meanwhile;
    int32_t score;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"the other game's entry above",
       {{"A", 500}},
       {{"OTHER", 900}, {"A", 500}},
       700,
       {"OTHER", "ME", "A"}},
      {"the other game's entry below",
       {{"A", 500}},
       {{"A", 500}, {"OTHER", 100}},
       700,
       {"ME", "A", "OTHER"}},
      {"the other game removed the table", {{"A", 500}}, {}, 700, {"ME"}},
      {"a full table of higher scores meanwhile",
       {{"A", 500}},
       {{"B1", 990},
        {"B2", 980},
        {"B3", 970},
        {"B4", 960},
        {"B5", 950},
        {"B6", 940},
        {"B7", 930},
        {"B8", 920},
        {"B9", 910},
        {"B10", 900}},
       700,
       {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(HighScoreFile, Table(c.before));
    const std::vector<uint8_t> meanwhile = Table(c.meanwhile);
    const bool removed = c.meanwhile.empty();
    keys_.beforeKey = [&](size_t taken) {
      if (taken != 1) return;
      if (removed) {
        std::remove(HighScoreFile);
      } else {
        std::string why;
        ASSERT_TRUE(ReplaceFile(HighScoreFile, meanwhile.data(), meanwhile.size(), &why));
      }
    };
    Update(c.score, "ME");
    keys_.beforeKey = nullptr;
    EXPECT_EQ(NamesIn(ReadFileBytes(HighScoreFile)), c.after);
  }
}

// Two real games in one folder, side by side, each entering a name: both names are kept, every
// time.
TEST_F(FileSafetyTest, TwoGamesSideBySideKeepBothNames) {
  WriteFileBytes(HighScoreFile, Table({}));
  for (const char* who : {"AAA", "BBB"}) {
    WriteFileBytes(std::string(who) + ".txt",
                   Bytes("clock 12:00:00.00\nwait 2\nkey esc\nwait 1\ntype " + std::string(who) +
                         "\nkey enter\nwait 1\nkey e\nwait 5\n"));
  }
  // A table whose records all have -1 points, so 0 earns a place.
  std::vector<uint8_t> negative;
  for (int k = 0; k < TableSize; ++k) {
    const ScoreRecord r = MakeScoreRecord("", -1);
    negative.insert(negative.end(), reinterpret_cast<const uint8_t*>(&r),
                    reinterpret_cast<const uint8_t*>(&r) + sizeof r);
  }
  constexpr int Rounds = 20;
  int both = 0;
  for (int round = 0; round < Rounds; ++round) {
    WriteFileBytes(HighScoreFile, negative);
    ASSERT_EQ(Sh("for who in AAA BBB; do " + Game() +
                 " --replay $who.txt --headless --in-place & done; wait"),
              0)
        << Stderr();
    const std::vector<std::string> names = NamesIn(ReadFileBytes(HighScoreFile));
    both += std::count(names.begin(), names.end(), "AAA") == 1 &&
            std::count(names.begin(), names.end(), "BBB") == 1;
  }
  EXPECT_EQ(both, Rounds);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 4);  // the table, two scripts, stderr
}

// A lock another game keeps: the wait is said on stderr, and the score is still written once
// the lock comes free.
TEST_F(FileSafetyTest, LockHeldElsewhereIsWaitedForAndSaidSo) {
  WriteFileBytes(HighScoreFile, Table({{"A", 500}}));
  RecordFileLockNoticeSeconds = 0.05;
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  std::thread other([folder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::close(folder);
  });
  testing::internal::CaptureStderr();
  Update(700, "ME");
  const std::string said = testing::internal::GetCapturedStderr();
  other.join();
  EXPECT_NE(said.find("jewelwell: Kel.His: another game is writing it; still waiting"),
            std::string::npos)
      << said;
  EXPECT_EQ(NamesIn(ReadFileBytes(HighScoreFile)), (std::vector<std::string>{"ME", "A"}));
}

// Temporary tables: one left by a run killed in the middle of its rewrite is removed by the
// next run, under the lock; a newer one (another game's, being written) and files that only
// look alike stay.
TEST_F(FileSafetyTest, TemporaryTableOfAKilledRunIsRemovedByTheNextRun) {
  WriteFileBytes(HighScoreFile, Table({{"A", 500}}));
  const pid_t pid = ::fork();
  if (pid == 0) {
    RecordFileWrite = [](int fd, const void* bytes, size_t size) -> ssize_t {
      static int writes = 0;
      if (++writes == 5) ::kill(::getpid(), SIGKILL);
      return ::write(fd, bytes, size);
    };
    Update(0);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != HighScoreFile) left.push_back(entry.path().filename());
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("Kel.His.new-", 0), 0u) << left[0];
  for (const char* keep : {"Kel.His.backup", "Kel.His.new-abc", "Kel.His.new-ab.def"}) {
    WriteFileBytes(keep, Bytes("mine"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  MarkRunStart();  // a later run
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteFileBytes("Kel.His.new-Zz9Yy8", Bytes("being written"));  // after the start: kept
  Update(0);
  EXPECT_FALSE(fs::exists(left[0]));
  for (const char* keep :
       {"Kel.His.backup", "Kel.His.new-abc", "Kel.His.new-ab.def", "Kel.His.new-Zz9Yy8"}) {
    EXPECT_TRUE(fs::exists(keep)) << keep;
  }
  EXPECT_EQ(NamesIn(ReadFileBytes(HighScoreFile)), std::vector<std::string>{"A"});
}

// The replay folder of a run killed with SIGKILL is removed by the next replay; that of a run
// still going stays.
TEST_F(FileSafetyTest, ReplayFolderOfAKilledRunIsRemovedByTheNextReplay) {
  fs::create_directory("tmp");
  WriteFileBytes("long.txt", Bytes("wait 100000000\nwait 100000000\nwait 100000000\n"));
  WriteFileBytes("short.txt", Bytes("wait 1\n"));
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TMPDIR", "tmp", 1);
    ::execl(JEWELWELL_BINARY, "jewelwell", "--replay", "long.txt", "--headless", nullptr);
    ::_exit(127);
  }
  const std::string mine = "tmp/jewelwell-replay-" + std::to_string(pid) + "-";
  auto folders = [] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("tmp")) names.push_back(entry.path());
    return names;
  };
  for (int wait = 0; wait < 500 && folders().empty(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(folders().size(), 1u);
  EXPECT_EQ(folders()[0].rfind(mine, 0), 0u) << folders()[0];
  // A folder of this test's own process: a run that is still going.
  const std::string live = "tmp/jewelwell-replay-" + std::to_string(::getpid()) + "-abcdef";
  fs::create_directory(live);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(folders().size(), 2u);
  EXPECT_EQ(Sh("TMPDIR=tmp " + Game() + " --replay short.txt --headless"), 0) << Stderr();
  EXPECT_EQ(folders(), std::vector<std::string>{live});
}

// Every replay plays in a private copy of the folder's table and pictures with the script's
// file lines on top; only --in-place (for a script without file lines) plays in the folder.
TEST_F(FileSafetyTest, ReplaysNeverWriteTheFoldersTableUnlessToldTo) {
  // A game ended at once with Esc, with a name typed for its 0 points and the list snapped.
  const std::string game =
      "clock 12:00:00.00\nwait 2\nkey esc\nwait 1\ntype NEW\nkey enter\nwait 2\nsnap list.png\n"
      "key e\nwait 5\n";
  std::vector<uint8_t> negative;
  for (int k = 0; k < TableSize; ++k) {
    const ScoreRecord r = MakeScoreRecord("OLD", -1);
    negative.insert(negative.end(), reinterpret_cast<const uint8_t*>(&r),
                    reinterpret_cast<const uint8_t*>(&r) + sizeof r);
  }
  std::string hex;
  for (const uint8_t byte : negative) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    hex += two;
  }
  struct Case {
    const char* what;
    std::string lines;  // before the game
    const char* flags;
    int code;
    bool tableChanged;
  };
  const std::vector<Case> cases = {
      {"no file lines", "", "", 0, false},
      {"no file lines, --in-place", "", "--in-place", 0, true},
      {"a line for the table only", "file Kel.His bytes " + hex + "\n", "", 0, false},
      {"file lines and --in-place", "file Kel.His absent\n", "--in-place", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(HighScoreFile, negative);
    WriteFileBytes("game.txt", Bytes(c.lines + game));
    EXPECT_EQ(Sh(Game() + " --replay game.txt --headless " + c.flags), c.code) << Stderr();
    const std::vector<std::string> names = NamesIn(ReadFileBytes(HighScoreFile));
    EXPECT_EQ(std::count(names.begin(), names.end(), "NEW"), c.tableChanged ? 1 : 0);
    if (c.code == 0) {
      EXPECT_TRUE(fs::exists("list.png"));
    }
    fs::remove("list.png");
  }
  // A script that names only the table still plays with the folder's pictures: the screen
  // differs from the one without them, and a file line removes one.
  const std::string snap = "file Kel.His absent\nclock 12:00:00.00\nwait 3\nsnap shot.png\n";
  WriteFileBytes("game.txt", Bytes(snap));
  ASSERT_EQ(Sh(Game() + " --replay game.txt --headless && mv shot.png black.png"), 0) << Stderr();
  for (int n = 1; n <= 5; ++n) {
    WriteFileBytes("back" + std::to_string(n) + ".pic", std::vector<uint8_t>(64000, 90));
  }
  ASSERT_EQ(Sh(Game() + " --replay game.txt --headless"), 0) << Stderr();
  EXPECT_NE(ReadFileBytes("shot.png"), ReadFileBytes("black.png"));
  std::string absent = snap;
  for (int n = 1; n <= 5; ++n) absent += "file back" + std::to_string(n) + ".pic absent\n";
  WriteFileBytes("game.txt", Bytes(absent));
  ASSERT_EQ(Sh(Game() + " --replay game.txt --headless"), 0) << Stderr();
  EXPECT_EQ(ReadFileBytes("shot.png"), ReadFileBytes("black.png"));
  EXPECT_EQ(Stderr(), "");  // a file the script marks absent is no file that differs
}

// What a script may be: each limit is an error naming the file and line, with exit code 2, also
// with little memory; memory that runs out is one line and an exit code, never an abort.
TEST_F(FileSafetyTest, ScriptsPastTheLimitsAreRefusedWithTheirLine) {
  ASSERT_EQ(Sh("head -c 70000 /dev/zero | tr '\\0' x | sed 's/^/type /' >long-line.txt; echo "
               ">>long-line.txt"),
            0);
  ASSERT_EQ(Sh("yes 'wait 0' | head -c 67200000 >big.txt"), 0);
  ASSERT_EQ(Sh("(echo 'wait 1'; yes 'wait 100000000' | head -n 7) >late.txt"), 0);
  ASSERT_EQ(Sh("yes 'key j' | head -c 60000000 >keys.txt"), 0);
  struct Case {
    const char* what;
    std::string command;
    int code;
    std::string message;  // the whole of stderr
  };
  const std::vector<Case> cases = {
      {"a line over 64 KB", "long-line.txt", 2,
       "jewelwell: long-line.txt:1: a line longer than 64 KB\n"},
      {"a script over 64 MB", "big.txt", 2,
       "jewelwell: big.txt:9586981: the script is larger than 64 MB\n"},
      {"/dev/zero", "/dev/zero", 2, "jewelwell: /dev/zero:1: a line longer than 64 KB\n"},
      {"past the virtual time", "late.txt", 2,
       "jewelwell: late.txt:8: the script goes on past 10000 hours of virtual time\n"},
  };
  for (const Case& c : cases) {
    for (const std::string& limit : {std::string(), MemoryLimit(300000)}) {
      SCOPED_TRACE(std::string(c.what) + " " + limit);
      EXPECT_EQ(Sh(limit + Game() + " --replay " + c.command + " --headless"), c.code);
      EXPECT_EQ(Stderr(), c.message);
    }
  }
  // Ten million keys are kept packed, a byte or two each, so they fit in this limit from a file
  // and from a pipe alike.
  EXPECT_EQ(Sh(MemoryLimit(150000) + Game() + " --replay keys.txt --headless --quiet"), 0);
  EXPECT_EQ(Stderr(), "");
  if (Sanitized) return;
  EXPECT_EQ(Sh("cat keys.txt | { ulimit -v 150000; " + Game() +
               " --replay /dev/stdin --headless --quiet; }"),
            0);
  EXPECT_EQ(Stderr(), "");
}

// Memory that runs out at any limit ends with one line and exit 1 (or, for one of the game's
// own blocks, its stop with 203), never with an abort: also just above the least memory the
// program loads in at all, where not even the exception that tells of it could be had.
// --version, the window game without a display and a headless replay, 10 KB at a time, at each
// limit where the system's loader gets as far as the program (below, it fails with 127 or dies
// in its own set-up before the program's first line).
TEST_F(FileSafetyTest, MemoryThatRunsOutAtAnyLimitEndsWithOneLine) {
  if (Sanitized) GTEST_SKIP() << "the sanitized build takes no memory limit";
  WriteFileBytes("game.rec", ReadFileBytes(std::string(JEWELWELL_SOURCE_DIR) +
                                           "/tests/replays/cascade/game.rec"));
  // "KB CODE LINES" for each run at a limit the program is loaded in.
  const std::string sweep =
      "run() { (ulimit -v $1; ulimit -c 0; shift; exec \"$@\" >/dev/null 2>err.txt); }; "
      "loaded() { run $1 " +
      Game() +
      " --version; code=$?; [ $code != 127 ] && [ $code != 139 ]; }; "
      "least=8000; until loaded $least; do "
      "least=$((least + 200)); [ $least -lt 400000 ] || exit 1; done; "
      "for kb in $(seq $((least - 200)) 10 $((least + 1500))); do "
      "loaded $kb || continue; echo \"$kb $code $(wc -l <err.txt)\" >>sweep.txt; "
      "for args in '--dir play' '--replay game.rec --headless --quiet'; do "
      "run $kb env -u DISPLAY -u WAYLAND_DISPLAY " +
      Game() +
      " $args; code=$?; "
      "echo \"$kb $code $(wc -l <err.txt)\" >>sweep.txt; done; done";
  fs::create_directory("play");
  ASSERT_EQ(Sh(sweep), 0) << Stderr();
  std::ifstream in("sweep.txt");
  int runs = 0, outOfMemory = 0;
  for (int kb, code, lines; in >> kb >> code >> lines; ++runs) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kb));
    EXPECT_TRUE(code == 0 || code == 1 || code == 203) << code;
    EXPECT_EQ(lines, code == 0 ? 0 : 1);
    outOfMemory += code != 0;
  }
  EXPECT_GT(runs, 100);
  EXPECT_GT(outOfMemory, 0);
}

TEST_F(FileSafetyTest, BytesEchoedFromAFileAreShownEscaped) {
  WriteFileBytes("game.txt", Bytes("wait 1\n\x1b[2Jboom\x7f now\nkey \x1b]0;x\x07\n"));
  EXPECT_EQ(Sh(Game() + " --replay game.txt --headless"), 2);
  EXPECT_EQ(Stderr(), "jewelwell: game.txt:2: unknown command '\\x1b[2Jboom\\x7f'\n");
  EXPECT_EQ(Sh(Game() + " $(printf '%s\\033x' --)"), 2);
  EXPECT_EQ(Stderr().find('\x1b'), std::string::npos);
  EXPECT_NE(Stderr().find("unknown option '--\\x1bx'"), std::string::npos) << Stderr();
}

// --record never takes the game's own files, nor anything but a plain file, and nothing is
// opened before that is checked, even without a display.
TEST_F(FileSafetyTest, RecordingRefusesTheGamesFilesAndNonPlainFiles) {
  // The player's own folder (no --dir), and play, a link to it.
  fs::create_directories("xdg/jewelwell");
  ASSERT_EQ(::symlink("xdg/jewelwell", "play"), 0);
  const std::vector<uint8_t> table = Table({{"MINE", 900}});
  WriteFileBytes("play/Kel.His", table);
  WriteFileBytes("play/back3.pic", std::vector<uint8_t>(64000, 80));
  ASSERT_EQ(::link("play/Kel.His", "second-name"), 0);
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  struct Case {
    const char* where;  // the folder the game is started in
    std::string args;
    const char* message;
  };
  const char* const own = "that is the game's own high-score table in the play folder";
  const std::vector<Case> cases = {
      {"play", "--record Kel.His", own},
      {"play", "--dir . --record ./Kel.His", own},
      {".", "--record xdg/jewelwell/Kel.His", own},
      {".", "--dir play --record play/Kel.His", own},
      {"play", "--dir . --record ../jewelwell/Kel.His", own},
      {".", "--dir play --record second-name", own},
      {".", "--record second-name", own},
      {"play", "--record back3.pic",
       "that is the game's own background picture in the play folder"},
      {"play", "--dir . --record back5.pic",
       "that is the game's own background picture in the play folder"},
      {".", "--record pipe", "not a regular file"},
      {".", "--record /dev/full", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    alarm(20);
    EXPECT_EQ(Sh("export XDG_DATA_HOME=" + (dir_ / "xdg").string() + " DISPLAY=; cd " + c.where +
                 " && " + Game() + " " + c.args),
              2);
    alarm(0);
    EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
    EXPECT_EQ(ReadFileBytes("play/Kel.His"), table);
    EXPECT_EQ(ReadFileBytes("play/back3.pic").size(), 64000u);
    EXPECT_FALSE(fs::exists("play/back5.pic"));
  }
}

// A recording that cannot be written is said on stderr when it happens, keeps what came before
// on whole lines, and makes the exit code 1.
TEST_F(FileSafetyTest, RecordingWriteErrorsAreReportedAndWhatCameBeforeIsKept) {
  struct Case {
    const char* what;
    std::function<std::FILE*()> open;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"/dev/full", [] { return std::fopen("/dev/full", "w"); }, "No space left on device"},
      {"a file over the size limit",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{100, 100};
         ::setrlimit(RLIMIT_FSIZE, &limit);
         return std::fopen("game.rec", "w");
       },
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          ScriptWriter writer(c.open(), "game.rec");
          for (int n = 0; n < 20; ++n) writer.Line("key j  # line " + std::to_string(n));
          std::fprintf(stderr, "failed %d\n", writer.Failed());
          ExitProgram(0);
        },
        ::testing::ExitedWithCode(1),
        "^jewelwell: game\\.rec: " + std::string(c.reason) +
            "; the recording stops here, what came before is kept\nfailed 1\n$");
  }
  const std::string kept = Text(ReadFileBytes("game.rec"));
  EXPECT_EQ(kept.size(), 6u * 16);  // six whole lines of 16 bytes fit in 100
  EXPECT_EQ(kept.back(), '\n');
}

// The window game's early word: a table it could not keep is named before the first game.
TEST_F(FileSafetyTest, RewriteRefusedNamesWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool refused;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"no table", [] {}, false, ""},
      {"a plain table", [] { WriteFileBytes(HighScoreFile, Table({})); }, false, ""},
      {"a read-only table",
       [] {
         WriteFileBytes(HighScoreFile, Table({}));
         ::chmod(HighScoreFile, 0444);
       },
       true, "Permission denied"},
      {"a read-only folder", [] { ::chmod(".", 0555); }, true,
       "its folder cannot be written: Permission denied"},
      {"a folder", [] { fs::create_directory(HighScoreFile); }, true, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(HighScoreFile);
    c.make();
    std::string why;
    EXPECT_EQ(RewriteRefused(HighScoreFile, &why), c.refused);
    if (c.refused) {
      EXPECT_EQ(why, c.why);
    }
    ::chmod(".", 0755);
  }
}

}  // namespace
}  // namespace jw
