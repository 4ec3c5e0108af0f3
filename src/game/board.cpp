#include "game/board.h"

#include <utility>

#include "game/views.h"
#include "platform/services.h"

namespace jw {

Board board;
Stick stick;

namespace {

// The stick's jewel k (1 top .. 3 bottom) lies in the well once its row is 1 or more.
int JewelRow(int k) {
  return stick.StickY + k - 1;
}

// A sideways move to column StickX + dx is refused when any jewel already in the well has an
// occupied cell beside it. Jewels above the well are never blocked, and cells above it never read.
bool SideBlocked(int dx) {
  const int column = stick.StickX + dx;
  for (int k = 1; k <= 3; ++k) {
    if (JewelRow(k) >= TopRow && board(column, JewelRow(k)) != CellEmpty) return true;
  }
  return false;
}

// While the whole stick is above the well no cell is tested, so the column is kept inside the
// well here: the step test, the lock and the drawing must never leave columns 0..8.
bool LeavesWell(int dx) {
  const int column = stick.StickX + dx;
  return column < LeftWallColumn + 1 || column > RightWallColumn - 1;
}

void MoveSideways(int dx) {
  if (LeavesWell(dx) || SideBlocked(dx)) return;
  const int16_t fromX = stick.StickX;
  stick.StickX = static_cast<int16_t>(stick.StickX + dx);
  DrawStickMoved(fromX, stick.StickY);
}

}  // namespace

void EmptyBoard() {
  for (int i = LeftWallColumn; i <= RightWallColumn; ++i) {
    for (int j = TopRow; j <= FloorRow; ++j) board(i, j) = CellEmpty;
  }
  for (int j = TopRow; j <= FloorRow; ++j) {
    board(LeftWallColumn, j) = CellWall;
    board(RightWallColumn, j) = CellWall;
  }
  for (int i = LeftWallColumn; i <= RightWallColumn; ++i) board(i, FloorRow) = CellFloor;
  board(LeftWallColumn, FloorRow) = CellCornerLeft;
  board(RightWallColumn, FloorRow) = CellCornerRight;
}

void NewStick() {
  SeedRandom();
  for (int k = 1; k <= 3; ++k) stick.Current[k] = stick.Next[k];
  for (int k = 1; k <= 3; ++k) stick.Next[k] = static_cast<uint8_t>(RandomBelow(JewelColours) + 1);
  stick.StickX = EntryColumn;
  stick.StickY = EntryRow;
  stick.Landed = false;
  DrawStick();
  stick.NextDirty = true;
}

void MoveLeft() {
  MoveSideways(-1);
}
void MoveRight() {
  MoveSideways(+1);
}

void StepDown() {
  stick.InStep = true;
  // The floor is a real cell, so the cell below the bottom jewel always exists.
  if (board(stick.StickX, stick.StickY + 3) != CellEmpty) {
    stick.Landed = true;
  } else if (stick.Landed) {
    // A landed stick is already in the board, or about to be: its row still counts on, but the
    // board's own redraw shows it.
    ++stick.StickY;
  } else {
    ++stick.StickY;
    DrawStickMoved(stick.StickX, static_cast<int16_t>(stick.StickY - 1));
  }
  stick.InStep = false;
}

void RotateStick() {
  std::swap(stick.Current[3], stick.Current[2]);
  std::swap(stick.Current[2], stick.Current[1]);
  stick.Rotated = true;
  DrawStick();
}

void LockStick() {
  for (int k = 1; k <= 3; ++k) {
    if (JewelRow(k) >= TopRow) board(stick.StickX, JewelRow(k)) = stick.Current[k];
  }
}

bool IsGameOver() {
  return board(EntryColumn, TopRow) != CellEmpty;
}

}  // namespace jw
