#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/game_loop.h"
#include "game/matches.h"
#include "game/views.h"
#include "platform/backend.h"
#include "platform/key_table.h"
#include "platform/services.h"
#include "screen/frame_buffer.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "support/fake_backend.h"
#include "unit/screen_probe.h"

namespace jw {
namespace {

using test::CellShows;
using test::ChangedOutside;
using test::CountIn;
using test::FillScreen;
using test::Pixel;
using test::PixelRect;
using test::ShowsTile;
using test::TextShows;

constexpr uint8_t Before = 99;
constexpr PixelRect Well{101, 0, 217, 191};
constexpr PixelRect WellInside{114, 0, 204, 179};

int CellX(int column) {
  return 13 * column + 101;
}
int CellY(int row) {
  return 12 * row - 12;
}

// The well of a new game: walls, floor and corners around an empty inside.
void BuildEmptyWell() {
  for (int i = 0; i <= 8; ++i) {
    for (int j = 1; j <= 16; ++j) board(i, j) = CellEmpty;
  }
  for (int j = 1; j <= 15; ++j) board(0, j) = board(8, j) = CellWall;
  for (int i = 1; i <= 7; ++i) board(i, 16) = CellFloor;
  board(0, 16) = CellCornerLeft;
  board(8, 16) = CellCornerRight;
}

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildEmptyWell();
    stick = Stick{};
    game = GameLoop{};
    scoring = Scoring{};
    FillScreen(Before);
  }
};

TEST_F(ViewsTest, BoardDrawsEveryCellAtItsPlace) {
  board(3, 5) = 2;
  board(7, 15) = 6;
  DrawBoard();
  for (int i = 0; i <= 8; ++i) {
    for (int j = 1; j <= 16; ++j) {
      ASSERT_TRUE(ShowsTile(CellX(i), CellY(j), TileForCell(board(i, j)))) << i << "," << j;
    }
  }
  EXPECT_TRUE(ShowsTile(101, 0, TileSet[TileWall]));
  EXPECT_TRUE(ShowsTile(205, 180, TileSet[TileCornerRight]));
  EXPECT_TRUE(ShowsTile(140, 48, TileSet[TileJewel2]));
  EXPECT_EQ(ChangedOutside(Well, Before), 0);
}

// The well and the status texts are drawn again only where they changed; whatever else drew
// over them since (a dialog, a box, a pixel, the mode set anew) makes them drawn whole again.
struct OverDrawing {
  const char* what;
  void (*draw)();
};
// Each draws over the well (the part of it at the top edge at least) and the status texts.
const OverDrawing OverDrawings[] = {
    {"a filled rectangle", [] { FillRect(0, 0, 319, 199, Before); }},
    {"a box", [] { DrawBox(1, 1, 40, 25, Before, Before); }},
    {"a text", [] { DrawText(1, 2, std::string(40, 'x'), Before, Before); }},
    {"glyphs clipped at the top edge",
     [] {
       for (int x = 0; x < 320; x += 8) DrawGlyph(x, -2, Font[GlyphSpace], Before, Before);
       DrawGlyph(8, 20, Font[GlyphSpace], Before, Before);
     }},
    {"sprites",
     [] {
       for (int i = 0; i <= 8; ++i) PutSprite(CellX(i), CellY(1), TileSet[TileJewel3]);
       PutSprite(16, 8, TileSet[TileJewel3]);
     }},
    {"pixels",
     [] {
       for (int i = 0; i <= 8; ++i) PutPixel(CellX(i) + 6, CellY(1) + 6, Before);
       PutPixel(20, 12, Before);
     }},
    {"the mode set anew", [] { SetVideoMode(GraphicsMode); }},
};

TEST_F(ViewsTest, TheWellIsDrawnAgainWhereverAnythingElseDrewOverIt) {
  board(3, 1) = 2;
  board(7, 15) = 6;
  stick.StickX = 5;
  stick.StickY = 1;
  stick.Current[1] = stick.Current[2] = stick.Current[3] = 4;
  for (const OverDrawing& over : OverDrawings) {
    for (const bool stickMovesFirst : {false, true}) {
      SCOPED_TRACE(std::string(over.what) + (stickMovesFirst ? ", the stick moved first" : ""));
      DrawBoard();
      DrawStick();
      over.draw();
      // A stick's cells drawn meanwhile must not make the rest of the well count as known.
      if (stickMovesFirst) {  // a step down, and back for the next round
        ++stick.StickY;
        DrawStickMoved(stick.StickX, static_cast<int16_t>(stick.StickY - 1));
        --stick.StickY;
      }
      DrawBoard();
      for (int i = 0; i <= 8; ++i) {
        for (int j = 1; j <= 16; ++j) {
          ASSERT_TRUE(ShowsTile(CellX(i), CellY(j), TileForCell(board(i, j)))) << i << "," << j;
        }
      }
    }
  }
}

TEST_F(ViewsTest, TheWellDrawsOnlyTheCellsThatChanged) {
  DrawBoard();
  PutSprite(0, 100, TileSet[TileJewel1]);  // off the well: what the well shows stays known
  board(4, 9) = 5;
  // A pixel off the well, where a redrawn cell would not reach: the redraw leaves the well alone
  // but for the changed cell.
  DrawBoard();
  EXPECT_TRUE(ShowsTile(CellX(4), CellY(9), TileSet[TileJewel5]));
  const uint32_t before = screenWrites.onWell;
  DrawBoard();
  EXPECT_EQ(screenWrites.onWell, before);  // nothing changed, nothing drawn
  board(4, 9) = CellEmpty;
  board(2, 3) = 1;
  DrawBoard();
  EXPECT_EQ(screenWrites.onWell, before + 2);
  EXPECT_TRUE(ShowsTile(CellX(4), CellY(9), TileSet[TileEmpty]));
  EXPECT_TRUE(ShowsTile(CellX(2), CellY(3), TileSet[TileJewel1]));
}

TEST_F(ViewsTest, TheStatusIsDrawnAgainWhereverAnythingElseDrewOverIt) {
  scoring.Level = 3;
  scoring.Score = 77;
  for (const OverDrawing& over : OverDrawings) {
    SCOPED_TRACE(over.what);
    DrawStatus();
    over.draw();
    DrawStatus();
    EXPECT_TRUE(TextShows(2, 2, "Level:3", 30, 29));
    EXPECT_TRUE(TextShows(2, 4, "Score:77", 30, 29));
    EXPECT_TRUE(TextShows(2, 6, "Next :", 30, 29));
  }
  // A score too long for the panel runs on over the well, which may draw over its end: it is
  // always drawn again.
  scoring.Score = 1234567890;
  DrawStatus();
  BuildEmptyWell();
  DrawBoard();
  PutSprite(CellX(0), CellY(4), TileSet[TileWall]);
  DrawStatus();
  EXPECT_TRUE(TextShows(2, 4, "Score:1234567890", 30, 29));
}

TEST_F(ViewsTest, CodesWithoutATileLeaveTheirCellsAsTheyWere) {
  int code = 7;
  for (int i = 0; i <= 8; ++i) {
    for (int j = 1; j <= 16; ++j) {
      board(i, j) = static_cast<CellCode>(code);
      code = code == 251 ? 7 : code + 1;
    }
  }
  DrawBoard();
  EXPECT_EQ(CountIn({0, 0, 319, 199}, Before), ScreenBytes);
}

struct StickCase {
  int16_t stickY;
  std::vector<int> rows;  // the rows drawn, each with jewel StickY..StickY+2 of Current
};

void PrintTo(const StickCase& c, std::ostream* os) {
  *os << "StickY " << c.stickY;
}

class StickTest : public ViewsTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickTest, DrawAndMoveSkipTheRowsAboveTheWell) {
  const StickCase& c = GetParam();
  stick.StickX = 4;
  stick.StickY = c.stickY;
  stick.Current[1] = 1;
  stick.Current[2] = 2;
  stick.Current[3] = 3;
  DrawStick();
  for (int row : c.rows) {
    const int k = row - c.stickY + 1;
    EXPECT_TRUE(ShowsTile(CellX(4), CellY(row), TileSet[TileJewel1 + k - 1])) << "row " << row;
  }
  const int drawn = static_cast<int>(c.rows.size());
  EXPECT_EQ(ChangedOutside({CellX(4), 0, CellX(4) + 12, 12 * drawn - 1}, Before), 0);

  // Moved a column on: the cells it left show the empty tile, the new ones its jewels.
  FillScreen(Before);
  stick.StickX = 5;
  DrawStickMoved(4, c.stickY);
  EXPECT_EQ(CountIn({CellX(4), 0, CellX(4) + 12, 12 * drawn - 1}, 0), 156 * drawn);
  for (int row : c.rows) {
    const int k = row - c.stickY + 1;
    EXPECT_TRUE(ShowsTile(CellX(5), CellY(row), TileSet[TileJewel1 + k - 1])) << "row " << row;
  }
  EXPECT_EQ(ChangedOutside({CellX(4), 0, CellX(5) + 12, 12 * drawn - 1}, Before), 0);
}

INSTANTIATE_TEST_SUITE_P(EnteringTheWell, StickTest,
                         ::testing::Values(StickCase{-2, {}}, StickCase{-1, {1}},
                                           StickCase{0, {1, 2}}, StickCase{1, {1, 2, 3}}));

// A stick that moves shows what an erase at the old place and a drawing at the new one show,
// and draws only the cells whose tile changes.
TEST_F(ViewsTest, AMovedStickDrawsOnlyTheCellsThatChange) {
  const struct {
    const char* what;
    uint8_t jewels[3];
    int dx, dy;
    uint32_t drawn;
  } cases[] = {
      {"a row down", {1, 2, 3}, 0, 1, 4},
      {"a row down, two jewels alike", {2, 2, 5}, 0, 1, 3},
      {"a row down, all alike", {4, 4, 4}, 0, 1, 2},
      {"a row down, a jewel without a tile", {1, 0, 3}, 0, 1, 4},
      {"a column on", {1, 2, 3}, 1, 0, 6},
      {"a column back", {6, 6, 6}, -1, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildEmptyWell();
    stick.StickX = 4;
    stick.StickY = 5;
    for (int k = 1; k <= 3; ++k) stick.Current[k] = c.jewels[k - 1];
    DrawBoard();
    DrawStick();
    const uint32_t before = screenWrites.onWell;
    stick.StickX = static_cast<int16_t>(stick.StickX + c.dx);
    stick.StickY = static_cast<int16_t>(stick.StickY + c.dy);
    DrawStickMoved(4, 5);
    EXPECT_EQ(screenWrites.onWell - before, c.drawn);
    for (int i = 1; i <= 7; ++i) {
      for (int j = 1; j <= 15; ++j) {
        const int k = j - stick.StickY + 1;
        const uint8_t jewel = i == stick.StickX && k >= 1 && k <= 3 ? stick.Current[k] : 0;
        const uint8_t* tile =
            jewel >= 1 && jewel <= 6 ? TileSet[TileJewel1 + jewel - 1] : TileSet[TileEmpty];
        ASSERT_TRUE(ShowsTile(CellX(i), CellY(j), tile)) << i << "," << j;
      }
    }
  }
}

TEST_F(ViewsTest, StickJewelsOutsideOneToSixDrawNothing) {
  stick.StickX = 2;
  stick.StickY = 5;
  stick.Current[1] = 0;
  stick.Current[2] = 7;
  stick.Current[3] = 255;
  DrawStick();
  EXPECT_EQ(CountIn({0, 0, 319, 199}, Before), ScreenBytes);
}

// The preview box (cells (8, 6) to (10, 10)) and its three slots.
constexpr PixelRect PreviewBox{56, 40, 79, 79};

void ExpectEmptyPreviewBox() {
  for (int y = PreviewBox.top; y <= PreviewBox.bottom; ++y) {
    for (int x = PreviewBox.left; x <= PreviewBox.right; ++x) {
      ASSERT_EQ(Pixel(x, y), PreviewBox.OnOutline(x, y) ? 30 : 0) << x << "," << y;
    }
  }
}

TEST_F(ViewsTest, PreviewToggleShowsAndHidesTheNextJewels) {
  stick.Next[1] = 4;
  stick.Next[2] = 5;
  stick.Next[3] = 6;

  stick.NextDirty = true;
  DrawNext();  // a new game: the preview is off
  EXPECT_FALSE(stick.NextDirty);
  ExpectEmptyPreviewBox();
  EXPECT_EQ(ChangedOutside(PreviewBox, Before), 0);

  game.ShowNext = true;
  stick.NextDirty = true;
  DrawNext();
  EXPECT_TRUE(ShowsTile(61, 42, TileSet[TileJewel4]));
  EXPECT_TRUE(ShowsTile(61, 54, TileSet[TileJewel5]));
  EXPECT_TRUE(ShowsTile(61, 66, TileSet[TileJewel6]));
  EXPECT_EQ(Pixel(56, 40), 30);  // the outline stays around the jewels
  EXPECT_EQ(ChangedOutside(PreviewBox, Before), 0);

  game.ShowNext = false;
  DrawNext();  // not dirty: nothing happens
  EXPECT_TRUE(ShowsTile(61, 42, TileSet[TileJewel4]));
  stick.NextDirty = true;
  DrawNext();
  ExpectEmptyPreviewBox();
}

TEST_F(ViewsTest, StatusLinesShowLevelAndScore) {
  scoring.Level = 10;
  scoring.Score = 4321;
  DrawStatus();
  EXPECT_TRUE(TextShows(2, 2, "Level:10", 30, 29));
  EXPECT_TRUE(TextShows(2, 4, "Score:4321", 30, 29));
  EXPECT_TRUE(TextShows(2, 6, "Next :", 30, 29));
}

TEST_F(ViewsTest, FiveDigitScoreEndsOnThePanelOutline) {
  DrawBox(1, 1, 12, 11, 30, 29);
  scoring.Score = 12345;
  DrawStatus();
  EXPECT_TRUE(TextShows(2, 4, "Score:12345", 30, 29));
  // The outline's column x = 95 now shows the last column of the "5" on the score's row.
  EXPECT_EQ(CountIn({95, 24, 95, 31}, 29), 8);
  EXPECT_EQ(Pixel(95, 23), 30);
  EXPECT_EQ(Pixel(95, 32), 30);
}

TEST_F(ViewsTest, LongerScoreRunsOntoTheWallAndIntoTheWell) {
  DrawBoard();
  scoring.Score = 1234567;
  DrawStatus();
  // The twelfth character covers x 96..103, three pixels of the left wall; the thirteenth goes
  // on from there.
  EXPECT_TRUE(CellShows(13, 4, '6', 30, 29));
  EXPECT_TRUE(CellShows(14, 4, '7', 30, 29));
  DrawBoard();
  EXPECT_TRUE(ShowsTile(101, 24, TileSet[TileWall]));  // the next redraw restores the wall
}

TEST_F(ViewsTest, ControlsPanelHasItsBoxAndNineLines) {
  DrawControls();
  const char* lines[] = {" Controls:", "Left:J",   "Right:L", "Rotate:K",  "Drop:<spc>",
                         "Next:N",     "Faster:+", "Pause:P", "Quit:<esc>"};
  for (int k = 0; k < 9; ++k) EXPECT_TRUE(TextShows(30, 2 + k, lines[k], 30, 29)) << lines[k];
  EXPECT_EQ(CountIn({224, 0, 319, 0}, 30), 96);
  EXPECT_EQ(CountIn({224, 87, 319, 87}, 30), 96);
  EXPECT_EQ(CountIn({319, 0, 319, 87}, 30), 88);
  EXPECT_EQ(ChangedOutside({224, 0, 319, 87}, Before), 0);
}

// A backend for the pause: it looks at the screen while GetKey waits.
class WatchingBackend : public Backend {
 public:
  void Poll() override {
    if (!seen) {
      std::memcpy(frame, video.FrameBuffer, sizeof frame);
      paused = game.Paused;
      seen = true;
    }
  }
  // A wait with nothing queued would never end: fail at once instead of hanging.
  void WaitForEvent() override { throw test::OutOfKeys(); }
  void Delay(uint32_t) override {}
  TimeOfDay Now() override { return {}; }
  void Restore() override {}

  uint8_t frame[ScreenBytes];
  bool paused = false;
  bool seen = false;
};

uint8_t SeenPixel(const WatchingBackend& b, int x, int y) {
  return b.frame[x + ScreenWidth * y];
}

TEST_F(ViewsTest, PauseHidesTheJewelsShowsTheBoxAndRestoresTheWell) {
  board(1, 15) = 1;
  board(4, 10) = 3;
  stick.StickX = 6;
  stick.StickY = 3;
  stick.Current[1] = 4;
  stick.Current[2] = 5;
  stick.Current[3] = 6;
  DrawBoard();
  DrawStick();
  std::vector<uint8_t> before(video.FrameBuffer, video.FrameBuffer + ScreenBytes);

  WatchingBackend backend;
  InstallBackend(&backend);
  ClearKeyboard();
  ASSERT_TRUE(PushKey(0, ScanUp));  // an extended key: two codes
  PauseGame();
  const std::vector<uint8_t> after(video.FrameBuffer, video.FrameBuffer + ScreenBytes);

  // Afterwards: the screen as before, the flag clear, the key's second code still queued.
  EXPECT_EQ(after, before);
  EXPECT_FALSE(game.Paused);
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(GetKey(), ScanUp);
  InstallBackend(nullptr);

  // While it waited: the flag set, the inside of the well empty, the pause box over it.
  ASSERT_TRUE(backend.seen);
  EXPECT_TRUE(backend.paused);
  const PixelRect pauseBox{104, 72, 215, 127};
  for (int y = Well.top; y <= Well.bottom; ++y) {
    for (int x = Well.left; x <= Well.right; ++x) {
      if (pauseBox.Contains(x, y)) continue;
      const uint8_t expected = WellInside.Contains(x, y) ? 0 : before[x + ScreenWidth * y];
      ASSERT_EQ(SeenPixel(backend, x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(SeenPixel(backend, 104, 72), 37);
  EXPECT_EQ(SeenPixel(backend, 105, 73), 36);
  std::memcpy(video.FrameBuffer, backend.frame, sizeof backend.frame);
  NoteWholeScreenDrawn();
  EXPECT_EQ(CountIn(pauseBox, 36) + CountIn(pauseBox, 37), 112 * 56);
  EXPECT_TRUE(TextShows(16, 11, "  PAUSED", 37, 36));
  EXPECT_TRUE(TextShows(16, 13, " Push any", 37, 36));
  EXPECT_TRUE(TextShows(16, 14, "  key to", 37, 36));
  EXPECT_TRUE(TextShows(16, 15, " continue", 37, 36));
  EXPECT_EQ(ChangedOutside(Well, Before), 0);
}

TEST(TileForCellTest, EveryCodeGetsItsTileOrNone) {
  EXPECT_EQ(TileForCell(CellEmpty), TileSet[TileEmpty]);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(TileForCell(n), TileSet[TileJewel1 + n - 1]) << n;
  EXPECT_EQ(TileForCell(CellWall), TileSet[TileWall]);
  EXPECT_EQ(TileForCell(CellFloor), TileSet[TileFloor]);
  EXPECT_EQ(TileForCell(CellCornerLeft), TileSet[TileCornerLeft]);
  EXPECT_EQ(TileForCell(CellCornerRight), TileSet[TileCornerRight]);
  for (int code = 7; code <= 251; ++code) EXPECT_EQ(TileForCell(code), nullptr) << code;
}

}  // namespace
}  // namespace jw
