// What the fuzz targets share: a backend that types the fuzzer's bytes as keys, a stop that
// throws instead of ending the process, and a private scratch folder to run in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/backend.h"

namespace jw::fuzz {

// Stops the run with a message when a property of the code under test does not hold; libFuzzer
// keeps the input that did it.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// Thrown by ErrorStop in the fuzzers, so that libFuzzer goes on with the next input.
struct Stopped {
  int number;
};

// Thrown when the program waits for a key and the input is used up.
struct OutOfInput {};

// Each wait hands over the next byte as a key: a byte 0 is an extended key whose scan code is
// the byte after it. No time passes and no tick runs.
class ByteKeys : public Backend {
 public:
  // Keys from [data, data + size); the bytes must outlive the run.
  void Start(const uint8_t* data, size_t size);
  size_t Taken() const { return next_; }
  // The code the last key handed over ends with (its scan code for an extended key); -1 when
  // none has been handed over.
  int LastCode() const { return lastCode_; }

  void Poll() override {}
  void WaitForEvent() override;
  void Delay(uint32_t) override {}
  TimeOfDay Now() override { return {12, 0, 0, 0}; }
  void Restore() override {}

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t next_ = 0;
  int lastCode_ = -1;
};

// Once per process: makes a scratch folder under TMPDIR (removed at exit) and changes into it,
// makes ErrorStop throw Stopped, installs keys as the backend and sets the graphics mode.
void SetUpFuzzing(ByteKeys* keys);

// Before each input: the game state, the keyboard and the timer hook as at start-up.
void ResetGameState();

// True when the current folder holds nothing but name (nothing at all when name is null): no
// temporary file was left behind.
bool FolderHoldsOnly(const char* name);

// Writes the bytes as the whole content of name, replacing what it held; reads it back.
void WriteWholeFile(const char* name, const uint8_t* data, size_t size);
std::vector<uint8_t> ReadWholeFile(const char* name);
bool Exists(const char* name);

}  // namespace jw::fuzz
