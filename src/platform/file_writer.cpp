#include "platform/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace jw {

int (*FileWriterSync)(int fd) = ::fsync;

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;
// The temporary file is the target's name, ".new-" and six letters: a name of its own, so that
// the clean-up never takes a file of the player's.
constexpr char TempTag[] = ".new-";
constexpr char TempSuffix[] = ".new-XXXXXX";
constexpr size_t TempLetters = 6;
constexpr long LockRetryNs = 10'000'000;
// More temporary files than are ever open at once (the table's rewrite and a snapshot).
constexpr int UnfinishedSlots = 4;

timespec runStart = [] {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

// The temporary files of this run not yet renamed, in fixed storage, so that a way out that
// has run out of memory still removes them.
char unfinished[UnfinishedSlots][PATH_MAX];

void NoteUnfinished(const std::string& temp) {
  for (char* slot : unfinished) {
    if (slot[0] == '\0' && temp.size() < PATH_MAX) {
      std::memcpy(slot, temp.c_str(), temp.size() + 1);
      return;
    }
  }
}

void NoteFinished(const std::string& temp) {
  for (char* slot : unfinished) {
    if (temp == slot) slot[0] = '\0';
  }
}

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

bool RefuseErrno(std::string* why, int* error, int number) {
  return Refuse(why, error, number, std::strerror(number));
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Follows path's symbolic links to the file they lead to: its path in *at, and whether it
// exists (with its stat in *info).
bool FollowLinks(const std::string& path, std::string* at, struct stat* info, bool* exists,
                 std::string* why, int* error) {
  *at = path;
  for (int hops = 0;; ++hops) {
    if (::lstat(at->c_str(), info) != 0) {
      if (errno != ENOENT) return RefuseErrno(why, error, errno);
      *exists = false;
      return true;
    }
    if (!S_ISLNK(info->st_mode)) {
      *exists = true;
      return true;
    }
    if (hops == MaxLinkHops) return RefuseErrno(why, error, ELOOP);
    char link[PATH_MAX];
    const ssize_t length = ::readlink(at->c_str(), link, sizeof link - 1);
    if (length < 0) return RefuseErrno(why, error, errno);
    link[length] = '\0';
    *at = link[0] == '/' || at->find('/') == std::string::npos ? std::string(link)
                                                               : FolderOf(*at) + "/" + link;
  }
}

// What a game that records to a file holds on it as long as it runs: a second game that would
// record to it is refused before it empties it.
constexpr char BeingRecorded[] = "another running game is recording to it";

// Whether another program holds the lock a recording takes on the plain file at path (false
// when it cannot be opened to look: Begin looks again).
bool HeldByARecording(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// The stale temporary files of the file called name in folder.
void RemoveStaleTempsIn(const std::string& folder, const std::string& name) {
  const std::string prefix = name + TempTag;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string found = entry->d_name;
    if (found.size() != prefix.size() + TempLetters ||
        found.compare(0, prefix.size(), prefix) != 0 ||
        !std::all_of(found.begin() + static_cast<long>(prefix.size()), found.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
      continue;
    }
    const std::string stale = folder + "/" + found;
    struct stat info;
    if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        Before(info.st_mtim, runStart)) {
      ::unlink(stale.c_str());
    }
  }
  ::closedir(dir);
}

}  // namespace

ssize_t SystemWrite(int fd, const void* bytes, size_t size) {
  return ::write(fd, bytes, size);
}

int OpenWithoutWaiting(const std::string& path, struct stat* info) {
  // Without O_NONBLOCK the open of a pipe would wait for a writer before fstat could look.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 || ::fstat(fd, info) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenPlainFile(const std::string& path, struct stat* info, std::string* why) {
  const int fd = OpenWithoutWaiting(path, info);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(info->st_mode)) {
    ::close(fd);
    *why = "not a regular file";
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool CreateNewFile(const std::string& path, const void* bytes, size_t size, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes, size);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(path.c_str());
    errno = error;
  }
  return written;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool FindWriteTarget(const std::string& path, WriteTarget* target, std::string* why, int* error) {
  std::string at;
  struct stat info;
  bool exists = false;
  if (!FollowLinks(path, &at, &info, &exists, why, error)) return false;
  if (!exists) {
    *target = {at, false, static_cast<mode_t>(0666 & ~Umask())};
    return true;
  }
  if (const std::string refusal = NotPlainFileOfOneName(info); !refusal.empty()) {
    return Refuse(why, error, EACCES, refusal);
  }
  *target = {at, true, static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
  return true;
}

bool FileWriter::Open(const std::string& path, std::string* why, int* error, mode_t newMode) {
  Abandon();
  if (!FindWriteTarget(path, &target_, why, error)) return false;
  if (!target_.exists) target_.mode = newMode & ~Umask();
  std::string temp = target_.path + TempSuffix;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return RefuseErrno(why, error, errno);
  fd_ = fd;
  temp_ = temp;
  NoteUnfinished(temp_);
  // The new file keeps the old one's owner and group where the process may set them (root
  // rewriting another user's table), so that its owner can still rewrite it; where it may
  // not, the group alone, else the file is this user's as any new file.
  if (target_.exists && (target_.owner != ::geteuid() || target_.group != ::getegid()) &&
      ::fchown(fd_, target_.owner, target_.group) != 0 &&
      ::fchown(fd_, static_cast<uid_t>(-1), target_.group) != 0) {
    // Nothing more may be kept.
  }
  // mkstemp makes the file private; it takes the old file's mode, or an ordinary new file's.
  ::fchmod(fd_, target_.mode);
  return true;
}

bool FileWriter::Finish(bool sync, bool replace, std::string* why, int* error) {
  auto fail = [&](int number) {
    Abandon();
    return RefuseErrno(why, error, number);
  };
  if (sync && FileWriterSync(fd_) != 0) return fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(errno);
  // A link to the name fails rather than replace a file that appeared there meanwhile.
  if (replace ? ::rename(temp_.c_str(), target_.path.c_str()) != 0
              : ::link(temp_.c_str(), target_.path.c_str()) != 0) {
    return fail(errno);
  }
  if (!replace) ::unlink(temp_.c_str());
  NoteFinished(temp_);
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
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    NoteFinished(temp_);
  }
  temp_.clear();
}

DeferredFile::~DeferredFile() {
  if (folder_ >= 0) ::close(folder_);
  if (fd_ >= 0) ::close(fd_);
}

bool DeferredFile::Name(const std::string& path, std::string* why, int* error) {
  std::string at;
  struct stat info;
  bool exists = false;
  if (!FollowLinks(path, &at, &info, &exists, why, error)) return false;
  if (const std::string refusal = exists ? NotPlainFileOfOneName(info) : ""; !refusal.empty()) {
    return Refuse(why, error, EACCES, refusal);
  }
  if (exists && HeldByARecording(at)) return Refuse(why, error, EBUSY, BeingRecorded);
  // Whether it may be written is known now, before anything else is done.
  const std::string folder = FolderOf(at);
  if (::access(exists ? at.c_str() : folder.c_str(), W_OK) != 0) {
    return RefuseErrno(why, error, errno);
  }
  folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return RefuseErrno(why, error, errno);
  name_ = NameOf(at);
  return true;
}

bool DeferredFile::Begin(From from, std::string* why, int* error) {
  // The file named is opened as it stands now: a link put in its place meanwhile, or a pipe
  // (not waited for), is refused, as is a second name.
  fd_ = ::openat(folder_, name_.c_str(),
                 O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) return RefuseErrno(why, error, errno);
  struct stat info;
  auto refuse = [&](int number, const std::string& text) {
    ::close(fd_);
    fd_ = -1;
    return Refuse(why, error, number, text);
  };
  if (::fstat(fd_, &info) != 0) return refuse(errno, std::strerror(errno));
  if (const std::string refusal = NotPlainFileOfOneName(info); !refusal.empty()) {
    return refuse(EACCES, refusal);
  }
  // Held as long as the file stays open, that is as long as this game runs. A file system
  // without locks records unguarded, as before.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return refuse(EBUSY, BeingRecorded);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  if (from == From::Empty ? ::ftruncate(fd_, 0) != 0 : ::lseek(fd_, 0, SEEK_END) < 0) {
    return refuse(errno, std::strerror(errno));
  }
  return true;
}

int DeferredFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool FolderLock::TakeFolder(const std::string& folder, double seconds, int* error, GiveUp giveUp) {
  Release();
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = errno;
    return false;
  }
  const long tries = static_cast<long>(seconds * 1e9 / LockRetryNs) + 1;
  for (long k = 0; k < tries; ++k) {
    if (giveUp != nullptr && giveUp()) {
      errno = EINTR;
      break;
    }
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
    errno = EWOULDBLOCK;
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
  RemoveStaleTempsIn(FolderOf(file), NameOf(file));
  if (file != path) RemoveStaleTempsIn(FolderOf(path), NameOf(path));
}

void MarkRunStart() {
  ::clock_gettime(CLOCK_REALTIME, &runStart);
}

void RemoveUnfinishedTemps() {
  for (char* slot : unfinished) {
    if (slot[0] != '\0') ::unlink(slot);
    slot[0] = '\0';
  }
}

}  // namespace jw
