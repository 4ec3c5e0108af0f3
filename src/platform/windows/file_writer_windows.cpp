// The file module on Windows (file_writer.h), with Windows' own means: paths are UTF-8 inside
// the program and UTF-16 at every system call; a replacement is flushed (FlushFileBuffers)
// and then takes the old file's name with ReplaceFileW, which keeps the old file's attributes
// and access list, or with MoveFileExW and MOVEFILE_WRITE_THROUGH for a new one; the folder's
// lock is LockFileEx on a lock file of the folder's own. The files handed out are the C
// runtime's descriptors over the system's handles, in binary mode, as on POSIX.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <random>

#include "platform/file_writer.h"
#include "platform/windows/utf16.h"

namespace jw {

namespace {

int FlushToDisk(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || !::FlushFileBuffers(handle)) {
    errno = EIO;
    return -1;
  }
  return 0;
}

}  // namespace

int (*FileWriterSync)(int fd) = FlushToDisk;

namespace {

constexpr char TempTag[] = ".new-";
constexpr size_t TempLetters = 6;
constexpr DWORD LockRetryMs = 10;
constexpr int UnfinishedSlots = 4;
constexpr size_t WidePathMax = 32768;
// The file every game that writes in a folder locks, so that two take turns: in the system's
// temporary folder (nothing is added to the player's), named after the folder's volume and
// index, which every name of the folder shares; kept, since removing a lock file would let a
// third game lock a new one while the second holds the old.
constexpr wchar_t LockFilePrefix[] = L"jewelwell-folder-lock-";
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr mode_t ReadOnlyMode = 0444;
constexpr mode_t WritableMode = 0666;

FILETIME runStart = [] {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return now;
}();

// The temporary files of this run not yet renamed, in fixed storage, so that a way out that
// has run out of memory still removes them.
wchar_t unfinished[UnfinishedSlots][WidePathMax];

void NoteUnfinished(const std::wstring& temp) {
  for (wchar_t* slot : unfinished) {
    if (slot[0] == L'\0' && temp.size() < WidePathMax) {
      std::wmemcpy(slot, temp.c_str(), temp.size() + 1);
      return;
    }
  }
}

void NoteFinished(const std::wstring& temp) {
  for (wchar_t* slot : unfinished) {
    if (temp == slot) slot[0] = L'\0';
  }
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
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

bool RefuseLast(std::string* why, int* error) {
  return RefuseErrno(why, error, ErrnoFromWindows(::GetLastError()));
}

// What a game that records to a file holds on it as long as it runs: the file open for writing,
// shared only for reading, so a second game that would record to it is refused before it
// empties it, and the recording can be read meanwhile.
constexpr char BeingRecorded[] = "another running game is recording to it";
constexpr DWORD RecordingShare = FILE_SHARE_READ;

// Whether another program holds the file at path open for writing, as a recording does: it
// cannot be opened for writing too (which changes nothing of it).
bool HeldByARecording(const std::string& path) {
  const HANDLE handle = ::CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(handle);
  return false;
}

// A descriptor of the C runtime over handle, in binary mode; the handle is closed on failure.
int Descriptor(HANDLE handle, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

// What a file is, as struct stat tells it on POSIX: its type, permission bits (the read-only
// attribute takes the write bits), size, links and last change.
void Describe(HANDLE handle, struct stat* info) {
  *info = {};
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_PIPE) {
    info->st_mode = _S_IFIFO | 0600;
    info->st_nlink = 1;
    return;
  }
  if (type != FILE_TYPE_DISK) {
    info->st_mode = _S_IFCHR | 0600;
    info->st_nlink = 1;
    return;
  }
  BY_HANDLE_FILE_INFORMATION file{};
  if (!::GetFileInformationByHandle(handle, &file)) return;
  const bool folder = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool readOnly = (file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  info->st_mode = static_cast<unsigned short>((folder ? _S_IFDIR : _S_IFREG) |
                                              (readOnly ? ReadOnlyMode : WritableMode));
  info->st_nlink = static_cast<short>(std::min<DWORD>(file.nNumberOfLinks, SHRT_MAX));
  info->st_size = static_cast<decltype(info->st_size)>(
      (static_cast<uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow);
  const uint64_t ticks = (static_cast<uint64_t>(file.ftLastWriteTime.dwHighDateTime) << 32) |
                         file.ftLastWriteTime.dwLowDateTime;
  constexpr uint64_t TicksPerSecond = 10'000'000, UnixEpochSeconds = 11'644'473'600ULL;
  info->st_mtime = static_cast<time_t>(ticks / TicksPerSecond - UnixEpochSeconds);
}

// What path leads to, with its links followed: the final path, and whether it exists (with
// its description in *info).
bool FollowLinks(const std::string& path, std::string* at, struct stat* info, bool* exists,
                 std::string* why, int* error) {
  *at = path;
  const std::wstring wide = Utf16(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD last = ::GetLastError();
    if (last != ERROR_FILE_NOT_FOUND) return RefuseErrno(why, error, ErrnoFromWindows(last));
    *exists = false;
    return true;
  }
  const HANDLE handle = ::CreateFileW(wide.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A link to nothing: the file is made where it points only on POSIX; here it is refused.
    return RefuseLast(why, error);
  }
  Describe(handle, info);
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    wchar_t final[WidePathMax];
    const DWORD length = ::GetFinalPathNameByHandleW(handle, final, WidePathMax, 0);
    if (length > 0 && length < WidePathMax) {
      std::wstring target(final, length);
      if (target.rfind(L"\\\\?\\", 0) == 0) target.erase(0, 4);
      *at = Utf8(target);
    }
  }
  ::CloseHandle(handle);
  *exists = true;
  return true;
}

std::wstring RandomLetters() {
  static std::mt19937 random{std::random_device{}() ^ ::GetCurrentProcessId()};
  static constexpr wchar_t Letters[] =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<size_t> pick(0, std::size(Letters) - 2);
  std::wstring letters;
  for (size_t k = 0; k < TempLetters; ++k) letters += Letters[pick(random)];
  return letters;
}

bool Before(const FILETIME& a, const FILETIME& b) {
  return ::CompareFileTime(&a, &b) < 0;
}

std::wstring Joined(const std::string& folder, const std::wstring& name) {
  std::wstring path = Utf16(folder);
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path += L'\\';
  return path + name;
}

void RemoveStaleTempsIn(const std::string& folder, const std::string& name) {
  const std::wstring prefix = Utf16(name + TempTag);
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(Joined(folder, prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring entry = found.cFileName;
    if (entry.size() != prefix.size() + TempLetters || entry.compare(0, prefix.size(), prefix) ||
        !std::all_of(entry.begin() + static_cast<long>(prefix.size()), entry.end(),
                     [](wchar_t c) { return c < 128 && std::iswalnum(c); }) ||
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      continue;
    }
    if (Before(found.ftLastWriteTime, runStart)) ::DeleteFileW(Joined(folder, entry).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace

ssize_t SystemWrite(int fd, const void* bytes, size_t size) {
  return ::_write(fd, bytes, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
}

int OpenWithoutWaiting(const std::string& path, struct stat* info) {
  const HANDLE handle = ::CreateFileW(Utf16(path).c_str(), GENERIC_READ, ShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromWindows(::GetLastError());
    return -1;
  }
  Describe(handle, info);
  return Descriptor(handle, _O_RDONLY);
}

int OpenPlainFile(const std::string& path, struct stat* info, std::string* why) {
  const int fd = OpenWithoutWaiting(path, info);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(info->st_mode)) {
    ::_close(fd);
    *why = "not a regular file";
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool CreateNewFile(const std::string& path, const void* bytes, size_t size, mode_t mode) {
  const std::wstring wide = Utf16(path);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromWindows(::GetLastError());
    return false;
  }
  const int fd = Descriptor(handle, _O_WRONLY);
  if (fd < 0) return false;
  bool written = WriteAll(fd, bytes, size);
  int error = errno;
  if (::_close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && (mode & 0222) == 0) ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
  if (!written) {
    ::DeleteFileW(wide.c_str());
    errno = error;
  }
  return written;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // "C:\" and "\" are folders of their own; "C:\x" is in "C:\".
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

bool FindWriteTarget(const std::string& path, WriteTarget* target, std::string* why, int* error) {
  std::string at;
  struct stat info;
  bool exists = false;
  if (!FollowLinks(path, &at, &info, &exists, why, error)) return false;
  if (!exists) {
    *target = {at, false, WritableMode};
    return true;
  }
  if (const std::string refusal = NotPlainFileOfOneName(info); !refusal.empty()) {
    return Refuse(why, error, EACCES, refusal);
  }
  *target = {at, true, static_cast<mode_t>(info.st_mode & 0777)};
  return true;
}

bool FileWriter::Open(const std::string& path, std::string* why, int* error, mode_t newMode) {
  Abandon();
  if (!FindWriteTarget(path, &target_, why, error)) return false;
  if (!target_.exists) target_.mode = newMode;
  for (;;) {
    const std::string temp = target_.path + TempTag + Utf8(RandomLetters());
    // Shared for deletion, so that a way out removes it even while it is open.
    const HANDLE handle =
        ::CreateFileW(Utf16(temp).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return RefuseLast(why, error);
    }
    fd_ = Descriptor(handle, 0);
    if (fd_ < 0) return RefuseErrno(why, error, errno);
    temp_ = temp;
    NoteUnfinished(Utf16(temp_));
    return true;
  }
}

bool FileWriter::Finish(bool sync, bool replace, std::string* why, int* error) {
  auto fail = [&](int number) {
    Abandon();
    return RefuseErrno(why, error, number);
  };
  if (sync && FileWriterSync(fd_) != 0) return fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::_close(fd) != 0) return fail(errno);
  const std::wstring temp = Utf16(temp_), target = Utf16(target_.path);
  // An old file is replaced in one step that keeps its attributes and access list; a new name
  // is taken only while it is free, so a file that appeared there meanwhile stays.
  const DWORD through = sync ? MOVEFILE_WRITE_THROUGH : 0;
  bool done = replace && ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  if (!done && replace) {
    done = ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | through);
  } else if (!done) {
    done = ::MoveFileExW(temp.c_str(), target.c_str(), through);
  }
  if (!done) return fail(ErrnoFromWindows(::GetLastError()));
  if (target_.mode != 0 && (target_.mode & 0222) == 0) {
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  NoteFinished(temp);
  temp_.clear();
  return true;
}

void FileWriter::Abandon() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!temp_.empty()) {
    const std::wstring temp = Utf16(temp_);
    ::DeleteFileW(temp.c_str());
    NoteFinished(temp);
  }
  temp_.clear();
}

DeferredFile::~DeferredFile() {
  if (fd_ >= 0) ::_close(fd_);
}

bool DeferredFile::Name(const std::string& path, std::string* why, int* error) {
  std::string at;
  struct stat info;
  bool exists = false;
  if (!FollowLinks(path, &at, &info, &exists, why, error)) return false;
  if (const std::string refusal = exists ? NotPlainFileOfOneName(info) : ""; !refusal.empty()) {
    return Refuse(why, error, EACCES, refusal);
  }
  if (exists && (info.st_mode & 0222) == 0) return RefuseErrno(why, error, EACCES);
  if (exists && HeldByARecording(at)) return Refuse(why, error, EBUSY, BeingRecorded);
  // The whole path, so that a relative name keeps meaning what it meant here.
  wchar_t full[WidePathMax];
  const DWORD length = ::GetFullPathNameW(Utf16(at).c_str(), WidePathMax, full, nullptr);
  if (length == 0 || length >= WidePathMax) return RefuseLast(why, error);
  const std::string whole = Utf8(std::wstring(full, length));
  const DWORD folder = ::GetFileAttributesW(Utf16(FolderOf(whole)).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES) return RefuseLast(why, error);
  if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0) return RefuseErrno(why, error, ENOTDIR);
  name_ = whole;
  return true;
}

bool DeferredFile::Begin(From from, std::string* why, int* error) {
  // The file named is opened as it stands now: a link put in its place meanwhile is opened as
  // itself and refused, as is anything but a plain file of one name. No other program writes
  // it while this one has it open, that is as long as this game runs.
  const HANDLE handle =
      ::CreateFileW(Utf16(name_).c_str(), GENERIC_WRITE, RecordingShare, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
    return Refuse(why, error, EBUSY, BeingRecorded);
  }
  if (handle == INVALID_HANDLE_VALUE) return RefuseLast(why, error);
  auto refuse = [&](int number, const std::string& text) {
    ::CloseHandle(handle);
    return Refuse(why, error, number, text);
  };
  BY_HANDLE_FILE_INFORMATION file{};
  if (::GetFileType(handle) != FILE_TYPE_DISK) return refuse(EACCES, "not a regular file");
  if (!::GetFileInformationByHandle(handle, &file)) {
    return refuse(ErrnoFromWindows(::GetLastError()), "cannot be looked at");
  }
  if (file.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return refuse(EACCES, "not a regular file");
  }
  struct stat info;
  Describe(handle, &info);
  if (const std::string refusal = NotPlainFileOfOneName(info); !refusal.empty()) {
    return refuse(EACCES, refusal);
  }
  LARGE_INTEGER zero{};
  const bool placed = from == From::Empty
                          ? ::SetEndOfFile(handle) != 0
                          : ::SetFilePointerEx(handle, zero, nullptr, FILE_END) != 0;
  if (!placed) return refuse(ErrnoFromWindows(::GetLastError()), "cannot be written");
  fd_ = Descriptor(handle, from == From::End ? _O_APPEND : 0);
  if (fd_ < 0) return RefuseErrno(why, error, errno);
  return true;
}

int DeferredFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

// The lock file of folder (see LockFilePrefix); empty with errno set when the folder cannot be
// looked at.
std::wstring LockFileOf(const std::string& folder) {
  const HANDLE handle = ::CreateFileW(Utf16(folder).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromWindows(::GetLastError());
    return {};
  }
  BY_HANDLE_FILE_INFORMATION file{};
  const bool described = ::GetFileInformationByHandle(handle, &file) != 0;
  ::CloseHandle(handle);
  if (!described) {
    errno = ErrnoFromWindows(::GetLastError());
    return {};
  }
  if ((file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return {};
  }
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(std::size(temp), temp);
  wchar_t name[64];
  std::swprintf(name, std::size(name), L"%ls%08lx-%08lx%08lx", LockFilePrefix,
                file.dwVolumeSerialNumber, file.nFileIndexHigh, file.nFileIndexLow);
  return std::wstring(temp, length) + name;
}

}  // namespace

bool FolderLock::TakeFolder(const std::string& folder, double seconds, int* error, GiveUp giveUp) {
  Release();
  const std::wstring lockPath = LockFileOf(folder);
  if (lockPath.empty()) {
    *error = errno;
    return false;
  }
  const HANDLE handle = ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = ErrnoFromWindows(::GetLastError());
    return false;
  }
  const long tries = static_cast<long>(seconds * 1000 / LockRetryMs) + 1;
  for (long k = 0; k < tries; ++k) {
    if (giveUp != nullptr && giveUp()) {
      ::CloseHandle(handle);
      *error = EINTR;
      return false;
    }
    OVERLAPPED whole{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &whole)) {
      fd_ = Descriptor(handle, 0);
      if (fd_ < 0) {
        *error = errno;
        return false;
      }
      if (!FolderLockShared.take) return true;
      shared_ = FolderLockShared.take(seconds, error);
      if (shared_) return true;
      Release();
      return false;
    }
    if (::GetLastError() != ERROR_LOCK_VIOLATION && ::GetLastError() != ERROR_IO_PENDING) {
      *error = ErrnoFromWindows(::GetLastError());
      ::CloseHandle(handle);
      return false;
    }
    ::Sleep(LockRetryMs);
  }
  ::CloseHandle(handle);
  *error = 0;
  return false;
}

void FolderLock::Release() {
  if (shared_) FolderLockShared.release();
  shared_ = false;
  if (fd_ >= 0) ::_close(fd_);  // closing the lock file lets the lock go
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
  ::GetSystemTimeAsFileTime(&runStart);
}

void RemoveUnfinishedTemps() {
  for (wchar_t* slot : unfinished) {
    if (slot[0] != L'\0') ::DeleteFileW(slot);
    slot[0] = L'\0';
  }
}

}  // namespace jw
