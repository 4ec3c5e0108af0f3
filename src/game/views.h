// The well, the stick, the two panels, the preview and the pause screen.
#pragma once

#include <cstdint>

#include "game/board.h"

namespace jw {

// The two side panels: text and frames in bright green on dark green.
inline constexpr uint8_t PanelText = 30, PanelBack = 29;

// The tile for a cell code, or nullptr for a code that has none.
const uint8_t* TileForCell(CellCode code);

void DrawCell(int16_t i, int16_t j);
void DrawBoard();
void DrawStick();
// The stick drawn where it now lies, moved from (fromX, fromY): only the cells that change.
void DrawStickMoved(int16_t fromX, int16_t fromY);
void DrawStatus();
void DrawControls();
void DrawNext();
void PauseGame();

}  // namespace jw
