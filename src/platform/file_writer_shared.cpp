// The parts of the file module that are the same on every system: they stand on the system's
// own calls (FindWriteTarget, FileWriter::Open and Finish, FolderLock::TakeFolder), written
// once per system beside this file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/file_writer.h"

namespace jw {

SharedFolderLock FolderLockShared;

// Keeps calling write until size bytes are out, since one call may take only part: of 10 bytes, a
// return of 4 moves at on by 4 and leaves 6. An empty buffer succeeds without a call.
bool WriteAll(int fd, const void* bytes, size_t size, WriteCall write) {
  const auto* at = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    // A signal that interrupts the call before anything is written is no failure, so the same
    // bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A return of 0 sets no errno; one is set here so that the caller has a reason to report and
    // the loop can't spin.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// An empty result means the file passed both tests.
std::string NotPlainFileOfOneName(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_nlink > 1) {
    return "has " + std::to_string(info.st_nlink) +
           " hard links, so it is left as it is: a file of several names is never written";
  }
  return {};
}

bool FileWriter::WriteAll(const void* bytes, size_t size) {
  // The jw:: is needed: inside the class the plain name finds the member, not the free function.
  return jw::WriteAll(fd_, bytes, size);
}

bool FileWriter::Commit(bool sync, std::string* why, int* error) {
  return Finish(sync, /*replace=*/true, why, error);
}

bool FileWriter::CommitIfAbsent(bool sync, std::string* why, int* error) {
  return Finish(sync, /*replace=*/false, why, error);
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

bool FolderLock::Take(const std::string& path, double seconds, int* error, GiveUp giveUp) {
  WriteTarget target;
  std::string why;
  // When no write target is found, the lock falls back to the folder of path as given, and why is
  // dropped.
  const std::string folder =
      FindWriteTarget(path, &target, &why, error) ? FolderOf(target.path) : FolderOf(path);
  return TakeFolder(folder, seconds, error, giveUp);
}

}  // namespace jw
