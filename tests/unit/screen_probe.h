// Small helpers for the screen tests: rectangles of pixels and what the frame buffer holds there.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "screen/frame_buffer.h"
#include "screen/text.h"

namespace jw::test {

// A rectangle of pixels, both ends included.
struct PixelRect {
  int left, top, right, bottom;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool OnOutline(int x, int y) const {
    return Contains(x, y) && (x == left || x == right || y == top || y == bottom);
  }
};

// The pixels of text cell (column, row), numbered from 1.
inline PixelRect CellRect(int column, int row) {
  return {8 * (column - 1), 8 * (row - 1), 8 * column - 1, 8 * row - 1};
}

inline uint8_t Pixel(int x, int y) {
  return video.FrameBuffer[x + ScreenWidth * y];
}

inline void FillScreen(uint8_t colour) {
  std::memset(video.FrameBuffer, colour, sizeof video.FrameBuffer);
  NoteWholeScreenDrawn();
}

// How many pixels of r hold colour.
inline int CountIn(const PixelRect& r, uint8_t colour) {
  int count = 0;
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) count += Pixel(x, y) == colour;
  }
  return count;
}

// How many pixels outside r do not hold colour.
inline int ChangedOutside(const PixelRect& r, uint8_t colour) {
  int count = 0;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) count += !r.Contains(x, y) && Pixel(x, y) != colour;
  }
  return count;
}

// True when the 8x8 pixels at (x, y) show the given rows of bits (most significant bit left)
// in fg on bg.
inline bool ShowsRows(int x, int y, const uint8_t (&rows)[8], uint8_t fg, uint8_t bg) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      if (Pixel(x + j, y + i) != ((rows[i] >> (7 - j) & 1) ? fg : bg)) return false;
    }
  }
  return true;
}

// True when cell (column, row) shows the Font glyph of ch in fg on bg.
inline bool CellShows(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg) {
  const uint8_t* glyph = Font[GlyphForChar(ch)] + 4;
  const PixelRect cell = CellRect(column, row);
  for (int i = 0; i < 64; ++i) {
    if (Pixel(cell.left + i % 8, cell.top + i / 8) != (glyph[i] ? fg : bg)) return false;
  }
  return true;
}

// True when the cells from (column, row) on show text in fg on bg.
inline bool TextShows(int column, int row, std::string_view text, uint8_t fg, uint8_t bg) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!CellShows(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), fg, bg)) {
      return false;
    }
  }
  return true;
}

// True when the 13x12 pixels at (x, y) are the pixels of the sprite.
inline bool ShowsTile(int x, int y, const uint8_t* tile) {
  const int width = tile[1], height = tile[3];
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      if (Pixel(x + j, y + i) != tile[4 + i * width + j]) return false;
    }
  }
  return true;
}

}  // namespace jw::test
