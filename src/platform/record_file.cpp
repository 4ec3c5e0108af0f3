#include "platform/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/record_file_system.h"
#include "platform/services.h"

namespace jw {

ssize_t (*RecordFileWrite)(int fd, const void* buffer, size_t size) = SystemWrite;
double RecordFileLockNoticeSeconds = 5;
bool RecordFileDurable = true;

namespace {

void NoteErrno(const std::string& name, int error, int number) {
  NoteFileFailure(name, std::strerror(error), number);
}

// The files kept in memory (KeepRecordFilesInMemory), by name.
bool RecordFileKeptInMemory = false;
uint32_t keepingTimes = 0;  // how often they have been
struct KeptFile {
  std::string name;
  std::vector<uint8_t> bytes;
};
std::vector<std::unique_ptr<KeptFile>> keptFiles;  // a few names: looked through in turn

// The bytes kept for name, or nullptr.
std::vector<uint8_t>* Kept(const std::string& name) {
  for (const auto& file : keptFiles) {
    if (file->name == name) return &file->bytes;
  }
  return nullptr;
}

// Keeps bytes as the contents of name, in place of any kept before.
std::vector<uint8_t>* Keep(const std::string& name, std::vector<uint8_t> bytes) {
  std::vector<uint8_t>* kept = Kept(name);
  if (kept == nullptr) {
    keptFiles.push_back(std::make_unique<KeptFile>(KeptFile{name, {}}));
    kept = &keptFiles.back()->bytes;
  }
  *kept = std::move(bytes);
  return kept;
}

// The whole of an open file, or false (and nothing kept) when it cannot be read. The vector is
// made room for as large as the file says it is, and a picture takes one read and one more that
// finds its end.
bool ReadWhole(int fd, std::vector<uint8_t>* bytes) {
  constexpr size_t Block = 65536;
  struct stat info;
  const size_t said = ::fstat(fd, &info) == 0 && info.st_size > 0 ? info.st_size : 0;
  bytes->clear();
  bytes->reserve(said);
  // Read through a block of its own and appended: a vector grown to size would be cleared first,
  // which the page's build for size does a byte at a time.
  const std::unique_ptr<uint8_t[]> block(new uint8_t[Block]);
  for (;;) {
    const ssize_t n = ::read(fd, block.get(), Block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes->clear();
      return false;
    }
    if (n == 0) return true;
    bytes->insert(bytes->end(), block.get(), block.get() + n);
  }
}

int WriteErrorNumber(int error) {
  if (error == ENOSPC || error == ErrnoQuota || error == EFBIG || error == EIO)
    return ErrorDiskWrite;
  return DosErrorFromErrno(error);
}

}  // namespace

void KeepRecordFilesInMemory(bool keep) {
  RecordFileKeptInMemory = keep;
  keptFiles.clear();
  if (keep) ++keepingTimes;
}

uint32_t RecordFilesKeptSince() {
  return RecordFileKeptInMemory ? keepingTimes : 0;
}

// Every errno value has a DOS error: the one that means the same, else the nearest.
int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return ErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return ErrorTooManyOpenFiles;
    case ENOSPC:
    case ErrnoQuota:
    case EFBIG:
      return ErrorDiskWrite;
    case EIO:
      return ErrorDiskRead;
    default:
      // Permission, read-only, busy, exists, and whatever else keeps a file from being opened.
      return ErrorAccessDenied;
  }
}

bool RewriteRefused(const char* name, std::string* why) {
  WriteTarget target;
  int error = 0;
  if (!FindWriteTarget(name, &target, why, &error)) return true;
  if (target.exists) {
    if (const char* closed = RecordFileClosedBecause(target.path.c_str())) {
      *why = closed;
      return true;
    }
  }
  const int folderError = FolderWriteError(FolderOf(target.path));
  if (folderError != 0) {
    *why = "its folder cannot be written: " + std::string(std::strerror(folderError));
    return true;
  }
  return false;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0 && fd_ != writer_.Fd()) ::close(fd_);
}

void RecordFile::OpenExisting(const char* name) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_ = nullptr;
  name_ = name;
  if (RecordFileKeptInMemory) {
    if (std::vector<uint8_t>* kept = Kept(name_)) {
      memory_ = kept;
      at_ = 0;
      NoteFileSuccess();
      result_ = 0;
      return;
    }
  }
  if (const char* closed = RecordFileClosedBecause(name)) {
    result_ = ErrorAccessDenied;
    NoteFileFailure(name_, closed, result_);
    return;
  }
  fd_ = OpenForUpdate(name);
  if (fd_ < 0) {
    result_ = DosErrorFromErrno(errno);
    NoteErrno(name_, errno, result_);
    return;
  }
  if (std::vector<uint8_t> bytes; RecordFileKeptInMemory && ReadWhole(fd_, &bytes)) {
    ::close(fd_);
    fd_ = -1;
    memory_ = Keep(name_, std::move(bytes));
    at_ = 0;
  }
  NoteFileSuccess();
  result_ = 0;
}

int RecordFile::IoResult() {
  const int result = result_;
  result_ = 0;
  return result;
}

void RecordFile::Create(const char* name, const char* place) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_ = nullptr;
  name_ = name;
  std::string why;
  // A file this run has already rewritten in memory is never refused; any other is asked about
  // on the disk, as ever.
  const bool rewritten = RecordFileKeptInMemory && Kept(name_) != nullptr;
  if (RecordFileKeptInMemory && (rewritten || !RewriteRefused(name, &why))) {
    created_.clear();
    memory_ = &created_;
    at_ = 0;
    return;
  }
  if (RewriteRefused(name, &why)) {
    NoteFileFailure(name_, why, ErrorAccessDenied);
    ErrorStop(ErrorAccessDenied, place);
  }
  int error = 0;
  if (!writer_.Open(name_, &why, &error)) {
    NoteFileFailure(name_, why, DosErrorFromErrno(error));
    ErrorStop(DosErrorFromErrno(error), place);
  }
  fd_ = writer_.Fd();
}

void RecordFile::Read(void* record, const char* place) {
  auto* bytes = static_cast<uint8_t*>(record);
  if (memory_) {
    if (memory_->size() - at_ < recordSize_) {
      NoteFileFailure(name_, "the file ends inside a record", ErrorDiskRead);
      ErrorStop(ErrorDiskRead, place);
    }
    std::memcpy(bytes, memory_->data() + at_, recordSize_);
    at_ += recordSize_;
    return;
  }
  if (fd_ < 0) ErrorStop(ErrorFileNotOpen, place);
  size_t done = 0;
  while (done < recordSize_) {
    const ssize_t n = ::read(fd_, bytes + done, recordSize_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) NoteErrno(name_, errno, ErrorDiskRead);
    if (n == 0) NoteFileFailure(name_, "the file ends inside a record", ErrorDiskRead);
    if (n <= 0) ErrorStop(ErrorDiskRead, place);
    done += static_cast<size_t>(n);
  }
}

void RecordFile::Write(const void* record, const char* place) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  if (memory_) {
    if (memory_->size() < at_ + recordSize_) memory_->resize(at_ + recordSize_);
    std::memcpy(memory_->data() + at_, bytes, recordSize_);
    at_ += recordSize_;
    return;
  }
  if (fd_ < 0) ErrorStop(ErrorFileNotOpen, place);
  if (!WriteAll(fd_, record, recordSize_, RecordFileWrite)) {
    const int error = errno;
    NoteErrno(name_, error, WriteErrorNumber(error));
    ErrorStop(WriteErrorNumber(error), place);
  }
}

bool RecordFile::AtEnd(const char* place) {
  if (memory_) return at_ >= memory_->size();
  if (fd_ < 0) ErrorStop(ErrorFileNotOpen, place);
  struct stat info;
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0 || ::fstat(fd_, &info) != 0) {
    const int error = errno;
    NoteErrno(name_, error, DosErrorFromErrno(error));
    ErrorStop(DosErrorFromErrno(error), place);
  }
  return position >= info.st_size;
}

void RecordFile::Close(const char* place) {
  if (memory_) {
    const bool created = memory_ == &created_;
    memory_ = nullptr;
    if (created) {
      Keep(name_, std::move(created_));
      NoteFileSuccess();
    }
    return;
  }
  if (fd_ < 0) ErrorStop(ErrorFileNotOpen, place);
  const int fd = fd_;
  fd_ = -1;
  if (writer_.TempPath().empty()) {
    if (::close(fd) != 0) {
      const int error = errno;
      NoteErrno(name_, error, DosErrorFromErrno(error));
      ErrorStop(DosErrorFromErrno(error), place);
    }
    return;
  }
  // The new contents reach the disk before they take the old file's name, and the rename
  // reaches it before we go on: at every moment the file is either the old one or the new one.
  // Where nothing outlives the run, neither wait is worth it, and the old file goes first: a
  // rename over an existing file makes ext4 start writing the new one out at once.
  if (!RecordFileDurable) RemoveFileNamed(writer_.TargetPath());
  std::string why;
  int error = 0;
  const bool renamed = writer_.Commit(/*sync=*/RecordFileDurable, &why, &error);
  if (!renamed) {
    NoteFileFailure(name_, why, WriteErrorNumber(error));
    ErrorStop(WriteErrorNumber(error), place);
  }
  NoteFileSuccess();
}

void RecordFile::Lock(const char* name, const char* place) {
  if (RecordFileKeptInMemory) return;  // a private folder: no other game writes there
  for (;;) {
    int error = 0;
    if (lock_.Take(name, RecordFileLockNoticeSeconds, &error, BreakPending)) break;
    // A signal or Ctrl+Break while waiting ends the program at once: nothing is written.
    if (error == EINTR) EndForBreak();
    if (error != 0) {
      NoteErrno(name, error, DosErrorFromErrno(error));
      ErrorStop(DosErrorFromErrno(error), place);
    }
    std::fprintf(stderr,
                 "jewelwell: %s: another game is writing it; still waiting to add this game's "
                 "score (Ctrl+C gives up)\n",
                 Printable(name).c_str());
  }
  RemoveStaleTemps(name);
}

}  // namespace jw
