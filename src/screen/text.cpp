#include "screen/text.h"

#include <algorithm>
#include <cstring>

#include "screen/frame_buffer.h"

namespace jw {

namespace {

constexpr int CellSize = 8;

int CellLeft(int column) {
  return CellSize * (column - 1);
}
int CellTop(int row) {
  return CellSize * (row - 1);
}

// A glyph row of 8 pixels is one 64-bit word: each pixel's byte is 0 (background) or not (ink).
constexpr int WordPixels = 8;
constexpr uint64_t EveryByte = 0x0101010101010101ull;

// 0xFF in each byte of pixels that is not 0, 0x00 in the others; no carry crosses a byte.
uint64_t InkMask(uint64_t pixels) {
  const uint64_t low7 = EveryByte * 0x7F;
  const uint64_t high = (((pixels & low7) + low7) | pixels) & (EveryByte * 0x80);
  return (high >> 7) * 0xFF;
}

// A glyph 8 pixels wide that lies wholly on the screen, a row at a time.
void DrawGlyphRows(int x, int y, const uint8_t* pixels, int height, uint8_t fg, uint8_t bg) {
  const uint64_t ink = fg * EveryByte, paper = bg * EveryByte;
  uint8_t* out = video.FrameBuffer + x + ScreenWidth * y;
  for (int i = 0; i < height; ++i, out += ScreenWidth, pixels += WordPixels) {
    uint64_t row;
    std::memcpy(&row, pixels, sizeof row);
    const uint64_t mask = InkMask(row);
    row = (ink & mask) | (paper & ~mask);
    std::memcpy(out, &row, sizeof row);
  }
  if (height > 0) video.FrameChanged = true;
  NoteDrawing(x, y, WordPixels, height);
}

// The ink masks of the font's rows, made once: a cell of text is then 8 stores.
struct FontMasks {
  uint64_t rows[FontGlyphs][CellSize];
  bool eightByEight[FontGlyphs];
};

const FontMasks& Masks() {
  static const FontMasks masks = [] {
    FontMasks m = {};
    for (int g = 0; g < FontGlyphs; ++g) {
      m.eightByEight[g] = Font[g][1] == CellSize && Font[g][3] == CellSize;
      for (int i = 0; m.eightByEight[g] && i < CellSize; ++i) {
        uint64_t row;
        std::memcpy(&row, Font[g] + 4 + CellSize * i, sizeof row);
        m.rows[g][i] = InkMask(row);
      }
    }
    return m;
  }();
  return masks;
}

void DrawPiece(int column, int row, int glyph, uint8_t fg, uint8_t bg) {
  if (video.Unseen) return;
  const int x = CellLeft(column), y = CellTop(row);
  const FontMasks& masks = Masks();
  if (!masks.eightByEight[glyph] || !WhollyOnScreen(x, y, CellSize, CellSize)) {
    DrawGlyph(x, y, Font[glyph], fg, bg);
    return;
  }
  const uint64_t ink = fg * EveryByte, paper = bg * EveryByte;
  uint8_t* out = video.FrameBuffer + x + ScreenWidth * y;
  for (const uint64_t mask : masks.rows[glyph]) {
    const uint64_t pixels = (ink & mask) | (paper & ~mask);
    std::memcpy(out, &pixels, sizeof pixels);
    out += ScreenWidth;
  }
  video.FrameChanged = true;
  NoteDrawing(x, y, CellSize, CellSize);
}

}  // namespace

void DrawGlyph(int x, int y, const uint8_t* glyph, uint8_t fg, uint8_t bg) {
  if (video.Unseen) return;
  // The low bytes of the big-endian width and height: 8 and 8 for every glyph.
  const int width = glyph[1], height = glyph[3];
  const uint8_t* pixels = glyph + 4;
  if (width == WordPixels && WhollyOnScreen(x, y, width, height)) {
    DrawGlyphRows(x, y, pixels, height, fg, bg);
    return;
  }
  // Near an edge: only the part on the screen, pixel by pixel.
  const int firstRow = std::max(0, -y), lastRow = std::min(height, ScreenHeight - y) - 1;
  const int firstColumn = std::max(0, -x), lastColumn = std::min(width, ScreenWidth - x) - 1;
  if (firstRow > lastRow || firstColumn > lastColumn) return;
  for (int i = firstRow; i <= lastRow; ++i) {
    uint8_t* out = video.FrameBuffer + x + ScreenWidth * (y + i);
    for (int j = firstColumn; j <= lastColumn; ++j) out[j] = pixels[i * width + j] ? fg : bg;
  }
  video.FrameChanged = true;
  NoteDrawing(x, y, width, height);
}

void DrawChar(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg) {
  const int glyph = GlyphForChar(ch);
  if (glyph == NoGlyph) return;  // the cell keeps its pixels
  DrawPiece(column, row, glyph, fg, bg);
}

void DrawText(int column, int row, std::string_view text, uint8_t fg, uint8_t bg) {
  if (video.Unseen) return;
  for (size_t i = 0; i < text.size(); ++i) {
    DrawChar(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), fg, bg);
  }
}

void DrawBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fg, uint8_t bg) {
  if (video.Unseen) return;
  DrawPiece(left, top, GlyphCornerTopLeft, fg, bg);
  DrawPiece(right, top, GlyphCornerTopRight, fg, bg);
  DrawPiece(right, bottom, GlyphCornerBottomRight, fg, bg);
  DrawPiece(left, bottom, GlyphCornerBottomLeft, fg, bg);
  for (int k = left + 1; k <= right - 1; ++k) {
    DrawPiece(k, top, GlyphEdgeTop, fg, bg);
    DrawPiece(k, bottom, GlyphEdgeBottom, fg, bg);
  }
  for (int r = top + 1; r <= bottom - 1; ++r) {
    DrawPiece(left, r, GlyphEdgeLeft, fg, bg);
    DrawPiece(right, r, GlyphEdgeRight, fg, bg);
  }
  // Exactly the pixels inside the one-pixel outline.
  FillRect(CellLeft(left) + 1, CellTop(top) + 1, CellSize * right - 2, CellSize * bottom - 2, bg);
}

}  // namespace jw
