// The command line's system calls on POSIX (app_system.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "app/app_system.h"

namespace jw {

namespace {

constexpr char DefaultTemp[] = "/tmp";

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path ProgramFile() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

FileIdentity Identify(const std::string& path) {
  FileIdentity identity;
  if (::stat(path.c_str(), &identity.status) != 0) return {};
  identity.exists = true;
  identity.device = static_cast<uint64_t>(identity.status.st_dev);
  identity.index = static_cast<uint64_t>(identity.status.st_ino);
  return identity;
}

bool NameTaken(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool EnterFolder(const std::filesystem::path& folder, std::string* why) {
  if (::chdir(folder.c_str()) == 0) return true;
  *why = std::strerror(errno);
  return false;
}

// Made absolute, since the replay changes into the folder and removes it from there.
std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::error_code error;
  const std::filesystem::path root =
      std::filesystem::absolute(tmp && *tmp ? tmp : DefaultTemp, error);
  return error ? std::string(tmp && *tmp ? tmp : DefaultTemp) : root.string();
}

long ProcessId() {
  return static_cast<long>(::getpid());
}

bool ProcessGone(long id) {
  return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

bool OwnFolder(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

bool MakeUniqueFolder(std::string* pattern) {
  return ::mkdtemp(pattern->data()) != nullptr;
}

// Through the open file's entry in /proc: the name goes to the very file that was opened and
// checked, even if its own name has since been given to another.
bool NameOpenFile(int fd, const std::string& path) {
  const std::string open = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace jw
