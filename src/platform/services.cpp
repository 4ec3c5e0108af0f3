// The platform services: the BIOS-like type-ahead buffer, the timer hook, the generator, heap
// blocks and the ways out. Time and keys come from the installed backend; ticks run only while
// a service waits, on the main thread, so a tick's step never falls inside a command.
#include "platform/services.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/backend.h"
#include "platform/file_writer.h"
#include "platform/key_table.h"
#include "platform/messages.h"
#include "platform/random_below.h"

namespace jw {

namespace {

// The keyboard's type-ahead buffer: sixteen slots, one always free, so fifteen keys wait at most
// and further ones are dropped, as on the PC.
constexpr int TypeAheadSlots = 16;

struct Keyboard {
  BiosKey slots[TypeAheadSlots];
  int head = 0;
  int tail = 0;
  bool scanPending = false;  // the second code of an extended key is due
  uint8_t pendingScan = 0;
  // The last KeyAvailable found nothing and nothing has come in since: a program that polls
  // again is spinning, and may as well sleep until the next tick or key.
  bool idle = false;
};

void NoTimerHook() {}

struct Timer {
  TimerHook hook = NoTimerHook;
};

// PCG32 (XSH RR), seeded from the time of day.
struct Generator {
  uint64_t state = 0x853c49e6748fea9bULL;
  static constexpr uint64_t Increment = 0xda3e39cb94b95bdbULL;

  uint32_t Next() {
    const uint64_t old = state;
    state = old * 6364136223846793005ULL + Increment;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
  }
  void Seed(uint64_t seed) {
    state = 0;
    Next();
    state += seed;
    Next();
  }
};

Keyboard keyboard;
Timer timer;
Generator generator;
Backend* backend = nullptr;
volatile std::sig_atomic_t breakRequested = 0;
volatile std::sig_atomic_t signalCaught = 0;  // the signal behind the break, 0 for Ctrl+Break
std::vector<std::function<void()>> exitSteps;
void (*errorStopHook)(int, const char*) = nullptr;
int failedExitCode = 0;  // what a way out with code 0 gives instead

bool KeyWaiting() {
  return keyboard.scanPending || keyboard.head != keyboard.tail;
}

void CheckBreak() {
  if (breakRequested) EndForBreak();
}

}  // namespace

// The first poll that finds nothing answers at once, like the PC's; only a poll repeated with
// nothing come in between waits for the next event, since until then nothing can change.
bool KeyAvailable() {
  CheckBreak();
  backend->Poll();
  if (!KeyWaiting() && keyboard.idle) backend->WaitForEvent();
  CheckBreak();
  const bool waiting = KeyWaiting();
  keyboard.idle = !waiting;
  return waiting;
}

uint8_t GetKey() {
  CheckBreak();
  keyboard.idle = false;
  if (keyboard.scanPending) {
    keyboard.scanPending = false;
    return keyboard.pendingScan;
  }
  backend->Poll();
  while (!KeyWaiting()) {
    backend->WaitForEvent();
    CheckBreak();
  }
  const BiosKey word = keyboard.slots[keyboard.head];
  keyboard.head = (keyboard.head + 1) % TypeAheadSlots;
  if (word.ascii == 0) {
    keyboard.scanPending = true;
    keyboard.pendingScan = word.scan;
  }
  return word.ascii;
}

uint8_t UpperChar(uint8_t code) {
  return code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code;
}

void NowAsking(Asking what) {
  if (backend) backend->Ask(what);
}

void SayShown(ScreenPart part, std::string_view heading, const std::vector<std::string>& items) {
  if (backend) backend->Say(part, heading, items);
}

void SayStanding(std::string_view words) {
  if (backend) backend->Stand(words);
}

bool WordsHeard() {
  return backend && backend->HearsWords();
}

void DelayMs(uint32_t ms) {
  CheckBreak();
  keyboard.idle = false;
  backend->Delay(ms);
  CheckBreak();
}

TimerHook GetTimerHook() {
  return timer.hook;
}
void SetTimerHook(TimerHook hook) {
  timer.hook = hook ? hook : NoTimerHook;
}

void SeedRandom() {
  const TimeOfDay t = backend->Now();
  generator.Seed(static_cast<uint64_t>(t.hours) << 24 | static_cast<uint64_t>(t.minutes) << 16 |
                 static_cast<uint64_t>(t.seconds) << 8 | t.hundredths);
}

uint16_t RandomBelow(uint16_t n) {
  return RandomBelowFrom(n, [] { return generator.Next(); });
}

std::unique_ptr<uint8_t[]> TakeBlock(size_t size, const char* place) {
  // The game's own blocks have their own answer, error 203, not the program's out-of-memory
  // way out.
  const std::new_handler handler = std::set_new_handler(nullptr);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
  std::set_new_handler(handler);
  if (!block) ErrorStop(ErrorOutOfMemory, place);
  return block;
}

void ErrorStop(int number, const char* place) {
  if (errorStopHook) errorStopHook(number, place);
  static bool stopping = false;
  if (stopping) std::_Exit(number);  // a stop while stopping: get out at once
  stopping = true;
  // The window goes before the message, so the message is what the player sees last.
  RunExitSteps();
  std::fprintf(stderr, "Runtime error %03d at %s.\n", number, place);
  if (const std::string why = FileFailureLine(number); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
  std::fflush(stderr);
  std::exit(number);
}

void InstallBackend(Backend* installed) {
  backend = installed;
  if (installed) CatchSignals();
}

void RunTimerTick() {
  keyboard.idle = false;
  timer.hook();
}

bool PushKey(uint8_t ascii, uint8_t scan) {
  const int next = (keyboard.tail + 1) % TypeAheadSlots;
  if (next == keyboard.head) return false;
  keyboard.slots[keyboard.tail] = {ascii, scan};
  keyboard.tail = next;
  keyboard.idle = false;
  return true;
}

void ClearKeyboard() {
  keyboard = Keyboard{};
}

void RequestBreak() {
  breakRequested = 1;
}

void RequestBreakForSignal(int number) {
  signalCaught = number;
  breakRequested = 1;
}

void EndForBreak() {
  const int number = signalCaught;
  if (number == 0) ExitProgram(ExitBreak);
  // The table is only ever replaced whole, and a break waits for the next wait, never inside
  // a rewrite: whatever the moment, the file is the old table or the new one.
  RunExitSteps();
  std::fflush(stdout);
  std::fprintf(stderr, "jewelwell: %s ended the game; the high-score table is whole\n",
               SignalCause(number));
  std::exit(ExitForSignal(number));
}

bool BreakPending() {
  return breakRequested != 0;
}
void AddExitStep(std::function<void()> step) {
  exitSteps.push_back(std::move(step));
}

void RunExitSteps() {
  timer.hook = NoTimerHook;
  RemoveUnfinishedTemps();
  // A step that ends the program itself (a stop inside a stop) finds the rest still listed and
  // runs them, but never itself again.
  while (!exitSteps.empty()) {
    const std::function<void()> step = std::move(exitSteps.back());
    exitSteps.pop_back();
    step();
  }
  backend = nullptr;
}

namespace {

// Memory held from the start and given back when the rest runs out, so that the way out (the
// exit steps: the recording's last line, the window going) has some to work with.
constexpr size_t ReserveBytes = 1 << 20;
void* reserve = nullptr;
const char* outOfMemoryLine = nullptr;
int outOfMemoryCode = 1;

void OnOutOfMemory() {
  static bool ending = false;
  std::free(reserve);
  reserve = nullptr;
  const size_t length = std::strlen(outOfMemoryLine);
  if (::write(STDERR_FILENO, outOfMemoryLine, length) < 0) {
    // Nowhere left to say it.
  }
  // Memory that runs out again on the way out ends the program where it stands.
  if (ending) std::_Exit(outOfMemoryCode);
  ending = true;
  RunExitSteps();
  std::fflush(stdout);
  std::_Exit(outOfMemoryCode);
}

}  // namespace

void EndOnOutOfMemory(const char* line, int code) {
  outOfMemoryLine = line;
  outOfMemoryCode = code;
  if (reserve == nullptr) reserve = std::malloc(ReserveBytes);
  std::set_new_handler(OnOutOfMemory);
}

void SetErrorStopHook(void (*hook)(int number, const char* place)) {
  errorStopHook = hook;
}

void FailExitCode(int code) {
  failedExitCode = code;
}

void ExitProgram(int code) {
  RunExitSteps();
  std::fflush(stdout);
  std::exit(code == 0 ? failedExitCode : code);
}

}  // namespace jw
