// The well, the stick, the two panels, the preview and the pause screen.
#pragma once

#include <cstdint>

namespace jw {

void DrawCell(int16_t i, int16_t j);
void DrawBoard();
void DrawStick();
void EraseStick();
void DrawStatus();
void DrawControls();
void DrawNext();
void PauseGame();

}  // namespace jw
