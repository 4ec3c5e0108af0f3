// The well, the stick's moves, its rotation, its lock and the end-of-game test.
#include "game/board.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"

namespace jw {
namespace {

using test::GameTest;

class BoardTest : public GameTest {};

TEST_F(BoardTest, EmptyBoardHasWallsFloorAndCorners) {
  EmptyBoard();
  for (int j = 1; j <= 15; ++j) {
    EXPECT_EQ(board(0, j), CellWall);
    EXPECT_EQ(board(8, j), CellWall);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(board(i, j), CellEmpty);
  }
  // The playable cells are columns 1 to 7 and rows 1 to 15; columns 0 and 8 and row 16 form the
  // border around them.
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(board(i, 16), CellFloor);
  EXPECT_EQ(board(0, 16), CellCornerLeft);
  EXPECT_EQ(board(8, 16), CellCornerRight);
}

// Sideways moves at each height: only jewels already in the well are tested against the cell
// beside them.
struct MoveCase {
  // The row of the top jewel; the stick covers stickY to stickY + 2, and rows below 1 lie above
  // the well.
  int16_t stickY;
  int blockedRow;  // a jewel placed in column 3 at this row (0: none)
  bool movesLeft;
};

class MoveLeftTest : public GameTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveLeftTest, OnlyJewelsInTheWellAreBlocked) {
  const MoveCase c = GetParam();
  EmptyBoard();
  if (c.blockedRow > 0) board(3, c.blockedRow) = 2;
  PlaceStick(4, c.stickY);
  MoveLeft();
  EXPECT_EQ(stick.StickX, c.movesLeft ? 3 : 4);
}

// With stickY -1 the stick covers rows -1, 0 and 1, so a jewel at (3, 1) blocks it and one at (3,
// 2) does not. With stickY -2 the bottom jewel is in row 0, so nothing is compared.
INSTANTIATE_TEST_SUITE_P(Heights, MoveLeftTest,
                         ::testing::Values(MoveCase{-1, 1, false},   // bottom jewel beside row 1
                                           MoveCase{-1, 2, true},    // row 2 is not reached yet
                                           MoveCase{0, 2, false},    // bottom jewel beside row 2
                                           MoveCase{0, 1, false},    // middle jewel beside row 1
                                           MoveCase{0, 3, true},     // below the stick
                                           MoveCase{1, 1, false},    // top jewel
                                           MoveCase{1, 3, false},    // bottom jewel
                                           MoveCase{1, 4, true},     // below the stick
                                           MoveCase{-2, 1, true}));  // above the well: no test

TEST_F(BoardTest, WallsRefuseMovesOnceAJewelIsInTheWell) {
  EmptyBoard();
  // The bottom jewel is in row 1, so the wall cell (0, 1) refuses the move.
  PlaceStick(1, -1);
  MoveLeft();
  EXPECT_EQ(stick.StickX, 1);
  PlaceStick(7, 5);
  MoveRight();
  EXPECT_EQ(stick.StickX, 7);
}

// No jewel is in the well yet, so no wall cell is tested and the column limits alone must hold.
// Ten moves are more than the six that cross the well.
TEST_F(BoardTest, MoveAboveTheWellStaysInsideColumnsOneToSeven) {
  EmptyBoard();
  PlaceStick(4, -2);
  for (int n = 0; n < 10; ++n) MoveLeft();
  EXPECT_EQ(stick.StickX, 1);
  for (int n = 0; n < 10; ++n) MoveRight();
  EXPECT_EQ(stick.StickX, 7);
}

TEST_F(BoardTest, StickRestingOnAJewelCanStillMoveAndFallFurther) {
  EmptyBoard();
  board(4, 15) = 1;
  PlaceStick(4, 12);  // bottom jewel in row 14, resting on (4, 15)
  MoveRight();
  EXPECT_EQ(stick.StickX, 5);
  // In column 5 nothing lies below: the first step takes the bottom jewel from row 14 to row 15.
  // The second meets the floor in row 16, so it sets Landed and leaves StickY at 13.
  StepDown();
  EXPECT_FALSE(stick.Landed);
  EXPECT_EQ(stick.StickY, 13);
  StepDown();
  EXPECT_TRUE(stick.Landed);
  EXPECT_EQ(stick.StickY, 13);
}

TEST_F(BoardTest, StepOfALandedStickCountsOnWithoutDrawing) {
  EmptyBoard();
  PlaceStick(4, 5);
  // Set by hand, with free cells below, so that only the flag can keep the step from drawing.
  stick.Landed = true;
  RememberFrame();
  StepDown();
  EXPECT_EQ(stick.StickY, 6);
  EXPECT_TRUE(FrameUnchanged());
  EXPECT_FALSE(stick.InStep);
}

// Each turn brings the bottom jewel to the top: 1 2 3 becomes 3 1 2, then 2 3 1, then 1 2 3 again.
TEST_F(BoardTest, ThreeRotationsRestoreTheOrder) {
  PlaceStick(4, 3);
  stick.Current[1] = 1, stick.Current[2] = 2, stick.Current[3] = 3;
  RotateStick();
  EXPECT_EQ((std::array{stick.Current[1], stick.Current[2], stick.Current[3]}),
            (std::array<uint8_t, 3>{3, 1, 2}));
  EXPECT_TRUE(stick.Rotated);
  RotateStick();
  RotateStick();
  EXPECT_EQ((std::array{stick.Current[1], stick.Current[2], stick.Current[3]}),
            (std::array<uint8_t, 3>{1, 2, 3}));
}

TEST_F(BoardTest, LockWritesOnlyTheJewelsInTheWell) {
  struct Case {
    int16_t stickY;
    std::array<CellCode, 3> rows123;
  };
  // Jewel k goes to row StickY + k - 1 and is written only from row 1 on. With StickY 0, jewel 1
  // would be in row 0 and is dropped, while 2 and 3 land in rows 1 and 2.
  for (const Case c :
       {Case{-2, {0, 0, 0}}, Case{-1, {3, 0, 0}}, Case{0, {2, 3, 0}}, Case{1, {1, 2, 3}}}) {
    // Clears the column the previous case filled, which would otherwise show up in this one.
    EmptyBoard();
    PlaceStick(4, c.stickY);
    stick.Current[1] = 1, stick.Current[2] = 2, stick.Current[3] = 3;
    LockStick();
    EXPECT_EQ((std::array{board(4, 1), board(4, 2), board(4, 3)}), c.rows123)
        << "StickY " << c.stickY;
  }
}

TEST_F(BoardTest, GameOverLooksOnlyAtTheEntryCell) {
  EmptyBoard();
  for (int j = 1; j <= 15; ++j) board(3, j) = 1;  // a full column elsewhere
  // Directly below the entry cell (4, 1), and still not the end of the game.
  board(4, 2) = 5;
  EXPECT_FALSE(IsGameOver());
  board(4, 1) = 6;
  EXPECT_TRUE(IsGameOver());
}

TEST_F(BoardTest, NewStickTakesThePreviewAndDrawsANewOne) {
  stick.Next[1] = 4, stick.Next[2] = 5, stick.Next[3] = 6;
  // Starts as true so that the check below proves NewStick clears it.
  stick.Landed = true;
  NewStick();
  EXPECT_EQ((std::array{stick.Current[1], stick.Current[2], stick.Current[3]}),
            (std::array<uint8_t, 3>{4, 5, 6}));
  for (int k = 1; k <= 3; ++k) {
    // The new preview is not fixed in advance, so only its range, jewels 1 to 6, is checked.
    EXPECT_GE(stick.Next[k], 1);
    EXPECT_LE(stick.Next[k], 6);
  }
  EXPECT_EQ(stick.StickX, 4);
  // The stick covers rows -2 to 0, so it starts wholly above the well.
  EXPECT_EQ(stick.StickY, -2);
  EXPECT_FALSE(stick.Landed);
  EXPECT_TRUE(stick.NextDirty);
}

}  // namespace
}  // namespace jw
