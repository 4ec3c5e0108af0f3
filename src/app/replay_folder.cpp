#include "app/replay_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

#include "app/app_system.h"
#include "platform/file_writer.h"
#include "platform/messages.h"
#include "platform/path_text.h"
#include "platform/record_file.h"
#include "scores/high_scores.h"
#include "screen/background.h"

namespace jw {

namespace {

constexpr char FolderPrefix[] = "jewelwell-replay-";
// All the game ever reads of a picture is its first 64000 bytes (a shorter one stops it), and
// of the table its first ten records: a copy of that much plays the same.
constexpr uint64_t MostTheGameReads = PictureBytes;

std::string replayFolder;

// Opens a plain file for reading and gives its size; -1 for anything else (a pipe is not
// waited for).
int OpenPlain(const std::string& path, uint64_t* size, mode_t* mode = nullptr) {
  struct stat info;
  std::string why;
  const int fd = OpenPlainFile(path, &info, &why);
  if (fd < 0) return -1;
  *size = static_cast<uint64_t>(info.st_size);
  if (mode != nullptr) *mode = info.st_mode & 0777;
  return fd;
}

// The first limit bytes of a plain file; false when there is no such file or it cannot be read.
bool ReadStart(const std::string& path, uint64_t limit, std::vector<uint8_t>* bytes, uint64_t* size,
               mode_t* mode = nullptr) {
  const int fd = OpenPlain(path, size, mode);
  if (fd < 0) return false;
  // Read into a buffer of its own and copied once: a vector made to size would clear it first,
  // which the page's build for size does a byte at a time.
  const size_t want = static_cast<size_t>(std::min(*size, limit));
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[want]);
  size_t done = 0;
  bool ok = true;
  while (done < want) {
    const ssize_t n = ::read(fd, buffer.get() + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    done += static_cast<size_t>(n);
  }
  bytes->assign(buffer.get(), buffer.get() + done);
  ::close(fd);
  return ok;
}

// A picture of the folder's own goes into the replay's folder as a second name of the same file
// rather than a copy, where the system allows: the game only reads a picture, never writes it,
// and takes a link as it would the file (the same mode). One longer than the game reads is
// copied, as much as it reads. True when it was linked.
bool LinkPicture(const char* name, const std::string& target) {
  if (std::none_of(std::begin(PictureNames), std::end(PictureNames),
                   [name](const char* picture) { return std::strcmp(picture, name) == 0; })) {
    return false;
  }
  uint64_t size = 0;
  const int fd = OpenPlain(name, &size);
  if (fd < 0) return false;
  const bool linked = size <= MostTheGameReads && NameOpenFile(fd, target);
  ::close(fd);
  return linked;
}

// The CRC-32 of the part of a plain file the game reads (its first 64000 bytes: all of any
// picture the game has ever made), and the file's size.
bool FileCrc(const std::string& path, uint64_t* size, uint32_t* crc) {
  const int fd = OpenPlain(path, size);
  if (fd < 0) return false;
  const std::unique_ptr<uint8_t[]> chunk(new uint8_t[MostTheGameReads]);  // not cleared first
  *crc = 0;
  for (uint64_t done = 0; done < MostTheGameReads;) {
    const ssize_t n = ::read(fd, chunk.get(), MostTheGameReads - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    *crc = Crc32(chunk.get(), static_cast<size_t>(n), *crc);
    done += static_cast<uint64_t>(n);
  }
  ::close(fd);
  return true;
}

// The pid a replay folder's name carries, or 0 when the name is not one of ours.
long OwnerOf(const std::string& name) {
  const std::string prefix = FolderPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const char* digits = name.c_str() + prefix.size();
  char* end = nullptr;
  const long pid = std::strtol(digits, &end, 10);
  return end != digits && *end == '-' && pid > 0 ? pid : 0;
}

// Removes the replay folders of this user whose run is gone (killed before it could clean up).
void RemoveDeadRunsFolders(const std::string& root) {
  std::vector<std::filesystem::path> dead;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(TextPath(root), error)) {
    const long owner = OwnerOf(PathText(entry.path().filename()));
    if (owner == 0 || owner == ProcessId() || !OwnFolder(PathText(entry.path()))) continue;
    if (ProcessGone(owner)) dead.push_back(entry.path());
  }
  for (const std::filesystem::path& path : dead) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

// The part the game reads of the picture at path when it is the one the line names (told first
// by its size, then by the checksum of that part); false for any other, or none.
bool ReadNamedPicture(const std::string& path, const StartFile& line, std::vector<uint8_t>* bytes,
                      mode_t* mode) {
  uint64_t size = 0;
  return ReadStart(path, MostTheGameReads, bytes, &size, mode) && size == line.size &&
         Crc32(bytes->data(), bytes->size()) == line.crc;
}

const StartFile* LineFor(const ReplayScript& script, const std::string& name) {
  for (const StartFile& file : script.files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

}  // namespace

const std::vector<std::string>& FolderFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> names = {HighScoreFile};
    names.insert(names.end(), std::begin(PictureNames), std::end(PictureNames));
    return names;
  }();
  return files;
}

void RemoveReplayFolder() {
  if (replayFolder.empty()) return;
  std::error_code ignored;
  // Windows removes no folder that is a process's current one, as this one is the game's: the
  // game steps out of it first (into the temporary folder; this is the way out's last step).
  const std::filesystem::path folder = TextPath(replayFolder);
  std::filesystem::current_path(folder.parent_path(), ignored);
  std::filesystem::remove_all(folder, ignored);
  replayFolder.clear();
  RecordFileDurable = true;
  KeepRecordFilesInMemory(false);
}

bool EnterReplayFolder(const ReplayScript& script,
                       const std::vector<std::filesystem::path>& elsewhere, std::string* error) {
  const std::string root = TempRoot();
  RemoveDeadRunsFolders(root);
  std::string pattern = root + "/" + FolderPrefix + std::to_string(ProcessId()) + "-XXXXXX";
  if (!MakeUniqueFolder(&pattern)) {
    *error =
        "cannot make a folder for the replay in " + Printable(root) + ": " + std::strerror(errno);
    return false;
  }
  replayFolder = pattern;
  std::string differing;
  for (const std::string& file : FolderFiles()) {
    const char* name = file.c_str();
    const StartFile* line = LineFor(script, name);
    if (line != nullptr && !line->present) continue;
    const std::string target = replayFolder + "/" + name;
    if (line == nullptr && LinkPicture(name, target)) continue;
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    mode_t mode = 0644;  // a copy keeps its file's mode, so the game takes it as it would that
    if (line != nullptr && line->hasBytes) {
      bytes = line->bytes;
    } else if (line != nullptr) {
      // A picture the script names: the folder's if it is that one, else one elsewhere that is.
      bool found = ReadNamedPicture(name, *line, &bytes, &mode);
      for (auto folder = elsewhere.begin(); !found && folder != elsewhere.end(); ++folder) {
        found = ReadNamedPicture(PathText(*folder / name), *line, &bytes, &mode);
      }
      if (!found) {
        differing += (differing.empty() ? "" : ", ") + line->name;
        continue;
      }
    } else if (!ReadStart(name, MostTheGameReads, &bytes, &size, &mode)) {
      continue;  // the folder has none (or none the game could read): neither has the copy
    }
    if (!CreateNewFile(target, bytes.data(), bytes.size(), mode)) {
      *error = "cannot write " + Printable(target) + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!differing.empty()) {
    std::fprintf(stderr,
                 "jewelwell: warning: %s here %s not the recording's; the screens will differ\n",
                 differing.c_str(), differing.find(',') == std::string::npos ? "is" : "are");
  }
  if (std::string why; !EnterFolder(TextPath(replayFolder), &why)) {
    *error = "cannot enter " + Printable(replayFolder) + ": " + why;
    return false;
  }
  RecordFileDurable = false;      // the table is rewritten here only, and the folder goes at exit
  KeepRecordFilesInMemory(true);  // and nothing else reads it: once read, it stays in memory
  return true;
}

std::vector<StartFile> DescribeFolder() {
  std::vector<StartFile> files;
  for (const std::string& name : FolderFiles()) {
    StartFile file;
    file.name = name;
    const bool table = file.name == HighScoreFile;
    if (table) {
      // A table longer than a line carries goes by its start: the game never reads further.
      std::vector<uint8_t> bytes;
      uint64_t size = 0;
      if (ReadStart(name, MaxCarriedBytes, &bytes, &size)) {
        file.present = file.hasBytes = true;
        file.size = bytes.size();
        file.bytes = std::move(bytes);
      }
    } else {
      file.present = FileCrc(name, &file.size, &file.crc);
    }
    files.push_back(std::move(file));
  }
  return files;
}

std::string StartFileLine(const StartFile& file) {
  std::string line = "file " + file.name;
  if (!file.present) return line + " absent";
  if (file.hasBytes) {
    static constexpr char Hex[] = "0123456789abcdef";
    line += " bytes ";
    for (const uint8_t byte : file.bytes) {
      line += Hex[byte >> 4];
      line += Hex[byte & 15];
    }
    return line;
  }
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", file.crc);
  return line + " crc32 " + crc + " " + std::to_string(file.size);
}

}  // namespace jw
