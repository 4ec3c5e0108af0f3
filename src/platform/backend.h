// What a backend (the headless virtual clock, or the SDL window) gives the platform services,
// and what the services give back to it. Only src/platform and src/app include this.
#pragma once

#include <cstdint>

namespace jw {

struct TimeOfDay {
  uint8_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Lets in, without waiting, the keys and ticks that are already due.
  virtual void Poll() = 0;
  // Waits until at least one key or tick has been let in.
  virtual void WaitForEvent() = 0;
  // Lets ms milliseconds pass, letting in the ticks and keys that fall due meanwhile.
  virtual void Delay(uint32_t ms) = 0;
  // The time of day, for SeedRandom.
  virtual TimeOfDay Now() = 0;
  // Gives the machine back (closes the window). Called once on every way out.
  virtual void Restore() = 0;
};

// The backend the services use; nullptr before start-up.
void InstallBackend(Backend* backend);

// Called by a backend.
void RunTimerTick();                        // one tick: runs the installed timer hook
bool PushKey(uint8_t ascii, uint8_t scan);  // false when the type-ahead buffer is full
void ClearKeyboard();                       // empties the buffer and any pending scan code
void RequestBreak();  // Ctrl+Break, SIGINT, SIGTERM: exit 255 at the next wait

// Restores the machine (backend, timer hook, half-written files) and exits with code.
[[noreturn]] void ExitProgram(int code);

// Registers a cleanup that runs on every way out before the backend is restored (used by
// RecordFile to remove a half-written temporary file). One slot is enough: one file is
// written at a time.
void SetExitCleanup(void (*cleanup)());

// For the fuzzers only: called first by ErrorStop with its number and place. A hook that throws
// keeps the process alive for the next input; one that returns lets the stop go on. None is set
// in the game.
void SetErrorStopHook(void (*hook)(int number, const char* place));

}  // namespace jw
