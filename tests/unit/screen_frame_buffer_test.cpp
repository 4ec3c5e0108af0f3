/*
 * Checks the drawing primitives against the frame buffer, which holds one palette index per pixel,
 * row by row, at y * 320 + x. The usual pattern is to fill the screen with one value, draw, and
 * then look both inside the expected rectangle and outside it, so that missing and stray pixels
 * are both found. The frame, the palette and their changed flags live in the global video, so
 * tests set the parts they rely on first. The last test covers the switch that turns drawing off.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>

#include "screen/frame_buffer.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "unit/screen_probe.h"

namespace jw {
namespace {

using test::ChangedOutside;
using test::CountIn;
using test::FillScreen;
using test::Pixel;
using test::PixelRect;

constexpr uint8_t Before = 7, Paint = 9;

struct FillCase {
  // Two opposite corners in any order. Both belong to the rectangle.
  int16_t x1, y1, x2, y2;
  std::optional<PixelRect> filled;  // nothing when the rectangle is skipped
};

void PrintTo(const FillCase& c, std::ostream* os) {
  *os << "FillRect(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
}

class FillRectTest : public ::testing::TestWithParam<FillCase> {};

// The count inside and the changes outside are both needed: the first finds gaps, the second finds
// spills. The rectangle (10, 20) to (30, 40) must give 21 * 21 = 441 painted pixels.
TEST_P(FillRectTest, FillsExactlyTheRectangleOnTheScreen) {
  const FillCase& c = GetParam();
  FillScreen(Before);
  FillRect(c.x1, c.y1, c.x2, c.y2, Paint);
  // A skipped rectangle must leave the whole screen as it was.
  if (!c.filled) {
    EXPECT_EQ(CountIn({0, 0, 319, 199}, Before), ScreenBytes);
    return;
  }
  const PixelRect& r = *c.filled;
  EXPECT_EQ(CountIn(r, Paint), (r.right - r.left + 1) * (r.bottom - r.top + 1));
  EXPECT_EQ(ChangedOutside(r, Before), 0);
}

// The four orders of the same two corners must fill the same pixels, and a single point is still
// one pixel.
INSTANTIATE_TEST_SUITE_P(
    Corners, FillRectTest,
    ::testing::Values(FillCase{10, 20, 30, 40, PixelRect{10, 20, 30, 40}},  // top left first
                      FillCase{30, 40, 10, 20, PixelRect{10, 20, 30, 40}},  // bottom right first
                      FillCase{30, 20, 10, 40, PixelRect{10, 20, 30, 40}},  // top right first
                      FillCase{10, 40, 30, 20, PixelRect{10, 20, 30, 40}},  // bottom left first
                      FillCase{5, 6, 5, 6, PixelRect{5, 6, 5, 6}},          // one pixel
                      FillCase{0, 0, 319, 199, PixelRect{0, 0, 319, 199}}));

// The two early returns look only at the top row and the right column.
INSTANTIATE_TEST_SUITE_P(EarlyReturns, FillRectTest,
                         ::testing::Values(FillCase{300, 10, 330, 20,
                                                    std::nullopt},  // right column 330
                                           FillCase{330, 10, 300, 20, std::nullopt},
                                           FillCase{0, 201, 10, 210, std::nullopt},  // top row 201
                                           FillCase{0, 220, 10, 201, std::nullopt},
                                           FillCase{0, -50, 321, 10, std::nullopt}));

// Rectangles that pass both tests but reach off the screen are cut at its edges.
INSTANTIATE_TEST_SUITE_P(
    Clipped, FillRectTest,
    ::testing::Values(FillCase{310, 10, 320, 20, PixelRect{310, 10, 319, 20}},
                      FillCase{10, 200, 20, 260, std::nullopt},  // all of it below the screen
                      FillCase{-5, -8, 3, 2, PixelRect{0, 0, 3, 2}},
                      FillCase{0, 190, 5, 400, PixelRect{0, 190, 5, 199}},
                      FillCase{-200, -300, 320, 200, PixelRect{0, 0, 319, 199}}));

// 13 wide and 12 high, with index 0 among its pixels.
struct TileFixture {
  // The header holds width and height as 16-bit numbers with the high byte first, so 00 0D 00 0C
  // means 13 by 12. The pixels follow row by row.
  uint8_t bytes[4 + 13 * 12] = {0x00, 0x0D, 0x00, 0x0C};
  TileFixture() {
    for (int k = 0; k < 13 * 12; ++k) bytes[4 + k] = k % 5;  // 0, 1, 2, 3, 4, 0, ...
  }
  uint8_t At(int column, int row) const { return bytes[4 + row * 13 + column]; }
};

TEST(PutSpriteTest, CopiesEveryPixelOfABigEndianSizedSpriteColourZeroIncluded) {
  const TileFixture tile;
  FillScreen(Before);
  PutSprite(100, 50, tile.bytes);
  const PixelRect covered{100, 50, 112, 61};
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 13; ++column) {
      ASSERT_EQ(Pixel(100 + column, 50 + row), tile.At(column, row)) << column << "," << row;
    }
  }
  // The fixture has a 0 at k = 0, 5, ..., 155, which makes 32. Colour 0 is drawn like the others
  // and is not transparent.
  EXPECT_EQ(CountIn(covered, 0), 32);  // the zeros were written too
  EXPECT_EQ(ChangedOutside(covered, Before), 0);
}

TEST(PutSpriteTest, ATileInTheLastCornerIsDrawnWhole) {
  const TileFixture tile;
  FillScreen(Before);
  // 307 + 12 = 319 and 188 + 11 = 199, so the tile ends exactly on the last pixel and nothing may
  // be cut.
  PutSprite(307, 188, tile.bytes);
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 13; ++column) {
      ASSERT_EQ(Pixel(307 + column, 188 + row), tile.At(column, row)) << column << "," << row;
    }
  }
  EXPECT_EQ(ChangedOutside({307, 188, 319, 199}, Before), 0);
}

TEST(PutSpriteTest, SpriteReachingPastTheCornerKeepsOnlyItsPartOnTheScreen) {
  const TileFixture tile;
  FillScreen(Before);
  PutSprite(315, 195, tile.bytes);
  const PixelRect shown{315, 195, 319, 199};
  // Five columns and five rows remain visible. The sprite's own rows are still 13 bytes long, so
  // the reading must skip the eight hidden columns of each.
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      EXPECT_EQ(Pixel(315 + column, 195 + row), tile.At(column, row));
    }
  }
  EXPECT_EQ(ChangedOutside(shown, Before), 0);
  // Cut at the top left, the sprite starts inside its own data: screen pixel (0, 0) is column 3,
  // row 4, and its last pixel lands at (9, 7). This comes after the check above, which would count
  // these pixels as stray.
  PutSprite(-3, -4, tile.bytes);
  EXPECT_EQ(Pixel(0, 0), tile.At(3, 4));
  EXPECT_EQ(Pixel(9, 7), tile.At(12, 11));
}

TEST(PutPixelTest, LastPixelIsTheLastByteAndOffScreenPixelsAreDropped) {
  FillScreen(Before);
  PutPixel(319, 199, Paint);
  EXPECT_EQ(video.FrameBuffer[63999], Paint);
  PutPixel(5, 1, Paint);
  EXPECT_EQ(video.FrameBuffer[5 + 320], Paint);
  // Without a check on x, offset 320 would fall on the next row, and (-1, 5) would land on (319,
  // 4).
  PutPixel(320, 0, Paint);  // would be (0, 1) on the PC
  PutPixel(-1, 5, Paint);
  PutPixel(0, 200, Paint);
  // The one change outside (5, 1) is the corner pixel drawn first, so the three dropped pixels
  // left no trace.
  EXPECT_EQ(ChangedOutside({5, 1, 5, 1}, Before), 1);
}

TEST(SetVideoModeTest, GraphicsModeClearsTheFrameAndLoadsTheDefaultPalette) {
  FillScreen(Before);
  // The palette is spoiled and the flags are cleared first, so what is seen afterwards comes from
  // the mode change.
  std::memset(video.Palette, 33, sizeof video.Palette);
  video.FrameChanged = video.PaletteChanged = false;
  SetVideoMode(GraphicsMode);
  EXPECT_TRUE(video.Graphics);
  EXPECT_EQ(CountIn({0, 0, 319, 199}, 0), ScreenBytes);
  EXPECT_EQ(std::memcmp(video.Palette, DefaultVgaPalette, sizeof video.Palette), 0);
  EXPECT_TRUE(video.FrameChanged);
  EXPECT_TRUE(video.PaletteChanged);
  SetVideoMode(TextMode);
  EXPECT_FALSE(video.Graphics);
}

// Pixels hold indices, so a new colour for index 7 changes how the whole screen looks without
// touching the frame. Only the palette flag may be raised.
TEST(SetPaletteEntryTest, ChangesOneEntryAndNoPixel) {
  SetVideoMode(GraphicsMode);
  FillScreen(Before);
  video.FrameChanged = video.PaletteChanged = false;
  SetPaletteEntry(Before, 1, 2, 3);
  EXPECT_EQ(video.Palette[Before][0], 1);
  EXPECT_EQ(video.Palette[Before][1], 2);
  EXPECT_EQ(video.Palette[Before][2], 3);
  EXPECT_EQ(std::memcmp(video.Palette[Before + 1], DefaultVgaPalette[Before + 1], 3), 0);
  EXPECT_TRUE(video.PaletteChanged);
  EXPECT_FALSE(video.FrameChanged);
  EXPECT_EQ(CountIn({0, 0, 319, 199}, Before), ScreenBytes);
}

// A frame that nothing looks at keeps its pixels, and what the views know of what it shows
// is not disturbed.
TEST(UnseenFrameTest, NoPrimitiveDrawsOrCounts) {
  // The arrays are static so that the lambdas below can use them without a capture. Only lambdas
  // without captures convert to plain function pointers.
  static const uint8_t tile[4 + 13 * 12] = {0, 13, 0, 12, Paint};
  static const uint8_t odd[4 + 3 * 2] = {0, 3, 0, 2, Paint, Paint};
  const std::pair<const char*, void (*)()> drawings[] = {
      {"a tile on the well", [] { PutSprite(WellLeft + 13, 12, tile); }},
      {"a sprite of another size", [] { PutSprite(WellLeft + 13, 12, odd); }},
      {"a rectangle", [] { FillRect(WellLeft, 0, WellLeft + 30, 40, Paint); }},
      {"a pixel", [] { PutPixel(WellLeft + 2, 3, Paint); }},
      {"text", [] { DrawText(14, 2, "Jewels", Paint, Before); }},
      {"a box", [] { DrawBox(14, 2, 20, 6, Paint, Before); }},
  };
  for (const auto& [what, draw] : drawings) {
    SCOPED_TRACE(what);
    FillScreen(Before);
    const uint32_t before = screenWrites.onWell;
    // While this is set, a drawing must change no pixel and must not move the count of writes on
    // the well.
    video.Unseen = true;
    draw();
    video.Unseen = false;
    EXPECT_EQ(CountIn({0, 0, 319, 199}, Before), ScreenBytes);
    EXPECT_EQ(screenWrites.onWell, before);
    // The same call repeated with the flag off is the control: it must change pixels and raise the
    // count, which shows that the flag caused the silence before and that the drawing does touch
    // the well.
    draw();  // seen, it draws
    EXPECT_LT(CountIn({0, 0, 319, 199}, Before), ScreenBytes);
    EXPECT_GT(screenWrites.onWell, before);
  }
}

}  // namespace
}  // namespace jw
