#include "screen/palette.h"

#include "screen/frame_buffer.h"

namespace jw {

namespace {

struct PaletteEntry {
  uint8_t index, red, green, blue;
};

// The game's fixed colours, in the order they are written. Entries 9 and 11 also colour the
// name dialog, 29 and 30 the side panels and the preview frame.
// clang-format off
constexpr PaletteEntry GameColours[] = {
    {0, 0, 0, 0},                                                           // black
    {1, 15, 0, 0},    {2, 30, 0, 0},    {3, 45, 0, 0},    {4, 60, 0, 0},    // jewel 1, red
    {5, 0, 15, 15},   {6, 0, 30, 30},   {7, 0, 45, 45},   {8, 0, 60, 60},   // jewel 2, cyan
    {9, 15, 15, 0},   {10, 30, 30, 0},  {11, 45, 45, 0},  {12, 60, 60, 0},  // jewel 3, yellow
    {13, 0, 15, 0},   {14, 0, 30, 0},   {15, 0, 45, 0},   {16, 0, 60, 0},   // jewel 4, green
    {17, 0, 0, 15},   {18, 0, 0, 30},   {19, 0, 0, 45},   {20, 0, 0, 60},   // jewel 5, blue
    {21, 15, 0, 15},  {22, 30, 0, 30},  {23, 45, 0, 45},  {24, 60, 0, 60},  // jewel 6, magenta
    {25, 20, 20, 20}, {26, 40, 40, 40}, {27, 60, 60, 60},                   // greys: wall, floor
    {28, 0, 0, 0},                                                          // black, unused
    {29, 0, 30, 0},   {30, 0, 60, 0},                                       // side panels
    {34, 20, 0, 0},   {35, 60, 0, 0},                                       // Top Ten, prompt
    {36, 20, 0, 0},   {37, 60, 0, 0},                                       // pause box
};
// clang-format on

// The mode 13h palette: the 16 EGA colours, 16 greys, then nine rings of 24 hues (three
// intensities, each at three saturations), then 8 black entries.
struct VgaPalette {
  uint8_t entries[256][3];
};

constexpr uint8_t EgaColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr uint8_t Greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five component levels of each ring, from its lowest to its full value.
constexpr uint8_t RingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// The hue circle from blue through magenta, red, yellow, green and cyan back towards blue, as
// level numbers of red, green and blue.
constexpr uint8_t HueRing[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr VgaPalette BuildVgaPalette() {
  VgaPalette palette{};
  int index = 0;
  for (const auto& colour : EgaColours) {
    for (int c = 0; c < 3; ++c) palette.entries[index][c] = colour[c];
    ++index;
  }
  for (uint8_t grey : Greys) {
    for (int c = 0; c < 3; ++c) palette.entries[index][c] = grey;
    ++index;
  }
  for (const auto& levels : RingLevels) {
    for (const auto& hue : HueRing) {
      for (int c = 0; c < 3; ++c) palette.entries[index][c] = levels[hue[c]];
      ++index;
    }
  }
  return palette;  // entries 248..255 stay black
}

constexpr VgaPalette vgaPalette = BuildVgaPalette();
static_assert(vgaPalette.entries[247][2] == 16 && vgaPalette.entries[248][2] == 0);

}  // namespace

const uint8_t (&DefaultVgaPalette)[256][3] = vgaPalette.entries;

void LoadPalette() {
  for (const PaletteEntry& e : GameColours) SetPaletteEntry(e.index, e.red, e.green, e.blue);
  for (int k = 0; k < RampLength; ++k) SetPaletteEntry(RampFirst + k, k, 0, 0);
}

}  // namespace jw
