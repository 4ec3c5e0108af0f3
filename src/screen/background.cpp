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

// Paints every background pixel with colourOf(mask index), column by column as the mask and
// the picture run.
template <typename ColourOf>
void PaintBackground(ColourOf colourOf) {
  const uint8_t* mask = background.ScreenMask.get();
  bool painted = false;
  for (int x = 0; x < ScreenWidth; ++x) {
    uint8_t* pixel = video.FrameBuffer + x;
    for (int at = ColumnMajor(x, 0); at < ColumnMajor(x + 1, 0); ++at, pixel += ScreenWidth) {
      if (mask[at] != MaskFree) continue;
      *pixel = colourOf(at);
      painted = true;
    }
  }
  if (painted) video.FrameChanged = true;
}

// The pictures as last read, kept for the next game while their files stay as they were.
struct KeptPicture {
  FileStamp stamp;
  std::unique_ptr<uint8_t[]> pixels;  // nullptr: nothing kept
};
KeptPicture keptPictures[PictureCount];

// The pixels of picture number, read from its file unless the file is unchanged since the last
// read; nullptr when the file is absent or refused.
const uint8_t* PicturePixels(int number) {
  const char* name = PictureNames[number];
  KeptPicture& kept = keptPictures[number];
  FileStamp stamp;
  const bool stamped = StampFile(name, &stamp);
  if (stamped && kept.pixels && kept.stamp == stamp) return kept.pixels.get();
  kept.pixels.reset();
  RecordFile file(PictureBytes);
  file.OpenExisting(name);
  if (file.IoResult() != 0) return nullptr;  // nothing to close
  auto picture = TakeBlock(PictureBytes, "LoadBackground");
  file.Read(picture.get(), "LoadBackground");  // a short file stops the program
  file.Close("LoadBackground");
  kept.stamp = stamp;  // unused when the file could not be stamped: it is read again next time
  kept.pixels = std::move(picture);
  return kept.pixels.get();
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
  const uint8_t* pixels = PicturePixels(RandomBelow(PictureCount));
  if (pixels == nullptr) {
    PaintBackground([](int) { return Black; });  // absent or refused: a black background
    return;
  }
  PaintBackground([pixels](int at) { return pixels[at]; });
}

void ForgetPictures() {
  for (KeptPicture& kept : keptPictures) kept = {};
}

}  // namespace jw
