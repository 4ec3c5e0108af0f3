#include "screen/background.h"

#include <cstring>
#include <vector>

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

// The mask's free pixels as runs along the screen's rows, found again whenever the mask is not
// the one they were found in (a copy of it is kept to tell).
struct FreeRun {
  int y, x, length;
};
struct FreeRuns {
  std::vector<uint8_t> mask;
  std::vector<FreeRun> runs;
};
FreeRuns freeRuns;

// Whether two masks are the same, eight bytes at a time (the page's memcmp goes byte by byte).
bool SameMask(const uint8_t* a, const uint8_t* b) {
  static_assert(PictureBytes % 8 == 0);
  uint64_t differ = 0;
  for (int at = 0; at < PictureBytes; at += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    differ |= x ^ y;
  }
  return differ == 0;
}

const std::vector<FreeRun>& RunsOfMask(const uint8_t* mask) {
  if (freeRuns.mask.size() == PictureBytes && SameMask(freeRuns.mask.data(), mask)) {
    return freeRuns.runs;
  }
  freeRuns.mask.assign(mask, mask + PictureBytes);
  freeRuns.runs.clear();
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth;) {
      if (mask[ColumnMajor(x, y)] != MaskFree) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < ScreenWidth && mask[ColumnMajor(x, y)] == MaskFree) ++x;
      freeRuns.runs.push_back({y, start, x - start});
    }
  }
  return freeRuns.runs;
}

// Paints every background pixel from rows (the picture row by row, as the screen), or black
// when there are none.
void PaintBackground(const uint8_t* rows) {
  if (video.Unseen) return;
  const std::vector<FreeRun>& runs = RunsOfMask(background.ScreenMask.get());
  for (const FreeRun& run : runs) {
    const int at = run.x + ScreenWidth * run.y;
    if (rows != nullptr) {
      std::memcpy(video.FrameBuffer + at, rows + at, run.length);
    } else {
      std::memset(video.FrameBuffer + at, Black, run.length);
    }
  }
  if (!runs.empty()) video.FrameChanged = true;
}

// The pictures as last read, kept for the next game while their files stay as they were.
struct KeptPicture {
  FileStamp stamp;
  std::unique_ptr<uint8_t[]> rows;  // row by row, as the screen; nullptr: nothing kept
  uint32_t keptSince = 0;           // read where the files are kept in memory (their time)
  bool asRead = false;              // column by column, as the file: for unseen frames only
};
KeptPicture keptPictures[PictureCount];

// The pixels of picture number, row by row, read from its file (which holds them column by
// column) unless the file is unchanged since the last read; nullptr when the file is absent or
// refused.
const uint8_t* PictureRows(int number) {
  const char* name = PictureNames[number];
  KeptPicture& kept = keptPictures[number];
  const bool usable = kept.rows && kept.asRead == video.Unseen;
  // Where the files are kept in memory (a replay's private folder), nothing else changes them.
  if (usable && kept.keptSince != 0 && kept.keptSince == RecordFilesKeptSince()) {
    return kept.rows.get();
  }
  FileStamp stamp;
  const bool stamped = StampFile(name, &stamp);
  if (usable && stamped && kept.stamp == stamp) return kept.rows.get();
  kept.rows.reset();
  RecordFile file(PictureBytes);
  file.OpenExisting(name);
  if (file.IoResult() != 0) return nullptr;  // nothing to close
  auto picture = TakeBlock(PictureBytes, "LoadBackground");
  file.Read(picture.get(), "LoadBackground");  // a short file stops the program
  file.Close("LoadBackground");
  // Nothing paints an unseen frame: the picture is read (a short file still stops the program)
  // but not turned into rows.
  kept.asRead = video.Unseen;
  if (!video.Unseen) {
    auto rows = TakeBlock(PictureBytes, "LoadBackground");
    const uint8_t* columns = picture.get();
    uint8_t* out = rows.get();
    for (int x = 0; x < ScreenWidth; ++x) {
      for (int y = 0; y < ScreenHeight; ++y) out[x + ScreenWidth * y] = columns[ColumnMajor(x, y)];
    }
    picture = std::move(rows);
  }
  kept.stamp = stamp;  // unused when the file could not be stamped: it is read again next time
  kept.keptSince = stamped ? RecordFilesKeptSince() : 0;
  kept.rows = std::move(picture);
  return kept.rows.get();
}

}  // namespace

void BuildScreenMask() {
  if (video.Unseen) return;  // only the background's painting reads it, which an unseen frame skips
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
  // An absent or refused picture gives a black background.
  PaintBackground(PictureRows(RandomBelow(PictureCount)));
}

void ForgetPictures() {
  for (KeptPicture& kept : keptPictures) kept = {};
}

}  // namespace jw
