// The palette conversion of the frame, as the window's presenter does it at every present: each
// of the 64000 palette indices through a 256-entry table of 32-bit pixels in the window's own
// format. The presenter's loop is private to it and writes into a locked texture; this is the
// same loop over plain memory, so that it can be timed next to a plain copy of the same bytes.
#pragma once

#include <cstdint>

#include "screen/frame_buffer.h"

namespace jw::bench {

inline constexpr int FramePixels = ScreenBytes;
inline constexpr int OutputBytes = FramePixels * 4;  // 256000

// pitch: bytes from one output row to the next.
inline void ConvertFrame(const uint8_t* frame, const uint32_t (&colours)[256], uint8_t* pixels,
                         int pitch) {
  for (int y = 0; y < ScreenHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + y * pitch);
    const uint8_t* source = frame + y * ScreenWidth;
    for (int x = 0; x < ScreenWidth; ++x) row[x] = colours[source[x]];
  }
}

}  // namespace jw::bench
