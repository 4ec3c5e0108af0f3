#include "picture/convert.h"

#include <algorithm>
#include <cmath>

namespace jw::pic {
namespace {

// One source sample's share in an output pixel along one axis.
struct Tap {
  int source;
  float weight;
};
using AxisTaps = std::vector<std::vector<Tap>>;

// The taps of each of outLength output pixels along an axis of sourceLength samples drawn at
// the given scale and centred, so that equal parts are cut off at both ends.
AxisTaps TapsForAxis(int sourceLength, int outLength, double scale) {
  double offset = (sourceLength * scale - outLength) / 2;
  AxisTaps taps(outLength);
  for (int o = 0; o < outLength; ++o) {
    if (scale < 1) {
      // Shrinking: the average over the source span the output pixel covers.
      double low = (o + offset) / scale, high = (o + 1 + offset) / scale;
      for (int s = int(std::floor(low)); s < high; ++s) {
        double overlap = std::min(high, s + 1.0) - std::max(low, double(s));
        if (overlap > 0)
          taps[o].push_back({std::clamp(s, 0, sourceLength - 1), float(overlap * scale)});
      }
    } else {
      // Growing: bilinear between the two source samples around the pixel's centre.
      double u = std::clamp((o + 0.5 + offset) / scale - 0.5, 0.0, sourceLength - 1.0);
      int s = int(std::floor(u));
      float f = float(u - s);
      taps[o] = {{s, 1 - f}, {std::min(s + 1, sourceLength - 1), f}};
    }
  }
  return taps;
}

float LumaOverBlack(const uint8_t* rgba) {
  float luma = 0.2126f * rgba[0] + 0.7152f * rgba[1] + 0.0722f * rgba[2];
  return luma / 255 * (rgba[3] / 255.0f);
}

// The 8x8 ordered-dither matrix: each cell's rank 0..63, neighbours as far apart as possible.
constexpr int BayerSize = 8;
int BayerRank(int x, int y) {
  int rank = 0;
  for (int bit = 1; bit < BayerSize; bit *= 2) {  // the finest level weighs most
    int bx = (x & bit) != 0, by = (y & bit) != 0;
    rank = rank * 4 + ((bx ^ by) << 1 | by);
  }
  return rank;
}

}  // namespace

void CoverScreen::Start(int width, int height) {
  double scale = std::max(double(ScreenWidth) / width, double(ScreenHeight) / height);
  width_ = width;
  across_.clear();
  down_.clear();
  for (auto& taps : TapsForAxis(width, ScreenWidth, scale)) {
    across_.emplace_back();
    for (const auto& t : taps) across_.back().push_back({t.source, t.weight});
  }
  for (auto& taps : TapsForAxis(height, ScreenHeight, scale)) {
    down_.emplace_back();
    for (const auto& t : taps) down_.back().push_back({t.source, t.weight});
  }
  firstOpen_ = 0;
  luma_.assign(width, 0);
  spread_.assign(ScreenWidth, 0);
  screen_.assign(size_t(ScreenWidth) * ScreenHeight, 0);
}

// Each output row takes its source rows in order, so the sums come out as they would with the
// whole image at hand.
void CoverScreen::Row(int y, const uint8_t* rgba) {
  auto lastSource = [&](size_t o) { return down_[o].back().source; };
  while (firstOpen_ < down_.size() && lastSource(firstOpen_) < y) ++firstOpen_;
  bool spread = false;
  for (size_t o = firstOpen_; o < down_.size() && down_[o].front().source <= y; ++o) {
    for (const Tap& tap : down_[o]) {
      if (tap.source != y) continue;
      if (!spread) {
        for (int x = 0; x < width_; ++x) luma_[x] = LumaOverBlack(rgba + size_t(x) * 4);
        for (int x = 0; x < ScreenWidth; ++x) {
          float sum = 0;
          for (const Tap& t : across_[x]) sum += t.weight * luma_[t.source];
          spread_[x] = sum;
        }
        spread = true;
      }
      float* out = &screen_[o * ScreenWidth];
      for (int x = 0; x < ScreenWidth; ++x) out[x] += tap.weight * spread_[x];
    }
  }
}

std::vector<float> CoverScreen::Luma() const {
  std::vector<float> screen(PictureBytes);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      screen[PictureIndex(x, y)] = std::clamp(screen_[size_t(y) * ScreenWidth + x], 0.0f, 1.0f);
    }
  }
  return screen;
}

std::vector<float> CoverScreenLuma(const RgbaImage& image) {
  CoverScreen cover;
  cover.Start(image.width, image.height);
  for (int y = 0; y < image.height; ++y) cover.Row(y, image.At(0, y));
  return cover.Luma();
}

Picture LumaToPicture(const std::vector<float>& luma, bool dither) {
  Picture picture(PictureBytes);
  for (int x = 0; x < ScreenWidth; ++x) {
    for (int y = 0; y < ScreenHeight; ++y) {
      float threshold = dither ? (BayerRank(x % BayerSize, y % BayerSize) + 0.5f) / 64 : 0.5f;
      int v = int(std::floor(luma[PictureIndex(x, y)] * RampSteps + threshold));
      picture[PictureIndex(x, y)] = uint8_t(RampFirst + std::clamp(v, 0, RampSteps));
    }
  }
  return picture;
}

Picture ImportImage(const RgbaImage& image, bool dither) {
  return LumaToPicture(CoverScreenLuma(image), dither);
}

Picture ImportPng(const std::string& path, bool dither) {
  CoverScreen cover;
  ReadPngRows(path, &cover);
  return LumaToPicture(cover.Luma(), dither);
}

std::vector<uint8_t> PictureToRgb(const Picture& picture, int tint, bool mask) {
  Palette palette = GamePalette(tint);
  std::vector<uint8_t> rgb(size_t(PictureBytes) * 3);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (mask && InScreenMask(x, y)) continue;  // stays black
      const Rgb& colour = palette[picture[PictureIndex(x, y)]];
      uint8_t* out = &rgb[(size_t(y) * ScreenWidth + x) * 3];
      for (int c = 0; c < 3; ++c) out[c] = EightBit(colour[c]);
    }
  }
  return rgb;
}

}  // namespace jw::pic
