// The high-score file "Kel.His" and its update after each game.
#pragma once

#include <cstdint>

namespace jw {

inline constexpr char HighScoreFile[] = "Kel.His";

// Merges the finished game's Score into the ten-place table, asking for a name when it earns a
// place, rewrites the file, and shows the Top Ten when a name was entered.
void UpdateHighScores(int32_t Score);

}  // namespace jw
