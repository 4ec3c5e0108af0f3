// The primitives that write the video memory (platform/video.h): the mode, palette entries,
// pixels, filled rectangles and sprites. The platform presents what they wrote.
#pragma once

#include <cstdint>

#include "platform/video.h"

namespace jw {

void SetVideoMode(uint8_t mode);
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void PutPixel(int x, int y, uint8_t colour);
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// sprite: big-endian 16-bit width and height, then the pixels row by row.
void PutSprite(int x, int y, const uint8_t* sprite);

}  // namespace jw
