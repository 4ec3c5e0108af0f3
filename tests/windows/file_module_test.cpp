// The file module's promises on Windows, with Windows' own means (platform/windows/): a file is
// replaced whole and leaves nothing behind, a file of the player's that appears meanwhile is
// never replaced, files of several names are refused (and read-only ones by the table), two games
// take turns at a folder, a second recorder is refused, names of any letters work, a way out
// removes what is half-written, and a replay's folder names the player's pictures again.
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/replay_folder.h"
#include "platform/file_writer.h"
#include "platform/path_text.h"
#include "platform/record_file.h"
#include "platform/windows/utf16.h"
#include "replay/replay_script.h"
#include "support/temp_dir.h"

namespace jw {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::WriteFileBytes;

// What the system knows of a file by its name: which file it is, and how many names it has.
BY_HANDLE_FILE_INFORMATION Identity(const std::filesystem::path& name) {
  BY_HANDLE_FILE_INFORMATION file{};
  const HANDLE handle = ::CreateFileW(name.wstring().c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE) << name;
  if (handle == INVALID_HANDLE_VALUE) return file;
  EXPECT_TRUE(::GetFileInformationByHandle(handle, &file));
  ::CloseHandle(handle);
  return file;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

class WindowsFileTest : public test::TempDirTest {
 protected:
  // The names in the test's folder, as the system lists them.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(L"*", &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
  }

  static std::vector<uint8_t> Read(const std::string& name) {
    struct stat info;
    std::string why;
    const int fd = OpenPlainFile(name, &info, &why);
    EXPECT_GE(fd, 0) << name << ": " << why;
    if (fd < 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    EXPECT_EQ(::_read(fd, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    ::_close(fd);
    return bytes;
  }
};

TEST_F(WindowsFileTest, ReplacesAFileWholeAndLeavesNothingBehind) {
  std::string why;
  ASSERT_TRUE(ReplaceFile("Kel.His", "old", 3, &why)) << why;
  FileStamp before;
  ASSERT_TRUE(StampFile("Kel.His", &before));
  ASSERT_TRUE(ReplaceFile("Kel.His", "the new table", 13, &why)) << why;
  EXPECT_EQ(Read("Kel.His"), Bytes("the new table"));
  EXPECT_EQ(Names(), std::vector<std::string>{"Kel.His"});
  FileStamp after;
  ASSERT_TRUE(StampFile("Kel.His", &after));
  EXPECT_NE(before, after);
}

TEST_F(WindowsFileTest, AFileThatAppearsMeanwhileIsNeverReplaced) {
  FileWriter copy;
  std::string why;
  int error = 0;
  ASSERT_TRUE(copy.Open("back1.pic", &why, &error)) << why;
  ASSERT_TRUE(copy.WriteAll("copy", 4));
  test::WriteFileBytes("back1.pic", Bytes("the player's"));
  EXPECT_FALSE(copy.CommitIfAbsent(/*sync=*/true, &why, &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(Read("back1.pic"), Bytes("the player's"));
  EXPECT_EQ(Names(), std::vector<std::string>{"back1.pic"});
}

TEST_F(WindowsFileTest, RefusesWhatMustNotBeReplaced) {
  test::WriteFileBytes("read-only", Bytes("kept"));
  ASSERT_TRUE(::SetFileAttributesW(L"read-only", FILE_ATTRIBUTE_READONLY));
  test::WriteFileBytes("two names", Bytes("kept"));
  ASSERT_TRUE(::CreateHardLinkW(L"second name", L"two names", nullptr));
  ASSERT_TRUE(::CreateDirectoryW(L"folder", nullptr));
  // The table and the recording refuse all three; the file module's own replacement, as on
  // POSIX, goes over a read-only file (and keeps it read-only), never over the other two.
  struct Case {
    const char* name;
    const char* why;
    bool replaceable;
  };
  for (const Case& refused :
       {Case{"read-only", "Permission denied", true}, Case{"two names", "has 2 hard links", false},
        Case{"folder", "not a regular file", false}}) {
    SCOPED_TRACE(refused.name);
    std::string why;
    EXPECT_TRUE(RewriteRefused(refused.name, &why));
    EXPECT_NE(why.find(refused.why), std::string::npos) << why;
    DeferredFile record;
    int error = 0;
    EXPECT_FALSE(record.Name(refused.name, &why, &error));
    if (!refused.replaceable) {
      EXPECT_FALSE(ReplaceFile(refused.name, "new", 3, &why));
    }
  }
  EXPECT_EQ(Read("two names"), Bytes("kept"));
  EXPECT_EQ(Read("second name"), Bytes("kept"));
  std::string why;
  ASSERT_TRUE(ReplaceFile("read-only", "new", 3, &why)) << why;
  EXPECT_NE(::GetFileAttributesW(L"read-only") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Read("read-only"), Bytes("new"));
  ::SetFileAttributesW(L"read-only", FILE_ATTRIBUTE_NORMAL);  // so the folder can go
}

TEST_F(WindowsFileTest, NamesOfAnyLettersWork) {
  const std::string name =
      "Spiel f\xc3\xbcr J\xc3\xbcrgen \xe2\x98\x85 \xe6\xbc\xa2\xe5\xad\x97.rec";
  std::string why;
  ASSERT_TRUE(ReplaceFile(name, "one", 3, &why)) << why;
  ASSERT_TRUE(ReplaceFile(name, "two", 3, &why)) << why;
  // The system holds the name itself, not its bytes taken as another code page.
  EXPECT_NE(::GetFileAttributesW(L"Spiel f\u00fcr J\u00fcrgen \u2605 \u6f22\u5b57.rec"),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Names(), std::vector<std::string>{name});
  EXPECT_EQ(Read(name), Bytes("two"));
  DeferredFile record;
  int error = 0;
  ASSERT_TRUE(record.Name(name, &why, &error)) << why;
  ASSERT_TRUE(record.Begin(DeferredFile::From::Empty, &why, &error)) << why;
  EXPECT_TRUE(WriteAll(record.Fd(), "recorded", 8));
  ::_close(record.Release());
  EXPECT_EQ(Read(name), Bytes("recorded"));
}

TEST_F(WindowsFileTest, TwoGamesTakeTurnsAtAFolderByAnyOfItsNames) {
  ASSERT_TRUE(::CreateDirectoryW(L"play", nullptr));
  FolderLock first, second;
  int error = -1;
  ASSERT_TRUE(first.TakeFolder("play", 0, &error)) << error;
  // The lock is the folder's, whatever name it is reached by.
  const std::string whole = PathText(dir_ / "play");
  EXPECT_FALSE(second.TakeFolder(whole, 0.05, &error));
  EXPECT_EQ(error, 0);  // not had within the time
  EXPECT_FALSE(second.Take("play\\Kel.His", 0.05, &error));
  first.Release();
  EXPECT_TRUE(second.TakeFolder(whole, 0, &error)) << error;
  // Nothing is added to the player's folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "play"));
}

TEST_F(WindowsFileTest, ASecondRecorderIsRefusedBeforeItEmptiesTheRecording) {
  std::string why;
  int error = 0;
  DeferredFile first, second, late;
  ASSERT_TRUE(first.Name("game.rec", &why, &error)) << why;
  ASSERT_TRUE(late.Name("game.rec", &why, &error)) << why;  // named before the first began
  ASSERT_TRUE(first.Begin(DeferredFile::From::Empty, &why, &error)) << why;
  ASSERT_TRUE(WriteAll(first.Fd(), "key J\n", 6));
  EXPECT_FALSE(second.Name("game.rec", &why, &error));
  EXPECT_EQ(why, "another running game is recording to it");
  EXPECT_FALSE(late.Begin(DeferredFile::From::Empty, &why, &error));
  EXPECT_EQ(error, EBUSY);
  EXPECT_EQ(Read("game.rec"), Bytes("key J\n"));  // readable meanwhile, and whole
}

TEST_F(WindowsFileTest, AWayOutRemovesWhatIsHalfWrittenEvenWhileItIsOpen) {
  // Kept, never abandoned, as at a way out, which removes the file and then ends the process.
  auto* writer = new FileWriter;
  std::string why;
  int error = 0;
  ASSERT_TRUE(writer->Open("Kel.His", &why, &error)) << why;
  ASSERT_TRUE(writer->WriteAll("half", 4));
  RemoveUnfinishedTemps();
  ::_close(writer->Fd());  // as the process's end closes it
  EXPECT_TRUE(Names().empty());
}

// A replay's folder, made in the test's own: the player's picture is the same file there while
// the replay plays, a longer one is copied as far as the game reads, and afterwards both are as
// they were, with one name each.
class WindowsReplayFolderTest : public WindowsFileTest {
 protected:
  void TearDown() override {
    RemoveReplayFolder();
    WindowsFileTest::TearDown();
  }
};

TEST_F(WindowsReplayFolderTest, NamesThePicturesAgainOrCopiesThem) {
  const std::vector<uint8_t> picture(64000, 5), longer(64100, 6);
  WriteFileBytes("back1.pic", picture);
  WriteFileBytes("back2.pic", longer);
  const std::filesystem::path here = std::filesystem::current_path();
  wchar_t tmp[MAX_PATH * 4];
  const DWORD tmpLength = ::GetEnvironmentVariableW(L"TMPDIR", tmp, std::size(tmp));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TMPDIR", here.wstring().c_str()));
  ReplayScript script;
  ASSERT_FALSE(ParseReplayScript("wait 1\n", &script));
  std::string error;
  const bool entered = EnterReplayFolder(script, {}, &error);
  ::SetEnvironmentVariableW(L"TMPDIR", tmpLength > 0 && tmpLength < std::size(tmp) ? tmp : nullptr);
  ASSERT_TRUE(entered) << error;
  ASSERT_NE(std::filesystem::current_path(), here);
  EXPECT_EQ(ReadFileBytes("back1.pic"), picture);
  EXPECT_EQ(ReadFileBytes("back2.pic"), std::vector<uint8_t>(64000, 6));
  EXPECT_TRUE(SameFile(Identity("back1.pic"), Identity(here / "back1.pic")));
  EXPECT_EQ(Identity(here / "back1.pic").nNumberOfLinks, 2u);
  EXPECT_FALSE(SameFile(Identity("back2.pic"), Identity(here / "back2.pic")));

  RemoveReplayFolder();
  std::filesystem::current_path(here);
  EXPECT_EQ(ReadFileBytes("back1.pic"), picture);
  EXPECT_EQ(ReadFileBytes("back2.pic"), longer);
  EXPECT_EQ(Identity("back1.pic").nNumberOfLinks, 1u);
  EXPECT_EQ(Names().size(), 2u) << ::testing::PrintToString(Names());  // the folder went
}

}  // namespace
}  // namespace jw
