#include "app/play_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/file_writer.h"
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
  const int source = OpenPlainFile(from, &info, &why);
  if (source < 0) return "cannot read " + from.string() + ": " + why;
  FileWriter copy;
  int error = 0;
  if (!copy.Open(to, &why, &error, PictureMode)) {
    close(source);
    return "cannot write in " + to.parent_path().string() + ": " + why;
  }
  char buffer[CopyChunk];
  for (;;) {
    const ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got > 0 && !copy.WriteAll(buffer, static_cast<size_t>(got)))) {
      why = "cannot copy " + from.string() + " to " + to.string() + ": " + Errno();
      close(source);
      return why;
    }
    if (got == 0) break;
  }
  close(source);
  if (!copy.CommitIfAbsent(/*sync=*/true, &why, &error) && error != EEXIST) {
    return "cannot write " + to.string() + ": " + why;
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
    *why = "cannot make " + folder.string() + ": " +
           (error ? error.message() : std::string("it is a file, not a folder"));
    return false;
  }
  // Under the folder's lock, which every writer of its files takes: what a run killed while
  // copying left goes first, and two first starts at once do not take each other's copies.
  FolderLock lock;
  int lockError = 0;
  const bool locked = lock.TakeFolder(folder, CopyLockSeconds, &lockError);
  for (const char* name : PictureNames) {
    if (locked) RemoveStaleTemps(folder / name);
  }
  if (!pictures) return true;
  for (const char* name : PictureNames) {
    const fs::path from = *pictures / name;
    const fs::path to = folder / name;
    struct stat info;
    if (lstat(to.c_str(), &info) == 0 || !fs::is_regular_file(from, error)) continue;
    if (std::string failed = CopyPicture(from, to); !failed.empty()) {
      warnings->push_back(std::move(failed));
    }
  }
  return true;
}

namespace {

const char* HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user ? user->pw_dir : nullptr;
}

}  // namespace

std::optional<fs::path> PlayersFolder(std::string* why) {
  return PlayFolderPath(std::getenv("XDG_DATA_HOME"), HomeFolder(), why);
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
    say("no pictures to copy into " + folder->string(),
        "none beside " + program.parent_path().string() + " in " + fromGames.string() +
            " or pictures");
  }
  if (chdir(folder->c_str()) != 0) {
    say("cannot play in " + folder->string(), Errno());
    return false;
  }
  return true;
}

std::string CurrentFolder() {
  char here[PATH_MAX];
  return getcwd(here, sizeof here) ? here : std::string();
}

}  // namespace jw::app
