#include "game/views.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/board.h"
#include "game/game_loop.h"
#include "game/matches.h"
#include "game/words.h"
#include "platform/services.h"
#include "platform/video.h"
#include "screen/counted_string.h"
#include "screen/frame_buffer.h"
#include "screen/layout.h"
#include "screen/palette.h"
#include "screen/text.h"

namespace jw {

namespace {

// Colours (palette entries): the side panels, the preview box, the pause box.
constexpr uint8_t PreviewFrame = 30, PreviewBack = 0;
constexpr uint8_t PauseText = 37, PauseBack = 36;

// The preview slots: jewel k of Next at (PreviewX, PreviewY + 12 * k), inside the preview box.
constexpr int PreviewX = 61, PreviewY = 30;

constexpr CellBox PauseBox = {14, 10, 27, 16};

struct TextLine {
  int column, row;
  const char* text;
};

constexpr TextLine ControlsLines[] = {
    {30, 2, " Controls:"}, {30, 3, "Left:J"},     {30, 4, "Right:L"},
    {30, 5, "Rotate:K"},   {30, 6, "Drop:<spc>"}, {30, 7, "Next:N"},
    {30, 8, "Faster:+"},   {30, 9, "Pause:P"},    {30, 10, "Quit:<esc>"},
};

constexpr TextLine PauseLines[] = {
    {16, 11, "  PAUSED"},
    {16, 13, " Push any"},
    {16, 14, "  key to"},
    {16, 15, " continue"},
};

int CellX(int column) {
  return WellLeft + TileWidth * column;
}
int CellY(int row) {
  return WellTop + TileHeight * (row - 1);
}

// No frame of this run is ever looked at: the views that only draw have nothing to do.
bool Unseen() {
  return video.Unseen;
}

// The jewel tile for a colour 1..6, or nullptr for any other value.
const uint8_t* JewelTile(uint8_t colour) {
  if (colour < 1 || colour > JewelColours) return nullptr;
  return TileSet[TileJewel1 + colour - 1];
}

void DrawCellBox(const CellBox& box, uint8_t fg, uint8_t bg) {
  DrawBox(box.left, box.top, box.right, box.bottom, fg, bg);
}

// The code of the tile each cell of the well shows as the views last drew it, true while
// nothing else has drawn on the well since: screenWrites.onWell is still what it was after that
// drawing. A cell that shows its tile already is not drawn again. A cell not known holds a code
// without a tile, which DrawCell would leave as it is anyway.
constexpr CellCode NotKnown = JewelColours + 1;
static_assert(NotKnown < CellWall);
struct WellShown {
  CellCode codes[RightWallColumn + 1][FloorRow + 1];
  uint32_t writes;
};
WellShown wellShown = {{}, ~uint32_t{0}};  // nothing known before the first drawing

bool WellShownInSync() {
  return wellShown.writes == screenWrites.onWell;
}

// Whether a column of the board holds what it shows: rows 1 to 16, as two 8-byte words.
bool SameColumn(const CellCode* cells, const CellCode* shown) {
  static_assert(FloorRow - TopRow + 1 == 16);
  uint64_t a[2], b[2];
  std::memcpy(a, cells + TopRow, sizeof a);
  std::memcpy(b, shown + TopRow, sizeof b);
  return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
}

bool InWell(int column, int row) {
  return column >= LeftWallColumn && column <= RightWallColumn && row >= TopRow && row <= FloorRow;
}

// Draws the tile of code in a cell of the well and notes it, while what the cells show is known.
void ShowTile(int column, int row, CellCode code, const uint8_t* tile) {
  const bool inSync = WellShownInSync() && InWell(column, row);
  PutSprite(CellX(column), CellY(row), tile);
  if (inSync) {
    wellShown.codes[column][row] = code;
    wellShown.writes = screenWrites.onWell;
  }
}

// The same, unless the cell is known to show that tile already.
void ShowChangedTile(int column, int row, CellCode code, const uint8_t* tile) {
  if (WellShownInSync() && InWell(column, row) && wellShown.codes[column][row] == code) return;
  ShowTile(column, row, code, tile);
}

// The jewel the stick draws at row of its column, or CellEmpty where it draws none (no jewel
// there, or one without a tile).
CellCode StickCellCode(int row) {
  const int k = row - stick.StickY + 1;
  if (k < 1 || k > 3 || JewelTile(stick.Current[k]) == nullptr) return CellEmpty;
  return stick.Current[k];
}

template <size_t N>
void DrawLines(const TextLine (&lines)[N], uint8_t fg, uint8_t bg) {
  for (const TextLine& line : lines) DrawText(line.column, line.row, line.text, fg, bg);
}

}  // namespace

const uint8_t* TileForCell(CellCode code) {
  switch (code) {
    case CellEmpty:
      return TileSet[TileEmpty];
    case CellWall:
      return TileSet[TileWall];
    case CellFloor:
      return TileSet[TileFloor];
    case CellCornerLeft:
      return TileSet[TileCornerLeft];
    case CellCornerRight:
      return TileSet[TileCornerRight];
    default:
      if (code >= 1 && code <= JewelColours) return TileSet[TileJewel1 + code - 1];
      return nullptr;  // no tile: the cell keeps its pixels
  }
}

void DrawCell(int16_t i, int16_t j) {
  const uint8_t* tile = TileForCell(board(i, j));
  if (tile == nullptr) return;  // the cell keeps what it showed
  ShowTile(i, j, board(i, j), tile);
}

// Every cell as the board holds it; the cells that show their tile already are left as they are.
void DrawBoard() {
  if (Unseen()) return;
  if (!WellShownInSync()) {
    std::memset(wellShown.codes, NotKnown, sizeof wellShown.codes);  // something else drew there
    wellShown.writes = screenWrites.onWell;
  }
  for (int16_t i = LeftWallColumn; i <= RightWallColumn; ++i) {
    if (SameColumn(board.cells[i], wellShown.codes[i])) continue;
    for (int16_t j = TopRow; j <= FloorRow; ++j) {
      if (board(i, j) != wellShown.codes[i][j]) DrawCell(i, j);
    }
  }
}

void DrawStick() {
  if (Unseen()) return;
  for (int k = 1; k <= 3; ++k) {
    const int row = stick.StickY + k - 1;
    if (row < TopRow) continue;  // still above the well
    const uint8_t* tile = JewelTile(stick.Current[k]);
    if (tile != nullptr) ShowChangedTile(stick.StickX, row, stick.Current[k], tile);
  }
}

// The cells the stick left show the empty tile and those it covers its jewels, as an erase at
// the old place and a drawing at the new one would leave them; only the cells that change are
// drawn.
void DrawStickMoved(int16_t fromX, int16_t fromY) {
  if (Unseen()) return;
  for (int row = std::max<int>(fromY, TopRow); row <= fromY + 2; ++row) {
    const bool coveredAgain = fromX == stick.StickX && StickCellCode(row) != CellEmpty;
    if (!coveredAgain) ShowChangedTile(fromX, row, CellEmpty, TileSet[TileEmpty]);
  }
  DrawStick();
}

namespace {

// The level and score the status texts show as DrawStatus last drew them, true while they lie
// within StatusLines, and the drawings that had reached each text then: while no other has since,
// the same text again would change no pixel.
struct StatusShown {
  bool drawn;
  int16_t level;
  int32_t score;
  uint32_t writes[StatusTextCount];
};
StatusShown statusShown;

// Whether the status text still shows as DrawStatus left it.
bool StatusTextStands(StatusText text) {
  return statusShown.drawn && statusShown.writes[text] == screenWrites.onStatus[text];
}

}  // namespace

void DrawStatus() {
  if (Unseen()) return;
  const bool newLevel = !StatusTextStands(LevelText) || statusShown.level != scoring.Level;
  const bool newScore = !StatusTextStands(ScoreText) || statusShown.score != scoring.Score;
  const bool newNext = !StatusTextStands(NextText);
  if (!newLevel && !newScore && !newNext) return;
  // Level and Score never fall within a game, so each text covers the one before it; a text
  // that would show the same again is left as it stands.
  const std::string level = "Level:" + IntToText(scoring.Level);
  const std::string score = "Score:" + IntToText(scoring.Score);
  if (newLevel) DrawText(StatusLines.left, StatusTextRows[LevelText], level, PanelText, PanelBack);
  if (newScore) DrawText(StatusLines.left, StatusTextRows[ScoreText], score, PanelText, PanelBack);
  if (newNext) DrawText(StatusLines.left, StatusTextRows[NextText], "Next :", PanelText, PanelBack);
  constexpr size_t Fits = StatusLines.right - StatusLines.left + 1;
  statusShown = {level.size() <= Fits && score.size() <= Fits,
                 scoring.Level,
                 scoring.Score,
                 {screenWrites.onStatus[LevelText], screenWrites.onStatus[ScoreText],
                  screenWrites.onStatus[NextText]}};
  SayStatus();
}

void DrawControls() {
  DrawCellBox(ControlsBox, PanelText, PanelBack);
  DrawLines(ControlsLines, PanelText, PanelBack);
}

void DrawNext() {
  if (Unseen()) return;
  if (!stick.NextDirty) return;
  if (game.ShowNext) {
    for (int k = 1; k <= 3; ++k) {
      const uint8_t* tile = JewelTile(stick.Next[k]);
      if (tile != nullptr) PutSprite(PreviewX, PreviewY + TileHeight * k, tile);
    }
  } else {
    DrawCellBox(PreviewBox, PreviewFrame, PreviewBack);  // hides any jewels shown there
  }
  stick.NextDirty = false;
}

void PauseGame() {
  game.Paused = true;  // no gravity step draws the stick over the pause screen
  for (int i = LeftWallColumn + 1; i < RightWallColumn; ++i) {
    for (int j = TopRow; j < FloorRow; ++j) ShowTile(i, j, CellEmpty, TileSet[TileEmpty]);
  }
  DrawCellBox(PauseBox, PauseText, PauseBack);
  DrawLines(PauseLines, PauseText, PauseBack);
  SayPaused(true);
  NowAsking(Asking::Resume);
  GetKey();  // any code ends the pause; a second code of the same key stays queued
  game.Paused = false;
  NowAsking(Asking::Commands);
  // The pause box lies inside the well, so the redraw removes it.
  DrawBoard();
  DrawStick();
  SayPaused(false);
}

}  // namespace jw
