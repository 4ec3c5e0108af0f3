/*
 * Gives a replay a temporary folder of its own and makes it the working directory. Start files
 * come from the script's own bytes or, if size and checksum match, from the files of the same name
 * in the directory the program started in. One that is missing or differs is left out with a
 * warning, while a failure to make, fill or enter the folder ends the call with an error.
 */
#include "platform/headless/replay_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace jw {

namespace {

std::string replayFolder;

void RemoveReplayFolder() {
  if (replayFolder.empty()) return;
  std::error_code ignored;
  // The error_code form doesn't throw on a file system error, which matters in a handler run at
  // exit.
  std::filesystem::remove_all(replayFolder, ignored);
  replayFolder.clear();
}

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

bool EnterReplayFolder(const ReplayScript& script, std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X's in place, so pattern then holds the real folder name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/jewelwell-replay-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a folder for the replay";
    return false;
  }
  replayFolder = pattern;
  // Registered before the first file is written, so a later failure here still leaves the folder
  // to be removed at exit.
  std::atexit(RemoveReplayFolder);
  std::string differing;
  for (const StartFile& file : script.files) {
    if (!file.present) continue;
    const std::string target = replayFolder + "/" + file.name;
    std::vector<uint8_t> bytes;
    if (file.hasBytes) {
      bytes = file.bytes;
    } else if (!ReadWhole(file.name, &bytes) || bytes.size() != file.size ||
               Crc32(bytes.data(), bytes.size()) != file.crc) {
      differing += (differing.empty() ? "" : ", ") + file.name;
      continue;
    }
    if (!WriteWhole(target, bytes)) {
      *error = "cannot write " + target;
      return false;
    }
  }
  if (!differing.empty()) {
    std::fprintf(stderr,
                 "jewelwell: warning: %s here %s not the recording's; the screens will differ\n",
                 differing.c_str(), differing.find(',') == std::string::npos ? "is" : "are");
  }
  // Must follow the loop: ReadWhole opens relative names against the old directory.
  if (chdir(replayFolder.c_str()) != 0) {
    *error = "cannot enter " + replayFolder;
    return false;
  }
  return true;
}

}  // namespace jw
