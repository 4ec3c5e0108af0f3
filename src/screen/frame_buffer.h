// The primitives that write the video memory (platform/video.h): the mode, palette entries,
// pixels, filled rectangles and sprites. The platform presents what they wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/video.h"
#include "screen/layout.h"

namespace jw {

// How many drawings have reached the well's pixels and each status text's (layout.h) since the
// start: a view that knows what it drew there can tell by it whether anything else has drawn
// over it since. Every primitive that writes the frame (here, the text and the mode) counts
// itself.
struct ScreenWrites {
  uint32_t onWell;
  uint32_t onStatus[StatusTextCount];
};
extern ScreenWrites screenWrites;

inline bool Touches(const PixelRect& r, int x, int y, int width, int height) {
  return x <= r.right && x + width > r.left && y <= r.bottom && y + height > r.top;
}

// Counts a drawing that covers the width x height block at (x, y) where it touches.
inline void NoteDrawing(int x, int y, int width, int height) {
  if (Touches(WellPixels, x, y, width, height)) ++screenWrites.onWell;
  if (!Touches(StatusLinesPixels, x, y, width, height)) return;
  for (int text = 0; text < StatusTextCount; ++text) {
    const PixelRect r = StatusTextPixels(static_cast<StatusText>(text));
    if (Touches(r, x, y, width, height)) ++screenWrites.onStatus[text];
  }
}

// For what writes the whole frame without the primitives (a test filling it, a frame put back):
// counted as a drawing over all of it.
inline void NoteWholeScreenDrawn() {
  NoteDrawing(0, 0, ScreenWidth, ScreenHeight);
}

// Whether a width x height block at (x, y) lies wholly on the screen, so that it is drawn by
// whole rows without any clipping.
inline bool WhollyOnScreen(int x, int y, int width, int height) {
  return x >= 0 && y >= 0 && x + width <= ScreenWidth && y + height <= ScreenHeight;
}

// Copies and fills rows of pixels. Rows of a few bytes (a tile's 13, a glyph's 8) go by whole
// 8-byte words, the last one overlapping its neighbour where the row is no multiple of 8, with
// no call into the C library; long rows go to memcpy and memset.
inline constexpr size_t ShortRow = 64;

inline void CopyRow(uint8_t* to, const uint8_t* from, size_t bytes) {
  if (bytes > ShortRow) {
    std::memcpy(to, from, bytes);
  } else if (bytes >= 8) {
    for (size_t at = 0; at + 8 < bytes; at += 8) std::memcpy(to + at, from + at, 8);
    std::memcpy(to + bytes - 8, from + bytes - 8, 8);
  } else if (bytes >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + bytes - 4, from + bytes - 4, 4);
  } else {
    for (size_t at = 0; at < bytes; ++at) to[at] = from[at];
  }
}

inline void FillRow(uint8_t* to, uint8_t colour, size_t bytes) {
  if (bytes > ShortRow || bytes < 8) {
    std::memset(to, colour, bytes);
    return;
  }
  const uint64_t word = colour * 0x0101010101010101ull;
  for (size_t at = 0; at + 8 < bytes; at += 8) std::memcpy(to + at, &word, 8);
  std::memcpy(to + bytes - 8, &word, 8);
}

// Copies rows rows of bytes each from rows fromPitch apart onto the screen's rows, choosing the
// way once for all of them.
inline void CopyRows(uint8_t* to, const uint8_t* from, size_t fromPitch, int rows, size_t bytes) {
  if (bytes >= 8 && bytes <= 16) {
    for (int row = 0; row < rows; ++row, to += ScreenWidth, from += fromPitch) {
      std::memcpy(to, from, 8);
      std::memcpy(to + bytes - 8, from + bytes - 8, 8);
    }
    return;
  }
  for (int row = 0; row < rows; ++row, to += ScreenWidth, from += fromPitch) {
    CopyRow(to, from, bytes);
  }
}

void SetVideoMode(uint8_t mode);
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void PutPixel(int x, int y, uint8_t colour);
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// sprite: big-endian 16-bit width and height, then the pixels row by row.
void PutSprite(int x, int y, const uint8_t* sprite);

}  // namespace jw
