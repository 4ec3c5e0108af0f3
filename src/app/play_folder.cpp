#include "app/play_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "screen/background.h"

namespace jw::app {

namespace fs = std::filesystem;

namespace {

constexpr char FolderName[] = "jewelwell";
constexpr char DataUnderHome[] = ".local/share";
constexpr char BuildTreePictures[] = "pictures";
constexpr mode_t PictureMode = 0644;  // less what the umask takes away
constexpr size_t CopyChunk = 64 * 1024;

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

// Writes all of from into fd; false with errno set on a failure.
bool CopyInto(int from, int to) {
  char buffer[CopyChunk];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return false;
      done += put;
    }
  }
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Copies from to a temporary file beside to, then links it to its name, which fails rather than
// replace a file the player made meanwhile. Empty when done (or when the name is taken), else
// why not.
std::string CopyPicture(const fs::path& from, const fs::path& to) {
  const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return "cannot read " + from.string() + ": " + Errno();
  std::string temporary = to.string() + ".XXXXXX";
  const int target = mkostemp(temporary.data(), O_CLOEXEC);
  if (target < 0) {
    const std::string why = "cannot write in " + to.parent_path().string() + ": " + Errno();
    close(source);
    return why;
  }
  std::string why;
  if (!CopyInto(source, target) || fchmod(target, PictureMode & ~Umask()) != 0 ||
      fsync(target) != 0) {
    why = "cannot copy " + from.string() + " to " + to.string() + ": " + Errno();
  }
  close(source);
  if (close(target) != 0 && why.empty()) why = "cannot write " + to.string() + ": " + Errno();
  if (why.empty() && link(temporary.c_str(), to.c_str()) != 0 && errno != EEXIST) {
    why = "cannot write " + to.string() + ": " + Errno();
  }
  unlink(temporary.c_str());
  return why;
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

}  // namespace jw::app
