// The game's background picture file, the mask of the well and the panels that hides part of
// it, and the colours the game shows its bytes in. The tool keeps its own constant copy of the
// tint rules, which it needs without the game's program-wide state and random choice; the mask
// comes from the screen's layout.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/layout.h"

namespace jw::pic {

inline constexpr int ScreenWidth = 320, ScreenHeight = 200;
inline constexpr int PictureBytes = ScreenWidth * ScreenHeight;
inline constexpr int ShownBytes = 24640;  // the pixels the mask leaves to the picture

// The palette entries the tint rewrites: v = index - RampFirst runs over 0..RampSteps.
inline constexpr int RampFirst = 64, RampLast = 127, RampSteps = RampLast - RampFirst;
inline constexpr int TintCount = 6;

// "cannot open PATH: why", with the reason errno gives.
std::string SystemError(const std::string& what, const std::string& path);

// A failure the tool reports on one line and ends with exit code 1.
struct PicError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Picture = std::vector<uint8_t>;  // PictureBytes palette indices, column by column
using Rgb = std::array<uint8_t, 3>;
using Palette = std::array<Rgb, 256>;  // 6-bit components, as the colour table holds them

// The picture byte of pixel (x, y): pictures are stored column by column.
inline constexpr int PictureIndex(int x, int y) {
  return x * ScreenHeight + y;
}

// True on the well and the two panels, whose pixels the picture never paints.
using jw::InScreenMask;

inline constexpr bool IsRampIndex(int index) {
  return index >= RampFirst && index <= RampLast;
}

// The colour of ramp step v (0..63) in tint 1..6: red, yellow, magenta, green, cyan, blue.
Rgb TintRamp(int tint, int v);

// The colour table while a game runs in the given tint: the game's own entries, the tint ramp
// on 64..127, and the standard VGA colours on the entries the game leaves alone. It comes from
// the game's own palette code.
Palette GamePalette(int tint);

// A 6-bit colour component as an 8-bit one.
inline constexpr uint8_t EightBit(uint8_t sixBit) {
  return (sixBit * 255 + 31) / 63;
}

// What the game makes of a picture file of this size and content.
struct PictureReport {
  size_t fileBytes = 0;
  bool shown = false;        // false: the game stops with error 100
  int outsideRampShown = 0;  // of the ShownBytes the game paints
  int outsideRampAll = 0;    // of the first PictureBytes
};
// file holds the first PictureBytes (or fewer) of a file of fileBytes bytes.
PictureReport CheckPicture(const std::vector<uint8_t>& file, size_t fileBytes);

// The most of an input file (a PNG) the tool reads.
inline constexpr uint64_t MaxInputBytes = uint64_t{256} << 20;

// A plain file's bytes; anything else, or a file larger than limit (told by its size before
// anything is read), is refused with a PicError.
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t limit = MaxInputBytes);
// The first PictureBytes of a plain picture file (all the game reads) and its size.
Picture ReadPictureFile(const std::string& path, size_t* fileBytes);

// Writes next to the target and renames over it, so that a reader never sees half a file:
// through a symbolic link to the file it names, keeping the old file's mode; anything but a
// plain file of one name is refused and left as it is.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace jw::pic
