// Files of fixed-size records in the current directory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_writer.h"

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
  // Creates the file or empties it. The new contents go to a temporary file beside the file
  // (beside the one a symbolic link names) that Close renames over the old one, so the old
  // file stays whole until then. Anything but a plain file of one name is refused (005).
  void Create(const char* name, const char* place);
  // One record; a short transfer stops the program (100 read, 101 write).
  void Read(void* record, const char* place);
  void Write(const void* record, const char* place);
  // True when the position is at or past the end of the file.
  bool AtEnd(const char* place);
  void Close(const char* place);

  // Takes the advisory lock of the folder that holds name, so that two games take turns at
  // rewriting it; held until this object goes. While another game holds it, says so on stderr
  // every RecordFileLockNoticeSeconds and keeps trying, so nothing waiting to be written is
  // dropped; a signal (Ctrl+C, SIGTERM, SIGHUP) ends the program at once, through the exit
  // steps, and nothing is written. Once had, temporary files of earlier rewrites left by
  // programs that died before this run started are removed.
  void Lock(const char* name, const char* place);

 private:
  size_t recordSize_;
  int fd_ = -1;
  int result_ = 0;
  std::string name_;   // the file's own name
  FileWriter writer_;  // open while a Create is being written
  FolderLock lock_;
  // Kept in memory (KeepRecordFilesInMemory): the file's contents (read once, or written by a
  // Create that Close commits) and the position in them.
  std::vector<uint8_t>* memory_ = nullptr;
  std::vector<uint8_t> created_;
  size_t at_ = 0;
};

// True when a rewrite of name would be refused with 005; why says what is wrong.
bool RewriteRefused(const char* name, std::string* why);

// What tells one version of a file from another without reading it: which file it is, its
// size, and when its contents and its entry last changed.
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file called name; false when there is no such file to look at.
bool StampFile(const char* name, FileStamp* stamp);

// The DOS error number for an errno value.
int DosErrorFromErrno(int error);

// The write call RecordFile uses; tests replace it to inject faults such as a full disk.
extern ssize_t (*RecordFileWrite)(int fd, const void* buffer, size_t size);
// How often Lock says that it is still waiting (it keeps trying until the lock is had or the
// program is asked to stop); tests shorten it.
extern double RecordFileLockNoticeSeconds;
// Whether a rewrite waits until the new contents are on the disk: true everywhere but in the
// private folder of a replay, which is removed at exit, so that waiting for its disk buys nothing.
extern bool RecordFileDurable;
// Whether the files are read from the disk once and then kept, and rewritten, in memory only:
// in the private folder of a replay, where nothing else reads them and which goes at exit, so
// a game's table update needs no file operations and no lock. Off everywhere else. Either way
// what was kept so far is dropped.
void KeepRecordFilesInMemory(bool keep);
// Which time of keeping them in memory this is (each KeepRecordFilesInMemory(true) begins a new
// one); 0 while they are not. What was read from a file in the same time is still what it holds.
uint32_t RecordFilesKeptSince();

}  // namespace jw
