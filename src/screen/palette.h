// The game's colours and the 13x12 cell tiles.
#pragma once

#include <cstdint>

namespace jw {

inline constexpr int TileWidth = 13, TileHeight = 12;
inline constexpr int TileBytes = 4 + TileWidth * TileHeight;
using Tile = uint8_t[TileBytes];

enum TileIndex {
  TileEmpty,
  TileWall,
  TileCornerLeft,
  TileFloor,
  TileCornerRight,
  TileJewel1,
  TileJewel2,
  TileJewel3,
  TileJewel4,
  TileJewel5,
  TileJewel6,
  TileCount
};
extern const Tile (&TileSet)[TileCount];

// The standard VGA palette that mode 13h loads.
extern const uint8_t (&DefaultVgaPalette)[256][3];

// The palette entries that hold the red ramp until a game tints them (the background picture).
inline constexpr int RampFirst = 64, RampLength = 64;

// Writes entries 0..30, then 34..37, then the ramp 64..127, in that order.
void LoadPalette();

}  // namespace jw
