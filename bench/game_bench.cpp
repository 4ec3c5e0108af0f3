// Whole headless games from a fixed script, inside this process, next to the logical clock
// alone reading the same script's keys: the floor that a replay cannot go below.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/timeline.h"
#include "scripted_play.h"

namespace jw::bench {

namespace {

constexpr uint64_t TicksPerMinute = 1092;  // 60 s of ticks at 65536/1193182 s, rounded down
constexpr uint64_t GameMinutes = 20;
constexpr uint32_t GameSeed = 1;
constexpr double NsPerSecond = 1e9;

const ReplayScript& GameScript() {
  static const ReplayScript script =
      ParseOrStop(LongGameScript(GameMinutes * TicksPerMinute, GameSeed));
  return script;
}

// game_s_per_s: seconds of game time played per second of wall time.
void CountGameTime(benchmark::State& state, const ReplayScript& script) {
  state.counters["game_s_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(script.endTime) / NsPerSecond,
      benchmark::Counter::kIsRate);
}

void BM_HeadlessGame(benchmark::State& state) {
  const ReplayScript& script = GameScript();
  for (auto _ : state) {
    std::remove("Kel.His");  // every run starts with no high scores
    PlayInProcess(script);
  }
  CountGameTime(state, script);
}
BENCHMARK(BM_HeadlessGame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClockAlone(benchmark::State& state) {
  const ReplayScript& script = GameScript();
  for (auto _ : state) RunClockAlone(script);
  CountGameTime(state, script);
}
BENCHMARK(BM_ClockAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace jw::bench
