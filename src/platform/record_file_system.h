// What the record files ask of the system, one call each, with a POSIX file
// (record_file_posix.cpp) and a Windows one (windows/record_file_windows.cpp) behind them.
// Names are the program's own paths (UTF-8 on Windows).
#pragma once

#include <cerrno>
#include <string>

namespace jw {

// Why an existing file may not be read and rewritten, or nullptr (also when there is no such
// file): anything but a plain file, one closed to everyone (no read or no write permission),
// or one this user may not read and write.
const char* RecordFileClosedBecause(const char* path);
// Why nothing may be written in folder (an errno value), or 0.
int FolderWriteError(const std::string& folder);
// Opens an existing file for reading and writing; -1 with errno set.
int OpenForUpdate(const char* path);
// Removes a file; false when it is not there to remove.
bool RemoveFileNamed(const std::string& path);

// The quota's own errno value, where the system has one.
#ifdef EDQUOT
inline constexpr int ErrnoQuota = EDQUOT;
#else
inline constexpr int ErrnoQuota = -1;
#endif

}  // namespace jw
