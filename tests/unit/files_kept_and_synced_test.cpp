// The pictures are read once and kept while their files stay the same, so a picture replaced
// between games must show in the next one; and the table's rewrite waits for the disk
// everywhere but in a replay's private folder, which is removed at exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/replay_folder.h"
#include "platform/file_writer.h"
#include "platform/record_file.h"
#include "platform/services.h"
#include "replay/replay_script.h"
#include "screen/background.h"
#include "screen/frame_buffer.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

const char* const PictureNames[] = {"back1.pic", "back2.pic", "back3.pic", "back4.pic",
                                    "back5.pic"};

class KeptPicturesTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ForgetPictures();
    BuildScreenMask();
  }
  void TearDown() override {
    ForgetPictures();
    TempDirTest::TearDown();
  }
  // The colour of a free pixel after a game's background is painted.
  static uint8_t Shown() {
    LoadBackground();
    return video.FrameBuffer[0 + ScreenWidth * 199];  // (0, 199): left of the well, below it
  }
  static void WriteAll(uint8_t colour) {
    for (const char* name : PictureNames) WriteFileBytes(name, std::vector<uint8_t>(64000, colour));
  }
};

TEST_F(KeptPicturesTest, APictureReplacedBetweenGamesShowsInTheNext) {
  WriteAll(10);
  EXPECT_EQ(Shown(), 10);
  EXPECT_EQ(Shown(), 10);  // kept

  // Replaced the way copying a new file over it does: a new file under the old name.
  for (const char* name : PictureNames) {
    WriteFileBytes("new.pic", std::vector<uint8_t>(64000, 20));
    std::filesystem::rename("new.pic", name);
  }
  EXPECT_EQ(Shown(), 20);

  // Rewritten in place, the same size, as an editor saves it a moment later.
  for (const char* name : PictureNames) {
    struct stat before;
    ASSERT_EQ(::stat(name, &before), 0);
    WriteFileBytes(name, std::vector<uint8_t>(64000, 30));
    const timespec later[2] = {{before.st_atim.tv_sec + 2, 0}, {before.st_mtim.tv_sec + 2, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name, later, 0), 0);
  }
  EXPECT_EQ(Shown(), 30);

  // Made read-only: refused as the game always refused it, so black.
  for (const char* name : PictureNames) ASSERT_EQ(::chmod(name, 0444), 0);
  EXPECT_EQ(Shown(), 0);

  // Removed: black, and a picture put back is read again.
  for (const char* name : PictureNames) std::filesystem::remove(name);
  EXPECT_EQ(Shown(), 0);
  WriteAll(40);
  EXPECT_EQ(Shown(), 40);
}

// In a replay's private folder nothing but the game touches the pictures: each is read once, and
// not looked at again until the folder is another one.
TEST_F(KeptPicturesTest, WhereFilesAreKeptInMemoryAPictureIsReadOnce) {
  KeepRecordFilesInMemory(true);
  // Each picture its own colour, 11 to 15, until every one has been shown (and read).
  for (int k = 0; k < 5; ++k) {
    WriteFileBytes(PictureNames[k], std::vector<uint8_t>(64000, static_cast<uint8_t>(11 + k)));
  }
  std::set<uint8_t> shown;
  for (int game = 0; game < 500 && shown.size() < 5; ++game) shown.insert(Shown());
  ASSERT_EQ(shown, (std::set<uint8_t>{11, 12, 13, 14, 15}));
  for (const char* name : PictureNames) {
    WriteFileBytes("new.pic", std::vector<uint8_t>(64000, 20));
    std::filesystem::rename("new.pic", name);
  }
  for (int game = 0; game < 20; ++game) EXPECT_NE(Shown(), 20);
  KeepRecordFilesInMemory(true);  // another folder's time
  EXPECT_EQ(Shown(), 20);
  KeepRecordFilesInMemory(false);
  WriteAll(30);
  EXPECT_EQ(Shown(), 30);
}

// A picture read while no frame is seen (a headless replay without snapshots) is kept as its
// file holds it, column by column; a seen frame turns it into rows first.
TEST_F(KeptPicturesTest, APictureReadForAnUnseenFrameShowsRightOnceSeen) {
  std::vector<uint8_t> columns(64000, 60);
  columns[199] = 50;  // column 0's last row: the pixel Shown() looks at
  for (const char* name : PictureNames) WriteFileBytes(name, columns);
  video.Unseen = true;
  for (int game = 0; game < 200; ++game) LoadBackground();  // each of the five, many times over
  video.Unseen = false;
  for (int game = 0; game < 20; ++game) EXPECT_EQ(Shown(), 50);
}

int syncs = 0;
int CountingSync(int) {
  ++syncs;
  return 0;
}

// Makes a replay's folder for the script's text in the test's own folder, and enters it.
void EnterReplayFolderHere(const char* text) {
  const char* const tmp = std::getenv("TMPDIR");
  const std::string before = tmp ? tmp : "";
  ASSERT_EQ(::setenv("TMPDIR", std::filesystem::current_path().c_str(), 1), 0);
  ReplayScript script;
  ASSERT_FALSE(ParseReplayScript(text, &script));
  std::string error;
  const bool entered = EnterReplayFolder(script, {}, &error);
  if (tmp) {
    ::setenv("TMPDIR", before.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_TRUE(entered) << error;
}

class TableSyncTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    FileWriterSync = CountingSync;
    syncs = 0;
  }
  void TearDown() override {
    RemoveReplayFolder();
    FileWriterSync = ::fsync;
    TempDirTest::TearDown();
  }
  // Rewrites the table with one record of byte, as the game does at the end of a game.
  static void RewriteTable(uint8_t byte) {
    RecordFile file(4);
    file.Create("Kel.His", "UpdateHighScores");
    const uint8_t record[4] = {byte, byte, byte, byte};
    file.Write(record, "UpdateHighScores");
    file.Close("UpdateHighScores");
  }
  // The table as the game reads it.
  static std::vector<uint8_t> GameReadsTable() {
    RecordFile file(4);
    file.OpenExisting("Kel.His");
    if (file.IoResult() != 0) return {};
    std::vector<uint8_t> bytes;
    while (!file.AtEnd("ShowTopTen")) {
      uint8_t record[4];
      file.Read(record, "ShowTopTen");
      bytes.insert(bytes.end(), record, record + 4);
    }
    file.Close("ShowTopTen");
    return bytes;
  }
  static void ExpectTable(uint8_t byte) {
    EXPECT_EQ(ReadFileBytes("Kel.His"), std::vector<uint8_t>(4, byte));
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_TRUE(entry.path().filename() == "Kel.His") << entry.path();  // no temporary left
    }
  }
};

TEST_F(TableSyncTest, OnlyTheReplayFolderKeepsTheTableInMemory) {
  RewriteTable(1);
  EXPECT_EQ(syncs, 2);  // the file, then the folder that renamed it
  ExpectTable(1);

  const std::filesystem::path here = std::filesystem::current_path();
  ASSERT_NO_FATAL_FAILURE(EnterReplayFolderHere("file Kel.His bytes 07070707\n"));
  ASSERT_NE(std::filesystem::current_path(), here);
  syncs = 0;
  EXPECT_EQ(GameReadsTable(), std::vector<uint8_t>(4, 7));
  RewriteTable(2);
  EXPECT_EQ(GameReadsTable(), std::vector<uint8_t>(4, 2));
  RewriteTable(3);
  EXPECT_EQ(syncs, 0);
  EXPECT_EQ(GameReadsTable(), std::vector<uint8_t>(4, 3));
  ExpectTable(7);  // the file stays as the folder was made: nothing goes to the disk

  // Outside it, every rewrite goes to the disk again, and nothing kept is seen.
  RemoveReplayFolder();
  std::filesystem::current_path(here);
  EXPECT_EQ(GameReadsTable(), std::vector<uint8_t>(4, 1));
  RewriteTable(4);
  EXPECT_EQ(syncs, 2);
  ExpectTable(4);
}

// A table that ends inside a record stops the game the same way kept in memory as on the disk.
TEST_F(TableSyncTest, AShortTableKeptInMemoryStopsAsOnTheDisk) {
  WriteFileBytes("Kel.His", std::vector<uint8_t>(6, 1));
  for (const bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on the disk");
    KeepRecordFilesInMemory(inMemory);
    RecordFile file(4);
    file.OpenExisting("Kel.His");
    ASSERT_EQ(file.IoResult(), 0);
    uint8_t record[4];
    file.Read(record, "ShowTopTen");
    EXPECT_FALSE(file.AtEnd("ShowTopTen"));
    EXPECT_EXIT(file.Read(record, "ShowTopTen"), ::testing::ExitedWithCode(ErrorDiskRead),
                "^Runtime error 100 at ShowTopTen\\.\njewelwell: Kel\\.His: the file ends "
                "inside a record\n$");
  }
  KeepRecordFilesInMemory(false);
}

class ReplayFolderTest : public test::TempDirTest {
 protected:
  void TearDown() override {
    RemoveReplayFolder();
    TempDirTest::TearDown();
  }
};

// The folder's own pictures go into a replay's folder as second names of the same files, where
// the system allows (no copy to write and remove at every replay's start); one longer than the
// game reads is copied, as much as it reads. Either way the player's files are left as they were,
// each with its one name again once the replay's folder goes.
TEST_F(ReplayFolderTest, ThePicturesAreNamedAgainOrCopiedAndLeftAsTheyWere) {
  const std::vector<uint8_t> picture(64000, 5), longer(64100, 6);
  WriteFileBytes("back1.pic", picture);
  WriteFileBytes("back2.pic", longer);
  const std::filesystem::path here = std::filesystem::current_path();
  ASSERT_NO_FATAL_FAILURE(EnterReplayFolderHere("wait 1\n"));
  ASSERT_NE(std::filesystem::current_path(), here);
  EXPECT_EQ(ReadFileBytes("back1.pic"), picture);
  EXPECT_EQ(ReadFileBytes("back2.pic"), std::vector<uint8_t>(64000, 6));
  struct stat theirs, ours;
  ASSERT_EQ(::stat((here / "back2.pic").c_str(), &theirs), 0);
  ASSERT_EQ(::stat("back2.pic", &ours), 0);
  EXPECT_NE(theirs.st_ino, ours.st_ino);
  ASSERT_EQ(::stat((here / "back1.pic").c_str(), &theirs), 0);
  ASSERT_EQ(::stat("back1.pic", &ours), 0);
  const bool named = theirs.st_ino == ours.st_ino;
  EXPECT_EQ(theirs.st_nlink, named ? 2u : 1u);

  RemoveReplayFolder();
  std::filesystem::current_path(here);
  EXPECT_EQ(ReadFileBytes("back1.pic"), picture);
  EXPECT_EQ(ReadFileBytes("back2.pic"), longer);
  ASSERT_EQ(::stat("back1.pic", &theirs), 0);
  EXPECT_EQ(theirs.st_nlink, 1u);
  if (!named) GTEST_SKIP() << "this system gave the picture no second name: it was copied";
}

}  // namespace
}  // namespace jw
