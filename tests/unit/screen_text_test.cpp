/*
 * Compares the Font table with glyphs written out by hand, and reads back from the frame buffer
 * what DrawChar, DrawText and DrawBox draw. The drawing tests first fill the screen with Before
 * and then draw in Fg on Bg, so a pixel left alone can be told from ink and from background. Cells
 * count from 1, while the expected rectangles are in pixels from 0 with both ends included.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "screen/frame_buffer.h"
#include "screen/text.h"
#include "unit/screen_probe.h"

namespace jw {
namespace {

using test::CellRect;
using test::CellShows;
using test::ChangedOutside;
using test::CountIn;
using test::FillScreen;
using test::Pixel;
using test::PixelRect;
using test::ShowsRows;

// The three values must stay distinct, or an untouched pixel would pass for a drawn one.
constexpr uint8_t Before = 44, Fg = 5, Bg = 6;

// A few entries of the font as they are tabled, code order and Font order differing.
struct GlyphCase {
  int code;  // -1 for a frame piece
  int glyph;
  // One byte for each pixel row, top first, the leftmost pixel in the highest bit: 0x30 inks
  // columns 2 and 3.
  uint8_t rows[8];
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// GlyphCase; without it a failing case prints as raw bytes.
void PrintTo(const GlyphCase& c, std::ostream* os) {
  *os << "glyph " << c.glyph;
}

class FontTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(FontTest, GlyphHasItsTabledPlaceAndPixels) {
  const GlyphCase& c = GetParam();
  // A frame piece is looked up by its Font index alone; casting its -1 would ask for code 255.
  if (c.code >= 0) {
    EXPECT_EQ(GlyphForChar(static_cast<uint8_t>(c.code)), c.glyph);
  }
  const uint8_t* glyph = Font[c.glyph];
  // Four header bytes come before the pixels: width, then height, each with its high byte first.
  EXPECT_EQ(glyph[0], 0x00);
  EXPECT_EQ(glyph[1], 0x08);
  EXPECT_EQ(glyph[2], 0x00);
  EXPECT_EQ(glyph[3], 0x08);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      // The shift binds tighter than the &, so this takes bit 7 - j: for 0x30 and j = 2, 0x30 >> 5
      // is 1. Ink must be exactly 1 here, not just non-zero.
      EXPECT_EQ(glyph[4 + 8 * i + j], c.rows[i] >> (7 - j) & 1) << "row " << i << " column " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FontTest,
    ::testing::Values(
        GlyphCase{' ', 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        GlyphCase{'!', 65, {0x30, 0x78, 0x78, 0x78, 0x30, 0x00, 0x30, 0x00}},
        GlyphCase{'0', 64, {0x7C, 0xC6, 0xCE, 0xDE, 0xF6, 0xE6, 0x7C, 0x00}},
        GlyphCase{'1', 55, {0x30, 0x70, 0x30, 0x30, 0x30, 0x30, 0xFC, 0x00}},
        GlyphCase{'A', 1, {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
        GlyphCase{'Z', 26, {0xFE, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xFE, 0x00}},
        GlyphCase{'`', 54, {0x30, 0x30, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00}},
        GlyphCase{'a', 27, {0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00}},
        GlyphCase{'z', 52, {0x00, 0x00, 0xFC, 0x98, 0x30, 0x64, 0xFC, 0x00}},
        GlyphCase{'~', 53, {0x76, 0xDC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        GlyphCase{'?', 94, {0x78, 0xCC, 0x0C, 0x18, 0x30, 0x00, 0x30, 0x00}},
        GlyphCase{-1, GlyphEdgeRight, {1, 1, 1, 1, 1, 1, 1, 1}},
        GlyphCase{-1, GlyphCornerTopRight, {0xFF, 1, 1, 1, 1, 1, 1, 1}},
        GlyphCase{-1, GlyphCornerBottomLeft, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF}}));

// A plain TEST can share the name because the parameterized suite is registered as Table/FontTest.
TEST(FontTest, EveryGlyphIsEightByEightOfZerosAndOnes) {
  for (int g = 0; g < FontGlyphs; ++g) {
    EXPECT_EQ(Font[g][1], 8);
    EXPECT_EQ(Font[g][3], 8);
    for (int k = 4; k < GlyphBytes; ++k) ASSERT_LE(Font[g][k], 1) << "glyph " << g;
  }
}

struct CharCase {
  int column, row;
  // Written out as numbers in the cases instead of taken from CellRect, so the cell arithmetic is
  // checked independently.
  PixelRect pixels;
};

void PrintTo(const CharCase& c, std::ostream* os) {
  *os << "cell " << c.column << "," << c.row;
}

class DrawCharTest : public ::testing::TestWithParam<CharCase> {};

TEST_P(DrawCharTest, DrawsTheGlyphIntoItsCellAndNowhereElse) {
  const CharCase& c = GetParam();
  FillScreen(Before);
  DrawChar(c.column, c.row, 'K', Fg, Bg);
  // The rows of K are spelled out instead of read from Font, so a wrong table entry fails here
  // too.
  const uint8_t k[8] = {0xE6, 0x66, 0x6C, 0x78, 0x6C, 0x66, 0xE6, 0x00};
  EXPECT_TRUE(ShowsRows(c.pixels.left, c.pixels.top, k, Fg, Bg));
  EXPECT_EQ(ChangedOutside(c.pixels, Before), 0);
}

// Cell (40, 25) starts at 8 * 39 = 312 and 8 * 24 = 192 and ends on the last pixel of the screen.
// Cell (3, 2) would land elsewhere if column and row were swapped.
INSTANTIATE_TEST_SUITE_P(Corners, DrawCharTest,
                         ::testing::Values(CharCase{1, 1, {0, 0, 7, 7}},
                                           CharCase{40, 25, {312, 192, 319, 199}},
                                           CharCase{3, 2, {16, 8, 23, 15}}));

TEST(DrawCharTest, CodesWithoutAGlyphDrawNothing) {
  // 31 and 127 lie just outside the printable range of 32 to 126.
  for (int code : {0, 13, 31, 127, 128, 255}) {
    FillScreen(Before);
    DrawChar(5, 5, static_cast<uint8_t>(code), Fg, Bg);
    EXPECT_EQ(CountIn({0, 0, 319, 199}, Before), ScreenBytes) << code;
  }
}

// Unlike a code without a glyph, a space has one, all zeros, so it wipes what its cell held.
TEST(DrawCharTest, SpacePaintsItsWholeCellInTheBackground) {
  FillScreen(Before);
  DrawChar(2, 2, ' ', Fg, Bg);
  EXPECT_EQ(CountIn(CellRect(2, 2), Bg), 64);
}

// The carriage return neither draws nor moves to another line, but it still uses up a column: A
// goes to column 2, column 3 keeps its old pixels and B goes to column 4.
TEST(DrawTextTest, CodeWithoutAGlyphKeepsItsCellAndTheTextGoesOn) {
  FillScreen(Before);
  DrawText(2, 3, std::string("A\rB"), Fg, Bg);
  EXPECT_TRUE(CellShows(2, 3, 'A', Fg, Bg));
  EXPECT_EQ(CountIn(CellRect(3, 3), Before), 64);
  EXPECT_TRUE(CellShows(4, 3, 'B', Fg, Bg));
  EXPECT_EQ(ChangedOutside({8, 16, 31, 23}, Before), 0);
}

// The last character lands in column 2 + 38 - 1 = 39, whose right edge is pixel 8 * 39 - 1 = 311.
TEST(DrawTextTest, ThirtyEightCharactersFromColumnTwoEndInColumnThirtyNine) {
  FillScreen(Before);
  DrawText(2, 1, std::string(38, 'x'), Fg, Bg);
  EXPECT_TRUE(CellShows(39, 1, 'x', Fg, Bg));
  EXPECT_EQ(ChangedOutside({8, 0, 311, 7}, Before), 0);
  DrawText(2, 1, "", Fg, Bg);
  EXPECT_EQ(ChangedOutside({8, 0, 311, 7}, Before), 0);
}

struct BoxCase {
  // Corner cells, as columns and rows from 1, both ends belonging to the box; covered is the same
  // area in pixels.
  int16_t left, top, right, bottom;
  PixelRect covered;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << "DrawBox(" << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom << ")";
}

class DrawBoxTest : public ::testing::TestWithParam<BoxCase> {};

// The outline is one pixel thick and runs along the outermost pixels of the border cells, so the
// rest of those cells is already background.
TEST_P(DrawBoxTest, OutlineInForegroundAroundAFillInBackground) {
  const BoxCase& c = GetParam();
  FillScreen(Before);
  DrawBox(c.left, c.top, c.right, c.bottom, Fg, Bg);
  for (int y = c.covered.top; y <= c.covered.bottom; ++y) {
    for (int x = c.covered.left; x <= c.covered.right; ++x) {
      // ASSERT stops at the first wrong pixel, where EXPECT could report thousands.
      ASSERT_EQ(Pixel(x, y), c.covered.OnOutline(x, y) ? Fg : Bg) << x << "," << y;
    }
  }
  EXPECT_EQ(ChangedOutside(c.covered, Before), 0);
}

// For the second box, columns 14 to 27 give pixels 8 * 13 = 104 to 8 * 27 - 1 = 215. The first
// spans the full width of the screen.
INSTANTIATE_TEST_SUITE_P(Boxes, DrawBoxTest,
                         ::testing::Values(BoxCase{1, 19, 40, 21, {0, 144, 319, 167}},
                                           BoxCase{14, 10, 27, 16, {104, 72, 215, 127}},
                                           BoxCase{8, 6, 10, 10, {56, 40, 79, 79}},
                                           BoxCase{3, 4, 4, 5, {16, 24, 31, 39}},  // corners meet
                                           BoxCase{1, 1, 12, 11, {0, 0, 95, 87}}));

}  // namespace
}  // namespace jw
