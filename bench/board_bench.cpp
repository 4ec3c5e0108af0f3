// The well's algorithms on boards of two kinds: full (every cell a jewel) and random (columns of
// random heights, as play leaves them). A set of boards is cycled so that no single board's
// branches are learnt; each iteration copies its board in first (a copy of 153 bytes).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "game/board.h"
#include "game/matches.h"
#include "game/views.h"
#include "screen/frame_buffer.h"
#include "screen/palette.h"

namespace jw::bench {

namespace {

constexpr int BoardsInSet = 64;
constexpr int InsideColumns = RightWallColumn - LeftWallColumn - 1;
constexpr int InsideRows = FloorRow - TopRow;

enum class Kind { Full, Random };

CellCode RandomJewel(std::mt19937& random) {
  return static_cast<CellCode>(1 + random() % JewelColours);
}

Board MakeBoard(Kind kind, std::mt19937& random) {
  EmptyBoard();
  for (int i = LeftWallColumn + 1; i < RightWallColumn; ++i) {
    const int height = kind == Kind::Full ? InsideRows : static_cast<int>(random() % InsideRows);
    for (int j = FloorRow - height; j < FloorRow; ++j) board(i, j) = RandomJewel(random);
  }
  return board;
}

// Boards as FindMatches meets them; with `matched`, as CollapseColumns meets them (runs gone).
const std::vector<Board>& BoardSet(Kind kind, bool matched) {
  static std::array<std::vector<Board>, 4> sets;
  std::vector<Board>& set = sets[static_cast<int>(kind) * 2 + matched];
  if (set.empty()) {
    std::mt19937 random(static_cast<uint32_t>(kind) + 1);
    for (int n = 0; n < BoardsInSet; ++n) {
      board = MakeBoard(kind, random);
      if (matched) FindMatches();
      set.push_back(board);
    }
  }
  return set;
}

void ResetScoring() {
  scoring = {};
}

void BM_FindMatches(benchmark::State& state, Kind kind) {
  const std::vector<Board>& set = BoardSet(kind, false);
  size_t n = 0;
  for (auto _ : state) {
    board = set[n++ % set.size()];
    ResetScoring();
    benchmark::DoNotOptimize(FindMatches());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FindMatches, full, Kind::Full);
BENCHMARK_CAPTURE(BM_FindMatches, random, Kind::Random);

void BM_CollapseColumns(benchmark::State& state, Kind kind) {
  const std::vector<Board>& set = BoardSet(kind, true);
  size_t n = 0;
  for (auto _ : state) {
    board = set[n++ % set.size()];
    CollapseColumns();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_CollapseColumns, full, Kind::Full);
BENCHMARK_CAPTURE(BM_CollapseColumns, random, Kind::Random);

// The copy alone that every iteration above starts with.
void BM_BoardCopy(benchmark::State& state) {
  const std::vector<Board>& set = BoardSet(Kind::Random, false);
  size_t n = 0;
  for (auto _ : state) {
    board = set[n++ % set.size()];
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BoardCopy);

// The whole well, walls and floor included, tile by tile into the frame buffer.
void BM_DrawBoard(benchmark::State& state) {
  SetVideoMode(GraphicsMode);
  LoadPalette();
  board = BoardSet(Kind::Full, false).front();
  for (auto _ : state) {
    DrawBoard();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (RightWallColumn + 1) * (FloorRow - TopRow + 1) *
                          TileWidth * TileHeight);
}
BENCHMARK(BM_DrawBoard);

}  // namespace

}  // namespace jw::bench
