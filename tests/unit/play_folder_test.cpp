// The player's own folder: where it is, where the installed pictures are found, and that making
// it copies the game's pictures in without ever replacing one of the player's.
#include "app/play_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/file_writer.h"
#include "support/temp_dir.h"

namespace jw::app {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// One setting of the two environment variables and the folder it should give. A null variable is
// unset, which must come out the same as an empty one.
struct PathCase {
  const char* xdg;
  const char* home;
  const char* folder;  // nullptr: no folder
};

// XDG_DATA_HOME counts only when it is an absolute path; otherwise .local/share under HOME is
// used, and HOME must be absolute too. With neither there is no folder, even for the relative pair
// "data" and "home".
TEST(PlayFolderPathTest, FollowsXdgDataHomeThenHome) {
  const PathCase cases[] = {
      {"/data", "/home/p", "/data/jewelwell"},
      {nullptr, "/home/p", "/home/p/.local/share/jewelwell"},
      {"", "/home/p", "/home/p/.local/share/jewelwell"},
      {"relative/data", "/home/p", "/home/p/.local/share/jewelwell"},
      {"/data", nullptr, "/data/jewelwell"},
      {nullptr, nullptr, nullptr},
      {"", "", nullptr},
      {"data", "home", nullptr},
  };
  for (const PathCase& c : cases) {
    // A std::string cannot be built from a null pointer, so unset variables are given a text of
    // their own.
    SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    std::string why;
    const auto folder = PlayFolderPath(c.xdg, c.home, &why);
    if (c.folder) {
      ASSERT_TRUE(folder.has_value());
      EXPECT_EQ(folder->string(), c.folder);
    } else {
      EXPECT_FALSE(folder.has_value());
      // With no folder to offer, the message must tell the player of the option that names one.
      EXPECT_NE(why.find("--dir"), std::string::npos) << why;
    }
  }
}

class PlayFolderTest : public test::TempDirTest {
 protected:
  // A picture file whose bytes say where it came from.
  static void Picture(const fs::path& path, const std::string& content) {
    // Makes the parent folders as needed, so a test can name any place at once. An existing file
    // is overwritten, which lets a test change a picture later.
    fs::create_directories(path.parent_path());
    WriteFileBytes(path.string(), {content.begin(), content.end()});
  }
  static std::string Content(const fs::path& path) {
    const auto bytes = ReadFileBytes(path.string());
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(PlayFolderTest, FindsThePicturesOfAnInstalledOrBuiltGame) {
  Picture("usr/share/games/jewelwell/back1.pic", "installed");
  Picture("build/pictures/back4.pic", "built");
  // The relative path climbs out of the program's folder with "..", which the system can follow
  // only if that folder exists. The program file itself is never created.
  fs::create_directories("usr/games");
  fs::create_directories("empty/games");
  const fs::path fromGames = "../share/games/jewelwell";
  // From usr/games, "../share/games/jewelwell" leads to usr/share/games/jewelwell. For a built
  // game that path leads nowhere, and the pictures folder beside the program is taken. A single
  // picture is enough to recognise either: back1 in one, back4 in the other.
  EXPECT_EQ(FindInstalledPictures(dir_ / "usr/games/jewelwell", fromGames),
            dir_ / "usr/share/games/jewelwell");
  EXPECT_EQ(FindInstalledPictures(dir_ / "build/jewelwell", fromGames), dir_ / "build/pictures");
  EXPECT_EQ(FindInstalledPictures(dir_ / "empty/games/jewelwell", fromGames), std::nullopt);
  // A moved prefix is found where it now is.
  fs::rename("usr", "opt");
  EXPECT_EQ(FindInstalledPictures(dir_ / "opt/games/jewelwell", fromGames),
            dir_ / "opt/share/games/jewelwell");
}

TEST_F(PlayFolderTest, FirstStartMakesTheFolderWithEveryPicture) {
  for (int n = 1; n <= 5; ++n) Picture("installed/back" + std::to_string(n) + ".pic", "ours");
  Picture("installed/other.txt", "not a picture");
  std::vector<std::string> warnings;
  std::string why;
  // None of the three folder levels exists yet, so the call must make the parents as well.
  ASSERT_TRUE(PreparePlayFolder("data/deep/jewelwell", dir_ / "installed", &warnings, &why)) << why;
  EXPECT_TRUE(warnings.empty());
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(Content("data/deep/jewelwell/back" + std::to_string(n) + ".pic"), "ours");
  }
  EXPECT_FALSE(fs::exists("data/deep/jewelwell/other.txt"));
  // Nothing half-made is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator("data/deep/jewelwell"), {}), 5);
}

TEST_F(PlayFolderTest, ThePlayersOwnPicturesAndLinksStay) {
  for (int n = 1; n <= 5; ++n) Picture("installed/back" + std::to_string(n) + ".pic", "ours");
  Picture("play/back2.pic", "the player's");
  // The link points at nothing. A plain existence check follows links and would call the name
  // free, so the link itself has to be noticed or a copy would replace it.
  fs::create_symlink("nowhere.pic", "play/back3.pic");
  Picture("play/Kel.His", "the table");
  std::vector<std::string> warnings;
  std::string why;
  ASSERT_TRUE(PreparePlayFolder("play", dir_ / "installed", &warnings, &why)) << why;
  EXPECT_EQ(Content("play/back2.pic"), "the player's");
  EXPECT_TRUE(fs::is_symlink("play/back3.pic"));
  EXPECT_EQ(fs::read_symlink("play/back3.pic"), "nowhere.pic");
  EXPECT_EQ(Content("play/Kel.His"), "the table");
  EXPECT_EQ(Content("play/back1.pic"), "ours");
  EXPECT_EQ(Content("play/back5.pic"), "ours");
  // A second start copies nothing over the pictures the first one left.
  Picture("play/back1.pic", "changed by the player");
  ASSERT_TRUE(PreparePlayFolder("play", dir_ / "installed", &warnings, &why)) << why;
  EXPECT_EQ(Content("play/back1.pic"), "changed by the player");
}

// A first start killed while it copies leaves the copy's temporary file; the next start
// removes it (under the folder's lock, as the table's are), copies the picture whole, and
// leaves a newer temporary file (another start's, being written) and look-alikes alone.
TEST_F(PlayFolderTest, ACopyLeftByAKilledFirstStartIsRemovedByTheNext) {
  for (int n = 1; n <= 5; ++n) Picture("installed/back" + std::to_string(n) + ".pic", "ours");
  // The first start runs in a child process, so that ending it and replacing its sync function
  // leave the test's own process untouched.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // _exit runs no destructors or exit handlers, so nothing tidies up the temporary file, just as
    // when a process is killed.
    FileWriterSync = [](int) -> int { ::_exit(9); };  // killed once the first copy is written
    std::vector<std::string> warnings;
    std::string why;
    PreparePlayFolder("play", dir_ / "installed", &warnings, &why);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Code 9 proves that the child stopped inside the sync call; 0 would mean it had finished
  // without reaching it.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator("play")) left.push_back(entry.path().filename());
  // The child dies before the first copy gets its final name, so the folder holds that one
  // temporary file and no picture.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("back1.pic.new-", 0), 0u) << left[0];
  // Both are older than the next start, so only their names can save them: one lacks the ".new-"
  // part, and the other ends in three characters where the newer file below has six.
  for (const char* keep : {"back1.pic.backup", "back2.pic.new-abc"})
    Picture("play/" + std::string(keep), "mine");
  // The pauses on both sides of the mark keep file times clearly before or after it, even where
  // the file system's clock is coarse.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  MarkRunStart();  // the next start
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // This name has the full form of a temporary file, so it is kept for its age alone: it was
  // written after the start was marked.
  Picture("play/back3.pic.new-Zz9Yy8", "being written");
  std::vector<std::string> warnings;
  std::string why;
  ASSERT_TRUE(PreparePlayFolder("play", dir_ / "installed", &warnings, &why)) << why;
  EXPECT_FALSE(fs::exists("play/" + left[0]));
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Content("play/back" + std::to_string(n) + ".pic"), "ours");
  for (const char* keep : {"back1.pic.backup", "back2.pic.new-abc", "back3.pic.new-Zz9Yy8"}) {
    EXPECT_TRUE(fs::exists("play/" + std::string(keep))) << keep;
  }
}

TEST_F(PlayFolderTest, WithoutInstalledPicturesTheFolderIsStillMade) {
  std::vector<std::string> warnings;
  std::string why;
  // Having no installed pictures is no failure and not even worth a warning; the game can play
  // without them.
  ASSERT_TRUE(PreparePlayFolder("play", std::nullopt, &warnings, &why)) << why;
  EXPECT_TRUE(fs::is_directory("play"));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(PlayFolderTest, AFileInTheWayIsAClearError) {
  Picture("data/jewelwell", "a file");
  std::vector<std::string> warnings;
  std::string why;
  // A plain file stands where the folder should be. The call must fail, name the path and leave
  // the file as it was.
  EXPECT_FALSE(PreparePlayFolder("data/jewelwell", std::nullopt, &warnings, &why));
  EXPECT_NE(why.find("data/jewelwell"), std::string::npos) << why;
  EXPECT_EQ(Content("data/jewelwell"), "a file");
}

TEST_F(PlayFolderTest, AFolderThatRefusesACopyWarnsAndPlaysOn) {
  // Permissions do not hold root back, so the refusal this test needs could not happen.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  Picture("installed/back1.pic", "ours");
  fs::create_directories("play");
  // Without write permission the folder can still be listed and entered, but no file can be made
  // in it.
  fs::permissions("play", fs::perms::owner_read | fs::perms::owner_exec);
  std::vector<std::string> warnings;
  std::string why;
  EXPECT_TRUE(PreparePlayFolder("play", dir_ / "installed", &warnings, &why)) << why;
  // Write permission comes back before the ASSERT below, which could otherwise leave the test with
  // the folder still read-only.
  fs::permissions("play", fs::perms::owner_all);
  // One picture was installed and could not be copied, so there is exactly one warning, while the
  // call above still reports success.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("play"), std::string::npos) << warnings[0];
  EXPECT_FALSE(fs::exists("play/back1.pic"));
}

}  // namespace
}  // namespace jw::app
