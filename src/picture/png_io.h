// Reading any PNG as 8-bit RGBA, and writing 8-bit RGB PNGs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jw::pic {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row, red, green, blue, alpha

  const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

// The largest picture read: as many pixels a side as libpng takes by default; an interlaced
// one must be held whole, so it may have at most MaxInterlacedPixels.
inline constexpr uint32_t MaxPngSide = 1'000'000;
inline constexpr uint64_t MaxInterlacedPixels = uint64_t(1) << 26;

// Takes a PNG's rows one by one, top to bottom, as 8-bit RGBA.
class PngRows {
 public:
  virtual ~PngRows() = default;
  virtual void Start(int width, int height) = 0;
  virtual void Row(int y, const uint8_t* rgba) = 0;
};

// Any colour type and bit depth; palettes, grey and 16-bit samples are brought to 8-bit RGBA,
// transparency included. The name is used in the messages. Throws PicError.
RgbaImage DecodePng(const std::vector<uint8_t>& file, const std::string& name);
RgbaImage ReadPng(const std::string& path);
// The same, row by row as they are decoded: the memory it takes grows with the width only
// (but for an interlaced picture, which comes whole).
void DecodePngRows(const std::vector<uint8_t>& file, const std::string& name, PngRows* rows);
void ReadPngRows(const std::string& path, PngRows* rows);

// rgb holds width * height pixels row by row, three bytes each.
std::vector<uint8_t> EncodePngRgb(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace jw::pic
