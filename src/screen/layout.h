// Where the well and the two side panels lie on the screen: the views draw there, and the
// background picture never covers them.
#pragma once

#include <cstdint>

namespace jw {

// A box of text cells (40 by 25, numbered from 1), both ends included.
struct CellBox {
  int16_t left, top, right, bottom;
};

// Pixels, both ends included.
struct PixelRect {
  int left, top, right, bottom;
  constexpr bool Contains(int x, int y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

// The status panel (level, score, the preview) on the left, the controls on the right.
inline constexpr CellBox StatusBox = {1, 1, 12, 11};
inline constexpr CellBox ControlsBox = {29, 1, 40, 11};
inline constexpr CellBox PreviewBox = {8, 6, 10, 10};

// The pixels a box of text cells covers.
constexpr PixelRect CellBoxPixels(const CellBox& box) {
  constexpr int Cell = 8;
  return {Cell * (box.left - 1), Cell * (box.top - 1), Cell * box.right - 1, Cell * box.bottom - 1};
}

// Where cell (0, 1) of the well lies; cells follow at the tile pitch, nine across (walls
// included) and sixteen down (the floor included), so row 1 starts at the top edge.
inline constexpr int WellLeft = 101, WellTop = 0;
inline constexpr PixelRect WellPixels = {WellLeft, WellTop, 217, 191};

inline constexpr PixelRect StatusPanelPixels = CellBoxPixels(StatusBox);
// Where the status texts (level, score, "Next :") lie while they fit in the panel: rows 2 to 6,
// columns 2 to 12 (a score of many digits runs on past it).
inline constexpr CellBox StatusLines = {2, 2, 12, 6};
inline constexpr PixelRect StatusLinesPixels = CellBoxPixels(StatusLines);
// Each text's own row of them: the level, the score, "Next :".
enum StatusText { LevelText, ScoreText, NextText, StatusTextCount };
inline constexpr int StatusTextRows[StatusTextCount] = {2, 4, 6};
constexpr PixelRect StatusTextPixels(StatusText text) {
  const int row = StatusTextRows[text];
  return CellBoxPixels(
      {StatusLines.left, static_cast<int16_t>(row), StatusLines.right, static_cast<int16_t>(row)});
}
inline constexpr PixelRect ControlsPanelPixels = CellBoxPixels(ControlsBox);

// True on the well and the two panels.
constexpr bool InScreenMask(int x, int y) {
  return StatusPanelPixels.Contains(x, y) || ControlsPanelPixels.Contains(x, y) ||
         WellPixels.Contains(x, y);
}

}  // namespace jw
