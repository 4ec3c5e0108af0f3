#include "game/matches.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "game/board.h"
#include "game/game_loop.h"

namespace jw {

Scoring scoring;

namespace {

constexpr int InsideColumns = 7, InsideRows = 15;

// The jewels of one colour in one column as bits: row j at bit j. Rows 0 and 16 are never set,
// so a line across that steps up or down ends there.
using ColumnBits = uint32_t;
static_assert(FloorRow < 32);

struct ColourColumns {
  ColumnBits of[JewelColours + 1][InsideColumns + 1] = {};  // [colour][column]
};

// The first row of column i that holds anything (the floor, 16, when nothing lies on it): the
// rows above it are empty. Its rows 1 to 16 are two 8-byte words, the first row lowest (every
// machine the game is built for puts the lowest byte first).
int TopOfColumn(int i) {
  static_assert(FloorRow - TopRow + 1 == 16 && std::endian::native == std::endian::little);
  uint64_t upper, lower;
  std::memcpy(&upper, &board.cells[i][TopRow], sizeof upper);
  std::memcpy(&lower, &board.cells[i][TopRow + 8], sizeof lower);
  return upper != 0 ? TopRow + std::countr_zero(upper) / 8
                    : TopRow + 8 + std::countr_zero(lower) / 8;
}

ColourColumns BoardBits() {
  ColourColumns bits;
  for (int i = 1; i <= InsideColumns; ++i) {
    for (int j = TopOfColumn(i); j <= InsideRows; ++j) {
      const CellCode code = board(i, j);
      if (code >= 1 && code <= JewelColours) bits.of[code][i] |= ColumnBits{1} << j;
    }
  }
  return bits;
}

// Every jewel of a run of three or more, by column. A run of n is n - 2 threes alike in a line
// that overlap, so the cells of every three are the cells of every run, whole. A three starts
// in column i and goes down, across, across and down, or across and up.
void MarkRuns(ColumnBits (&runs)[InsideColumns + 1]) {
  const ColourColumns bits = BoardBits();
  for (int colour = 1; colour <= JewelColours; ++colour) {
    const ColumnBits* m = bits.of[colour];
    for (int i = 1; i <= InsideColumns; ++i) {
      if (m[i] == 0) continue;  // no three starts in this column
      const ColumnBits down = m[i] & m[i] >> 1 & m[i] >> 2;
      runs[i] |= down | down << 1 | down << 2;
      if (i + 2 > InsideColumns) continue;
      const ColumnBits across = m[i] & m[i + 1] & m[i + 2];
      const ColumnBits acrossDown = m[i] & m[i + 1] >> 1 & m[i + 2] >> 2;
      const ColumnBits acrossUp = m[i] & m[i + 1] << 1 & m[i + 2] << 2;
      runs[i] |= across | acrossDown | acrossUp;
      runs[i + 1] |= across | acrossDown << 1 | acrossUp >> 1;
      runs[i + 2] |= across | acrossDown << 2 | acrossUp >> 2;
    }
  }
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
  ColumnBits runs[InsideColumns + 1] = {};
  MarkRuns(runs);
  bool none = true;
  // Column by column, top to bottom: each jewel scores at the level of its moment.
  for (int i = 1; i <= InsideColumns; ++i) {
    for (ColumnBits left = runs[i]; left != 0; left &= left - 1) {
      board(i, std::countr_zero(left)) = CellEmpty;
      ScoreJewel();
      none = false;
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
