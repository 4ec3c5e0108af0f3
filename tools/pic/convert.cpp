#include "pic/convert.h"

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

std::vector<float> CoverScreenLuma(const RgbaImage& image) {
  double scale = std::max(double(ScreenWidth) / image.width, double(ScreenHeight) / image.height);
  AxisTaps across = TapsForAxis(image.width, ScreenWidth, scale);
  AxisTaps down = TapsForAxis(image.height, ScreenHeight, scale);

  // Each source row that an output row draws on, scaled across the screen.
  std::vector<std::vector<float>> rows(image.height);
  std::vector<float> luma(image.width);
  for (const auto& rowTaps : down) {
    for (const Tap& tap : rowTaps) {
      std::vector<float>& row = rows[tap.source];
      if (!row.empty()) continue;
      for (int x = 0; x < image.width; ++x) luma[x] = LumaOverBlack(image.At(x, tap.source));
      row.resize(ScreenWidth);
      for (int x = 0; x < ScreenWidth; ++x) {
        for (const Tap& t : across[x]) row[x] += t.weight * luma[t.source];
      }
    }
  }

  std::vector<float> screen(PictureBytes);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      float sum = 0;
      for (const Tap& tap : down[y]) sum += tap.weight * rows[tap.source][x];
      screen[PictureIndex(x, y)] = std::clamp(sum, 0.0f, 1.0f);
    }
  }
  return screen;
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
