#include "screen/background.h"

#include <cstring>

#include "platform/record_file.h"
#include "platform/services.h"
#include "screen/frame_buffer.h"
#include "screen/layout.h"
#include "screen/palette.h"

namespace jw {

Background background;

namespace {

constexpr uint8_t MaskFree = 0, MaskTaken = 1;
constexpr uint8_t Black = 0;
constexpr int TintCount = 6;

// The picture files, one chosen at random for each game.
constexpr const char* PictureNames[] = {"back1.pic", "back2.pic", "back3.pic", "back4.pic",
                                        "back5.pic"};
constexpr int PictureCount = sizeof PictureNames / sizeof PictureNames[0];

// The mask and the picture run column by column: pixel (x, y) is byte x * 200 + y.
int ColumnMajor(int x, int y) {
  return x * ScreenHeight + y;
}

void MarkTaken(uint8_t* mask, const PixelRect& r) {
  for (int x = r.left; x <= r.right; ++x) {
    for (int y = r.top; y <= r.bottom; ++y) mask[ColumnMajor(x, y)] = MaskTaken;
  }
}

// The red, green and blue of entry RampFirst + v in tint 1..6.
struct TintRamp {
  bool red, green, blue;
};
constexpr TintRamp TintRamps[TintCount] = {
    {true, false, false},  // red
    {true, true, false},   // yellow
    {true, false, true},   // magenta
    {false, true, false},  // green
    {false, true, true},   // cyan
    {false, false, true},  // blue
};

// Paints every background pixel with colourOf(mask index).
template <typename ColourOf>
void PaintBackground(ColourOf colourOf) {
  const uint8_t* mask = background.ScreenMask.get();
  for (int x = 0; x < ScreenWidth; ++x) {
    for (int y = 0; y < ScreenHeight; ++y) {
      const int at = ColumnMajor(x, y);
      if (mask[at] == MaskFree) PutPixel(x, y, colourOf(at));
    }
  }
}

}  // namespace

void BuildScreenMask() {
  background.ScreenMask = TakeBlock(PictureBytes, "BuildScreenMask");
  uint8_t* mask = background.ScreenMask.get();
  std::memset(mask, MaskFree, PictureBytes);
  MarkTaken(mask, StatusPanelPixels);
  MarkTaken(mask, ControlsPanelPixels);
  MarkTaken(mask, WellPixels);
}

void ChooseTint() {
  const TintRamp& tint = TintRamps[RandomBelow(TintCount)];
  for (int v = 0; v < RampLength; ++v) {
    SetPaletteEntry(RampFirst + v, tint.red ? v : 0, tint.green ? v : 0, tint.blue ? v : 0);
  }
}

void LoadBackground() {
  const char* name = PictureNames[RandomBelow(PictureCount)];
  RecordFile file(PictureBytes);
  file.OpenExisting(name);
  if (file.IoResult() != 0) {
    // Absent or refused: a black background, and nothing to close.
    PaintBackground([](int) { return Black; });
    return;
  }
  auto picture = TakeBlock(PictureBytes, "LoadBackground");
  file.Read(picture.get(), "LoadBackground");  // a short file stops the program
  const uint8_t* pixels = picture.get();
  PaintBackground([pixels](int at) { return pixels[at]; });
  picture.reset();
  file.Close("LoadBackground");
}

}  // namespace jw
