#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/services.h"

namespace jw {

ssize_t (*RecordFileWrite)(int fd, const void* buffer, size_t size) = ::write;

namespace {

// The temporary file being written, removed on any way out before it is renamed into place.
char pendingTemp[PATH_MAX];

// A file or folder without any write permission bit counts as read-only for everyone, as the
// read-only attribute does; this keeps the game's answer the same when it runs as root.
bool IsReadOnly(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && (info.st_mode & 0222) == 0;
}

// An existing file the game may not read and rewrite: anything but a plain file (a folder, or a
// pipe that would block the read for ever), one without any read or any write permission bit
// (closed to everyone, as above), or one this user may not read and write. The open fails for it,
// and the create refuses to replace it, as a create on DOS refuses a file it cannot open: the
// table it could not read is never lost.
bool IsClosed(const char* path, const struct stat& info) {
  return !S_ISREG(info.st_mode) || (info.st_mode & 0444) == 0 || (info.st_mode & 0222) == 0 ||
         ::access(path, R_OK | W_OK) != 0;
}

std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
}

int WriteErrorNumber(int error) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) return ErrorDiskWrite;
  return DosErrorFromErrno(error);
}

}  // namespace

void RemoveHalfWrittenFile() {
  if (pendingTemp[0] != '\0') ::unlink(pendingTemp);
  pendingTemp[0] = '\0';
}

int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return ErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return ErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return ErrorDiskWrite;
    default:
      return error > 0 && error < 256 ? error : ErrorDiskRead;
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!tempName_.empty()) {
    ::unlink(tempName_.c_str());
    pendingTemp[0] = '\0';
  }
}

void RecordFile::OpenExisting(const char* name) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  name_ = name;
  struct stat info;
  if (::stat(name, &info) == 0 && IsClosed(name, info)) {
    result_ = ErrorAccessDenied;
    return;
  }
  fd_ = ::open(name, O_RDWR | O_CLOEXEC);
  result_ = fd_ < 0 ? DosErrorFromErrno(errno) : 0;
}

int RecordFile::IoResult() {
  const int result = result_;
  result_ = 0;
  return result;
}

void RecordFile::Create(const char* name, const char* place) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  name_ = name;
  struct stat info;
  const bool exists = ::stat(name, &info) == 0;
  if ((exists && IsClosed(name, info)) || IsReadOnly(DirectoryOf(name_).c_str())) {
    ErrorStop(ErrorAccessDenied, place);
  }
  std::string temp = name_ + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) ErrorStop(DosErrorFromErrno(errno), place);
  std::snprintf(pendingTemp, sizeof pendingTemp, "%s", temp.c_str());
  tempName_ = temp;
  fd_ = fd;
  // mkstemp makes the file private; give it the mode an ordinary new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, exists ? (info.st_mode & 07777) : (0666 & ~mask));
}

void RecordFile::Read(void* record, const char* place) {
  if (fd_ < 0) ErrorStop(ErrorFileNotOpen, place);
  auto* bytes = static_cast<uint8_t*>(record);
  size_t done = 0;
  while (done < recordSize_) {
    const ssize_t n = ::read(fd_, bytes + done, recordSize_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ErrorStop(ErrorDiskRead, place);
    done += static_cast<size_t>(n);
  }
}

void RecordFile::Write(const void* record, const char* place) {
  if (fd_ < 0) ErrorStop(ErrorFileNotOpen, place);
  const auto* bytes = static_cast<const uint8_t*>(record);
  size_t done = 0;
  while (done < recordSize_) {
    const ssize_t n = RecordFileWrite(fd_, bytes + done, recordSize_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ErrorStop(WriteErrorNumber(errno), place);
    if (n == 0) ErrorStop(ErrorDiskWrite, place);
    done += static_cast<size_t>(n);
  }
}

bool RecordFile::AtEnd(const char* place) {
  if (fd_ < 0) ErrorStop(ErrorFileNotOpen, place);
  struct stat info;
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0 || ::fstat(fd_, &info) != 0) ErrorStop(DosErrorFromErrno(errno), place);
  return position >= info.st_size;
}

void RecordFile::Close(const char* place) {
  if (fd_ < 0) ErrorStop(ErrorFileNotOpen, place);
  const int fd = fd_;
  fd_ = -1;
  if (tempName_.empty()) {
    if (::close(fd) != 0) ErrorStop(DosErrorFromErrno(errno), place);
    return;
  }
  // The new contents reach the disk before they take the old file's name, and the rename
  // reaches it before we go on: at every moment the file is either the old one or the new one.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ErrorStop(WriteErrorNumber(error), place);
  }
  if (::close(fd) != 0) ErrorStop(WriteErrorNumber(errno), place);
  if (::rename(tempName_.c_str(), name_.c_str()) != 0) ErrorStop(DosErrorFromErrno(errno), place);
  tempName_.clear();
  pendingTemp[0] = '\0';
  const int dir = ::open(DirectoryOf(name_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace jw
