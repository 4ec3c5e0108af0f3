// The eleven 13x12 cell tiles, built at compile time from their pixel grids.
#include <cstdint>

#include "screen/palette.h"

namespace jw {

namespace {

// One tile as 12 rows of 13 characters from the top left: a dot is index 0, a digit d is
// index base + d (1..3 dark, mid and light grey; 1..4 a jewel's steps from dark to bright).
struct TileGrid {
  // BuildTiles stores each grid by this index, so the list may be in any order: TileFloor stands
  // before TileCornerLeft here although its index is higher.
  TileIndex tile;
  // The palette entry just before the tile's darkest shade: base 4 gives jewel 2 the entries 5..8,
  // and base 24 gives the greys 25..27.
  uint8_t base;
  // The row literals join into one string without separators, so pixel (x, y) is character 13 * y
  // + x.
  const char* pixels;
};

// clang-format off
constexpr TileGrid TileGrids[] = {
    {TileWall, 24,
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
        "1122222222233"
    },
    {TileFloor, 24,
        "3333333333333"
        "3333333333333"
        "2222222222222"
        "2222222222222"
        "2222222222222"
        "2222222222222"
        "2222222222222"
        "2222222222222"
        "2222222222222"
        "2222222222222"
        "1111111111111"
        "1111111111111"
    },
    {TileCornerLeft, 24,
        "1122222222233"
        "1122222222233"
        "1122222222222"
        "1122222222222"
        "1122222222222"
        "1122222222222"
        "1122222222222"
        "1122222222222"
        "1122222222222"
        "1122222222222"
        "1111111111111"
        "1111111111111"
    },
    {TileCornerRight, 24,
        "1122222222233"
        "3122222222233"
        "2222222222233"
        "2222222222233"
        "2222222222233"
        "2222222222233"
        "2222222222233"
        "2222222222233"
        "2222222222233"
        "2222222222233"
        "1111111111113"
        "1111111111111"
    },
    {TileJewel1, 0,
        "....11111...."
        "..111222111.."
        ".11222322211."
        ".12233333221."
        "1123334333211"
        "1223344433221"
        "1223344433221"
        "1123334333211"
        ".12233333221."
        ".11222322211."
        "..111222111.."
        "....11111...."
    },
    {TileJewel2, 4,
        ".....24444444"
        "....222444444"
        "...2223333344"
        "..22233333344"
        ".222333333344"
        "2223333333324"
        "1233333333222"
        "113333333222."
        "11333333222.."
        "1133333222..."
        "111111122...."
        "11111111....."
    },
    {TileJewel3, 8,
        "......4......"
        ".....344....."
        "...3334444..."
        ".33333444444."
        "3333334444444"
        "1111112222222"
        ".11111222222."
        "..111122222.."
        "...1112222..."
        "....11222...."
        ".....122....."
        "......2......"
    },
    {TileJewel4, 12,
        "2111111111112"
        ".32222222223."
        "..322222223.."
        "...4333334..."
        "....43334...."
        ".....444....."
        ".....444....."
        "....43334...."
        "...4333334..."
        "..322222223.."
        ".32222222223."
        "2111111111112"
    },
    {TileJewel5, 16,
        "1444444444444"
        "1133333333334"
        "1122222222234"
        "1124111111234"
        "1124333331234"
        "1124333331234"
        "1124333331234"
        "1124333331234"
        "1124444444234"
        "1122222222234"
        "1111111111114"
        "1111111111111"
    },
    {TileJewel6, 20,
        "2444444444444"
        "1233333333334"
        "1122222222234"
        "1122222222234"
        "1122222222234"
        "1122222222234"
        "1122222222234"
        "1122222222234"
        "1122222222234"
        "1122222222234"
        "1111111111124"
        "1111111111112"
    },
};
// clang-format on

struct TileTable {
  // A function cannot return a bare array, so BuildTiles returns the tiles inside this struct.
  Tile tiles[TileCount];
};

// The rows arrive joined, so what is checked is their total, 13 * 12 = 156 characters, and not the
// length of each row.
constexpr bool GridIsWellFormed(const TileGrid& grid) {
  int count = 0;
  for (const char* p = grid.pixels; *p != '\0'; ++p, ++count) {
    // A digit above 4 would run into the next jewel's colours: a 5 with base 4 gives entry 9, the
    // darkest of jewel 3.
    if (*p != '.' && (*p < '1' || *p > '4')) return false;
  }
  return count == TileWidth * TileHeight;
}

// Every tile but TileEmpty has a grid, each exactly once and each of 13 by 12 pixels.
constexpr bool GridsAreComplete() {
  bool seen[TileCount] = {};
  // Marked beforehand because it has no grid; a grid listed for it would then count as a
  // duplicate.
  seen[TileEmpty] = true;
  for (const TileGrid& grid : TileGrids) {
    if (seen[grid.tile] || !GridIsWellFormed(grid)) return false;
    seen[grid.tile] = true;
  }
  // A tile added to TileIndex without a grid stops the build here; otherwise it would look just
  // like TileEmpty.
  for (bool s : seen) {
    if (!s) return false;
  }
  return true;
}
// BuildTiles relies on this: it reads 156 characters from each grid without looking for the end of
// the string.
static_assert(GridsAreComplete());

constexpr TileTable BuildTiles() {
  TileTable table{};
  for (Tile& tile : table.tiles) {
    // The header PutSprite expects, big-endian 16-bit width and height: the bytes 0, 13, 0, 12.
    // TileEmpty gets it too, so it can be drawn like the others.
    tile[0] = 0;
    tile[1] = TileWidth;
    tile[2] = 0;
    tile[3] = TileHeight;
  }
  // TileEmpty keeps its pixels at 0.
  for (const TileGrid& grid : TileGrids) {
    uint8_t* pixels = table.tiles[grid.tile] + 4;
    for (int k = 0; k < TileWidth * TileHeight; ++k) {
      const char c = grid.pixels[k];
      // A 3 in jewel 2 becomes 4 + 3 = 7, while a dot is 0 whatever the base.
      pixels[k] = c == '.' ? 0 : static_cast<uint8_t>(grid.base + (c - '0'));
    }
  }
  return table;
}

constexpr TileTable tileTable = BuildTiles();

}  // namespace

// Bound to a compile-time constant, so the tiles are ready before any start-up code in other files
// runs.
const Tile (&TileSet)[TileCount] = tileTable.tiles;

}  // namespace jw
