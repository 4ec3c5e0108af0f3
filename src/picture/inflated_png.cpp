/*
 * Undoes PNG's row filters and turns the rows into 8-bit RGBA, keeping its place between calls so
 * that the inflated bytes may come in pieces of any size. Begin must succeed before Feed, which
 * gathers bytes in current_ and calls EndRow once a row is full. EndRow restores the row with the
 * help of previous_, converts it through ToRgba and passes it to out_; an interlaced image's
 * pixels are scattered into whole_ instead and go out after the last pass. StartPass sizes the row
 * buffers, and done_, set once the last row is in, is what Finish goes by.
 */
#include "picture/inflated_png.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace jw::pic {
namespace {

constexpr int Gray = 0, Colour = 2, Indexed = 3, GrayAlpha = 4, ColourAlpha = 6;
constexpr int Adam7Passes = 7;
// Each pass of Adam7: its first column and row, and the steps between them.
constexpr struct {
  uint32_t x0, y0, dx, dy;
} Adam7[Adam7Passes] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Samples per pixel, or 0 for a number that is no PNG colour type, which Begin refuses. A palette
// index counts as one sample, since its colours are looked up later.
int ChannelsOf(int colourType) {
  switch (colourType) {
    case Gray:
    case Indexed:
      return 1;
    case GrayAlpha:
      return 2;
    case Colour:
      return 3;
    case ColourAlpha:
      return 4;
    default:
      return 0;
  }
}

// Expects a type that ChannelsOf accepted: the default branch stands for the three types with
// several channels, which PNG allows only at 8 or 16 bits.
bool ValidDepth(int colourType, int depth) {
  switch (colourType) {
    case Gray:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case Indexed:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default:
      return depth == 8 || depth == 16;
  }
}

// A 16-bit sample to 8 bits as png_set_scale_16 does it.
uint8_t Scale16(uint32_t high, uint32_t low) {
  int32_t tmp = int32_t(high);
  // The correction is -1, 0 or 1. High 18 and low 255 give (365 * 65535) >> 24 = 1, so 19; high
  // 255 and low 0 give a negative product that shifts to -1, so 254.
  tmp += ((int32_t(low) - tmp + 128) * 65535) >> 24;
  return uint8_t(tmp);
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // The order of the tests settles ties: left, then above, then corner. The encoder predicted by
  // the same order, so another would restore wrong bytes. For 50, 60 and 52, p is 58 and the
  // distances are 8, 2 and 6, which picks 60.
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

bool InflatedPng::Begin(const PngHeader& header, std::vector<uint8_t> palette,
                        std::vector<uint8_t> transparency, const std::string& name, PngRows* out,
                        std::string* why) {
  header_ = header;
  palette_ = std::move(palette);
  transparency_ = std::move(transparency);
  name_ = name;
  out_ = out;
  done_ = false;
  pass_ = 0;
  const uint32_t w = header.width, h = header.height;
  if (w > MaxPngSide || h > MaxPngSide) {
    *why = name + ": " + std::to_string(w) + "x" + std::to_string(h) +
           " pixels is larger than jewelwell-pic reads (" + std::to_string(MaxPngSide) +
           " pixels a side)";
    return false;
  }
  if (w == 0 || h == 0) return Damaged("Image width or height is zero in IHDR", why);
  channels_ = ChannelsOf(header.colourType);
  if (channels_ == 0) return Damaged("Invalid color type in IHDR", why);
  if (!ValidDepth(header.colourType, header.bitDepth)) {
    return Damaged("Invalid bit depth in IHDR", why);
  }
  if (header.compression != 0) return Damaged("Unknown compression method in IHDR", why);
  if (header.filter != 0) return Damaged("Unknown filter method in IHDR", why);
  if (header.interlace > 1) return Damaged("Unknown interlace method in IHDR", why);
  // Has to come before the resize below, which would make a missing palette look present.
  if (header.colourType == Indexed && palette_.empty()) {
    return Damaged("Missing PLTE before IDAT", why);
  }
  palette_.resize(256 * 3, 0);  // an index past the palette shows black, as in libpng
  // Three 16-bit channels give 6; one 1-bit channel gives 0, raised to 1 so that the filters look
  // back a whole byte.
  pixelBytes_ = std::max(1, channels_ * header.bitDepth / 8);
  rgba_.resize(size_t(w) * 4);
  if (header.interlace == 1) {
    if (uint64_t(w) * h > MaxInterlacedPixels) {
      *why = name + ": " + std::to_string(w) + "x" + std::to_string(h) +
             " pixels, interlaced, is larger than jewelwell-pic reads (" +
             std::to_string(MaxInterlacedPixels) +
             " pixels in all); saved without interlacing it can be read";
      return false;
    }
    // out_ is not started yet: EndRow does that once all passes are in, so a damaged interlaced
    // image sends it nothing.
    whole_.resize(size_t(w) * h * 4);
  } else {
    out_->Start(int(w), int(h));
  }
  StartPass();
  return true;
}

// The pass's rows come next; a pass with no pixels has no rows at all.
void InflatedPng::StartPass() {
  for (;;) {
    if (header_.interlace == 1) {
      if (pass_ == Adam7Passes) {
        done_ = true;
        return;
      }
      const auto& p = Adam7[pass_];
      // Rounds up, as a last partial step still holds a pixel: width 5 with x0 2 and dx 4 gives (3
      // + 3) / 4 = 1. The comparison keeps the unsigned subtraction from wrapping when the image
      // ends before the pass's first column.
      passWidth_ = header_.width > p.x0 ? (header_.width - p.x0 + p.dx - 1) / p.dx : 0;
      passHeight_ = header_.height > p.y0 ? (header_.height - p.y0 + p.dy - 1) / p.dy : 0;
    } else {
      passWidth_ = header_.width;
      passHeight_ = header_.height;
    }
    row_ = 0;
    if (passWidth_ > 0 && passHeight_ > 0) break;
    ++pass_;
  }
  // Rows are padded to whole bytes: ten 1-bit pixels take 2. One more byte in front holds the
  // filter type.
  const size_t rowBytes = (size_t(passWidth_) * channels_ * header_.bitDepth + 7) / 8;
  current_.assign(rowBytes + 1, 0);
  // The filters take the row above a pass's first row as zeros, so nothing may remain from the
  // pass before.
  previous_.assign(rowBytes + 1, 0);
  filled_ = 0;
}

bool InflatedPng::Feed(const uint8_t* bytes, size_t size, std::string* why) {
  while (size > 0 && !done_) {
    // Takes no more than the row still lacks. With rows of 13 bytes, a call of 20 finishes one row
    // and leaves 7 bytes waiting for the next call.
    const size_t n = std::min(size, current_.size() - filled_);
    std::memcpy(&current_[filled_], bytes, n);
    filled_ += n;
    bytes += n;
    size -= n;
    if (filled_ == current_.size() && !EndRow(why)) return false;
  }
  return true;  // bytes past the image are left, as libpng leaves them
}

bool InflatedPng::EndRow(std::string* why) {
  uint8_t* row = &current_[1];
  const uint8_t* up = &previous_[1];
  const size_t bytes = current_.size() - 1, d = size_t(pixelBytes_);
  switch (current_[0]) {
    case 0:
      break;
    case 1:
      // Works in place from left to right, so row[i - d] is already restored. The first pixel has
      // nothing to its left and stays as it is.
      for (size_t i = d; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - d]);
      break;
    case 2:
      for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(row[i] + up[i]);
      break;
    case 3:
      for (size_t i = 0; i < bytes; ++i) {
        // The sum is taken as int and halved before it is cut to a byte: 200 and 100 must give
        // 150, which an 8-bit sum would lose.
        const int left = i >= d ? row[i - d] : 0;
        row[i] = uint8_t(row[i] + ((left + up[i]) >> 1));
      }
      break;
    case 4:
      for (size_t i = 0; i < bytes; ++i) {
        const int left = i >= d ? row[i - d] : 0, corner = i >= d ? up[i - d] : 0;
        row[i] = uint8_t(row[i] + Paeth(left, up[i], corner));
      }
      break;
    default:
      return Damaged("bad adaptive filter value", why);
  }
  ToRgba(row, passWidth_, rgba_.data());
  if (header_.interlace == 1) {
    const auto& p = Adam7[pass_];
    const size_t y = p.y0 + size_t(row_) * p.dy;
    for (uint32_t i = 0; i < passWidth_; ++i) {
      const size_t x = p.x0 + size_t(i) * p.dx;
      std::memcpy(&whole_[(y * header_.width + x) * 4], &rgba_[size_t(i) * 4], 4);
    }
  } else {
    out_->Row(int(row_), rgba_.data());
  }
  // The restored row becomes the one above. The other buffer has the same length within a pass,
  // and Feed overwrites it entirely.
  std::swap(current_, previous_);
  filled_ = 0;
  if (++row_ < passHeight_) return true;
  if (header_.interlace != 1) {
    done_ = true;
    return true;
  }
  ++pass_;
  StartPass();
  if (!done_) return true;
  out_->Start(int(header_.width), int(header_.height));
  for (uint32_t y = 0; y < header_.height; ++y) {
    out_->Row(int(y), &whole_[size_t(y) * header_.width * 4]);
  }
  return true;
}

// One row of width pixels as libpng gives it with NormaliseToRgba8's transformations: palette
// and grey to RGB, low bit depths expanded, 16-bit samples scaled, tRNS to alpha, opaque alpha
// added where there is none.
void InflatedPng::ToRgba(const uint8_t* raw, uint32_t width, uint8_t* rgba) const {
  const int depth = header_.bitDepth, type = header_.colourType;
  const uint32_t maxValue = (1u << depth) - 1;
  auto sample = [&](size_t i) -> uint32_t {  // the i-th sample of the row, at its own depth
    if (depth == 16) return uint32_t(raw[2 * i] << 8 | raw[2 * i + 1]);
    if (depth == 8) return raw[i];
    const size_t bit = i * depth;
    // Samples are packed from the high bit down: at depth 2, sample 5 starts at bit 10, so byte 1
    // is shifted right by 4.
    return (raw[bit / 8] >> (8 - depth - bit % 8)) & maxValue;
  };
  auto eight = [&](size_t i) -> uint8_t {  // the same at 8 bits
    if (depth == 16) return Scale16(raw[2 * i], raw[2 * i + 1]);
    if (depth == 8) return raw[i];
    // The division is exact at 1, 2 and 4 bits (255, 85, 17), so the top value becomes 255; a
    // 4-bit 9 becomes 153.
    return uint8_t(sample(i) * (255 / maxValue));
  };
  const bool keyed = !transparency_.empty();
  for (uint32_t x = 0; x < width; ++x) {
    uint8_t* px = rgba + size_t(x) * 4;
    const size_t s = size_t(x) * channels_;
    switch (type) {
      case Gray:
        px[0] = px[1] = px[2] = eight(s);
        // Compared at the sample's own depth, because different 16-bit values can share one 8-bit
        // value.
        px[3] = keyed && transparency_.size() >= 2 && sample(s) == Word(transparency_, 0) ? 0 : 255;
        break;
      case GrayAlpha:
        px[0] = px[1] = px[2] = eight(s);
        px[3] = eight(s + 1);
        break;
      case Colour:
        for (int c = 0; c < 3; ++c) px[c] = eight(s + c);
        px[3] = keyed && transparency_.size() >= 6 && sample(s) == Word(transparency_, 0) &&
                        sample(s + 1) == Word(transparency_, 2) &&
                        sample(s + 2) == Word(transparency_, 4)
                    ? 0
                    : 255;
        break;
      case ColourAlpha:
        for (int c = 0; c < 4; ++c) px[c] = eight(s + c);
        break;
      case Indexed: {
        const uint32_t index = sample(s);
        // Within bounds for every index: it is at most 255, and Begin made the palette 256 triples
        // long.
        std::memcpy(px, &palette_[size_t(index) * 3], 3);
        px[3] = index < transparency_.size() ? transparency_[index] : 255;
        break;
      }
    }
  }
}

bool InflatedPng::Finish(std::string* why) {
  if (done_) return true;
  *why = name_ + ": truncated PNG file";
  return false;
}

// The result is false in every case, so that a failed check can return it directly.
bool InflatedPng::Damaged(const std::string& what, std::string* why) const {
  *why = name_ + ": unreadable PNG file (" + what + ")";
  return false;
}

}  // namespace jw::pic
