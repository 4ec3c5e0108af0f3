// File faults: "Kel.His" and the pictures as folders, pipes, unreadable, read-only, empty, short
// or long, and a disk that fills while the table is rewritten. Each gives what the rules give (a
// black background, an empty table, or a stop with its number) and nothing worse: no crash, no
// hang, no lost table, no temporary file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/matches.h"
#include "platform/record_file.h"
#include "platform/services.h"
#include "scores/high_scores.h"
#include "scores/score_list.h"
#include "screen/background.h"
#include "screen/frame_buffer.h"
#include "support/fake_backend.h"

namespace jw {
namespace {

using test::KeyEnter;
using test::ReadFileBytes;
using test::WriteFileBytes;

const char* const PictureNames[] = {"back1.pic", "back2.pic", "back3.pic", "back4.pic",
                                    "back5.pic"};

// A hang fails the test instead of stalling the run.
constexpr unsigned HangSeconds = 20;

std::vector<uint8_t> TableBytes() {
  std::vector<uint8_t> bytes;
  for (int k = 0; k < TableSize; ++k) {
    const ScoreRecord r =
        MakeScoreRecord(std::string("P").append(std::to_string(k)), k < 6 ? 600 - 100 * k : 0);
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
  }
  return bytes;
}

mode_t ModeOf(const char* name) {
  struct stat info;
  return ::lstat(name, &info) == 0 ? info.st_mode : 0;
}

class HardeningFilesTest : public test::FakeBackendTest {
 protected:
  void TearDown() override {
    RecordFileWrite = ::write;
    alarm(0);
    ::chmod(dir_.c_str(), 0755);
    FakeBackendTest::TearDown();
  }

  // Every entry of the folder, with a slash after folders, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      names.push_back(std::filesystem::relative(entry.path(), dir_).string() +
                      (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the table update for score; a name asked for is "X".
  void Update(int32_t score) {
    scoring.Score = score;
    keys_.Reset();
    keys_.Type("X");
    keys_.Add(KeyEnter);
    UpdateHighScores(scoring.Score);
  }
};

// "Kel.His" that the game may not read and rewrite: a stop with 005, for any score (a positive
// one asks for the name first, since the table counts as absent), and the file and the folder
// exactly as they were. The outcome is the same for root: a file without read or write bits is
// closed to everyone. The line after the stop names the file and the reason.
TEST_F(HardeningFilesTest, TableThatCannotBeRewrittenStopsWithAccessDeniedAndStaysAsItWas) {
  struct Fault {
    const char* what;
    std::function<void()> make;
    const char* reason = "Permission denied";
  };
  const std::vector<Fault> faults = {
      {"a folder",
       [] {
         ASSERT_EQ(::mkdir(HighScoreFile, 0755), 0);
         WriteFileBytes(std::string(HighScoreFile) + "/inside", {1, 2, 3});
       },
       "not a regular file"},
      {"a named pipe", [] { ASSERT_EQ(::mkfifo(HighScoreFile, 0644), 0); }, "not a regular file"},
      {"a link to a device", [] { ASSERT_EQ(::symlink("/dev/zero", HighScoreFile), 0); },
       "not a regular file"},
      {"a second name of a table (a hard link)",
       [] {
         WriteFileBytes("shared.His", TableBytes());
         ASSERT_EQ(::link("shared.His", HighScoreFile), 0);
       },
       "has 2 hard links, so it is left as it is: a file of several names is never written"},
      {"unreadable and unwritable",
       [] {
         WriteFileBytes(HighScoreFile, TableBytes());
         ASSERT_EQ(::chmod(HighScoreFile, 0), 0);
       }},
      {"write-only",
       [] {
         WriteFileBytes(HighScoreFile, TableBytes());
         ASSERT_EQ(::chmod(HighScoreFile, 0200), 0);
       }},
      {"read-only",
       [] {
         WriteFileBytes(HighScoreFile, TableBytes());
         ASSERT_EQ(::chmod(HighScoreFile, 0444), 0);
       }},
      {"in a read-only folder",
       [] {
         WriteFileBytes(HighScoreFile, TableBytes());
         ASSERT_EQ(::chmod(".", 0555), 0);
       },
       "its folder cannot be written: Permission denied"},
      {"absent, in a read-only folder", [] { ASSERT_EQ(::chmod(".", 0555), 0); },
       "its folder cannot be written: Permission denied"},
  };
  for (const Fault& fault : faults) {
    for (const int32_t score : {0, 5, 1000}) {
      SCOPED_TRACE(std::string(fault.what) + ", score " + std::to_string(score));
      std::filesystem::remove_all(HighScoreFile);
      std::filesystem::remove_all("shared.His");
      fault.make();
      const std::vector<std::string> before = Listing();
      const mode_t mode = ModeOf(HighScoreFile);
      EXPECT_EXIT(
          {
            alarm(HangSeconds);
            Update(score);
          },
          ::testing::ExitedWithCode(ErrorAccessDenied),
          "^Runtime error 005 at UpdateHighScores\\.\njewelwell: Kel\\.His: " +
              std::string(fault.reason) + "\n$");
      ::chmod(".", 0755);
      EXPECT_EQ(Listing(), before);
      EXPECT_EQ(ModeOf(HighScoreFile), mode);
      if (S_ISREG(mode)) {
        ::chmod(HighScoreFile, 0644);
        EXPECT_EQ(ReadFileBytes(HighScoreFile), TableBytes());
      }
    }
  }
}

// The write call for the disk-full cases: the k-th write (from 1) fails in the given way; the
// others go through.
enum class Fill { NoSpace, OverQuota, NothingWritten, HalfThenNoSpace };
int writesSoFar = 0, failingWrite = 0;
Fill fillWay = Fill::NoSpace;

ssize_t FillingWrite(int fd, const void* buffer, size_t size) {
  ++writesSoFar;
  if (writesSoFar < failingWrite) return ::write(fd, buffer, size);
  switch (fillWay) {
    case Fill::NoSpace:
      errno = ENOSPC;
      return -1;
    case Fill::OverQuota:
      errno = EDQUOT;
      return -1;
    case Fill::NothingWritten:
      return 0;
    case Fill::HalfThenNoSpace:
      if (writesSoFar == failingWrite) return ::write(fd, buffer, size / 2);
      errno = ENOSPC;
      return -1;
  }
  return -1;
}

ssize_t CountingWrite(int fd, const void* buffer, size_t size) {
  ++writesSoFar;
  return ::write(fd, buffer, size);
}

// The disk fills at each write of the rewrite in turn: a stop with 101, the old table whole,
// and no temporary file.
TEST_F(HardeningFilesTest, DiskThatFillsAtAnyWriteOfTheRewriteLeavesTheOldTable) {
  // How many writes a rewrite takes, so that every one of them is tried.
  WriteFileBytes(HighScoreFile, TableBytes());
  writesSoFar = 0;
  RecordFileWrite = CountingWrite;
  Update(0);
  RecordFileWrite = ::write;
  const int writes = writesSoFar;
  ASSERT_EQ(writes, TableSize);
  ASSERT_EQ(ReadFileBytes(HighScoreFile), TableBytes());

  for (const Fill way :
       {Fill::NoSpace, Fill::OverQuota, Fill::NothingWritten, Fill::HalfThenNoSpace}) {
    for (int k = 1; k <= writes; ++k) {
      for (const int32_t score : {0, 250}) {  // 250 takes the fourth place
        SCOPED_TRACE("fill way " + std::to_string(static_cast<int>(way)) + " at write " +
                     std::to_string(k) + ", score " + std::to_string(score));
        EXPECT_EXIT(
            {
              writesSoFar = 0;
              failingWrite = k;
              fillWay = way;
              RecordFileWrite = FillingWrite;
              Update(score);
            },
            ::testing::ExitedWithCode(ErrorDiskWrite),
            "^Runtime error 101 at UpdateHighScores\\.\n"
            "jewelwell: Kel\\.His: (No space left on device|Disk quota exceeded)\n$");
        EXPECT_EQ(ReadFileBytes(HighScoreFile), TableBytes());
        EXPECT_EQ(Listing(), std::vector<std::string>{HighScoreFile});
      }
    }
  }
}

// The pictures, each fault on all five names, so whichever the game picks has it.
class HardeningPicturesTest : public HardeningFilesTest {
 protected:
  void SetUp() override {
    HardeningFilesTest::SetUp();
    BuildScreenMask();
  }

  static uint8_t Pattern(int at) { return static_cast<uint8_t>(at * 7 + 3); }

  void FillScreen() {
    for (int at = 0; at < ScreenBytes; ++at) video.FrameBuffer[at] = Pattern(at);
    NoteWholeScreenDrawn();
  }

  // The free pixels show picture (black when it is empty); the well and the panels stay.
  void ExpectBackground(const std::vector<uint8_t>& picture) {
    int wrong = 0;
    for (int x = 0; x < ScreenWidth; ++x) {
      for (int y = 0; y < ScreenHeight; ++y) {
        const int at = x + ScreenWidth * y, in = x * ScreenHeight + y;
        const bool free = background.ScreenMask[in] == 0;
        const uint8_t expected = !free ? Pattern(at) : picture.empty() ? 0 : picture[in];
        wrong += video.FrameBuffer[at] != expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
};

std::vector<uint8_t> Picture(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t n = 0; n < size; ++n) bytes[n] = static_cast<uint8_t>(64 + n % 61);
  return bytes;
}

TEST_F(HardeningPicturesTest, PictureThatCannotBeOpenedGivesBlack) {
  struct Fault {
    const char* what;
    std::function<void(const char*)> make;
  };
  const std::vector<Fault> faults = {
      {"absent", [](const char*) {}},
      {"a folder", [](const char* name) { ASSERT_EQ(::mkdir(name, 0755), 0); }},
      {"a named pipe", [](const char* name) { ASSERT_EQ(::mkfifo(name, 0644), 0); }},
      {"unreadable",
       [](const char* name) {
         WriteFileBytes(name, Picture(PictureBytes));
         ASSERT_EQ(::chmod(name, 0), 0);
       }},
      {"write-only",
       [](const char* name) {
         WriteFileBytes(name, Picture(PictureBytes));
         ASSERT_EQ(::chmod(name, 0200), 0);
       }},
      // The open asks for writing too, as the game's always has.
      {"read-only",
       [](const char* name) {
         WriteFileBytes(name, Picture(PictureBytes));
         ASSERT_EQ(::chmod(name, 0444), 0);
       }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    for (const char* name : PictureNames) {
      std::filesystem::remove_all(name);
      fault.make(name);
    }
    const std::vector<std::string> before = Listing();
    FillScreen();
    alarm(HangSeconds);
    LoadBackground();
    alarm(0);
    ExpectBackground({});
    EXPECT_EQ(Listing(), before);
  }
}

TEST_F(HardeningPicturesTest, PictureOfAWholeScreenOrMoreIsShown) {
  for (const size_t size : {size_t{PictureBytes}, size_t{PictureBytes + 1}, size_t{200000}}) {
    SCOPED_TRACE(size);
    for (const char* name : PictureNames) WriteFileBytes(name, Picture(size));
    FillScreen();
    LoadBackground();
    ExpectBackground(Picture(PictureBytes));
  }
  // A read-only folder does not matter: the picture is only read.
  ASSERT_EQ(::chmod(".", 0555), 0);
  FillScreen();
  LoadBackground();
  ExpectBackground(Picture(PictureBytes));
}

TEST_F(HardeningPicturesTest, EmptyOrShortPictureStopsWithReadError) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{PictureBytes - 1}}) {
    SCOPED_TRACE(size);
    for (const char* name : PictureNames) WriteFileBytes(name, Picture(size));
    const std::vector<std::string> before = Listing();
    EXPECT_EXIT(LoadBackground(), ::testing::ExitedWithCode(ErrorDiskRead),
                "^Runtime error 100 at LoadBackground\\.\n"
                "jewelwell: back[1-5]\\.pic: the file ends inside a record\n$");
    EXPECT_EQ(Listing(), before);
  }
}

}  // namespace
}  // namespace jw
