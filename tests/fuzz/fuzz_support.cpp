/*
 * Runs the game's code for the fuzz targets in a scratch folder of its own, with keys taken from
 * the input bytes. SetUpFuzzing goes first, since files are named relative to that folder;
 * ResetGameState then clears what an earlier input left. An error stop and the end of the keys
 * both leave the game as exceptions for the target to catch.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game/board.h"
#include "game/game_loop.h"
#include "game/matches.h"
#include "platform/services.h"
#include "scores/dialogs.h"
#include "screen/frame_buffer.h"

namespace jw::fuzz {

namespace {

std::filesystem::path scratch;

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

[[noreturn]] void ThrowStop(int number, const char*) {
  throw Stopped{number};
}

}  // namespace

void ByteKeys::Start(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = size;
  next_ = 0;
  lastCode_ = -1;
}

void ByteKeys::WaitForEvent() {
  if (next_ >= size_) throw OutOfInput{};
  const uint8_t ascii = data_[next_++];
  uint8_t scan = 0;
  // The bytes 0, 72 make one key with scan code 72, which becomes the last code; a 0 at the very
  // end gives scan code 0.
  if (ascii == 0 && next_ < size_) scan = data_[next_++];
  PushKey(ascii, scan);
  lastCode_ = ascii != 0 ? ascii : scan;
}

void SetUpFuzzing(ByteKeys* keys) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/jewelwell-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("jewelwell fuzz: cannot make a scratch folder");
    std::exit(1);
  }
  scratch = pattern;
  std::atexit(RemoveScratch);
  std::filesystem::current_path(scratch);
  SetErrorStopHook(ThrowStop);
  InstallBackend(keys);
  SetVideoMode(GraphicsMode);
}

void ResetGameState() {
  board = {};
  stick = {};
  scoring = {};
  game = {};
  dialogs = {};
  SetTimerHook(nullptr);
  ClearKeyboard();
}

// With a null name any entry fails; an empty folder passes whatever the name.
bool FolderHoldsOnly(const char* name) {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (!name || entry.path().filename() != name) return false;
  }
  return true;
}

void WriteWholeFile(const char* name, const uint8_t* data, size_t size) {
  // Truncating in place keeps the file itself, so other hard links to it, such as the background
  // target's picture names, show the new bytes too.
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    FUZZ_CHECK(n > 0);
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::vector<uint8_t> ReadWholeFile(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
    FUZZ_CHECK(n > 0);
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

bool Exists(const char* name) {
  return ::access(name, F_OK) == 0;
}

}  // namespace jw::fuzz
