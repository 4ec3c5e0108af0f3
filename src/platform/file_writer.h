// The one file module: the only code in the programs that writes a file, and the one way they
// open a plain file to read it.
//
// - A file is replaced through a temporary file beside the file it replaces, which takes its
//   name only when complete, so at every moment the file is either the old one or the new one.
//   A symbolic link is followed to the file it names, and that file is replaced, so the link
//   stays; the old file's mode is kept, and so are its owner and group where the process may
//   set them (as root, in another user's folder). Anything that is not a plain file (a device,
//   a pipe, a socket, a folder) is refused and left as it is, and so is a plain file with more
//   than one name (hard links), which a rename would split into two files.
// - A file written from its start later (the recording) is named early and touched only when
//   the program is ready to write it: any failure before leaves it as it was.
// - Every temporary file is the target's name, ".new-" and six letters, so the clean-up of a
//   later run finds what a killed one left, and every way out of the program removes the ones
//   of this run that have not reached their rename.
// - A plain file is opened for reading without waiting for a pipe's writer, and anything else
//   is refused.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#ifdef _WIN32
#include "platform/windows/posix_ids.h"
// This module's ReplaceFile, not windows.h's name for ReplaceFileA or ReplaceFileW (windows.h
// goes first where both are included).
#undef ReplaceFile
#endif

namespace jw {

// The sync call that makes a commit durable; tests replace it to see it made or skipped.
extern int (*FileWriterSync)(int fd);

using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t size);
// The system's write of an open file (write, or _write on Windows).
ssize_t SystemWrite(int fd, const void* bytes, size_t size);
// Writes all of size bytes to fd through write; false with errno set (ENOSPC for a write that
// takes nothing).
bool WriteAll(int fd, const void* bytes, size_t size, WriteCall write = SystemWrite);

// Opens path for reading, whatever it is, without waiting for a writer if it is a pipe (the
// reads then wait as usual); its stat in *info. -1 with errno set when it cannot be opened.
int OpenWithoutWaiting(const std::string& path, struct stat* info);
// The same for a plain file only. -1 with why (the system's reason, or "not a regular file")
// and errno (EINVAL for anything but a plain file) otherwise.
int OpenPlainFile(const std::string& path, struct stat* info, std::string* why);

// Why an existing file must not be written or replaced, or empty when it may: anything but a
// plain file, and a plain file of more than one name (hard links). The one test of this, so
// every refusal says it the same way.
std::string NotPlainFileOfOneName(const struct stat& info);

// Makes a file that must not exist yet (in a folder of the program's own), holding bytes and
// with exactly mode; false with errno set, and nothing left, when it cannot.
bool CreateNewFile(const std::string& path, const void* bytes, size_t size, mode_t mode);

// Where a rewrite of a path goes.
struct WriteTarget {
  std::string path;     // the path itself, or the file its symbolic links lead to
  bool exists = false;  // false: a new file is made there
  mode_t mode = 0;      // the old file's permission bits, or those a new file gets
  uid_t owner = 0;      // the old file's owner and group (when it exists)
  gid_t group = 0;
};

// Finds the target of a rewrite of path. On refusal returns false with why (and the errno value
// in *error, EACCES for a file that must not be replaced).
bool FindWriteTarget(const std::string& path, WriteTarget* target, std::string* why, int* error);

// One replacement under way. Open makes the temporary file; the caller writes to Fd; Commit
// renames it over the target; anything else (the destructor, Abandon) removes it.
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter() { Abandon(); }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // False with why and *error (an errno value) when the file must not or cannot be replaced.
  // A new file gets newMode less the umask.
  bool Open(const std::string& path, std::string* why, int* error, mode_t newMode = 0666);
  int Fd() const { return fd_; }
  const std::string& TempPath() const { return temp_; }
  const std::string& TargetPath() const { return target_.path; }
  // Writes all of size bytes; false with errno set.
  bool WriteAll(const void* bytes, size_t size);
  // With sync, the contents reach the disk before the rename and the rename before the return.
  bool Commit(bool sync, std::string* why, int* error);
  // As Commit, but the file takes its name only while the name is free: false with EEXIST in
  // *error, and nothing changed, when a file of that name appeared meanwhile.
  bool CommitIfAbsent(bool sync, std::string* why, int* error);
  void Abandon();

 private:
  bool Finish(bool sync, bool replace, std::string* why, int* error);

  WriteTarget target_;
  std::string temp_;
  int fd_ = -1;
};

// Replaces path with bytes through a FileWriter; false with why on failure.
bool ReplaceFile(const std::string& path, const void* bytes, size_t size, std::string* why);

// A file that is named now and written from its start (or added to at its end) once the program
// is ready: the recording, named on the command line where a relative name means what it meant
// in the shell, and written once the game has really started. Until Begin nothing of it is
// touched; a link is written through; anything but a plain file of one name is refused, and so
// is a file another running game records to (Begin locks it for as long as it stays open).
class DeferredFile {
 public:
  enum class From { Empty, End };
  DeferredFile() = default;
  ~DeferredFile();
  DeferredFile(const DeferredFile&) = delete;
  DeferredFile& operator=(const DeferredFile&) = delete;

  // Checks path and keeps its folder; false with why and *error when it may not be written.
  bool Name(const std::string& path, std::string* why, int* error);
  // Makes the file, or opens it emptied (From::Empty) or for adding at its end (From::End).
  bool Begin(From from, std::string* why, int* error);
  int Fd() const { return fd_; }
  // Hands the open file over to the caller, who closes it.
  int Release();

 private:
  int folder_ = -1;
  std::string name_;
  int fd_ = -1;
};

// The folder of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// A lock that the others sharing the folder take too, where flock does not reach them (the page:
// the other tabs of the site, which share the browser's storage). Taken after the flock, let go
// before it; unset, flock alone.
struct SharedFolderLock {
  bool (*take)(double seconds, int* error) = nullptr;  // false when not had within seconds
  void (*release)() = nullptr;
};
extern SharedFolderLock FolderLockShared;

// An advisory lock (flock) on a folder, so that two programs that write its files take turns.
// Released by the destructor.
class FolderLock {
 public:
  using GiveUp = bool (*)();
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Locks the folder that holds path's target. Tries for at most seconds, and stops trying as
  // soon as giveUp (when given) says so; false when the lock was not had (*error says why: 0
  // for the time being up, EINTR for giving up, else why the folder cannot be opened).
  bool Take(const std::string& path, double seconds, int* error, GiveUp giveUp = nullptr);
  // The same for the folder itself.
  bool TakeFolder(const std::string& folder, double seconds, int* error, GiveUp giveUp = nullptr);
  void Release();

 private:
  int fd_ = -1;
  bool shared_ = false;  // FolderLockShared is held too
};

// Removes the temporary files of earlier writes of path (in its folder and in its target's)
// last changed before the run started: their writers are gone. Called with the lock held.
void RemoveStaleTemps(const std::string& path);
// The moment the run started, as far as RemoveStaleTemps is concerned (the program's start;
// tests move it).
void MarkRunStart();

// Removes the temporary files of this run that have not reached their rename; every way out
// of the program calls it. Needs no memory.
void RemoveUnfinishedTemps();

}  // namespace jw
