// LoadBackground on an arbitrary picture file: the five names are links to the one file, so
// whichever the game picks holds the input.
#include <unistd.h>

#include <cstring>

#include "fuzz_support.h"
#include "platform/services.h"
#include "screen/background.h"
#include "screen/frame_buffer.h"

namespace {

using jw::PictureBytes;
using jw::ScreenHeight;
using jw::ScreenWidth;

jw::fuzz::ByteKeys keys;
constexpr const char* Names[] = {"back1.pic", "back2.pic", "back3.pic", "back4.pic", "back5.pic"};

// What the screen held before: a pattern no picture byte is likely to repeat everywhere.
uint8_t Before(int x, int y) {
  return static_cast<uint8_t>(x * 7 + y * 13 + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  jw::fuzz::SetUpFuzzing(&keys);
  jw::BuildScreenMask();
  jw::fuzz::WriteWholeFile(Names[0], nullptr, 0);
  for (const char* name : Names) {
    if (name != Names[0]) FUZZ_CHECK(::link(Names[0], name) == 0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jw::fuzz::ResetGameState();
  jw::fuzz::WriteWholeFile(Names[0], data, size);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) jw::video.FrameBuffer[x + ScreenWidth * y] = Before(x, y);
  }

  bool stopped = false;
  try {
    jw::LoadBackground();
  } catch (const jw::fuzz::Stopped& stop) {
    // Only a file too short for a whole picture stops the game, before anything is drawn.
    FUZZ_CHECK(stop.number == jw::ErrorDiskRead);
    stopped = true;
  }
  FUZZ_CHECK(stopped == (size < static_cast<size_t>(PictureBytes)));

  // The picture shows on the free pixels only, column by column; the rest of the screen stays.
  const uint8_t* mask = jw::background.ScreenMask.get();
  for (int x = 0; x < ScreenWidth; ++x) {
    for (int y = 0; y < ScreenHeight; ++y) {
      const int at = x * ScreenHeight + y;
      const uint8_t shown = jw::video.FrameBuffer[x + ScreenWidth * y];
      if (stopped || mask[at] != 0) {
        FUZZ_CHECK(shown == Before(x, y));
      } else {
        FUZZ_CHECK(shown == data[at]);
      }
    }
  }
  return 0;
}
