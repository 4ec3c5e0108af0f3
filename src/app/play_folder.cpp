#include "app/play_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "app/app_system.h"
#include "platform/file_writer.h"
#include "platform/path_text.h"
#include "screen/background.h"

namespace jw::app {

namespace fs = std::filesystem;

namespace {

constexpr char FolderName[] = "jewelwell";
constexpr char DataUnderHome[] = ".local/share";
constexpr char BuildTreePictures[] = "pictures";
constexpr mode_t PictureMode = 0644;  // less what the umask takes away
constexpr size_t CopyChunk = 64 * 1024;
// Long enough for another game's table rewrite; without the lock the copies are still made,
// and only the clean-up waits for the next start.
constexpr double CopyLockSeconds = 10;

bool Absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

bool HoldsPictures(const fs::path& folder) {
  std::error_code ignored;
  for (const char* name : PictureNames) {
    if (fs::is_regular_file(folder / name, ignored)) return true;
  }
  return false;
}

std::string Errno() {
  return std::strerror(errno);
}

// Copies from to a temporary file beside to, which takes the name only while it is free: a
// file the player made meanwhile is never replaced. Empty when done (or when the name is
// taken), else why not.
std::string CopyPicture(const fs::path& from, const fs::path& to) {
  struct stat info;
  std::string why;
  const int source = OpenPlainFile(PathText(from), &info, &why);
  if (source < 0) return "cannot read " + PathText(from) + ": " + why;
  FileWriter copy;
  int error = 0;
  if (!copy.Open(PathText(to), &why, &error, PictureMode)) {
    close(source);
    return "cannot write in " + PathText(to.parent_path()) + ": " + why;
  }
  char buffer[CopyChunk];
  for (;;) {
    const ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got > 0 && !copy.WriteAll(buffer, static_cast<size_t>(got)))) {
      why = "cannot copy " + PathText(from) + " to " + PathText(to) + ": " + Errno();
      close(source);
      return why;
    }
    if (got == 0) break;
  }
  close(source);
  if (!copy.CommitIfAbsent(/*sync=*/true, &why, &error) && error != EEXIST) {
    return "cannot write " + PathText(to) + ": " + why;
  }
  return {};
}

}  // namespace

std::optional<fs::path> PlayFolderPath(const char* xdgDataHome, const char* home,
                                       std::string* why) {
  if (Absolute(xdgDataHome)) return fs::path(xdgDataHome) / FolderName;
  if (Absolute(home)) return fs::path(home) / DataUnderHome / FolderName;
  *why = "neither XDG_DATA_HOME nor HOME names an absolute folder; --dir DIR names one";
  return std::nullopt;
}

std::optional<fs::path> FindInstalledPictures(const fs::path& exe, const fs::path& fromGames) {
  const fs::path beside = exe.parent_path();
  for (const fs::path& folder : {beside / fromGames, beside / BuildTreePictures}) {
    if (HoldsPictures(folder)) return folder.lexically_normal();
  }
  return std::nullopt;
}

bool PreparePlayFolder(const fs::path& folder, const std::optional<fs::path>& pictures,
                       std::vector<std::string>* warnings, std::string* why) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder, error)) {
    *why = "cannot make " + PathText(folder) + ": " +
           (error ? error.message() : std::string("it is a file, not a folder"));
    return false;
  }
  // Under the folder's lock, which every writer of its files takes: what a run killed while
  // copying left goes first, and two first starts at once do not take each other's copies.
  FolderLock lock;
  int lockError = 0;
  const bool locked = lock.TakeFolder(PathText(folder), CopyLockSeconds, &lockError);
  for (const char* name : PictureNames) {
    if (locked) RemoveStaleTemps(PathText(folder / name));
  }
  if (!pictures) return true;
  for (const char* name : PictureNames) {
    const fs::path from = *pictures / name;
    const fs::path to = folder / name;
    if (NameTaken(to) || !fs::is_regular_file(from, error)) continue;
    if (std::string failed = CopyPicture(from, to); !failed.empty()) {
      warnings->push_back(std::move(failed));
    }
  }
  return true;
}

bool EnterPlayersFolder(const fs::path& program, const fs::path& fromGames, Say say) {
  std::string why;
  const auto folder = PlayersFolder(&why);
  if (!folder) {
    say("no folder to play in", why);
    return false;
  }
  const auto pictures = FindInstalledPictures(program, fromGames);
  std::vector<std::string> warnings;
  if (!PreparePlayFolder(*folder, pictures, &warnings, &why)) {
    say("cannot make the folder to play in", why);
    return false;
  }
  for (const std::string& warning : warnings) say("a picture was not copied", warning);
  if (!pictures) {
    say("no pictures to copy into " + PathText(*folder),
        "none beside " + PathText(program.parent_path()) + " in " + PathText(fromGames) +
            " or pictures");
  }
  if (!EnterFolder(*folder, &why)) {
    say("cannot play in " + PathText(*folder), why);
    return false;
  }
  return true;
}

}  // namespace jw::app
