/*
 * Checks the colour tables and the tile pictures that are drawn with them. SetVideoMode loads the
 * default palette and LoadPalette then writes the game's colours over part of it, so the tests can
 * compare both what was written and what was left alone. The tiles are checked in two ways, by how
 * often each palette index occurs and by single pixels that fix their orientation. Components run
 * from 0 to 63.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <ostream>

#include "screen/frame_buffer.h"
#include "screen/palette.h"
#include "unit/screen_probe.h"

namespace jw {
namespace {

using Rgb = std::array<int, 3>;

// Returns ints, since GoogleTest would print uint8_t components as characters too.
Rgb Entry(int index) {
  return {video.Palette[index][0], video.Palette[index][1], video.Palette[index][2]};
}
Rgb DefaultEntry(int index) {
  return {DefaultVgaPalette[index][0], DefaultVgaPalette[index][1], DefaultVgaPalette[index][2]};
}

// Samples of the table rather than all of it. From 32 on, entries 24 apart start a new ring with
// the hues in the same order: nine rings fill 32 to 247, and the black tail starts at 32 + 9 * 24
// = 248.
TEST(DefaultVgaPaletteTest, EgaColoursGreysHueRingsAndBlackTail) {
  const std::map<int, Rgb> expected = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},    {6, {42, 21, 0}},   {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {14, {63, 63, 21}}, {15, {63, 63, 63}}, {16, {0, 0, 0}},
      {23, {24, 24, 24}},  {31, {63, 63, 63}}, {32, {0, 0, 63}},   {33, {16, 0, 63}},
      {36, {63, 0, 63}},   {40, {63, 0, 0}},   {44, {63, 63, 0}},  {48, {0, 63, 0}},
      {52, {0, 63, 63}},   {55, {0, 16, 63}},  {56, {31, 31, 63}}, {57, {39, 31, 63}},
      {80, {45, 45, 63}},  {81, {49, 45, 63}}, {104, {0, 0, 28}},  {128, {14, 14, 28}},
      {152, {20, 20, 28}}, {176, {0, 0, 16}},  {200, {8, 8, 16}},  {224, {11, 11, 16}},
      {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const auto& [index, rgb] : expected) EXPECT_EQ(DefaultEntry(index), rgb) << index;
}

TEST(LoadPaletteTest, WritesTheGameColoursAndTheRedRampAndNothingElse) {
  // Must come before LoadPalette, because the last loop expects default colours in the entries
  // that LoadPalette leaves alone.
  SetVideoMode(GraphicsMode);
  LoadPalette();
  const std::map<int, Rgb> fixed = {
      {0, {0, 0, 0}},   {25, {20, 20, 20}}, {26, {40, 40, 40}}, {27, {60, 60, 60}},
      {28, {0, 0, 0}},  {29, {0, 30, 0}},   {30, {0, 60, 0}},   {34, {20, 0, 0}},
      {35, {60, 0, 0}}, {36, {20, 0, 0}},   {37, {60, 0, 0}},
  };
  for (const auto& [index, rgb] : fixed) EXPECT_EQ(Entry(index), rgb) << index;

  // Jewel n owns entries 4(n-1)+1..4(n-1)+4: intensities 15, 30, 45, 60 in its hue.
  const Rgb hues[6] = {{1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}};
  // Jewel 2 at step 3 is entry 4 * 1 + 3 = 7, and its hue {0, 1, 1} gives (0, 45, 45).
  for (int n = 1; n <= 6; ++n) {
    for (int step = 1; step <= 4; ++step) {
      const Rgb& hue = hues[n - 1];
      EXPECT_EQ(Entry(4 * (n - 1) + step),
                (Rgb{hue[0] * 15 * step, hue[1] * 15 * step, hue[2] * 15 * step}))
          << "jewel " << n << " step " << step;
    }
  }
  // The ramp starts in red, from black at 64 to (63, 0, 0) at 127.
  for (int k = 0; k < 64; ++k) EXPECT_EQ(Entry(64 + k), (Rgb{k, 0, 0})) << 64 + k;

  // The ranges cover 31 + 4 + 64 = 99 entries, so the other 157 must still hold their defaults. An
  // entry newly written by LoadPalette has to be added here.
  for (int index = 0; index < 256; ++index) {
    const bool written =
        index <= 30 || (index >= 34 && index <= 37) || (index >= 64 && index <= 127);
    if (!written) {
      EXPECT_EQ(Entry(index), DefaultEntry(index)) << index;
    }
  }
}

// What each tile holds: the number of pixels of each palette index.
struct TileCounts {
  TileIndex tile;
  // The counts of a tile add up to 13 * 12 = 156. An index that is not listed makes the maps
  // differ, so a stray colour fails as well.
  std::map<int, int> counts;
};

void PrintTo(const TileCounts& c, std::ostream* os) {
  *os << "tile " << c.tile;
}

class TileCountTest : public ::testing::TestWithParam<TileCounts> {};

// The first four bytes are the sprite header with the high byte first, 13 wide and 12 high, as
// PutSprite reads it.
TEST_P(TileCountTest, HeaderAndIndexCountsMatchTheGrid) {
  const TileCounts& c = GetParam();
  const uint8_t* tile = TileSet[c.tile];
  EXPECT_EQ(tile[0], 0x00);
  EXPECT_EQ(tile[1], 0x0D);
  EXPECT_EQ(tile[2], 0x00);
  EXPECT_EQ(tile[3], 0x0C);
  std::map<int, int> counts;
  for (int k = 0; k < TileWidth * TileHeight; ++k) ++counts[tile[4 + k]];
  EXPECT_EQ(counts, c.counts);
}

// Jewel n uses only its own four entries, 4(n-1)+1 to 4(n-1)+4, and in some tiles index 0. The
// wall, the floor and the corners share 25 to 27. Recolouring those entries therefore recolours
// the tiles without changing their data.
INSTANTIATE_TEST_SUITE_P(
    Grids, TileCountTest,
    ::testing::Values(TileCounts{TileEmpty, {{0, 156}}},
                      TileCounts{TileWall, {{25, 24}, {26, 108}, {27, 24}}},
                      TileCounts{TileFloor, {{25, 26}, {26, 104}, {27, 26}}},
                      TileCounts{TileCornerLeft, {{25, 46}, {26, 106}, {27, 4}}},
                      TileCounts{TileCornerRight, {{25, 28}, {26, 106}, {27, 22}}},
                      TileCounts{TileJewel1, {{0, 32}, {1, 46}, {2, 38}, {3, 32}, {4, 8}}},
                      TileCounts{TileJewel2, {{0, 30}, {5, 22}, {6, 32}, {7, 52}, {8, 20}}},
                      TileCounts{TileJewel3, {{0, 72}, {9, 21}, {10, 28}, {11, 15}, {12, 20}}},
                      TileCounts{TileJewel4, {{0, 60}, {13, 22}, {14, 36}, {15, 24}, {16, 14}}},
                      TileCounts{TileJewel5, {{17, 54}, {18, 30}, {19, 38}, {20, 34}}},
                      TileCounts{TileJewel6, {{21, 40}, {22, 76}, {23, 18}, {24, 22}}}));

// Pixels that tell a tile from its mirror image or its transpose.
struct TilePixel {
  TileIndex tile;
  // Both count from 0 at the top left, so column goes up to 12 and row up to 11.
  int column, row;
  int index;
};

void PrintTo(const TilePixel& p, std::ostream* os) {
  *os << "tile " << p.tile << " (" << p.column << ", " << p.row << ")";
}

class TilePixelTest : public ::testing::TestWithParam<TilePixel> {};

TEST_P(TilePixelTest, PixelHasItsGridIndex) {
  const TilePixel& p = GetParam();
  // The header takes 4 bytes and a row 13, so column 11 of row 5 is byte 4 + 65 + 11 = 80.
  EXPECT_EQ(TileSet[p.tile][4 + p.row * TileWidth + p.column], p.index);
}

// The counts above stay the same when a tile is flipped, so these pixels come partly in mirrored
// places. The wall has 25 at column 1 and 27 at column 11 of row 5, and the floor has 27 in row 1
// and 25 in row 10 of column 6.
INSTANTIATE_TEST_SUITE_P(
    Asymmetric, TilePixelTest,
    ::testing::Values(TilePixel{TileCornerLeft, 11, 0, 27}, TilePixel{TileCornerLeft, 11, 2, 26},
                      TilePixel{TileCornerLeft, 0, 10, 25}, TilePixel{TileCornerLeft, 12, 11, 25},
                      TilePixel{TileCornerRight, 0, 1, 27}, TilePixel{TileCornerRight, 0, 2, 26},
                      TilePixel{TileCornerRight, 12, 10, 27},
                      TilePixel{TileCornerRight, 12, 11, 25}, TilePixel{TileWall, 1, 5, 25},
                      TilePixel{TileWall, 11, 5, 27}, TilePixel{TileFloor, 6, 1, 27},
                      TilePixel{TileFloor, 6, 10, 25}, TilePixel{TileJewel2, 12, 0, 8},
                      TilePixel{TileJewel2, 0, 11, 5}, TilePixel{TileJewel2, 0, 0, 0},
                      TilePixel{TileJewel2, 12, 11, 0}, TilePixel{TileJewel3, 6, 0, 12},
                      TilePixel{TileJewel3, 6, 11, 10}, TilePixel{TileJewel5, 0, 0, 17},
                      TilePixel{TileJewel5, 12, 0, 20}, TilePixel{TileJewel6, 0, 0, 22},
                      TilePixel{TileJewel6, 11, 10, 22}));

}  // namespace
}  // namespace jw
