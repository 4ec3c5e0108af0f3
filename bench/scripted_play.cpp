#include "scripted_play.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "game/game_loop.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/services.h"
#include "platform/timeline.h"

namespace jw::bench {

namespace {

// The end of the script ends the run by unwinding to the caller instead of exiting the process.
struct ScriptUsedUp {};

class InProcessBackend final : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;

 protected:
  [[noreturn]] void Finish() override { throw ScriptUsedUp{}; }
};

class ClockAlone final : public Timeline {
 public:
  explicit ClockAlone(const ReplayScript& script) : Timeline(script.clock, script.endTime) {
    TakeEventsFrom(ScriptEvents(script));
  }

 protected:
  [[noreturn]] void Finish() override { throw ScriptUsedUp{}; }
};

// Puts the services back as a fresh process has them, so that the next run starts alike.
void ResetServices() {
  InstallBackend(nullptr);
  SetTimerHook(nullptr);
  RunExitSteps();
  ClearKeyboard();
}

template <typename Program>
void RunUntilUsedUp(Backend& backend, Program program) {
  ResetServices();
  InstallBackend(&backend);
  try {
    program();
  } catch (const ScriptUsedUp&) {
  }
  ResetServices();
}

}  // namespace

std::string LongGameScript(uint64_t ticks, uint32_t seed) {
  // Moves and turns are most of what a player does; Enter and A pass the dialogs; no key ends
  // the session early (E, Esc) or stops the clock (P).
  static const char* const Keys[] = {"j", "l", "k", "j", "l", "k", "space", "space", "enter", "a"};
  constexpr uint32_t MaxGap = 6;  // ticks between keys
  std::mt19937 random(seed);
  std::string text = "# made by the benchmark from seed " + std::to_string(seed) + "\n";
  text += "clock 12:00:00.00\n";
  for (uint64_t passed = 0; passed < ticks;) {
    const uint32_t gap = 1 + random() % MaxGap;
    passed += gap;
    text += "wait " + std::to_string(gap) + "\nkey " + Keys[random() % std::size(Keys)] + "\n";
  }
  return text;
}

ReplayScript ParseOrStop(const std::string& text) {
  ReplayScript script;
  if (auto error = ParseReplayScript(text, &script)) {
    std::fprintf(stderr, "jewelwell_bench: script line %d: %s\n", error->line,
                 error->message.c_str());
    std::exit(2);
  }
  return script;
}

void PlayInProcess(const ReplayScript& script) {
  InProcessBackend backend(script.clock, script.endTime);
  backend.TakeEventsFrom(ScriptEvents(script));
  RunUntilUsedUp(backend, RunGame);
}

void RunClockAlone(const ReplayScript& script) {
  ClockAlone backend(script);
  RunUntilUsedUp(backend, [] {
    for (;;) GetKey();
  });
}

}  // namespace jw::bench
