// Files of fixed-size records in the current directory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace jw {

class RecordFile {
 public:
  explicit RecordFile(size_t recordSize) : recordSize_(recordSize) {}
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens an existing file for reading and writing; the outcome is left for IoResult.
  void OpenExisting(const char* name);
  // The DOS-style result of the last open (0 success); reading it clears it.
  int IoResult();
  // Creates the file or empties it. The new contents go to a temporary file in the same
  // directory that Close renames over the old one, so the old file stays whole until then.
  void Create(const char* name, const char* place);
  // One record; a short transfer stops the program (100 read, 101 write).
  void Read(void* record, const char* place);
  void Write(const void* record, const char* place);
  // True when the position is at or past the end of the file.
  bool AtEnd(const char* place);
  void Close(const char* place);

 private:
  size_t recordSize_;
  int fd_ = -1;
  int result_ = 0;
  std::string name_;      // the file's own name
  std::string tempName_;  // set while a Create is being written
};

// Removes the temporary file of a rewrite that has not reached its rename (every way out does).
void RemoveHalfWrittenFile();

// The DOS error number for an errno value.
int DosErrorFromErrno(int error);

// The write call RecordFile uses; tests replace it to inject faults such as a full disk.
extern ssize_t (*RecordFileWrite)(int fd, const void* buffer, size_t size);

}  // namespace jw
