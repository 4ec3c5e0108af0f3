// The well, the stick, the two panels, the preview and the pause screen.
#pragma once

#include <cstdint>

namespace jw {

// The two side panels: text and frames in bright green on dark green.
inline constexpr uint8_t PanelText = 30, PanelBack = 29;
// The status panel's box, in text cells; NewGame draws it empty at the start of each game.
inline constexpr int16_t StatusLeft = 1, StatusTop = 1, StatusRight = 12, StatusBottom = 11;

void DrawCell(int16_t i, int16_t j);
void DrawBoard();
void DrawStick();
void EraseStick();
void DrawStatus();
void DrawControls();
void DrawNext();
void PauseGame();

}  // namespace jw
