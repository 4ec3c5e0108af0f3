#include "game/matches.h"

#include <utility>

#include "game/board.h"
#include "game/game_loop.h"

namespace jw {

Scoring scoring;

namespace {

constexpr int InsideColumns = 7, InsideRows = 15, MinRun = 3;

struct Direction {
  int dx, dy;
};
constexpr Direction RunDirections[] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

struct MarkGrid {
  bool marked[InsideColumns + 1][InsideRows + 1] = {};
};

// Marks every run of three or more; true when there was none. A run of n is n - 2 threes that
// overlap, so marking each three alike in a line marks every run whole. A three lies inside the
// well from its first cell to its last, where the loops' bounds keep it.
bool MarkRuns(MarkGrid& marks) {
  bool none = true;
  for (const Direction d : RunDirections) {
    const int lastI = InsideColumns - (MinRun - 1) * d.dx;
    const int firstJ = d.dy < 0 ? 1 + (MinRun - 1) : 1;
    const int lastJ = d.dy > 0 ? InsideRows - (MinRun - 1) : InsideRows;
    for (int i = 1; i <= lastI; ++i) {
      for (int j = firstJ; j <= lastJ; ++j) {
        const CellCode colour = board(i, j);
        if (colour == CellEmpty || board(i + d.dx, j + d.dy) != colour ||
            board(i + 2 * d.dx, j + 2 * d.dy) != colour) {
          continue;
        }
        for (int k = 0; k < MinRun; ++k) marks.marked[i + k * d.dx][j + k * d.dy] = true;
        none = false;
      }
    }
  }
  return none;
}

void ScoreJewel() {
  ++game.JewelsCleared;
  if (++scoring.ClearedCount == JewelsPerLevel) {
    if (scoring.Level < MaxLevel) ++scoring.Level;
    scoring.ClearedCount = 0;
  }
  // The score wraps at 32 bits, as the register sums it, instead of overflowing.
  auto add = [](int32_t points) {
    scoring.Score =
        static_cast<int32_t>(static_cast<uint32_t>(scoring.Score) + static_cast<uint32_t>(points));
  };
  add(scoring.Level + 1);
  if (game.ShowNext) add(-((scoring.Level + 1) / 2));
}

// Moves rows 1 .. j-1 of column i down by one, leaving row 1 empty.
void ShiftDown(int i, int j) {
  for (int r = j; r >= 2; --r) std::swap(board(i, r), board(i, r - 1));
}

bool JewelAbove(int i, int j) {
  for (int r = TopRow; r < j; ++r) {
    if (board(i, r) != CellEmpty) return true;
  }
  return false;
}

}  // namespace

bool FindMatches() {
  MarkGrid marks;
  const bool none = MarkRuns(marks);
  for (int i = 1; i <= InsideColumns; ++i) {
    for (int j = 1; j <= InsideRows; ++j) {
      if (!marks.marked[i][j]) continue;
      board(i, j) = CellEmpty;
      ScoreJewel();
    }
  }
  return none;
}

void CollapseColumns() {
  for (int i = 1; i <= InsideColumns; ++i) {
    for (int j = InsideRows; j >= 1; --j) {
      while (board(i, j) == CellEmpty && JewelAbove(i, j)) ShiftDown(i, j);
    }
  }
}

}  // namespace jw
