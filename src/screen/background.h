// The picture around the well, its tint, and the mask of the well and the panels.
#pragma once

#include <cstdint>
#include <memory>

namespace jw {

inline constexpr int PictureBytes = 64000;

struct Background {
  std::unique_ptr<uint8_t[]> ScreenMask;  // x * 200 + y; 1 on the well and the panels
};

extern Background background;

void BuildScreenMask();
void ChooseTint();
void LoadBackground();

}  // namespace jw
