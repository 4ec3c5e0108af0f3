// The 320x200 frame buffer of palette indices and the 256-entry palette of 6-bit components,
// with the primitives that write them. The platform presents both; nothing here knows how.
#pragma once

#include <cstdint>

namespace jw {

inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 200;
inline constexpr int ScreenBytes = ScreenWidth * ScreenHeight;
inline constexpr uint8_t GraphicsMode = 0x13;
inline constexpr uint8_t TextMode = 0x03;

struct Video {
  uint8_t FrameBuffer[ScreenBytes];  // pixel (x, y) at x + 320 * y
  uint8_t Palette[256][3];           // red, green, blue, each 0..63
  bool Graphics;                     // mode 13h is on
  bool FrameChanged;                 // set by every write; the presenter clears it
  bool PaletteChanged;
};

extern Video video;

void SetVideoMode(uint8_t mode);
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void PutPixel(int x, int y, uint8_t colour);
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// sprite: big-endian 16-bit width and height, then the pixels row by row.
void PutSprite(int x, int y, const uint8_t* sprite);

}  // namespace jw
