// The picture around the well, its tint, and the mask of the well and the panels.
#pragma once

#include <cstdint>
#include <memory>

namespace jw {

inline constexpr int PictureBytes = 64000;
// The picture files, one chosen at random for each game.
inline constexpr const char* PictureNames[] = {"back1.pic", "back2.pic", "back3.pic", "back4.pic",
                                               "back5.pic"};
inline constexpr int PictureCount = sizeof PictureNames / sizeof PictureNames[0];

struct Background {
  std::unique_ptr<uint8_t[]> ScreenMask;  // x * 200 + y; 1 on the well and the panels
};

extern Background background;

void BuildScreenMask();
void ChooseTint();
// Paints one of the five pictures, chosen at random, around the well. A picture is read from its
// file once and kept for later games while the file stays the same (the same file, size and
// times), so a picture replaced between games is seen in the next one.
void LoadBackground();
// Drops the kept pictures: the next game reads its picture from the file.
void ForgetPictures();

}  // namespace jw
