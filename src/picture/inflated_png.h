// A PNG's image data, already inflated, turned into 8-bit RGBA rows exactly as png_io.h reads
// them through libpng: for a reader that has the chunks and the inflated bytes but no libpng
// (the page, where the browser inflates and C++ exceptions are not caught). It keeps two rows of
// the image, or the whole image when it is interlaced (as libpng must). Each step answers false
// with why, in the tool's words, when the file cannot be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/png_io.h"

namespace jw::pic {

// The IHDR chunk's fields.
struct PngHeader {
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0, compression = 0, filter = 0, interlace = 0;
};

class InflatedPng {
 public:
  // palette: the PLTE chunk's RGB triples; transparency: the tRNS chunk's bytes. Refuses,
  // naming name, a header that the tool refuses (too large, not a valid kind).
  bool Begin(const PngHeader& header, std::vector<uint8_t> palette,
             std::vector<uint8_t> transparency, const std::string& name, PngRows* out,
             std::string* why);
  // The next inflated bytes; rows go to out as they are complete. Refuses a row with an
  // unknown filter.
  bool Feed(const uint8_t* bytes, size_t size, std::string* why);
  // The image data has ended: refuses an image with rows missing.
  bool Finish(std::string* why);

 private:
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  void StartPass();
  bool EndRow(std::string* why);
  void ToRgba(const uint8_t* raw, uint32_t width, uint8_t* rgba) const;
  bool Damaged(const std::string& what, std::string* why) const;

  PngHeader header_;
  std::vector<uint8_t> palette_, transparency_;
  std::string name_;
  PngRows* out_ = nullptr;
  int channels_ = 0, pixelBytes_ = 0;  // the filters' distance: bytes of a pixel, at least 1
  int pass_ = 0;                       // Adam7's pass, 0 when not interlaced
  uint32_t passWidth_ = 0, passHeight_ = 0, row_ = 0;
  bool done_ = false;
  std::vector<uint8_t> current_, previous_;  // a row with its filter byte, and the one above
  size_t filled_ = 0;
  std::vector<uint8_t> rgba_;   // a row as RGBA
  std::vector<uint8_t> whole_;  // an interlaced image, until every pass is in
};

}  // namespace jw::pic
