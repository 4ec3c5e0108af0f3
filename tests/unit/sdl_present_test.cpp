// Where the window puts the picture, and the tick clock it runs on.
#include "platform/sdl/sdl_present.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/timeline.h"
#include "platform/video.h"

namespace jw {
namespace {

// Checks where the picture lies in an output of a given size, the conversion between tick counts
// and nanoseconds, and the pixels a Presenter draws. The drawing tests work out each expected
// pixel themselves with SampleAt and MixChannels but take the layout from LayOutPicture, so a
// wrong layout is for LayoutTest to catch. PresenterDrawTest owns the surface and the palette; a
// test attaches a Presenter to that surface, draws a TestFrame and compares the whole surface
// through ExpectShows.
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

// Each prescale is the whole part of the picture's scale over the 320x200 frame, and at least 1:
// 1440x1080 is 4.5 by 5.4 times the frame, which gives 4 and 5. Nearest pixels go with scales that
// are whole both ways, and an empty output still gets a prescale of 1.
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
    // Both sides of the boundary: tick k has fallen at its own nanosecond and not one earlier. The
    // list starts at 1 because k - 1 would wrap for 0.
    EXPECT_EQ(TicksBy(TickTime(k)), k) << k;
    EXPECT_EQ(TicksBy(TickTime(k) - 1), k - 1) << k;
  }
}

// From k = 281475 the product no longer fits 64 bits, so the expected value is worked out in 128.
// 596591 is half of 1193182, where the division comes out even at 32768 s; its neighbours test the
// rounding down. For 2^40 and the larger ticks the quotient itself passes 64 bits, and TickTime
// has to give its low 64.
TEST(TickClockTest, TickTimeIsTheExactQuotientForAnyTick) {
  for (const uint64_t k :
       {uint64_t{0}, uint64_t{596590}, uint64_t{596591}, uint64_t{596592}, uint64_t{1193182},
        uint64_t{123456789}, uint64_t{1} << 40, (uint64_t{1} << 48) + 12345, ~uint64_t{0}}) {
    const auto exact = static_cast<unsigned __int128>(k) * 65536 * NsPerSecond / 1193182;
    EXPECT_EQ(TickTime(k), static_cast<uint64_t>(exact)) << k;
  }
}

// What the window shows, pixel by pixel, by definition: each frame pixel enlarged by the whole
// prescale with nearest pixels, then sampled at each output pixel's centre and mixed linearly
// (to 1/256, channel by channel) between the two enlarged pixels around it, across and down.
struct Sample {
  int a, b, w;  // frame pixels a and b, b weighted w/256
};
Sample SampleAt(int o, int frameSize, int prescale, int outSize) {
  const int64_t enlarged = int64_t{frameSize} * prescale;
  // The centre (o + 1/2) * enlarged / outSize - 1/2, in 1/256 of an enlarged pixel, held at 0
  // before the first one. With 200 rows, prescale 3 and 720 output rows, o = 3 gives (1493 - 256)
  // / 2 = 618: enlarged rows 2 and 3 with weight 106, so frame rows 0 and 1.
  const int64_t centre = std::max<int64_t>(((2 * o + 1) * enlarged * 256 / outSize - 256) / 2, 0);
  const int64_t e0 = std::min<int64_t>(centre / 256, enlarged - 1);
  // At the far edge both indices stop at the last enlarged pixel, which is then mixed with itself
  // instead of with one past the frame.
  const int64_t e1 = std::min<int64_t>(e0 + 1, enlarged - 1);
  return {static_cast<int>(e0 / prescale), static_cast<int>(e1 / prescale),
          static_cast<int>(centre % 256)};
}
uint32_t MixChannels(uint32_t a, uint32_t b, int w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t ca = a >> shift & 255, cb = b >> shift & 255;
    // The weights add up to 256, so the result stays within its byte. Fractions are cut off: 0 and
    // 255 with w = 106 give 27030 >> 8 = 105.
    out |= ((ca * (256 - w) + cb * w) >> 8) << shift;
  }
  return out;
}

struct ScaleCase {
  int width, height;
  bool aspect;
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height << (c.aspect ? " 4:3" : " square");
}

class PresenterDrawTest : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, GetParam().width, GetParam().height, 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface_, nullptr) << SDL_GetError();
    for (int i = 0; i < 256; ++i) {
      // Components run from 0 to 63 and repeat every 64 indices, so two indices share a colour
      // exactly when they differ by a multiple of 64.
      palette_[i][0] = static_cast<uint8_t>(i % 64);
      palette_[i][1] = static_cast<uint8_t>(i * 7 % 64);
      palette_[i][2] = static_cast<uint8_t>(63 - i % 64);
    }
  }
  void TearDown() override { SDL_FreeSurface(surface_); }

  uint32_t Colour(uint8_t index) const {
    return 0xff000000u | uint32_t{Component8(palette_[index][0])} << 16 |
           uint32_t{Component8(palette_[index][1])} << 8 | Component8(palette_[index][2]);
  }
  // Every pixel of the surface against the definition, black around the picture.
  void ExpectShows(const std::vector<uint8_t>& frame, const std::string& what) {
    const PictureLayout layout = LayOutPicture(surface_->w, surface_->h, GetParam().aspect);
    const SDL_Rect& p = layout.picture;
    for (int y = 0; y < surface_->h; ++y) {
      // Rows are pitch bytes apart, which may be more than the pixels need, so the step is taken
      // in bytes before the cast.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(surface_->pixels) +
                                                          y * surface_->pitch);
      for (int x = 0; x < surface_->w; ++x) {
        uint32_t expected = 0xff000000u;
        if (x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h) {
          const Sample across = SampleAt(x - p.x, ScreenWidth, layout.prescaleX, p.w);
          const Sample down = SampleAt(y - p.y, ScreenHeight, layout.prescaleY, p.h);
          auto at = [&](int fy) {
            const uint8_t* line = frame.data() + fy * ScreenWidth;
            return MixChannels(Colour(line[across.a]), Colour(line[across.b]), across.w);
          };
          expected = MixChannels(at(down.a), at(down.b), down.w);
        }
        // The first wrong pixel ends this helper, though not the calling test, so a bad picture
        // does not print a failure for each pixel.
        ASSERT_EQ(row[x], expected) << what << ": pixel " << x << "," << y;
      }
    }
  }

  SDL_Surface* surface_ = nullptr;
  uint8_t palette_[256][3];
};

// A frame whose every pixel differs from its neighbours.
std::vector<uint8_t> TestFrame(int seed) {
  std::vector<uint8_t> frame(ScreenBytes);
  for (int at = 0; at < ScreenBytes; ++at) {
    // A step right adds 31 and a step down 31 * 320 + 17, which is 209 modulo 256; neither is a
    // multiple of 64, so neighbours differ in colour as well as in index.
    frame[at] = static_cast<uint8_t>((at * 31 + at / ScreenWidth * 17 + seed) % 256);
  }
  return frame;
}

TEST_P(PresenterDrawTest, AWholeFrameShowsEveryPixelAsDefined) {
  Presenter presenter;
  std::string error;
  ASSERT_TRUE(presenter.CreateOnSurface(surface_, GetParam().aspect, &error)) << error;
  const std::vector<uint8_t> frame = TestFrame(0);
  const SDL_Rect drawn = presenter.Draw(frame.data(), palette_, true);
  EXPECT_EQ(drawn.w, surface_->w);
  ExpectShows(frame, "whole frame");
}

TEST_P(PresenterDrawTest, AFewChangedPixelsRedrawOnlyTheirRowsAndShowTheNewFrame) {
  Presenter presenter;
  std::string error;
  ASSERT_TRUE(presenter.CreateOnSurface(surface_, GetParam().aspect, &error)) << error;
  std::vector<uint8_t> frame = TestFrame(0);
  presenter.Draw(frame.data(), palette_, true);
  // A cell of the well, then single pixels at the corners and edges of the frame.
  struct Change {
    int left, top, right, bottom;
  };
  // Bounds are inclusive. The changes pile up in one frame, so each comparison also shows that
  // rows changed earlier were left intact.
  const Change changes[] = {{140, 60, 152, 71}, {0, 0, 0, 0},     {319, 199, 319, 199},
                            {0, 199, 2, 199},   {317, 0, 319, 1}, {159, 100, 160, 101}};
  int seed = 1;
  for (const Change& c : changes) {
    for (int y = c.top; y <= c.bottom; ++y) {
      // The sum wraps within the byte, and 101 is no multiple of 64, so every touched pixel
      // changes colour.
      for (int x = c.left; x <= c.right; ++x) frame[x + ScreenWidth * y] += 101;
    }
    const SDL_Rect drawn = presenter.Draw(frame.data(), palette_, false);
    ASSERT_GT(drawn.w, 0);
    // At 1920x1080 the twelve rows of the first change cover about 65 output rows, well under the
    // limit of 270.
    EXPECT_LT(drawn.h, surface_->h / 4) << "only the rows around the change";
    ExpectShows(frame, "after a change at " + std::to_string(c.left) + "," + std::to_string(c.top) +
                           " (" + std::to_string(seed++) + ")");
  }
  EXPECT_EQ(presenter.Draw(frame.data(), palette_, false).w, 0) << "nothing changed";
}

INSTANTIATE_TEST_SUITE_P(Outputs, PresenterDrawTest,
                         ::testing::Values(ScaleCase{960, 720, true}, ScaleCase{960, 600, false},
                                           ScaleCase{640, 480, true}, ScaleCase{1280, 1024, true},
                                           ScaleCase{1920, 1080, true}, ScaleCase{1000, 700, true},
                                           ScaleCase{200, 150, true}, ScaleCase{320, 200, false}));

}  // namespace
}  // namespace jw
