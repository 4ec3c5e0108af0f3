// Runs, scoring, the level rise and the collapse.
#include "game/matches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/game_loop.h"
#include "support/game_fixture.h"

namespace jw {
namespace {

class MatchesTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    EmptyBoard();
  }
  // Rows given bottom-aligned: the last string is row 15; '.' empty, digits jewels.
  void SetRows(const std::vector<std::string>& rows) {
    const int first = 16 - static_cast<int>(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      for (int i = 1; i <= 7; ++i) {
        const char c = rows[r][i - 1];
        board(i, first + static_cast<int>(r)) =
            c == '.' ? CellEmpty : static_cast<CellCode>(c - '0');
      }
    }
  }
  std::string Row(int j) const {
    std::string row;
    for (int i = 1; i <= 7; ++i) row += board(i, j) == CellEmpty ? '.' : char('0' + board(i, j));
    return row;
  }
  int Jewels() const {
    int n = 0;
    for (int i = 1; i <= 7; ++i)
      for (int j = 1; j <= 15; ++j) n += board(i, j) != CellEmpty;
    return n;
  }
};

TEST_F(MatchesTest, WorkedExample) {
  for (const bool preview : {false, true}) {
    EmptyBoard();
    SetRows({"...2..3", "5..2.34", "1112365"});
    scoring = {0, 500, 98};
    game.ShowNext = preview;
    EXPECT_FALSE(FindMatches());
    EXPECT_EQ(scoring.Score, preview ? 509 : 517);
    EXPECT_EQ(scoring.Level, 1);
    EXPECT_EQ(scoring.ClearedCount, 7);
    CollapseColumns();
    EXPECT_EQ(Row(13), ".......");
    EXPECT_EQ(Row(14), "......4");
    EXPECT_EQ(Row(15), "5....65");
    EXPECT_TRUE(FindMatches());
  }
}

// One straight line of n equal jewels from a start cell in one direction, alone on the board.
struct LineCase {
  int dx, dy, n;
  int removed;
};

class LineTest : public MatchesTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, LinesOfThreeOrMoreGoWhole) {
  const LineCase c = GetParam();
  const int startJ = c.dy < 0 ? 12 : 3;
  for (int k = 0; k < c.n; ++k) board(2 + k * c.dx, startJ + k * c.dy) = 4;
  EXPECT_EQ(FindMatches(), c.removed == 0);
  EXPECT_EQ(Jewels(), c.n - c.removed);
  EXPECT_EQ(scoring.Score, c.removed);
}

INSTANTIATE_TEST_SUITE_P(AllDirections, LineTest,
                         ::testing::Values(LineCase{1, 0, 2, 0}, LineCase{1, 0, 3, 3},
                                           LineCase{1, 0, 4, 4}, LineCase{1, 0, 5, 5},
                                           LineCase{0, 1, 2, 0}, LineCase{0, 1, 3, 3},
                                           LineCase{0, 1, 4, 4}, LineCase{0, 1, 5, 5},
                                           LineCase{1, 1, 2, 0}, LineCase{1, 1, 3, 3},
                                           LineCase{1, 1, 4, 4}, LineCase{1, 1, 5, 5},
                                           LineCase{1, -1, 2, 0}, LineCase{1, -1, 3, 3},
                                           LineCase{1, -1, 4, 4}, LineCase{1, -1, 5, 5}));

TEST_F(MatchesTest, CrossingRunsScoreTheSharedJewelOnce) {
  SetRows({"..1....", "..1....", "1111...", "..1...."});  // a plus of 4 + 4 sharing (3, 14)
  EXPECT_FALSE(FindMatches());
  EXPECT_EQ(Jewels(), 0);
  EXPECT_EQ(scoring.Score, 7);
}

TEST_F(MatchesTest, GapsAndOtherColoursSplitRuns) {
  SetRows({"11.11..", "1121..."});
  EXPECT_TRUE(FindMatches());
  EXPECT_EQ(scoring.Score, 0);
}

TEST_F(MatchesTest, CornersOfTwoAreNotRuns) {
  SetRows({"22.....", "2......"});
  EXPECT_TRUE(FindMatches());
}

// The walls are fifteen equal cells down and the floor seven across: they are no run of their
// own, and they add nothing to the two jewels lying against each of them.
TEST_F(MatchesTest, WallsAndFloorAreNoRunAndLengthenNone) {
  board(1, 15) = 1, board(2, 15) = 1;  // against the left wall and the floor
  board(7, 13) = 2, board(7, 14) = 2;  // against the right wall, one above the floor
  board(6, 15) = 3, board(7, 15) = 3;  // in the right corner
  const Board before = board;
  EXPECT_TRUE(FindMatches());
  EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0);
  EXPECT_EQ(scoring.Score, 0);
}

// A line ends at the floor and at row 1: it never goes on at the other end of the next column.
TEST_F(MatchesTest, NoLineGoesOnIntoTheNextColumn) {
  const std::vector<std::vector<std::pair<int, int>>> cases = {
      {{1, 14}, {1, 15}, {2, 1}},  // down past the floor
      {{3, 1}, {4, 15}, {4, 14}},  // up past row 1
      {{2, 2}, {3, 1}, {4, 15}},   // up and across past row 1
      {{2, 14}, {3, 15}, {4, 1}},  // down and across past the floor
      {{5, 15}, {6, 1}, {6, 2}},   // down, then on down the next column
  };
  for (const auto& cells : cases) {
    EmptyBoard();
    for (const auto& [i, j] : cells) board(i, j) = 4;
    EXPECT_TRUE(FindMatches()) << cells[0].first << "," << cells[0].second;
    EXPECT_EQ(Jewels(), 3);
  }
}

TEST_F(MatchesTest, UpRightRunStopsAtRowOne) {
  board(3, 3) = 5, board(4, 2) = 5, board(5, 1) = 5;
  EXPECT_FALSE(FindMatches());
  EXPECT_EQ(Jewels(), 0);
}

TEST_F(MatchesTest, FiveJewelsAcrossTheHundredth) {
  SetRows({"33333.."});
  scoring = {0, 0, 98};
  EXPECT_FALSE(FindMatches());
  EXPECT_EQ(scoring.Score, 1 + 2 + 2 + 2 + 2);
  EXPECT_EQ(scoring.Level, 1);
  EXPECT_EQ(scoring.ClearedCount, 3);
}

// The game's own count of its jewels goes on across the hundredth.
TEST_F(MatchesTest, TheGamesJewelsCountOnAcrossTheHundredth) {
  SetRows({"33333.."});
  scoring = {0, 0, 98};
  game.JewelsCleared = 98;
  EXPECT_FALSE(FindMatches());
  EXPECT_EQ(game.JewelsCleared, 103);
}

TEST_F(MatchesTest, LevelTenStaysAtTenAndTheCountRollsOver) {
  SetRows({"333...."});
  scoring = {10, 0, 99};
  game.ShowNext = true;
  EXPECT_FALSE(FindMatches());
  EXPECT_EQ(scoring.Level, 10);
  EXPECT_EQ(scoring.ClearedCount, 2);
  EXPECT_EQ(scoring.Score, 3 * 6);  // 11 points halved, rounded up
}

TEST_F(MatchesTest, PointsPerJewelWithAndWithoutPreview) {
  const int without[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const int with[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6};
  for (int16_t level = 0; level <= 10; ++level) {
    for (const bool preview : {false, true}) {
      EmptyBoard();
      SetRows({"111...."});
      scoring = {level, 0, 0};
      game.ShowNext = preview;
      FindMatches();
      EXPECT_EQ(scoring.Score, 3 * (preview ? with : without)[level]) << "level " << level;
    }
  }
}

TEST_F(MatchesTest, CollapsePacksColumnsInOrder) {
  board(2, 5) = 1, board(2, 9) = 2, board(2, 15) = 3;
  CollapseColumns();
  EXPECT_EQ(board(2, 13), 1);
  EXPECT_EQ(board(2, 14), 2);
  EXPECT_EQ(board(2, 15), 3);
  for (int j = 1; j <= 12; ++j) EXPECT_EQ(board(2, j), CellEmpty);
  EXPECT_EQ(board(2, 16), CellFloor);
}

TEST_F(MatchesTest, CollapseLeavesAPackedBoardAlone) {
  SetRows({"1.....2", "12.3.45"});
  const Board before = board;
  CollapseColumns();
  EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);
}

}  // namespace
}  // namespace jw
