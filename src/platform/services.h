// The services the game takes from the machine: the keyboard, the timer tick, a delay, random
// numbers, heap blocks and the fatal error stop. Game code calls only these (and RecordFile);
// the installed backend (the headless clock, the window or the page) supplies time and keys
// underneath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jw {

// Keyboard. An extended key (arrows, function keys, Alt+letter) arrives as code 0 and then, at
// the next GetKey, its scan code.
bool KeyAvailable();  // true when a code is waiting; lets due ticks run but never sleeps past one
uint8_t GetKey();     // waits for the next code
uint8_t UpperChar(uint8_t code);

// What the program asks the player for, for a machine that shows its own controls (the page's
// touch buttons, a phone's keyboard): the game's commands (asked again for every stick), a line
// of text, the again prompt's answer, any key to end the pause. Nothing else changes with it.
enum class Asking { Commands, Text, Answer, Resume };
void NowAsking(Asking what);

// Words for a screen reader, for a machine that reads them out (the page's live region): the
// screen never changes with them, and a machine without a reader ignores them. Each part of the
// screen has its words, said when the part changes: a heading and the items of its list (the
// Top Ten's places, the prompt's answers); an empty heading takes the part's words away.
enum class ScreenPart { Play, Name, TopTen, Prompt };
void SayShown(ScreenPart part, std::string_view heading,
              const std::vector<std::string>& items = {});
// The game as it stands (its level, score and jewels), read when the player asks for it and
// never said unasked, however often it changes.
void SayStanding(std::string_view words);
// Whether the machine reads the words out: where none does (a window, a headless replay), the
// game need not put them together.
bool WordsHeard();

// Time. Ticks run only inside KeyAvailable, GetKey and DelayMs, on the main thread.
void DelayMs(uint32_t ms);
using TimerHook = void (*)();
TimerHook GetTimerHook();
void SetTimerHook(TimerHook hook);

// Random numbers. SeedRandom reseeds from the time of day; RandomBelow(n) is 0..n-1, every value
// equally likely.
void SeedRandom();
uint16_t RandomBelow(uint16_t n);

// Heap blocks: a block that cannot be had stops the program with error 203.
std::unique_ptr<uint8_t[]> TakeBlock(size_t size, const char* place);

// Writes "Runtime error NNN at PLACE." on stderr, restores the machine and exits with number.
[[noreturn]] void ErrorStop(int number, const char* place);

// DOS error numbers used by the stops.
inline constexpr int ErrorFileNotFound = 2;
inline constexpr int ErrorPathNotFound = 3;
inline constexpr int ErrorTooManyOpenFiles = 4;
inline constexpr int ErrorAccessDenied = 5;
inline constexpr int ErrorDiskRead = 100;
inline constexpr int ErrorDiskWrite = 101;
inline constexpr int ErrorFileNotOpen = 103;
inline constexpr int ErrorOutOfMemory = 203;
inline constexpr int ExitBreak = 255;
// A signal (SIGINT, SIGTERM, SIGHUP) ends the program as a shell reports a process it ended.
inline constexpr int ExitForSignal(int number) {
  return 128 + number;
}

}  // namespace jw
