// Turning images into background pictures and back.
#pragma once

#include <vector>

#include "pic/picture.h"
#include "pic/png_io.h"

namespace jw::pic {

// The image's luma (Rec. 709 weights on the stored sample values) over black, 0..1, scaled so
// that it covers the whole screen and cropped at the centre: area average where it shrinks,
// bilinear where it grows. Indexed by PictureIndex.
std::vector<float> CoverScreenLuma(const RgbaImage& image);

// Luma 0..1 onto the ramp 64..127, rounded, or with ordered 8x8 dithering.
Picture LumaToPicture(const std::vector<float>& luma, bool dither);

Picture ImportImage(const RgbaImage& image, bool dither);

// The screen as the game shows the picture in that tint, 8-bit RGB row by row; with the mask,
// the well and the panels are black.
std::vector<uint8_t> PictureToRgb(const Picture& picture, int tint, bool mask);

}  // namespace jw::pic
