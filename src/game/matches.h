// Runs of three or more, scoring and speed, and the collapse of the columns.
#pragma once

#include <cstdint>

namespace jw {

inline constexpr int16_t MaxLevel = 10;
inline constexpr int16_t JewelsPerLevel = 100;

struct Scoring {
  int16_t Level;
  int32_t Score;
  int16_t ClearedCount;
};

extern Scoring scoring;

// True when the board held no run; otherwise the runs are removed and scored.
bool FindMatches();
void CollapseColumns();

}  // namespace jw
