// The record files' system calls on Windows (record_file_system.h): the read-only attribute
// is the file's write permission, and the names go to the system in UTF-16.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "platform/record_file.h"
#include "platform/record_file_system.h"
#include "platform/windows/utf16.h"

namespace jw {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Describe(const char* path, BY_HANDLE_FILE_INFORMATION* file, DWORD* type) {
  const HANDLE handle = ::CreateFileW(Utf16(path).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  *type = ::GetFileType(handle);
  const bool described = ::GetFileInformationByHandle(handle, file) != 0;
  ::CloseHandle(handle);
  return described;
}

}  // namespace

const char* RecordFileClosedBecause(const char* path) {
  BY_HANDLE_FILE_INFORMATION file{};
  DWORD type = 0;
  if (!Describe(path, &file, &type)) return nullptr;
  if (type != FILE_TYPE_DISK || (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return "not a regular file";
  }
  if (file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return std::strerror(EACCES);
  // The system's own answer: another user's file, a file another program holds.
  const HANDLE handle = ::CreateFileW(Utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::strerror(ErrnoFromWindows(::GetLastError()));
  ::CloseHandle(handle);
  return nullptr;
}

int FolderWriteError(const std::string& folder) {
  const DWORD attributes = ::GetFileAttributesW(Utf16(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoFromWindows(::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  // Folders' read-only attribute means nothing to the system; whether a file may be made
  // there is only known by making one, which the rewrite itself does.
  return 0;
}

int OpenForUpdate(const char* path) {
  const HANDLE handle = ::CreateFileW(Utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromWindows(::GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

bool RemoveFileNamed(const std::string& path) {
  return ::DeleteFileW(Utf16(path).c_str()) != 0;
}

bool StampFile(const char* name, FileStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION file{};
  DWORD type = 0;
  if (!Describe(name, &file, &type)) return false;
  auto join = [](DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; };
  constexpr int64_t NsPerTick = 100;
  // The last write stands for both changes: Windows keeps no time of the entry's own change
  // that a handle tells, and the file's index tells a replaced file from the old one.
  const auto written = static_cast<int64_t>(
      join(file.ftLastWriteTime.dwHighDateTime, file.ftLastWriteTime.dwLowDateTime) * NsPerTick);
  *stamp = {file.dwVolumeSerialNumber, join(file.nFileIndexHigh, file.nFileIndexLow),
            join(file.nFileSizeHigh, file.nFileSizeLow), written, written};
  return true;
}

}  // namespace jw
