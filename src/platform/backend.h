// What a backend (the headless virtual clock, the SDL window, the browser page) gives the
// platform services, and what the services give back to it; and the ways out of the program.
// Only src/platform and src/app include this.
//
// Every way out (the end of the last game, a runtime error, Ctrl+Break and the signals, closing
// the window, the end of a replay) goes through ExitProgram or ErrorStop, which undo what
// start-up did, once and in one order: first the platform's own (the timer hook goes, a
// half-written record file is removed), then the exit steps, the newest first. The app adds a
// step for each thing it sets up, as it sets it up, so the list always matches what is there.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/services.h"

namespace jw {

struct TimeOfDay {
  uint8_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// The machine's time of day now, with its hundredths: where a live game's clock starts.
TimeOfDay LocalTimeOfDay();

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
  // Gives the machine back (closes the window); the app makes it an exit step.
  virtual void Restore() = 0;
  // Runs the program on this machine: the app hands in the game's entry function. A backend
  // that must first wait for the player (a page waits for a click) waits here.
  virtual void Run(void (*entry)()) { entry(); }
  // What the program asks the player for now (NowAsking).
  virtual void Ask(Asking) {}
  // Words for a screen reader (SayShown, SayStanding); a machine without one ignores them.
  virtual void Say(ScreenPart, std::string_view, const std::vector<std::string>&) {}
  virtual void Stand(std::string_view) {}
  // Whether it reads them out at all (WordsHeard).
  virtual bool HearsWords() const { return false; }
};

// The backend the services use; nullptr before start-up. Installing one also catches the
// signals (see CatchSignals).
void InstallBackend(Backend* backend);
// SIGINT, SIGTERM and SIGHUP (a closed terminal) from now on ask for the break, which ends the
// program at its next wait through the exit steps. The app calls it before it opens any file.
void CatchSignals();

// Called by a backend.
void RunTimerTick();                        // one tick: runs the installed timer hook
bool PushKey(uint8_t ascii, uint8_t scan);  // false when the type-ahead buffer is full
void ClearKeyboard();                       // empties the buffer and any pending scan code
void RequestBreak();                        // Ctrl+Break: exit 255 at the next wait
bool BreakPending();  // a break has been asked for (for a wait outside the services)
// A signal handler's (signals_posix.cpp, windows/signals_windows.cpp): the break, for the
// signal of number; and what the line at the end says ended the game.
void RequestBreakForSignal(int number);
const char* SignalCause(int number);
// Ends the program for the break asked for: Ctrl+Break with 255; a signal with one line on
// stderr naming it and saying the table is whole, and 128 + its number. Through the exit steps.
[[noreturn]] void EndForBreak();

// Something went wrong that the run goes on from (a recording that could not be written): the
// way out that would give 0 gives code instead.
void FailExitCode(int code);

// Undoes what start-up did (see above) and exits with code.
[[noreturn]] void ExitProgram(int code);

// From now on memory that cannot be had (anywhere but the game's own blocks, which stop with
// error 203) writes line on stderr and ends the program with code through the exit steps,
// never with an abort. A reserve taken now is given back first, so the way out needs nothing
// more; memory that runs out again on the way out ends the program at once.
void EndOnOutOfMemory(const char* line, int code);

// Adds a step to undo on every way out; the steps run the newest first.
void AddExitStep(std::function<void()> step);
// Runs the platform's own undo and then every step, once; a second call does nothing more.
void RunExitSteps();

// For the fuzzers only: called first by ErrorStop with its number and place. A hook that throws
// keeps the process alive for the next input; one that returns lets the stop go on. None is set
// in the game.
void SetErrorStopHook(void (*hook)(int number, const char* place));

}  // namespace jw
