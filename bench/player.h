// A player for the benchmark's recording-style workload: the game runs in-process on the logical
// clock while a simulated person looks at the screen and the game's state and types keys with a
// person's timing (a reaction, then moves a fraction of a second apart), and the keys go into a
// recording exactly as --record writes one: wait and later lines to the nanosecond, names typed
// letter by letter, again prompts, games at mixed levels one after another.
#pragma once

#include <cstdint>
#include <cstdio>

namespace jw::bench {

struct RecordingStats {
  int games = 0;
  uint64_t keys = 0;
};

// Plays `ticks` timer ticks in a private temporary folder seeded with the current folder's
// pictures (the current folder is left as it is), writing the recording to out; the same seed
// gives the same recording everywhere.
RecordingStats WritePlayerRecording(std::FILE* out, uint64_t ticks, uint32_t seed);

}  // namespace jw::bench
