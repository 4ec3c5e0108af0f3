// Sprites, glyphs, text and filled rows are drawn by whole rows where they lie wholly on the
// screen and clipped at its edges; either way the screen must hold exactly what setting each
// pixel on the screen one by one gives, and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/frame_buffer.h"
#include "screen/text.h"
#include "unit/screen_probe.h"

namespace jw {
namespace {

using test::FillScreen;

constexpr uint8_t Before = 77;

// The screen as the definition has it: start from Before, set the pixels that are on it.
struct Expected {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(ScreenBytes, Before);
  bool changed = false;
  void Set(int x, int y, uint8_t colour) {
    if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return;
    pixels[x + ScreenWidth * y] = colour;
    changed = true;
  }
};

void ExpectScreen(const Expected& expected, const std::string& what) {
  for (int at = 0; at < ScreenBytes; ++at) {
    ASSERT_EQ(video.FrameBuffer[at], expected.pixels[at])
        << what << ": pixel " << at % ScreenWidth << "," << at / ScreenWidth;
  }
  EXPECT_EQ(video.FrameChanged, expected.changed) << what;
}

void Clear() {
  FillScreen(Before);
  video.FrameChanged = false;
}

// Places that lie inside, on each edge, past each corner, and wholly off the screen.
struct Place {
  int x, y;
};
constexpr Place Places[] = {
    {100, 50},  {0, 0},   {312, 192}, {-1, 60},  {-5, -3},  {315, 190}, {310, 197},
    {319, 199}, {-12, 0}, {300, -7},  {320, 10}, {10, 200}, {-80, -80}, {0, 192},
};

std::string Where(const char* what, int width, Place p) {
  return std::string(what) + " " + std::to_string(width) + " wide at " + std::to_string(p.x) + "," +
         std::to_string(p.y);
}

// A sprite whose pixels tell every position from every other, zeros included.
std::vector<uint8_t> Sprite(int width, int height) {
  std::vector<uint8_t> sprite = {static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                                 static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height)};
  for (int k = 0; k < width * height; ++k) sprite.push_back(static_cast<uint8_t>(k * 7 % 251));
  return sprite;
}

TEST(RowDrawingTest, SpritesOfEveryRowLengthMatchThePixelByPixelDefinition) {
  // Row lengths on each side of the ways a row is copied: bytes, 4-byte and 8-byte words,
  // overlapping tails, and whole memcpy rows.
  for (const int width : {1, 3, 4, 5, 7, 8, 9, 13, 16, 17, 24, 64, 65, 320, 330}) {
    const std::vector<uint8_t> sprite = Sprite(width, 12);
    for (const Place p : Places) {
      Clear();
      PutSprite(p.x, p.y, sprite.data());
      Expected expected;
      for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < width; ++column) {
          expected.Set(p.x + column, p.y + row, sprite[4 + row * width + column]);
        }
      }
      ExpectScreen(expected, Where("sprite", width, p));
    }
  }
}

TEST(RowDrawingTest, GlyphsMatchThePixelByPixelDefinitionAnyNonZeroByteBeingInk) {
  // Ink bytes of every bit pattern that a carry between bytes could spoil.
  uint8_t glyph[GlyphBytes] = {0, 8, 0, 8};
  const uint8_t inks[] = {0, 1, 0x7F, 0x80, 0xFF, 0, 2, 0x81};
  for (int k = 0; k < 64; ++k) glyph[4 + k] = inks[(k * 5 + k / 8) % 8];
  constexpr uint8_t Fg = 12, Bg = 200;
  for (const Place p : Places) {
    Clear();
    DrawGlyph(p.x, p.y, glyph, Fg, Bg);
    Expected expected;
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) expected.Set(p.x + j, p.y + i, glyph[4 + 8 * i + j] ? Fg : Bg);
    }
    ExpectScreen(expected, Where("glyph", 8, p));
  }
}

TEST(RowDrawingTest, TextInEveryCellAndPastTheLastColumnMatchesItsGlyphs) {
  const std::string text = "Az0~ !";
  constexpr uint8_t Fg = 3, Bg = 250;
  const Place cells[] = {{1, 1}, {35, 25}, {38, 12}, {40, 1}, {1, 26}, {0, 5}, {-2, 3}};
  for (const Place cell : cells) {
    Clear();
    DrawText(cell.x, cell.y, text, Fg, Bg);
    Expected expected;
    for (size_t n = 0; n < text.size(); ++n) {
      const uint8_t* glyph = Font[GlyphForChar(static_cast<uint8_t>(text[n]))];
      const int left = 8 * (cell.x + static_cast<int>(n) - 1), top = 8 * (cell.y - 1);
      for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) expected.Set(left + j, top + i, glyph[4 + 8 * i + j] ? Fg : Bg);
      }
    }
    ExpectScreen(expected, Where("text", 8 * static_cast<int>(text.size()), cell));
  }
}

TEST(RowDrawingTest, FilledRowsOfEveryLengthCoverExactlyTheirPixels) {
  constexpr uint8_t Paint = 9;
  for (int width = 1; width <= 70; ++width) {
    Clear();
    FillRect(static_cast<int16_t>(300 - width), 5, 299, 6, Paint);
    Expected expected;
    for (int x = 300 - width; x <= 299; ++x) {
      expected.Set(x, 5, Paint);
      expected.Set(x, 6, Paint);
    }
    ExpectScreen(expected, "a fill " + std::to_string(width) + " wide");
  }
}

}  // namespace
}  // namespace jw
