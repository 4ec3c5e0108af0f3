// What the command line asks of the system it runs on, one call each, with a POSIX file
// (app_system_posix.cpp) and a Windows one (app_system_windows.cpp) behind them.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jw {

// The program's arguments as UTF-8 text (on Windows, read from the command line itself, since
// main's are in the ANSI code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The program's own file, to find what came with it.
std::filesystem::path ProgramFile();

// What the recording's checks need to know of a file: whether it is there, which file it is,
// and what it is (its stat: a plain file or not, how many names it has).
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0, index = 0;
  struct stat status = {};
};
FileIdentity Identify(const std::string& path);

// Whether anything (a file, a folder, a link to nothing) has the name.
bool NameTaken(const std::filesystem::path& path);

// Makes folder the current one; false with why.
bool EnterFolder(const std::filesystem::path& folder, std::string* why);

// The folder a replay's private folder goes in (TMPDIR, or the system's own), absolute.
std::string TempRoot();
// This process's id, and whether the process of an id has ended.
long ProcessId();
bool ProcessGone(long id);
// Whether path is a folder of this user's own (not a link).
bool OwnFolder(const std::string& path);
// Makes a new folder of pattern, whose last six letters (XXXXXX) are made unique; false with
// errno set.
bool MakeUniqueFolder(std::string* pattern);
// Gives the file open as fd a new name, path, as a second name of the same file (a hard link);
// false where that cannot be (another file system, a file of another user's, no such links),
// and the caller copies it instead.
bool NameOpenFile(int fd, const std::string& path);

}  // namespace jw
