// The game's five background pictures: a starfield, a plasma, brickwork, waves and crystals.
// Everything is computed from fixed seeds, so every build makes the same files. Each picture is
// drawn in shades of the tint ramp only and uses all of it, so it looks right in every tint; its
// detail is spread over the whole screen, so the parts beside and below the well and the panels
// show plenty of it.
#include "picture/backgrounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace jw::pic {
namespace {

constexpr int W = ScreenWidth, H = ScreenHeight;
constexpr float Pi = std::numbers::pi_v<float>;

// Brightness 0..1 for every pixel, indexed like a picture.
struct Field {
  std::vector<float> value = std::vector<float>(PictureBytes, 0.0f);
  float& At(int x, int y) { return value[PictureIndex(x, y)]; }
};

uint32_t Hash(uint32_t a, uint32_t b, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ a * 0x85EBCA6Bu ^ b * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  return h ^ (h >> 16);
}

float HashUnit(int a, int b, uint32_t seed) {
  return float(Hash(uint32_t(a), uint32_t(b), seed) >> 8) / float(1 << 24);
}

// A small generator for scattering things: splitmix64.
struct Random {
  uint64_t state;
  float Unit() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return float((z ^ (z >> 31)) >> 40) / float(1 << 24);
  }
  float Range(float low, float high) { return low + (high - low) * Unit(); }
};

float Smooth(float t) {
  return t * t * (3 - 2 * t);
}

float SmoothStep(float edge0, float edge1, float x) {
  return Smooth(std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f));
}

// Value noise on the integer lattice, smoothly interpolated: 0..1.
float ValueNoise(float x, float y, uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = Smooth(x - ix), fy = Smooth(y - iy);
  float top = std::lerp(HashUnit(ix, iy, seed), HashUnit(ix + 1, iy, seed), fx);
  float bottom = std::lerp(HashUnit(ix, iy + 1, seed), HashUnit(ix + 1, iy + 1, seed), fx);
  return std::lerp(top, bottom, fy);
}

// Octaves of value noise, each twice as fine and half as strong: 0..1.
float FractalNoise(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, weight = 0, amplitude = 1;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += amplitude * ValueNoise(x, y, seed + octave);
    weight += amplitude;
    amplitude /= 2;
    x *= 2;
    y *= 2;
  }
  return sum / weight;
}

// Shades every pixel; pictures with fine edges take the average of samples x samples points
// spread over the pixel, so that their edges are smooth.
void ForEachPixel(Field& field, const std::function<float(float, float)>& shade, int samples = 1) {
  for (int x = 0; x < W; ++x) {
    for (int y = 0; y < H; ++y) {
      float sum = 0;
      for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < samples; ++j) {
          sum += shade(x + (i + 0.5f) / samples - 0.5f, y + (j + 0.5f) / samples - 0.5f);
        }
      }
      field.At(x, y) = sum / (samples * samples);
    }
  }
}

// Adds a round glow of the given brightness and radius (its standard deviation).
void AddGlow(Field& field, float cx, float cy, float brightness, float radius) {
  int reach = int(std::ceil(radius * 4));
  for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
    for (int y = int(cy) - reach; y <= int(cy) + reach; ++y) {
      if (x < 0 || x >= W || y < 0 || y >= H) continue;
      float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      field.At(x, y) += brightness * std::exp(-d2 / (2 * radius * radius));
    }
  }
}

// Faint clouds of gas, thousands of small stars, and a few bright ones with four rays; the
// brightest sit beside and below the well, where the picture shows.
Field StarField() {
  Field field;
  ForEachPixel(field, [](float x, float y) {
    float gas = FractalNoise(x / 70.0f, y / 70.0f, 6, 11);
    float wisps = FractalNoise(x / 25.0f + 9, y / 25.0f, 4, 12);
    return 0.30f * std::pow(SmoothStep(0.42f, 0.85f, gas), 1.5f) * (0.6f + 0.4f * wisps);
  });
  Random random{1};
  for (int star = 0; star < 900; ++star) {
    float x = random.Range(0, W), y = random.Range(0, H);
    float b = std::pow(random.Unit(), 6.0f);
    AddGlow(field, x, y, 0.2f + 0.8f * b, 0.4f + 0.8f * b);
  }
  struct BrightStar {
    float x, y, brightness, rays;
  };
  constexpr BrightStar bright[] = {
      {34, 120, 1.0f, 16},  {70, 176, 0.8f, 11},  {16, 163, 0.6f, 7},  {58, 102, 0.5f, 6},
      {262, 138, 1.0f, 18}, {300, 186, 0.7f, 10}, {236, 100, 0.6f, 8}, {290, 112, 0.45f, 5},
      {98, 60, 0.6f, 7},    {221, 30, 0.55f, 6},  {150, 196, 0.6f, 8}, {190, 195, 0.45f, 5},
      {48, 40, 0.8f, 10},   {160, 90, 0.8f, 12},  {275, 45, 0.7f, 9},
  };
  for (const BrightStar& star : bright) {
    AddGlow(field, star.x, star.y, star.brightness, 1.6f);
    AddGlow(field, star.x, star.y, star.brightness * 0.25f, 5.0f);
    for (int d = -int(star.rays * 4); d <= int(star.rays * 4); ++d) {
      float ray = star.brightness * 0.8f * std::exp(-std::abs(d) / star.rays);
      int x = int(star.x) + d, y = int(star.y) + d;
      if (x >= 0 && x < W) field.At(x, int(star.y)) += ray;
      if (y >= 0 && y < H) field.At(int(star.x), y) += ray;
    }
  }
  // Where stars overlap, light saturates smoothly instead of clipping.
  for (float& v : field.value) v = std::tanh(1.3f * v);
  return field;
}

// Interfering ripples from a few centres, folded into soft bands.
Field Plasma() {
  Field field;
  ForEachPixel(
      field,
      [](float x, float y) {
        auto ripple = [&](float cx, float cy, float wavelength) {
          return std::sin(std::hypot(x - cx, y - cy) * 2 * Pi / wavelength);
        };
        float v = std::sin(x * 2 * Pi / 90) + std::sin((0.6f * x + y) * 2 * Pi / 70) +
                  ripple(48, 150, 56) + ripple(272, 150, 50) + ripple(160, 20, 100);
        float fine = std::sin((x - 0.8f * y) * 2 * Pi / 23 + 2 * v);
        return 0.5f + 0.4f * std::sin(v * 1.2f) + 0.1f * fine;
      },
      2);
  return field;
}

// Offset courses of bricks in mortar, each brick its own shade, bevelled with light from the
// top left, with a rough surface.
Field Brickwork() {
  constexpr int BrickWidth = 32, CourseHeight = 14, Mortar = 2, Bevel = 2;
  Field field;
  ForEachPixel(field, [&](float fx, float fy) {
    int x = int(fx), y = int(fy);
    int course = y / CourseHeight;
    int along = x + (course % 2) * BrickWidth / 2;
    int brick = along / BrickWidth;
    int lx = along % BrickWidth, ly = y % CourseHeight;
    float grain = FractalNoise(x / 5.0f, y / 5.0f, 3, 31) - 0.5f;
    float speck = HashUnit(x, y, 32) - 0.5f;
    if (lx < Mortar || ly < Mortar) return 0.10f + 0.12f * grain + 0.05f * speck;
    float shade = 0.42f + 0.30f * HashUnit(brick, course, 33);
    shade += 0.22f * grain + 0.08f * speck;
    // A few worn patches per brick.
    shade -= 0.18f * SmoothStep(0.62f, 0.8f, FractalNoise(x / 9.0f, y / 9.0f, 2, 34));
    if (lx < Mortar + Bevel || ly < Mortar + Bevel) shade += 0.22f;
    if (lx >= BrickWidth - Bevel || ly >= CourseHeight - Bevel) shade -= 0.20f;
    return shade;
  });
  return field;
}

// Rows of swells, each in front of the one above: foam on the crest, the water darkening
// below it and a shadow where the next swell rises.
Field Waves() {
  constexpr int Rows = 16;
  constexpr float Spacing = 14;
  auto crest = [](int row, float x) {
    return row * Spacing - 10 + 5 * std::sin(x * 2 * Pi / 70 + row * 1.7f) +
           2 * std::sin(x * 2 * Pi / 26 + row * 0.9f);
  };
  Field field;
  ForEachPixel(
      field,
      [&](float x, float y) {
        int row = 0;
        while (row + 1 < Rows && crest(row + 1, x) <= y) ++row;
        float depth = y - crest(row, x);
        float toNext = crest(row + 1, x) - y;
        float shade = 0.25f + 0.65f * std::exp(-depth / 10);
        shade += 0.10f * std::sin(x * 2 * Pi / 9 + depth * 1.3f) * std::exp(-depth / 14);
        if (depth < 1.5f) shade = 1.0f;
        shade *= 0.4f + 0.6f * SmoothStep(0, 5, toNext);
        return shade;
      },
      4);
  return field;
}

// Facets of crystal: cells around scattered points, each lit by its own tilt, with a dark
// seam and a bright edge between neighbours.
Field Crystals() {
  constexpr int Columns = 11, Rows = 7;
  struct Facet {
    float x, y, shade, slopeX, slopeY;
  };
  std::vector<Facet> facets;
  Random random{5};
  for (int column = 0; column < Columns; ++column) {
    for (int row = 0; row < Rows; ++row) {
      float x = (column + random.Range(0.1f, 0.9f)) * W / Columns;
      float y = (row + random.Range(0.1f, 0.9f)) * H / Rows;
      float angle = random.Range(0, 2 * Pi);
      facets.push_back(
          {x, y, random.Range(0.15f, 0.8f), 0.015f * std::cos(angle), 0.015f * std::sin(angle)});
    }
  }
  Field field;
  ForEachPixel(
      field,
      [&](float x, float y) {
        float nearest = 1e9f, second = 1e9f;
        const Facet* facet = nullptr;
        for (const Facet& f : facets) {
          float d = std::hypot(x - f.x, y - f.y);
          if (d < nearest) {
            second = nearest;
            nearest = d;
            facet = &f;
          } else if (d < second) {
            second = d;
          }
        }
        float edge = (second - nearest) / 2;  // about the distance to the seam
        float shade =
            facet->shade + facet->slopeX * (x - facet->x) + facet->slopeY * (y - facet->y);
        shade += 0.05f * (FractalNoise(x / 14.0f, y / 14.0f, 2, 51) - 0.5f);
        if (edge < 0.8f) return 0.2f * edge / 0.8f;
        if (edge < 2.0f) return 0.95f;
        return shade + 0.25f * std::exp(-(edge - 2) / 3);
      },
      3);
  return field;
}

// The field stretched over the whole ramp, darkest 64, brightest 127.
Picture ToPicture(const Field& field) {
  auto [low, high] = std::minmax_element(field.value.begin(), field.value.end());
  float span = std::max(*high - *low, 1e-6f);
  Picture picture(PictureBytes);
  for (int i = 0; i < PictureBytes; ++i) {
    float t = (field.value[i] - *low) / span;
    picture[i] = uint8_t(RampFirst + std::lround(t * RampSteps));
  }
  return picture;
}

}  // namespace

// The shades of the ramp the picture leaves out, and whether it has any byte outside it.
std::string RampFaults(const Picture& picture) {
  std::array<bool, 256> used{};
  for (uint8_t byte : picture) used[byte] = true;
  std::string faults;
  for (int i = 0; i < 256; ++i) {
    if (used[i] && !IsRampIndex(i)) faults += " has " + std::to_string(i) + ";";
    if (!used[i] && IsRampIndex(i)) faults += " lacks " + std::to_string(i) + ";";
  }
  return faults;
}

Picture MakeBackground(int n) {
  const std::function<Field()> makers[] = {StarField, Plasma, Brickwork, Waves, Crystals};
  static_assert(std::size(makers) == PictureCount, "one maker for each picture");
  return ToPicture(makers[n - 1]());
}

}  // namespace jw::pic
