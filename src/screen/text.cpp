#include "screen/text.h"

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

void DrawPiece(int column, int row, int glyph, uint8_t fg, uint8_t bg) {
  DrawGlyph(CellLeft(column), CellTop(row), Font[glyph], fg, bg);
}

}  // namespace

void DrawGlyph(int x, int y, const uint8_t* glyph, uint8_t fg, uint8_t bg) {
  // The low bytes of the big-endian width and height: 8 and 8 for every glyph.
  const int width = glyph[1], height = glyph[3];
  const uint8_t* pixels = glyph + 4;
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) PutPixel(x + j, y + i, pixels[i * width + j] ? fg : bg);
  }
}

void DrawChar(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg) {
  const int glyph = GlyphForChar(ch);
  if (glyph == NoGlyph) return;  // the cell keeps its pixels
  DrawPiece(column, row, glyph, fg, bg);
}

void DrawText(int column, int row, std::string_view text, uint8_t fg, uint8_t bg) {
  for (size_t i = 0; i < text.size(); ++i) {
    DrawChar(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), fg, bg);
  }
}

void DrawBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fg, uint8_t bg) {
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
