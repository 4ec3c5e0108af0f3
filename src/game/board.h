// The well and the falling stick.
#pragma once

#include <cstdint>

namespace jw {

using CellCode = uint8_t;
inline constexpr CellCode CellEmpty = 0;
inline constexpr CellCode CellWall = 252;
inline constexpr CellCode CellFloor = 253;
inline constexpr CellCode CellCornerLeft = 254;
inline constexpr CellCode CellCornerRight = 255;
inline constexpr int JewelColours = 6;

inline constexpr int LeftWallColumn = 0, RightWallColumn = 8;  // inside: columns 1..7
inline constexpr int TopRow = 1, FloorRow = 16;                // inside: rows 1..15
inline constexpr int EntryColumn = 4, EntryRow = -2;

// Cells by column 0..8, then row 1..16. Rows 0 and above lie above the well and have no cells.
struct Board {
  CellCode cells[RightWallColumn + 1][FloorRow + 1];  // row index 0 is never used
  CellCode& operator()(int column, int row) { return cells[column][row]; }
  CellCode operator()(int column, int row) const { return cells[column][row]; }
};

struct Stick {
  uint8_t Current[4];  // [1] top .. [3] bottom; [0] unused
  uint8_t Next[4];
  int16_t StickX;
  int16_t StickY;  // row of the top jewel
  bool Landed;
  bool Rotated;
  bool NextDirty;
  bool InStep;
};

extern Board board;
extern Stick stick;

void EmptyBoard();
void NewStick();
void MoveLeft();
void MoveRight();
void StepDown();
void RotateStick();
void LockStick();
bool IsGameOver();

}  // namespace jw
