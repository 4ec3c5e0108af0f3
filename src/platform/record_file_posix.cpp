// The record files' system calls on POSIX (record_file_system.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/record_file.h"
#include "platform/record_file_system.h"

namespace jw {

namespace {

// A file or folder without any write permission bit counts as read-only for everyone, as the
// read-only attribute does; this keeps the game's answer the same when it runs as root.
bool IsReadOnly(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && (info.st_mode & 0222) == 0;
}

}  // namespace

// A folder, or a pipe that would block the read for ever, is refused; so is a file closed to
// everyone. The open fails for it, and the create refuses to replace it, as a create on DOS
// refuses a file it cannot open: the table it could not read is never lost.
const char* RecordFileClosedBecause(const char* path) {
  struct stat info;
  if (::stat(path, &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if ((info.st_mode & 0444) == 0 || (info.st_mode & 0222) == 0) return std::strerror(EACCES);
  // The system's own reason: EROFS on a read-only file system, EACCES for another user's file.
  if (::access(path, R_OK | W_OK) != 0) return std::strerror(errno);
  return nullptr;
}

int FolderWriteError(const std::string& folder) {
  return IsReadOnly(folder.c_str()) ? EACCES : ::access(folder.c_str(), W_OK) != 0 ? errno : 0;
}

int OpenForUpdate(const char* path) {
  return ::open(path, O_RDWR | O_CLOEXEC);
}

bool RemoveFileNamed(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool StampFile(const char* name, FileStamp* stamp) {
  struct stat info;
  if (::stat(name, &info) != 0) return false;
  constexpr int64_t NsPerSecond = 1'000'000'000;
  *stamp = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size),
            info.st_mtim.tv_sec * NsPerSecond + info.st_mtim.tv_nsec,
            info.st_ctim.tv_sec * NsPerSecond + info.st_ctim.tv_nsec};
  return true;
}

}  // namespace jw
