// The 8x8 font, text on the 40x25 grid of cells, and framed boxes.
#pragma once

#include <cstdint>
#include <string_view>

namespace jw {

inline constexpr int GlyphBytes = 4 + 8 * 8;
using Glyph = uint8_t[GlyphBytes];

extern const Glyph Font[103];
inline constexpr int GlyphSpace = 0;

void DrawGlyph(int x, int y, const uint8_t* glyph, uint8_t fg, uint8_t bg);
void DrawChar(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg);
void DrawText(int column, int row, std::string_view text, uint8_t fg, uint8_t bg);
void DrawBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fg, uint8_t bg);

}  // namespace jw
