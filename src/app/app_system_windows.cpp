// The command line's system calls on Windows (app_system.h): UTF-16 at every call, the
// player's folder under %APPDATA%, the command line read as the system keeps it.
#include <windows.h>
// After windows.h, which they need.
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

#include "app/app_system.h"
#include "platform/path_text.h"
#include "platform/windows/utf16.h"

namespace jw {

namespace {

constexpr size_t UniqueLetters = 6;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An environment variable as UTF-8, or empty.
std::string Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH * 4];
  const DWORD length = ::GetEnvironmentVariableW(name, value, std::size(value));
  return length > 0 && length < std::size(value) ? Utf8(std::wstring(value, length)) : "";
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int k = 0; k < count; ++k) arguments.push_back(Utf8(words[k]));
  ::LocalFree(words);
  return arguments;
}

std::filesystem::path ProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), path.size());
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

FileIdentity Identify(const std::string& path) {
  // Opened only to be looked at, so that nothing (a pipe's writer) waits for it.
  const HANDLE handle = ::CreateFileW(Utf16(path).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  FileIdentity identity;
  identity.exists = true;
  identity.status.st_mode = _S_IFCHR;
  identity.status.st_nlink = 1;
  BY_HANDLE_FILE_INFORMATION file{};
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &file)) {
    const bool folder = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    identity.status.st_mode = folder ? _S_IFDIR : _S_IFREG;
    identity.status.st_nlink = static_cast<short>(std::min<DWORD>(file.nNumberOfLinks, SHRT_MAX));
    identity.device = file.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
  }
  ::CloseHandle(handle);
  return identity;
}

bool NameTaken(const std::filesystem::path& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
         ::GetLastError() != ERROR_FILE_NOT_FOUND;
}

bool EnterFolder(const std::filesystem::path& folder, std::string* why) {
  if (::SetCurrentDirectoryW(folder.c_str())) return true;
  *why = std::strerror(ErrnoFromWindows(::GetLastError()));
  return false;
}

std::string TempRoot() {
  const std::string tmp = Environment(L"TMPDIR");
  if (!tmp.empty()) {
    std::error_code error;
    const std::filesystem::path root = std::filesystem::absolute(TextPath(tmp), error);
    return error ? tmp : PathText(root);
  }
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(std::size(temp), temp);
  std::wstring root(temp, length);
  while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  return Utf8(root);
}

long ProcessId() {
  return static_cast<long>(::GetCurrentProcessId());
}

bool ProcessGone(long id) {
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return ended;
}

bool OwnFolder(const std::string& path) {
  // The temporary folder is the user's own on Windows; a link there is not followed.
  const DWORD attributes = ::GetFileAttributesW(Utf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool MakeUniqueFolder(std::string* pattern) {
  static std::mt19937 random{std::random_device{}() ^ ::GetCurrentProcessId()};
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<size_t> pick(0, std::size(Letters) - 2);
  const size_t start = pattern->size() - UniqueLetters;
  for (int tries = 0; tries < 100; ++tries) {
    for (size_t k = start; k < pattern->size(); ++k) (*pattern)[k] = Letters[pick(random)];
    if (::CreateDirectoryW(Utf16(*pattern).c_str(), nullptr)) return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  errno = ErrnoFromWindows(::GetLastError());
  return false;
}

namespace {

// The file's place among its volume's files, which every name of it shares.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the name is a plain file (not a link to one) that is the file described.
bool NamesFile(const std::wstring& name, const BY_HANDLE_FILE_INFORMATION& file) {
  const HANDLE handle = ::CreateFileW(name.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION named;
  const bool same = ::GetFileInformationByHandle(handle, &named) &&
                    (named.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                    SameFile(named, file);
  ::CloseHandle(handle);
  return same;
}

}  // namespace

// A file open here may be renamed meanwhile (it is opened sharing deletion), so the new name is
// made from the file's present name, as the open file tells it, and kept only when it names
// that very file; else it goes again and the caller copies.
bool NameOpenFile(int fd, const std::string& path) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  BY_HANDLE_FILE_INFORMATION file;
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &file)) return false;
  wchar_t present[MAX_PATH * 4];
  const DWORD length =
      ::GetFinalPathNameByHandleW(handle, present, std::size(present), FILE_NAME_NORMALIZED);
  if (length == 0 || length >= std::size(present)) return false;
  const std::wstring target = Utf16(path);
  if (!::CreateHardLinkW(target.c_str(), present, nullptr)) return false;
  if (NamesFile(target, file)) return true;
  ::DeleteFileW(target.c_str());
  return false;
}

}  // namespace jw
