// The 8x8 font, text on the 40x25 grid of cells, and framed boxes.
#pragma once

#include <cstdint>
#include <string_view>

namespace jw {

inline constexpr int GlyphBytes = 4 + 8 * 8;
using Glyph = uint8_t[GlyphBytes];

inline constexpr int FontGlyphs = 103;
inline constexpr int FirstPrintable = 32, LastPrintable = 126;
inline constexpr int PrintableChars = LastPrintable - FirstPrintable + 1;

// The 95 printable characters (entries 0..94, space first, then the capitals, the small letters
// and the other characters), then the eight frame pieces.
extern const Glyph (&Font)[FontGlyphs];
inline constexpr int GlyphSpace = 0;
inline constexpr int GlyphEdgeTop = 95, GlyphEdgeBottom = 96, GlyphEdgeLeft = 97,
                     GlyphEdgeRight = 98, GlyphCornerTopRight = 99, GlyphCornerBottomRight = 100,
                     GlyphCornerTopLeft = 101, GlyphCornerBottomLeft = 102;

// The Font entry of a character code, or NoGlyph for a code outside 32..126.
inline constexpr int NoGlyph = -1;
int GlyphForChar(uint8_t ch);

void DrawGlyph(int x, int y, const uint8_t* glyph, uint8_t fg, uint8_t bg);
void DrawChar(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg);
void DrawText(int column, int row, std::string_view text, uint8_t fg, uint8_t bg);
void DrawBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fg, uint8_t bg);

}  // namespace jw
