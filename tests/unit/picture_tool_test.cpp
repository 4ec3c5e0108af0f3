/*
 * Checks the picture tool's commands and the conversion code beneath them. PNGs built in memory by
 * libpng, or row by row on disk, go through import to a raw picture of one byte per pixel, which
 * export turns back into a PNG. The command tests call the tool in process through one fixture,
 * which keeps the exit code and both output streams, and then read the files it wrote. The other
 * tests call the mask, dither and colour functions directly. Shades are worked out independently
 * here as steps on the 64 to 127 ramp, so both directions are held to the same numbers.
 */
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include "pic/commands.h"
#include "picture/convert.h"
#include "picture/picture.h"
#include "picture/png_io.h"
#include "screen/background.h"
#include "support/temp_dir.h"

namespace jw::pic {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

// A PNG of the given libpng simplified format, written by libpng itself.
std::vector<uint8_t> MakePng(int width, int height, png_uint_32 format, const void* pixels,
                             const void* colourMap = nullptr, int colours = 0) {
  // For a colour-mapped format the pixels are indices, the map holds the colours and the last
  // argument counts its entries; the other formats leave those two at their defaults.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colours;
  png_alloc_size_t size = 0;
  // Given a null buffer, libpng writes nothing and only reports the bytes needed, so the first
  // call sizes the vector and the second fills it. The row stride of 0 means rows are packed
  // without padding.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colourMap));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colourMap));
  return bytes;
}

std::vector<uint8_t> MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba) {
  return MakePng(width, height, PNG_FORMAT_RGBA, rgba.data());
}

// Turns a luma from 0 to 1 into the nearest ramp byte. For a grey of 128, 128 / 255 * 63 is 31.6,
// which rounds to 32 and gives byte 96.
int RampIndex(float luma) {
  return RampFirst + int(std::lround(luma * RampSteps));
}

class PictureToolTest : public test::TempDirTest {
 protected:
  // Each call replaces both output strings, so a test must check them before it runs the tool
  // again.
  int Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = RunPicTool(args, out, err);
    out_ = out.str();
    err_ = err.str();
    return code;
  }

  std::string out_, err_;
};

// The tool's copy of the mask is the game's own.
TEST(PictureMask, IsTheGamesScreenMask) {
  // The game's mask table has to be built before the loop reads it.
  jw::BuildScreenMask();
  int free = 0;
  for (int x = 0; x < ScreenWidth; ++x) {
    for (int y = 0; y < ScreenHeight; ++y) {
      ASSERT_EQ(InScreenMask(x, y), jw::background.ScreenMask[PictureIndex(x, y)] == 1)
          << x << "," << y;
      // Adds 1 for each pixel the panels leave free, so that the total can be held against the
      // constant the tool reports.
      free += !InScreenMask(x, y);
    }
  }
  EXPECT_EQ(free, ShownBytes);
}

// A black screen with white pixels at two corners lands column by column in the file, and
// comes back out at the same places; the mask blacks out the one on the status panel.
TEST_F(PictureToolTest, StoresPixelsColumnByColumn) {
  std::vector<uint8_t> rgba(size_t(PictureBytes) * 4, 0);
  // Every pixel is made opaque first, because setWhite writes only the three colour bytes: white
  // at alpha 0 would blend into the black and vanish.
  for (int i = 3; i < PictureBytes * 4; i += 4) rgba[i] = 255;
  auto setWhite = [&](int x, int y) { std::fill_n(&rgba[(y * ScreenWidth + x) * 4], 3, 255); };
  setWhite(3, 1);
  setWhite(319, 199);
  WriteFileBytes("in.png", MakeRgbaPng(ScreenWidth, ScreenHeight, rgba));

  ASSERT_EQ(Run({"import", "in.png", "out.pic"}), ExitOk) << err_;
  std::vector<uint8_t> picture = ReadFileBytes("out.pic");
  ASSERT_EQ(picture.size(), size_t(PictureBytes));
  // The file keeps whole columns of 200 bytes, so pixel (x, y) is at x * 200 + y: (3, 1) is byte
  // 601, and (319, 199) is 319 * 200 + 199 = 63999, the last one.
  EXPECT_EQ(picture[3 * 200 + 1], RampLast);
  EXPECT_EQ(picture[63999], RampLast);
  EXPECT_EQ(std::count(picture.begin(), picture.end(), RampFirst), PictureBytes - 2);

  ASSERT_EQ(Run({"export", "out.pic", "out.png", "--tint", "5", "--mask"}), ExitOk) << err_;
  RgbaImage shown = ReadPng("out.png");
  ASSERT_EQ(shown.width, ScreenWidth);
  ASSERT_EQ(shown.height, ScreenHeight);
  EXPECT_EQ(std::vector<uint8_t>(shown.At(319, 199), shown.At(319, 199) + 4),
            (std::vector<uint8_t>{0, 255, 255, 255}));
  // Blue is the channel to look at: tint 5 shows white as 0, 255, 255, so red would be 0 even if
  // the mask had not blacked the pixel out.
  EXPECT_EQ(shown.At(3, 1)[2], 0);
}

// A 4x2 image covers the screen at 100 times its size, with 40 pixels cut off left and right;
// its pixels come back in the tint at their places, transparency over black.
TEST_F(PictureToolTest, ImportThenExportShowsTheImageInTheTint) {
  const std::vector<uint8_t> rgba = {
      0,   0, 0, 255, 85, 85,  85, 255, 170, 170, 170, 255, 255, 255, 255, 255,
      255, 0, 0, 255, 0,  255, 0,  255, 0,   0,   255, 255, 255, 255, 255, 128,
  };
  // The lumas expected of the eight pixels: greys divided by 255, then the weights of pure red,
  // green and blue, then white at alpha 128 over black, which leaves 128 / 255.
  const float luma[8] = {0, 1 / 3.0f, 2 / 3.0f, 1, 0.2126f, 0.7152f, 0.0722f, 128 / 255.0f};
  WriteFileBytes("in.png", MakeRgbaPng(4, 2, rgba));
  ASSERT_EQ(Run({"import", "in.png", "out.pic"}), ExitOk) << err_;
  ASSERT_EQ(Run({"export", "out.pic", "out.png", "--tint=4"}), ExitOk) << err_;

  std::vector<uint8_t> picture = ReadFileBytes("out.pic");
  RgbaImage shown = ReadPng("out.png");
  for (int i = 0; i < 8; ++i) {
    // At 100 times its size the image is 400 wide and loses 40 on the left, so source column i has
    // its centre at i * 100 + 50 - 40. No rows are cut, so the centres are at y 50 and 150.
    int x = (i % 4) * 100 + 10, y = (i / 4) * 100 + 50;  // by the source pixel's centre
    int index = picture[PictureIndex(x, y)];
    // The stored shade may be one step off the computed one, but the green exported must match
    // exactly the shade that was stored.
    EXPECT_NEAR(index, RampIndex(luma[i]), 1) << "source pixel " << i;
    EXPECT_EQ(shown.At(x, y)[1], EightBit(index - RampFirst));
    // Tint 4 is pure green, so red and blue must both be 0 at any shade.
    EXPECT_EQ(shown.At(x, y)[0] + shown.At(x, y)[2], 0);
  }
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    files.insert(entry.path().filename().string());
  }
  // The whole folder is compared, so a temporary file left behind by either command would fail
  // here.
  EXPECT_EQ(files, (std::set<std::string>{"in.png", "out.pic", "out.png"}));
}

// Every kind of PNG comes in as the same shades: grey, grey with alpha, colour, colour with
// alpha, palettes with and without transparency, and 16-bit samples.
TEST_F(PictureToolTest, ReadsEveryKindOfPng) {
  const uint8_t grey[4] = {128, 128, 128, 128};
  const uint8_t greyAlpha[8] = {255, 128, 255, 128, 255, 128, 255, 128};
  const uint8_t rgb[12] = {200, 100, 50, 200, 100, 50, 200, 100, 50, 200, 100, 50};
  const uint8_t rgba[16] = {255, 255, 255, 128, 255, 255, 255, 128,
                            255, 255, 255, 128, 255, 255, 255, 128};
  // Entry 1 is used throughout while entry 0 is black, so a reader that took the first entry, or
  // the index itself as a grey, would come out too dark.
  const uint8_t indices[4] = {1, 1, 1, 1};
  const uint8_t rgbMap[6] = {0, 0, 0, 200, 100, 50};
  const uint8_t rgbaMap[8] = {0, 0, 0, 255, 255, 255, 255, 128};
  // 32896 is 128 * 257, and 65535 is 255 * 257, so this 16-bit sample is the same fraction of
  // white as an 8-bit 128.
  const uint16_t deep[4] = {32896, 32896, 32896, 32896};
  const int half = RampIndex(128 / 255.0f);
  // The weighted sum is 117.65, which over 255 and times 63 is 29.07, so the byte expected is 64 +
  // 29 = 93.
  const int orange = RampIndex((0.2126f * 200 + 0.7152f * 100 + 0.0722f * 50) / 255);
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    int expected;
  } cases[] = {
      {"grey", MakePng(2, 2, PNG_FORMAT_GRAY, grey), half},
      {"grey+alpha", MakePng(2, 2, PNG_FORMAT_GA, greyAlpha), half},
      {"rgb", MakePng(2, 2, PNG_FORMAT_RGB, rgb), orange},
      {"rgba", MakePng(2, 2, PNG_FORMAT_RGBA, rgba), half},
      {"palette", MakePng(2, 2, PNG_FORMAT_RGB_COLORMAP, indices, rgbMap, 2), orange},
      {"palette+tRNS", MakePng(2, 2, PNG_FORMAT_RGBA_COLORMAP, indices, rgbaMap, 2), half},
      {"16-bit grey", MakePng(2, 2, PNG_FORMAT_LINEAR_Y, deep), half},
  };
  for (const Case& c : cases) {
    Picture picture = ImportImage(DecodePng(c.png, c.name), false);
    // Each source has a single colour, so scaling cannot blend in another shade and all 64000
    // bytes must be equal.
    EXPECT_EQ(std::count(picture.begin(), picture.end(), c.expected), PictureBytes) << c.name;
  }
}

TEST(PictureDither, MixesTheTwoNearestShades) {
  // A luma of 31.25 steps lies between bytes 95 and 96. Rounding sends it all to 95, while
  // dithering gives 96 to one pixel in four: 16000 of them, against 48000 at 95.
  const float between = (31 + 0.25f) / RampSteps;  // a quarter of the way from 95 to 96
  Picture rounded = LumaToPicture(std::vector<float>(PictureBytes, between), false);
  Picture dithered = LumaToPicture(std::vector<float>(PictureBytes, between), true);
  EXPECT_EQ(std::count(rounded.begin(), rounded.end(), 95), PictureBytes);
  // Multiplying the counts instead of dividing the total keeps the comparison exact in whole
  // numbers.
  EXPECT_EQ(std::count(dithered.begin(), dithered.end(), 95) * 4, PictureBytes * 3);
  EXPECT_EQ(std::count(dithered.begin(), dithered.end(), 96) * 4, PictureBytes);
}

TEST_F(PictureToolTest, BadInputsFailWithOneLine) {
  std::vector<uint8_t> png = EncodePngRgb(16, 16, std::vector<uint8_t>(16 * 16 * 3, 99));
  WriteFileBytes("good.png", png);
  WriteFileBytes("text.png", {'h', 'e', 'l', 'l', 'o', '\n'});
  // The first half of a valid PNG has a good signature, so it gets past the check that text.png
  // fails and is reported as truncated instead.
  WriteFileBytes("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
  WriteFileBytes("short.pic", std::vector<uint8_t>(PictureBytes - 1, RampFirst));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"import", "missing.png", "out.pic"}, "cannot open missing.png: No such file"},
      {{"import", "text.png", "out.pic"}, "text.png is not a PNG file"},
      {{"import", "cut.png", "out.pic"}, "cut.png: truncated PNG file"},
      {{"export", "missing.pic", "out.png"}, "cannot open missing.pic"},
      {{"export", "short.pic", "out.png"}, "short.pic: 63999 bytes, shorter than 64000"},
      {{"import", "good.png", "no/such/out.pic"}, "cannot write no/such/out.pic: No such file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), ExitFailed) << c.args[1];
    // Only the start of the message is compared; the newline count below makes sure nothing
    // follows on a second line.
    EXPECT_TRUE(err_.starts_with("jewelwell-pic: " + c.message)) << err_;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    // The third argument is the output path, and a command that fails must not leave a file there.
    EXPECT_FALSE(std::filesystem::exists(c.args[2]));
  }
}

TEST_F(PictureToolTest, UsageErrorsPrintTheUsage) {
  const std::vector<std::string> cases[] = {
      {},
      {"convert", "a.png", "b.pic"},
      {"import", "a.png"},
      {"check", "a.pic", "b.pic"},
      {"import", "a.png", "b.pic", "--mask"},
      {"export", "a.pic", "b.png", "--tint", "7"},
      {"export", "a.pic", "b.png", "--tint"},
      {"--version", "extra"},
  };
  for (const auto& args : cases) {
    // None of the named files exist, so getting the usage code rather than the failure code shows
    // that arguments are judged before a file is opened.
    EXPECT_EQ(Run(args), ExitUsage) << (args.empty() ? "" : args[0]);
    EXPECT_NE(err_.find("usage: jewelwell-pic import"), std::string::npos);
  }
  EXPECT_EQ(Run({"--help"}), ExitOk);
  // Help that was asked for goes to standard output and succeeds, whereas the usage after an error
  // goes to the error stream.
  EXPECT_NE(out_.find("usage: jewelwell-pic"), std::string::npos);
}

TEST_F(PictureToolTest, CheckTellsWhatTheGameMakesOfTheFile) {
  // One vector serves all three files, cut down between writes from 64100 bytes to 64000 and then
  // 63999. The two odd bytes are among those kept, so the exact file counts 2 in all but only 1
  // where the picture shows.
  std::vector<uint8_t> picture(PictureBytes + 100, RampLast);
  picture[PictureIndex(0, 0)] = 5;      // under the status panel
  picture[PictureIndex(0, 199)] = 200;  // shown
  WriteFileBytes("long.pic", picture);
  picture.resize(PictureBytes);
  WriteFileBytes("exact.pic", picture);
  picture.pop_back();
  WriteFileBytes("short.pic", picture);

  EXPECT_EQ(Run({"check", "exact.pic"}), ExitOk);
  EXPECT_EQ(out_,
            "exact.pic: 64000 bytes\nshown: exactly 64000 bytes\n"
            "outside 64..127, so not tinted: 1 of the 24640 shown bytes, 2 of all 64000\n");
  EXPECT_EQ(Run({"check", "long.pic"}), ExitOk);
  EXPECT_NE(out_.find("shown: the 100 bytes past 64000 are ignored"), std::string::npos);
  EXPECT_EQ(Run({"check", "short.pic"}), ExitFailed);
  // The verdict on a short file is the command's result, so it is printed on standard output even
  // though the exit code reports failure.
  EXPECT_NE(out_.find("not shown: shorter than 64000 bytes, the game stops with error 100"),
            std::string::npos);
}

// Byte 127 gives the full tint and 64 gives black. Byte 95 is 31 of the 63 steps, so tint 6 shows
// it as blue 125. The bytes outside 64 to 127 are listed with their own colours.
TEST(PictureColours, ShowsTheTintAndTheFixedEntries) {
  struct Case {
    int tint, index;
    Rgb expected;  // 8-bit
  } cases[] = {
      {1, 127, {255, 0, 0}},    {2, 127, {255, 255, 0}}, {3, 127, {255, 0, 255}},
      {4, 127, {0, 255, 0}},    {5, 127, {0, 255, 255}}, {6, 95, {0, 0, 125}},
      {3, 64, {0, 0, 0}},       {6, 1, {61, 0, 0}},      {2, 29, {0, 121, 0}},
      {4, 31, {255, 255, 255}}, {1, 33, {65, 0, 255}},   {5, 45, {190, 255, 0}},
      {1, 128, {57, 57, 113}},  {1, 247, {45, 49, 65}},  {1, 255, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The whole picture has one value, so its first pixel is enough. That corner lies under the
    // status panel, so its colour can be seen only because no mask is applied.
    Picture picture(PictureBytes, uint8_t(c.index));
    std::vector<uint8_t> rgb = PictureToRgb(picture, c.tint, false);
    EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), c.expected) << c.tint << " " << c.index;
  }
}

// The five pictures that ship: whole screens of ramp shades, all of them used, with detail in
// the two free areas below the panels.
TEST(ShippedPictures, UseTheWholeRampWithDetailWhereShown) {
  for (int n = 1; n <= 5; ++n) {
    std::string name = std::string(JEWELWELL_PICTURES_DIR) + "/back" + std::to_string(n) + ".pic";
    std::vector<uint8_t> picture = ReadFileBytes(name);
    ASSERT_EQ(picture.size(), size_t(PictureBytes)) << name;
    std::set<int> all(picture.begin(), picture.end());
    // With 64 different values, a lowest of 64 and a highest of 127, no shade of the ramp can be
    // missing and no byte can lie outside it.
    EXPECT_EQ(all.size(), size_t(RampSteps + 1)) << name;
    EXPECT_EQ(*all.begin(), RampFirst) << name;
    EXPECT_EQ(*all.rbegin(), RampLast) << name;
    // Each free area is 96 wide and runs from row 88 to the bottom; at least half the ramp's 64
    // shades must appear in each.
    for (int left : {0, 224}) {
      std::set<int> shades;
      for (int x = left; x < left + 96; ++x) {
        for (int y = 88; y < ScreenHeight; ++y) shades.insert(picture[PictureIndex(x, y)]);
      }
      EXPECT_GE(shades.size(), 32u) << name << " below the panel at x " << left;
    }
  }
}

}  // namespace
}  // namespace jw::pic

namespace jw::pic {
namespace {

// A grey PNG written row by row, black on the left half and white on the right, never held
// whole.
void WriteHalvesPng(const char* path, uint32_t width, uint32_t height) {
  std::FILE* file = std::fopen(path, "wb");
  // In a helper this assertion returns only from the helper, so the calling test carries on and
  // fails at its own checks.
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // libpng's own default limit is a million pixels a side, which would refuse to write the picture
  // one pixel wider than that.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  // The lightest compression keeps the time down: the 17000 square is 289 million bytes of pixels.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(width, 0);
  std::fill(row.begin() + width / 2, row.end(), 255);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// The peak memory of the whole process so far, which Linux gives in kilobytes. It never falls, so
// a difference between two readings shows only growth beyond the earlier peak.
long MaxResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Larger than a picture the tool could hold whole (17000x17000 RGBA is 1.1 GB): read row by
// row, it takes a few megabytes, and comes out right.
TEST_F(PictureToolTest, ImportsAHugePngRowByRow) {
  constexpr uint32_t Side = 17000;
  WriteHalvesPng("huge.png", Side, Side);
  // Read after the PNG is written, so that the writer's own memory is not counted as the import's.
  const long before = MaxResidentKb();
  ASSERT_EQ(Run({"import", "huge.png", "huge.pic"}), ExitOk) << err_;
  // The bound of 200 MB is less than the 289 MB the pixels would take even at one grey byte each.
  EXPECT_LT(MaxResidentKb() - before, 200 * 1024) << "kilobytes more at the peak";
  const std::vector<uint8_t> picture = ReadFileBytes("huge.pic");
  ASSERT_EQ(picture.size(), size_t(PictureBytes));
  // The square is scaled to 320 wide with rows cut off above and below, so the halves meet at x
  // 160 and these two points lie well inside black and white.
  EXPECT_EQ(picture[PictureIndex(10, 100)], RampFirst);
  EXPECT_EQ(picture[PictureIndex(310, 100)], RampLast);
}

// Beyond what the tool reads, the message gives the picture's size and the limit.
TEST_F(PictureToolTest, TooLargeAPngSaysItsSizeAndTheLimit) {
  // One pixel over the limit in width, but only two rows, so the file stays small.
  WriteHalvesPng("wide.png", MaxPngSide + 1, 2);
  EXPECT_EQ(Run({"import", "wide.png", "wide.pic"}), ExitFailed);
  EXPECT_EQ(err_,
            "jewelwell-pic: wide.png: 1000001x2 pixels is larger than jewelwell-pic reads "
            "(1000000 pixels a side)\n");
  EXPECT_FALSE(std::filesystem::exists("wide.pic"));
}

}  // namespace
}  // namespace jw::pic
