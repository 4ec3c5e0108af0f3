/*
 * Checks the picture behind the playing field and the random colour ramp of the palette.
 * BuildScreenMask marks the pixels that belong to the panels and the well, and LoadBackground then
 * takes one of five picture files and paints its bytes on the unmarked pixels. Mask and picture
 * are stored column by column, so pixel (x, y) is byte x * 200 + y. The mask, the frame and the
 * palette are global, so the fixture and the tests set them up again before use. ChooseTint needs
 * no picture and only rewrites palette entries 64 to 127.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "screen/background.h"
#include "screen/frame_buffer.h"
#include "screen/palette.h"
#include "support/temp_dir.h"
#include "unit/screen_probe.h"

namespace jw {
namespace {

using test::CountIn;
using test::FillScreen;
using test::Pixel;
using test::PixelRect;
using test::WriteFileBytes;

constexpr uint8_t Before = 99;
const char* const PictureNames[] = {"back1.pic", "back2.pic", "back3.pic", "back4.pic",
                                    "back5.pic"};

// Both corners belong to the rectangle, so 0 to 95 is 96 columns wide.
constexpr PixelRect StatusPanel{0, 0, 95, 87}, ControlsPanel{224, 0, 319, 87},
    Well{101, 0, 217, 191};

bool Masked(int x, int y) {
  return background.ScreenMask[x * 200 + y] != 0;
}

// Counts one exact value. The counts for 0 and for 1 add up to 64000 over the screen, so no third
// value can hide in the mask.
int CountMask(const PixelRect& r, uint8_t value) {
  int count = 0;
  for (int x = r.left; x <= r.right; ++x) {
    for (int y = r.top; y <= r.bottom; ++y) count += background.ScreenMask[x * 200 + y] == value;
  }
  return count;
}

// Each panel is 96 * 88 = 8448 pixels and the well is 117 * 192 = 22464, which leaves 24640 of
// 64000 free. The single pixels checked at the end lie just outside an edge, where an area one too
// large would show.
TEST(ScreenMaskTest, MarksTheTwoPanelsAndTheWell) {
  BuildScreenMask();
  EXPECT_EQ(CountMask(StatusPanel, 1), 8448);
  EXPECT_EQ(CountMask(ControlsPanel, 1), 8448);
  EXPECT_EQ(CountMask(Well, 1), 22464);
  EXPECT_EQ(CountMask({0, 0, 319, 199}, 0), 24640);
  EXPECT_EQ(CountMask({0, 0, 319, 199}, 1), 8448 + 8448 + 22464);
  EXPECT_FALSE(Masked(96, 0));
  EXPECT_FALSE(Masked(100, 0));
  EXPECT_FALSE(Masked(218, 0));
  EXPECT_FALSE(Masked(223, 0));
  EXPECT_FALSE(Masked(101, 192));
  EXPECT_FALSE(Masked(0, 88));
}

class BackgroundTest : public test::TempDirTest {
 protected:
  // The mask is rebuilt for each test because some tests change it in place.
  void SetUp() override {
    TempDirTest::SetUp();
    BuildScreenMask();
    FillScreen(Before);
  }
  // All five files get the same bytes, so the result does not depend on which one is chosen.
  static void WriteAllPictures(const std::vector<uint8_t>& bytes) {
    for (const char* name : PictureNames) WriteFileBytes(name, bytes);
  }
  // Every pixel: the picture's byte where the mask is free, untouched under the well and panels.
  static void ExpectPictureShown(const std::vector<uint8_t>& bytes) {
    for (int x = 0; x < ScreenWidth; ++x) {
      for (int y = 0; y < ScreenHeight; ++y) {
        // ASSERT ends the helper at the first wrong pixel instead of reporting thousands.
        ASSERT_EQ(Pixel(x, y), Masked(x, y) ? Before : bytes[x * 200 + y]) << x << "," << y;
      }
    }
  }
};

// Bytes that tell every position from its neighbours and never equal Before.
std::vector<uint8_t> Picture(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The next pixel down differs by 1 and the next to the right by 200 % 97 = 6, so a shifted or
  // transposed picture is noticed.
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<uint8_t>(k % 97);
  return bytes;
}

TEST_F(BackgroundTest, PictureFillsTheFreePixelsOnly) {
  const std::vector<uint8_t> bytes = Picture(64000);
  WriteAllPictures(bytes);
  LoadBackground();
  ExpectPictureShown(bytes);
}

// The painting follows the mask as it is at each game, also one changed where it lies.
TEST_F(BackgroundTest, AMaskChangedInPlaceIsFollowed) {
  const std::vector<uint8_t> bytes = Picture(64000);
  WriteAllPictures(bytes);
  LoadBackground();
  ExpectPictureShown(bytes);
  background.ScreenMask[5 * 200 + 7] = 1;     // a free pixel taken
  background.ScreenMask[150 * 200 + 50] = 0;  // one in the well freed
  background.ScreenMask[319 * 200 + 0] = 1;   // the end of a row
  // With the frame back at one value, a picture byte seen after the second load was painted by
  // that load. The freed pixel (150, 50) must now show byte 30050 of the picture.
  FillScreen(Before);
  LoadBackground();
  ExpectPictureShown(bytes);
}

// Byte 199 ends the first column and byte 200 starts the second. Read row by row, they would land
// at (199, 0) and (200, 0) instead.
TEST_F(BackgroundTest, PictureRunsColumnByColumn) {
  std::vector<uint8_t> bytes(64000, 1);
  bytes[0] = 10;
  bytes[199] = 11;
  bytes[200] = 12;
  bytes[63999] = 13;
  WriteAllPictures(bytes);
  std::memset(background.ScreenMask.get(), 0, PictureBytes);  // every pixel free
  LoadBackground();
  EXPECT_EQ(Pixel(0, 0), 10);
  EXPECT_EQ(Pixel(0, 199), 11);
  EXPECT_EQ(Pixel(1, 0), 12);
  EXPECT_EQ(Pixel(319, 199), 13);
  EXPECT_EQ(CountIn({0, 0, 319, 199}, 1), 64000 - 4);
}

TEST_F(BackgroundTest, LongerPictureUsesItsFirst64000Bytes) {
  std::vector<uint8_t> bytes = Picture(64001);
  bytes[64000] = 55;
  WriteAllPictures(bytes);
  LoadBackground();
  ExpectPictureShown(bytes);
}

TEST_F(BackgroundTest, ShortPictureStopsWithReadError) {
  // One byte too few is already an error, and nothing is padded. The pattern accepts any of the
  // five names because the choice varies.
  WriteAllPictures(Picture(63999));
  EXPECT_EXIT(LoadBackground(), ::testing::ExitedWithCode(100),
              "^Runtime error 100 at LoadBackground\\.\n"
              "jewelwell: back[1-5]\\.pic: the file ends inside a record\n$");
}

TEST_F(BackgroundTest, MissingOrReadOnlyPictureGivesBlack) {
  // The missing case has to come first, while the directory is still empty. In both cases the free
  // pixels turn to colour 0 and the game goes on.
  for (bool present : {false, true}) {
    if (present) {
      WriteAllPictures(Picture(64000));
      for (const char* name : PictureNames) ASSERT_EQ(::chmod(name, 0444), 0);
    }
    FillScreen(Before);
    LoadBackground();
    ExpectPictureShown(std::vector<uint8_t>(64000, 0));
  }
}

TEST_F(BackgroundTest, EachOfTheFiveFilesIsChosen) {
  // Each file has its own colour, 70 to 74, so one pixel tells which was chosen. (0, 199) lies
  // below the status panel and is therefore free.
  for (int n = 0; n < 5; ++n) WriteFileBytes(PictureNames[n], std::vector<uint8_t>(64000, 70 + n));
  std::set<int> seen;
  for (int game = 0; game < 100; ++game) {
    LoadBackground();
    const uint8_t shown = Pixel(0, 199);
    ASSERT_GE(shown, 70);
    ASSERT_LE(shown, 74);
    seen.insert(shown);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(ChooseTintTest, RewritesTheRampWithOneOfSixTints) {
  SetVideoMode(GraphicsMode);
  LoadPalette();
  const uint8_t before[3] = {video.Palette[63][0], video.Palette[63][1], video.Palette[63][2]};
  std::set<int> seen;
  for (int game = 0; game < 100; ++game) {
    ChooseTint();
    // Which components follow v; entry 64 is black and 127 is the full colour.
    const int shape = (video.Palette[127][0] == 63) << 2 | (video.Palette[127][1] == 63) << 1 |
                      (video.Palette[127][2] == 63);
    // Bit 2 of shape stands for red, bit 1 for green and bit 0 for blue. With 0b110, entry 74 (v =
    // 10) must be (10, 10, 0).
    for (int v = 0; v < 64; ++v) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(video.Palette[64 + v][c], (shape >> (2 - c) & 1) ? v : 0) << 64 + v;
      }
    }
    seen.insert(shape);
  }
  // The sets with no component and with all three, a grey ramp, must not occur.
  EXPECT_EQ(seen, (std::set<int>{0b100, 0b110, 0b101, 0b010, 0b011, 0b001}));
  // Entries 63 and 128 border the ramp and show that it does not spill over at either end.
  EXPECT_EQ(std::memcmp(video.Palette[63], before, 3), 0);
  EXPECT_EQ(video.Palette[128][0], DefaultVgaPalette[128][0]);
}

}  // namespace
}  // namespace jw
