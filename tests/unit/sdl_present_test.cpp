// Where the window puts the picture, and the tick clock it runs on.
#include "platform/sdl/sdl_present.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/timeline.h"

namespace jw {
namespace {

struct LayoutCase {
  int width, height;
  bool aspect;
  SDL_Rect picture;
  int prescaleX, prescaleY;
  bool nearest;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height << (c.aspect ? " 4:3" : " square");
}

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, FitsTheShapeAndEnlargesByWholeNumbers) {
  const LayoutCase c = GetParam();
  const PictureLayout layout = LayOutPicture(c.width, c.height, c.aspect);
  EXPECT_EQ(layout.picture.x, c.picture.x);
  EXPECT_EQ(layout.picture.y, c.picture.y);
  EXPECT_EQ(layout.picture.w, c.picture.w);
  EXPECT_EQ(layout.picture.h, c.picture.h);
  EXPECT_EQ(layout.prescaleX, c.prescaleX);
  EXPECT_EQ(layout.prescaleY, c.prescaleY);
  EXPECT_EQ(layout.nearest, c.nearest);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LayoutTest,
    ::testing::Values(
        // The default window: 3x across, 3.6x down (pixels 1.2 times as tall as wide).
        LayoutCase{960, 720, true, {0, 0, 960, 720}, 3, 3, false},
        // A 5:4 screen: black bars above and below.
        LayoutCase{1280, 1024, true, {0, 32, 1280, 960}, 4, 4, false},
        // A wide screen: black bars left and right.
        LayoutCase{1920, 1080, true, {240, 0, 1440, 1080}, 4, 5, false},
        // Whole scales both ways: nearest pixels only.
        LayoutCase{1600, 1200, true, {0, 0, 1600, 1200}, 5, 6, true},
        LayoutCase{960, 720, false, {0, 60, 960, 600}, 3, 3, true},
        LayoutCase{1920, 1080, false, {96, 0, 1728, 1080}, 5, 5, false},
        // Smaller than the frame: no enlargement, a smooth reduction.
        LayoutCase{200, 150, true, {0, 0, 200, 150}, 1, 1, false},
        LayoutCase{0, 0, true, {0, 0, 0, 0}, 1, 1, true}));

constexpr uint64_t NsPerSecond = 1'000'000'000;

TEST(TickClockTest, TicksFallEvery65536Over1193182Seconds) {
  EXPECT_EQ(TicksBy(0), 0u);
  EXPECT_EQ(TickTime(1), 54925401u);  // 65536 / 1193182 s, in whole nanoseconds
  EXPECT_EQ(TicksBy(54925400), 0u);
  EXPECT_EQ(TicksBy(54925401), 1u);
  EXPECT_EQ(TicksBy(NsPerSecond), 18u);
}

TEST(TickClockTest, NothingAccumulatesOverAWeek) {
  constexpr uint64_t Week = 7ull * 24 * 3600 * NsPerSecond;
  const uint64_t ticks = TicksBy(Week);
  EXPECT_EQ(ticks, 7ull * 24 * 3600 * 1193182 / 65536);
  for (uint64_t k : {uint64_t{1}, uint64_t{1000}, ticks - 1, ticks}) {
    EXPECT_EQ(TicksBy(TickTime(k)), k) << k;
    EXPECT_EQ(TicksBy(TickTime(k) - 1), k - 1) << k;
  }
}

}  // namespace
}  // namespace jw
