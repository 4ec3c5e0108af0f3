// The high-score file "Kel.His" and its update after each game.
#pragma once

#include <cstdint>

namespace jw {

void UpdateHighScores();

}  // namespace jw
