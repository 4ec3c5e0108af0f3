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

// Any colour type and bit depth; palettes, grey and 16-bit samples are brought to 8-bit RGBA,
// transparency included. The name is used in the messages. Throws PicError.
RgbaImage DecodePng(const std::vector<uint8_t>& file, const std::string& name);
RgbaImage ReadPng(const std::string& path);

// rgb holds width * height pixels row by row, three bytes each.
std::vector<uint8_t> EncodePngRgb(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace jw::pic
