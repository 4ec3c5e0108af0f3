/*
 * Builds a temporary folder from the start files a replay script lists, moves the process into it
 * and deletes it again, and describes the current folder in the same StartFile form for a
 * recording. EnterReplayFolder leaves the folder's path in replayFolder, which RemoveReplayFolder
 * reads and clears. StartFileLine turns what DescribeFolder found into the text that
 * ParseStartFile reads back.
 */
#include "platform/replay/replay_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace jw {

namespace {

std::string replayFolder;

// The check for a regular file comes before the open, since opening a pipe for reading would wait
// for a writer.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

void RemoveReplayFolder() {
  if (replayFolder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(replayFolder, ignored);
  // An empty path means there is nothing to remove, so a second call does nothing.
  replayFolder.clear();
}

bool EnterReplayFolder(const ReplayScript& script, std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the six X's in place, so pattern holds the real path afterwards.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/jewelwell-replay-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a folder for the replay in " + pattern.substr(0, pattern.rfind('/')) +
             ": " + std::strerror(errno);
    return false;
  }
  // Set before the first file is written, so that RemoveReplayFolder can also clear up after a
  // failure further down.
  replayFolder = pattern;
  std::string differing;
  for (const StartFile& file : script.files) {
    if (!file.present) continue;
    const std::string target = replayFolder + "/" + file.name;
    std::vector<uint8_t> bytes;
    // Carried bytes come from the script; the other files are read by bare name from the folder
    // the program was started in, so chdir has to wait until the loop is done.
    if (file.hasBytes) {
      bytes = file.bytes;
    } else if (!ReadWhole(file.name, &bytes) || bytes.size() != file.size ||
               Crc32(bytes.data(), bytes.size()) != file.crc) {
      differing += (differing.empty() ? "" : ", ") + file.name;
      continue;
    }
    if (!WriteWhole(target, bytes)) {
      *error = "cannot write " + target + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!differing.empty()) {
    std::fprintf(stderr,
                 "jewelwell: warning: %s here %s not the recording's; the screens will differ\n",
                 differing.c_str(), differing.find(',') == std::string::npos ? "is" : "are");
  }
  if (chdir(replayFolder.c_str()) != 0) {
    *error = "cannot enter " + replayFolder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<StartFile> DescribeFolder() {
  constexpr size_t MaxTableBytes = 65536;
  std::vector<StartFile> files;
  for (const char* name : FolderFiles) {
    StartFile file;
    file.name = name;
    std::vector<uint8_t> bytes;
    const bool table = file.name == "Kel.His";
    // A table over 65536 bytes counts as absent, since ParseStartFile takes no more.
    if (ReadWhole(name, &bytes) && (!table || bytes.size() <= MaxTableBytes)) {
      file.present = true;
      file.size = bytes.size();
      if (table) {
        file.hasBytes = true;
        file.bytes = std::move(bytes);
      } else {
        file.crc = Crc32(bytes.data(), bytes.size());
      }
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
  // ParseStartFile wants exactly eight digits, so 0x1a2b is padded to 00001a2b.
  std::snprintf(crc, sizeof crc, "%08x", file.crc);
  return line + " crc32 " + crc + " " + std::to_string(file.size);
}

}  // namespace jw
