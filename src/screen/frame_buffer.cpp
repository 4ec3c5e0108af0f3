#include "screen/frame_buffer.h"

#include <algorithm>
#include <cstring>

#include "screen/palette.h"

namespace jw {

ScreenWrites screenWrites;

namespace {

uint8_t* PixelAddress(int x, int y) {
  return video.FrameBuffer + x + ScreenWidth * y;
}

bool OnScreen(int x, int y) {
  return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
}

}  // namespace

void SetVideoMode(uint8_t mode) {
  if (mode == GraphicsMode) {
    if (!video.Unseen) std::memset(video.FrameBuffer, 0, sizeof video.FrameBuffer);
    std::memcpy(video.Palette, DefaultVgaPalette, sizeof video.Palette);
    video.Graphics = true;
  } else {
    video.Graphics = false;  // the text display: the window's job is over
  }
  video.FrameChanged = true;
  video.PaletteChanged = true;
  NoteDrawing(0, 0, ScreenWidth, ScreenHeight);
}

void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  video.Palette[index][0] = red;
  video.Palette[index][1] = green;
  video.Palette[index][2] = blue;
  video.PaletteChanged = true;
}

void PutPixel(int x, int y, uint8_t colour) {
  if (video.Unseen) return;
  // Pixels off the screen are dropped rather than wrapped onto another row.
  if (!OnScreen(x, y)) return;
  *PixelAddress(x, y) = colour;
  video.FrameChanged = true;
  NoteDrawing(x, y, 1, 1);
}

void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (video.Unseen) return;
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (top > ScreenHeight) return;
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  if (right > ScreenWidth) return;

  // What passes the two tests may still reach past an edge (row 200, column 320, a negative
  // corner); only the part on the screen is filled.
  const int firstRow = std::max(top, 0), lastRow = std::min(bottom, ScreenHeight - 1);
  const int firstColumn = std::max(left, 0), lastColumn = std::min(right, ScreenWidth - 1);
  if (firstRow > lastRow || firstColumn > lastColumn) return;
  const size_t width = lastColumn - firstColumn + 1;
  for (int y = firstRow; y <= lastRow; ++y) FillRow(PixelAddress(firstColumn, y), colour, width);
  video.FrameChanged = true;
  NoteDrawing(firstColumn, firstRow, static_cast<int>(width), lastRow - firstRow + 1);
}

namespace {

// A cell's tile wholly on the screen, the sprite drawn most: its rows' length known here, so
// that each row is two 8-byte words, the second overlapping the first.
void PutTile(int x, int y, const uint8_t* pixels) {
  static_assert(TileWidth >= 8 && TileWidth <= 16);
  uint8_t* to = PixelAddress(x, y);
  for (int row = 0; row < TileHeight; ++row, to += ScreenWidth, pixels += TileWidth) {
    std::memcpy(to, pixels, 8);
    std::memcpy(to + TileWidth - 8, pixels + TileWidth - 8, 8);
  }
  video.FrameChanged = true;
  NoteDrawing(x, y, TileWidth, TileHeight);
}

}  // namespace

void PutSprite(int x, int y, const uint8_t* sprite) {
  if (video.Unseen) return;
  const int width = sprite[0] << 8 | sprite[1];
  const int height = sprite[2] << 8 | sprite[3];
  const uint8_t* pixels = sprite + 4;
  if (width == TileWidth && height == TileHeight && WhollyOnScreen(x, y, width, height)) {
    return PutTile(x, y, pixels);
  }

  // Rows and columns that fall off the screen are skipped; the rest land where they would.
  const int firstRow = std::max(0, -y), lastRow = std::min(height, ScreenHeight - y) - 1;
  const int firstColumn = std::max(0, -x), lastColumn = std::min(width, ScreenWidth - x) - 1;
  if (firstRow > lastRow || firstColumn > lastColumn) return;
  const size_t span = lastColumn - firstColumn + 1;
  CopyRows(PixelAddress(x + firstColumn, y + firstRow), pixels + firstRow * width + firstColumn,
           width, lastRow - firstRow + 1, span);
  video.FrameChanged = true;
  NoteDrawing(x, y, width, height);
}

}  // namespace jw
