#include "platform/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace jw {

int (*FileWriterSync)(int fd) = ::fsync;
SharedFolderLock FolderLockShared;

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;
// The temporary file is the target's name, ".new-" and six letters: a name of its own, so that
// the clean-up never takes a file of the player's.
constexpr char TempTag[] = ".new-";
constexpr char TempSuffix[] = ".new-XXXXXX";
constexpr size_t TempLetters = 6;
constexpr long LockRetryNs = 10'000'000;

timespec runStart = [] {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Refuse(std::string* why, int* error, int number, const std::string& text) {
  *why = text;
  *error = number;
  return false;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool FindWriteTarget(const std::string& path, WriteTarget* target, std::string* why, int* error) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno != ENOENT) return Refuse(why, error, errno, std::strerror(errno));
      *target = {at, false, NewFileMode()};
      return true;
    }
    if (S_ISLNK(info.st_mode)) {
      if (hops == MaxLinkHops) return Refuse(why, error, ELOOP, std::strerror(ELOOP));
      char link[PATH_MAX];
      const ssize_t length = ::readlink(at.c_str(), link, sizeof link - 1);
      if (length < 0) return Refuse(why, error, errno, std::strerror(errno));
      link[length] = '\0';
      at = link[0] == '/' || at.find('/') == std::string::npos ? std::string(link)
                                                               : FolderOf(at) + "/" + link;
      continue;
    }
    if (!S_ISREG(info.st_mode)) {
      return Refuse(why, error, EACCES, "not a regular file");
    }
    if (info.st_nlink > 1) {
      return Refuse(why, error, EACCES,
                    "has " + std::to_string(info.st_nlink) +
                        " hard links; replacing it would split them, so it is left as it is");
    }
    *target = {at, true, static_cast<mode_t>(info.st_mode & 07777)};
    return true;
  }
}

bool FileWriter::Open(const std::string& path, std::string* why, int* error) {
  Abandon();
  if (!FindWriteTarget(path, &target_, why, error)) return false;
  std::string temp = target_.path + TempSuffix;
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Refuse(why, error, errno, std::strerror(errno));
  fd_ = fd;
  temp_ = temp;
  // mkstemp makes the file private; it takes the old file's mode, or an ordinary new file's.
  ::fchmod(fd_, target_.mode);
  return true;
}

bool FileWriter::WriteAll(const void* bytes, size_t size) {
  const auto* at = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool FileWriter::Commit(bool sync, std::string* why, int* error) {
  auto fail = [&](int number) {
    Abandon();
    return Refuse(why, error, number, std::strerror(number));
  };
  if (sync && FileWriterSync(fd_) != 0) return fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(errno);
  if (::rename(temp_.c_str(), target_.path.c_str()) != 0) return fail(errno);
  temp_.clear();
  if (sync) {
    const int folder = ::open(FolderOf(target_.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      FileWriterSync(folder);
      ::close(folder);
    }
  }
  return true;
}

void FileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool ReplaceFile(const std::string& path, const void* bytes, size_t size, std::string* why) {
  FileWriter writer;
  int error = 0;
  if (!writer.Open(path, why, &error)) return false;
  if (!writer.WriteAll(bytes, size)) {
    *why = std::strerror(errno);
    return false;
  }
  return writer.Commit(/*sync=*/true, why, &error);
}

bool FolderLock::Take(const std::string& path, double seconds, int* error) {
  Release();
  WriteTarget target;
  std::string why;
  const std::string folder =
      FindWriteTarget(path, &target, &why, error) ? FolderOf(target.path) : FolderOf(path);
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = errno;
    return false;
  }
  const long tries = static_cast<long>(seconds * 1e9 / LockRetryNs) + 1;
  for (long k = 0; k < tries; ++k) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (!FolderLockShared.take) return true;
      shared_ = FolderLockShared.take(seconds, error);
      if (shared_) return true;
      Release();
      return false;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    const timespec pause{0, LockRetryNs};
    ::nanosleep(&pause, nullptr);
  }
  *error = errno == EWOULDBLOCK ? 0 : errno;
  Release();
  return false;
}

void FolderLock::Release() {
  if (shared_) FolderLockShared.release();
  shared_ = false;
  if (fd_ >= 0) ::close(fd_);  // closing the folder lets the lock go
  fd_ = -1;
}

void RemoveStaleTemps(const std::string& path) {
  WriteTarget target;
  std::string why;
  int error = 0;
  const std::string file = FindWriteTarget(path, &target, &why, &error) ? target.path : path;
  const std::string folder = FolderOf(file), prefix = NameOf(file) + TempTag;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + TempLetters || name.compare(0, prefix.size(), prefix) != 0 ||
        !std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
      continue;
    }
    const std::string stale = folder + "/" + name;
    struct stat info;
    if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        Before(info.st_mtim, runStart)) {
      ::unlink(stale.c_str());
    }
  }
  ::closedir(dir);
}

void MarkRunStart() {
  ::clock_gettime(CLOCK_REALTIME, &runStart);
}

std::string Printable(const std::string& text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 32 && byte < 127) {
      shown += c;
    } else {
      shown += "\\x";
      shown += Hex[byte >> 4];
      shown += Hex[byte & 15];
    }
  }
  return shown;
}

}  // namespace jw
