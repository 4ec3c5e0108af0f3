// The one way the programs replace a file: the new contents go to a temporary file beside the
// file they replace and take its name only when complete, so at every moment the file is either
// the old one or the new one. A symbolic link is followed to the file it names, and that file is
// replaced, so the link stays; the old file's mode is kept. Anything that is not a plain file
// (a device, a pipe, a socket, a folder) is refused and left as it is, and so is a plain file
// with more than one name (hard links), which a rename would split into two files.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace jw {

// The sync call that makes a commit durable; tests replace it to see it made or skipped.
extern int (*FileWriterSync)(int fd);

// Where a rewrite of a path goes.
struct WriteTarget {
  std::string path;     // the path itself, or the file its symbolic links lead to
  bool exists = false;  // false: a new file is made there
  mode_t mode = 0;      // the old file's permission bits, or those a new file gets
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
  bool Open(const std::string& path, std::string* why, int* error);
  int Fd() const { return fd_; }
  const std::string& TempPath() const { return temp_; }
  const std::string& TargetPath() const { return target_.path; }
  // Writes all of size bytes; false with errno set.
  bool WriteAll(const void* bytes, size_t size);
  // With sync, the contents reach the disk before the rename and the rename before the return.
  bool Commit(bool sync, std::string* why, int* error);
  void Abandon();

 private:
  WriteTarget target_;
  std::string temp_;
  int fd_ = -1;
};

// Replaces path with bytes through a FileWriter; false with why on failure.
bool ReplaceFile(const std::string& path, const void* bytes, size_t size, std::string* why);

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

// An advisory lock (flock) on the folder that holds a file's target, so that two programs that
// replace the same file take turns. Released by the destructor.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Tries for at most seconds; false when the lock was not had by then (or the folder cannot
  // be opened: *error says why, 0 for a timeout).
  bool Take(const std::string& path, double seconds, int* error);
  void Release();

 private:
  int fd_ = -1;
  bool shared_ = false;  // FolderLockShared is held too
};

// Removes the temporary files of earlier rewrites of path (its target's name, ".new-" and six
// letters) last changed before the run started: their writers are gone. Called with the lock
// held.
void RemoveStaleTemps(const std::string& path);
// The moment the run started, as far as RemoveStaleTemps is concerned (the program's start;
// tests move it).
void MarkRunStart();

// text with every byte outside printable ASCII written as \xHH, for anything echoed from a file
// or the command line.
std::string Printable(const std::string& text);

}  // namespace jw
