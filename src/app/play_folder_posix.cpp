// The player's folder on POSIX (play_folder.h): under $XDG_DATA_HOME, or ~/.local/share.
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "app/play_folder.h"

namespace jw::app {

namespace {

const char* HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user ? user->pw_dir : nullptr;
}

}  // namespace

std::optional<std::filesystem::path> PlayersFolder(std::string* why) {
  return PlayFolderPath(std::getenv("XDG_DATA_HOME"), HomeFolder(), why);
}

std::string CurrentFolder() {
  char here[PATH_MAX];
  return getcwd(here, sizeof here) ? here : std::string();
}

}  // namespace jw::app
