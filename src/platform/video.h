// The video memory as the machine holds it: the 320x200 frame of palette indices, the DAC's 256
// colours of 6-bit components, the mode, and two flags that tell the backend what to show anew.
// The drawing primitives (screen/) write it; a backend reads it and never writes but the flags.
#pragma once

#include <cstdint>

namespace jw {

inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 200;
inline constexpr int ScreenBytes = ScreenWidth * ScreenHeight;
inline constexpr uint8_t GraphicsMode = 0x13;
inline constexpr uint8_t TextMode = 0x03;

struct Video {
  uint8_t FrameBuffer[ScreenBytes];  // pixel (x, y) at x + 320 * y
  uint8_t Palette[256][3];           // red, green, blue, each 0..63
  bool Graphics;                     // mode 13h is on
  bool FrameChanged;                 // set by every write; the presenter clears it
  bool PaletteChanged;
  // No frame of this run is ever looked at (a headless replay that takes no snapshot): the
  // drawing primitives do nothing at all. The game plays the same: its views only draw.
  bool Unseen;
};

// The one video memory of the program.
extern Video video;

// The 8-bit component that a 6-bit one of the DAC shows as.
inline constexpr uint8_t Component8(uint8_t v6) {
  return static_cast<uint8_t>((v6 * 255 + 31) / 63);
}

}  // namespace jw
