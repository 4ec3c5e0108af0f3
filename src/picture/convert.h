// Turning images into background pictures and back.
#pragma once

#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/png_io.h"

namespace jw::pic {

// The image's luma (Rec. 709 weights on the stored sample values) over black, 0..1, scaled so
// that it covers the whole screen and cropped at the centre: area average where it shrinks,
// bilinear where it grows. Indexed by PictureIndex.
std::vector<float> CoverScreenLuma(const RgbaImage& image);

// The same, taking the image's rows as they are decoded: it keeps one row's worth of luma and
// the screen, never the image.
class CoverScreen : public PngRows {
 public:
  void Start(int width, int height) override;
  void Row(int y, const uint8_t* rgba) override;
  // The screen's luma once every row has come in.
  std::vector<float> Luma() const;

 private:
  struct Tap {
    int source;
    float weight;
  };
  int width_ = 0;
  std::vector<std::vector<Tap>> across_, down_;
  size_t firstOpen_ = 0;              // the first output row that later source rows still feed
  std::vector<float> luma_, spread_;  // the row's luma, and scaled across the screen
  std::vector<float> screen_;         // output rows, ScreenWidth each
};

// Luma 0..1 onto the ramp 64..127, rounded, or with ordered 8x8 dithering.
Picture LumaToPicture(const std::vector<float>& luma, bool dither);

Picture ImportImage(const RgbaImage& image, bool dither);
// Reads the PNG at path row by row into a picture.
Picture ImportPng(const std::string& path, bool dither);

// The screen as the game shows the picture in that tint, 8-bit RGB row by row; with the mask,
// the well and the panels are black.
std::vector<uint8_t> PictureToRgb(const Picture& picture, int tint, bool mask);

}  // namespace jw::pic
