// Scripted play inside the benchmark process: a long replay script made from a seed, and a way
// to play a script from the program's start to the script's end without leaving the process.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_script.h"

namespace jw::bench {

// About `ticks` timer ticks of play: moves, turns and drops at random moments, with Enter and A
// among them, so that the name dialog and the again prompt pass too and one game follows
// another. The same seed gives the same script everywhere.
std::string LongGameScript(uint64_t ticks, uint32_t seed);

// Parses a script made here; a malformed one is a fault of this program and stops it.
ReplayScript ParseOrStop(const std::string& text);

// Plays script from the program's start until it is used up (or the player ends), in the
// current directory. The frame, the board and the scores stay as the run left them.
void PlayInProcess(const ReplayScript& script);

// Reads the keys of script and nothing else, on the same logical clock: what the clock alone
// costs, the floor under any headless replay.
void RunClockAlone(const ReplayScript& script);

}  // namespace jw::bench
