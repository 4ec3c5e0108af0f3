// The player's folder on Windows (play_folder.h): %APPDATA%\jewelwell, the roaming
// application data, where a game's files stay with its player.
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include "app/play_folder.h"
#include "platform/windows/utf16.h"

namespace jw::app {

namespace {

constexpr char FolderName[] = "jewelwell";

}  // namespace

std::optional<std::filesystem::path> PlayersFolder(std::string* why) {
  PWSTR data = nullptr;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &data) == S_OK) {
    std::filesystem::path folder = std::filesystem::path(data) / FolderName;
    ::CoTaskMemFree(data);
    return folder;
  }
  ::CoTaskMemFree(data);
  wchar_t appData[MAX_PATH * 4];
  const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", appData, std::size(appData));
  if (length > 0 && length < std::size(appData)) return std::filesystem::path(appData) / FolderName;
  *why = "Windows names no application data folder (APPDATA); --dir DIR names one";
  return std::nullopt;
}

std::string CurrentFolder() {
  wchar_t here[MAX_PATH * 4];
  const DWORD length = ::GetCurrentDirectoryW(std::size(here), here);
  return length > 0 && length < std::size(here) ? Utf8(std::wstring(here, length)) : "";
}

}  // namespace jw::app
