// The page's PNG reader (the browser inflates, InflatedPng does the rest) gives the RGBA rows
// that libpng gives the picture tool, for every kind of PNG: each colour type and bit depth,
// transparency, interlacing, and each row filter.
#include "picture/inflated_png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/png_io.h"

namespace jw::pic {
namespace {

// Builds small PNG files in memory with libpng, then decodes each by two paths and compares the
// pixels. DecodePng gives the expected image; the other path splits the file into chunks, inflates
// the joined IDAT data with zlib and passes it to InflatedPng in Begin, Feed, Finish order.
// InflatedPng hands its rows to a Collect, whose image is what gets compared. A second test gives
// InflatedPng headers and row bytes it must refuse, and checks the exact messages.
struct Kind {
  int colourType, bitDepth;
  // Transparency asks for a tRNS chunk, which PNG forbids for the colour types that have an alpha
  // channel, so it must stay false for those.
  bool transparency, interlaced;
};

// libpng calls this for each piece of output. The io pointer is the vector given to
// png_set_write_fn, so the pieces join up there in file order.
void Append(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// A width x height PNG of the kind, its samples a pattern that gives every filter work.
std::vector<uint8_t> MakePng(const Kind& kind, int width, int height, int filters) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test picture";
    return {};
  }
  png_set_write_fn(png, &file, Append, nullptr);
  png_set_IHDR(png, info, width, height, kind.bitDepth, kind.colourType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A single filter flag forces that filter on the rows; PNG_ALL_FILTERS leaves the choice to
  // libpng row by row, so one file can mix them.
  png_set_filter(png, 0, filters);
  // One entry for each index the depth can hold: 4 for depth 2, 256 for depth 8. The cap keeps
  // depth 16, which has no palette, at 256 as well.
  std::vector<png_color> palette(1 << std::min(kind.bitDepth, 8));
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * i)};
  }
  if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), int(palette.size()) - 1);  // the last index is past it
  }
  png_byte alphas[3] = {0, 90, 200};
  png_color_16 key{};
  key.gray = 1;
  key.red = 3, key.green = 5, key.blue = 7;
  // A palette picture takes the three alphas, for its first three entries; grey and RGB take the
  // key instead. The palette must therefore have three entries or more: depth 2 has exactly 4 - 1
  // = 3, while depth 1 has a single one and can't be combined with transparency.
  if (kind.transparency) png_set_tRNS(png, info, alphas, 3, &key);
  const int channels = png_get_channels(png, info);
  // Rounded up to whole bytes: 13 grey pixels of 1 bit need (13 + 7) / 8 = 2 bytes, 13 RGB pixels
  // of 16 bits need 78.
  const size_t rowBytes = (size_t(width) * channels * kind.bitDepth + 7) / 8;
  std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(rowBytes));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) {
    // The pattern is laid over packed bytes, not pixels, so at depth 1 one byte sets eight pixels.
    for (size_t i = 0; i < rowBytes; ++i) {
      // Smooth runs, steps and noise, and now and then the transparent key.
      rows[y][i] = uint8_t((i * 7 + y * 13) % 29 == 0 ? 0 : (i * y + (i ^ y) * 3 + y / 2));
      // Samples are stored high byte first, so an even i is a high byte. Clearing it leaves a
      // value below 256, the range the key's small numbers lie in.
      if (kind.bitDepth == 16 && i % 2 == 0 && (i + y) % 5 == 0) rows[y][i] = 0;
    }
    pointers.push_back(rows[y].data());
  }
  png_write_info(png, info);
  // The rows are given whole even for an interlaced file; png_write_image makes the seven passes
  // from them itself.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

class Collect : public PngRows {
 public:
  RgbaImage image;
  void Start(int width, int height) override {
    image.width = width;
    image.height = height;
    // Zero filled, so a row that is never delivered stays transparent black and shows up in the
    // comparison.
    image.pixels.assign(size_t(width) * height * 4, 0);
  }
  // Needs Start first, which sizes the buffer, and y below the height. Rows may come in any order,
  // since each goes to its own place.
  void Row(int y, const uint8_t* rgba) override {
    std::memcpy(&image.pixels[size_t(y) * image.width * 4], rgba, size_t(image.width) * 4);
  }
};

// PNG numbers are big-endian: 0, 0, 0, 13 gives 13. All four bytes from at must exist.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

// What the page does: the chunks read, the IDAT data inflated, the rest by InflatedPng, with
// the inflated bytes coming in pieces of step bytes.
RgbaImage ReadAsThePageDoes(const std::vector<uint8_t>& file, size_t step) {
  PngHeader header;
  std::vector<uint8_t> palette, transparency, compressed;
  // Starts after the 8-byte signature. A chunk is 12 bytes besides its data: length, type and
  // checksum. The 13-byte IHDR at 8 thus puts the next chunk at 8 + 12 + 13 = 33. The checksum is
  // stepped over, not compared.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = Word(file, at);
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const uint8_t* data = &file[at + 8];
    if (type == "IHDR") {
      header.width = Word(file, at + 8);
      header.height = Word(file, at + 12);
      header.bitDepth = data[8];
      header.colourType = data[9];
      header.compression = data[10];
      header.filter = data[11];
      header.interlace = data[12];
    } else if (type == "PLTE") {
      palette.assign(data, data + length);
    } else if (type == "tRNS") {
      transparency.assign(data, data + length);
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      compressed.insert(compressed.end(), data, data + length);
    }
    at += 12 + length;
  }
  Collect rows;
  InflatedPng png;
  std::string why;
  EXPECT_TRUE(png.Begin(header, palette, transparency, "test.png", &rows, &why)) << why;
  z_stream z{};
  inflateInit(&z);
  z.next_in = compressed.data();
  z.avail_in = uInt(compressed.size());
  std::vector<uint8_t> out(step);
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    status = inflate(&z, Z_NO_FLUSH);
    // Fed before the status is looked at again, because the call that returns Z_STREAM_END can
    // still bring the last bytes. It can also bring none, when only the stream's end was left to
    // read, so Feed must accept an empty piece.
    EXPECT_TRUE(png.Feed(out.data(), out.size() - z.avail_out, &why)) << why;
  }
  inflateEnd(&z);
  EXPECT_EQ(status, Z_STREAM_END);
  EXPECT_TRUE(png.Finish(&why)) << why;
  return rows.image;
}

TEST(InflatedPng, GivesLibpngsRowsForEveryKindOfPng) {
  const Kind kinds[] = {
      {PNG_COLOR_TYPE_GRAY, 1, false, false},       {PNG_COLOR_TYPE_GRAY, 2, true, false},
      {PNG_COLOR_TYPE_GRAY, 4, false, true},        {PNG_COLOR_TYPE_GRAY, 8, true, false},
      {PNG_COLOR_TYPE_GRAY, 16, true, true},        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, true}, {PNG_COLOR_TYPE_RGB, 8, true, false},
      {PNG_COLOR_TYPE_RGB, 16, false, false},       {PNG_COLOR_TYPE_RGB, 16, true, true},
      {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},   {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
      {PNG_COLOR_TYPE_PALETTE, 1, false, false},    {PNG_COLOR_TYPE_PALETTE, 2, true, true},
      {PNG_COLOR_TYPE_PALETTE, 4, true, false},     {PNG_COLOR_TYPE_PALETTE, 8, true, true},
  };
  for (const Kind& kind : kinds) {
    // At 13 wide the low depths end in a partly used byte; at 1x1 an interlaced picture has pixels
    // in only the first of its seven passes; at 40 wide a 1-bit row fills exactly 5 bytes.
    for (const auto& [width, height] : {std::pair{13, 9}, std::pair{1, 1}, std::pair{40, 17}}) {
      SCOPED_TRACE("colour type " + std::to_string(kind.colourType) + ", depth " +
                   std::to_string(kind.bitDepth) + (kind.transparency ? ", tRNS" : "") +
                   (kind.interlaced ? ", interlaced" : "") + ", " + std::to_string(width) + "x" +
                   std::to_string(height));
      for (const int filters : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                PNG_FILTER_PAETH, PNG_ALL_FILTERS}) {
        const std::vector<uint8_t> file = MakePng(kind, width, height, filters);
        const RgbaImage expected = DecodePng(file, "test.png");
        // Pieces of 1 and 7 bytes cut rows at awkward places, even between a filter byte and its
        // samples. With 4096, a 13x9 RGBA picture of 16 bits (9 x 105 = 945 bytes) comes in one
        // piece, a 40x17 one (17 x 321 = 5457) in two.
        for (const size_t step : {size_t{1}, size_t{7}, size_t{4096}}) {
          const RgbaImage mine = ReadAsThePageDoes(file, step);
          ASSERT_EQ(mine.width, expected.width);
          ASSERT_EQ(mine.height, expected.height);
          ASSERT_EQ(mine.pixels, expected.pixels)
              << "filters " << filters << ", in pieces of " << step;
        }
      }
    }
  }
}

TEST(InflatedPng, RefusesWhatTheToolRefuses) {
  Collect rows;
  std::string why;
  // The first two cases are one pixel over the limit for a side. The third has sides well within
  // it, but 10000 x 10000 = 100000000 pixels is over the total allowed for an interlaced picture.
  const struct {
    PngHeader header;
    const char* why;
  } refused[] = {
      {{1'000'001, 10, 8, 2},
       "x.png: 1000001x10 pixels is larger than jewelwell-pic reads "
       "(1000000 pixels a side)"},
      {{10, 1'000'001, 8, 2},
       "x.png: 10x1000001 pixels is larger than jewelwell-pic reads "
       "(1000000 pixels a side)"},
      {{10000, 10000, 8, 2, 0, 0, 1},
       "x.png: 10000x10000 pixels, interlaced, is larger than jewelwell-pic reads (67108864 "
       "pixels in all); saved without interlacing it can be read"},
      {{4, 4, 3, 2}, "x.png: unreadable PNG file (Invalid bit depth in IHDR)"},
      {{4, 4, 8, 3}, "x.png: unreadable PNG file (Missing PLTE before IDAT)"},
      {{0, 4, 8, 0}, "x.png: unreadable PNG file (Image width or height is zero in IHDR)"},
  };
  for (const auto& c : refused) {
    InflatedPng png;
    // The empty palette is what makes the colour type 3 case fail; the others are refused for
    // their header alone.
    EXPECT_FALSE(png.Begin(c.header, {}, {}, "x.png", &rows, &why));
    EXPECT_EQ(why, c.why);
  }
  // A row whose filter is not one of the five, and image data that ends early.
  const PngHeader small{2, 2, 8, 0};
  InflatedPng png;
  ASSERT_TRUE(png.Begin(small, {}, {}, "x.png", &rows, &why));
  // Each row of this 2x2 grey picture is a filter byte and two samples. The first row is good, the
  // second starts with 9, and PNG's filters run from 0 to 4.
  const uint8_t rowsWithBadFilter[] = {0, 1, 2, 9, 3, 4};
  EXPECT_FALSE(png.Feed(rowsWithBadFilter, sizeof rowsWithBadFilter, &why));
  EXPECT_EQ(why, "x.png: unreadable PNG file (bad adaptive filter value)");
  InflatedPng shortOne;
  ASSERT_TRUE(shortOne.Begin(small, {}, {}, "x.png", &rows, &why));
  const uint8_t oneRow[] = {0, 1, 2};
  // Three of the six bytes are no error yet, as more could follow; only Finish can tell that the
  // data ended early.
  EXPECT_TRUE(shortOne.Feed(oneRow, sizeof oneRow, &why));
  EXPECT_FALSE(shortOne.Finish(&why));
  EXPECT_EQ(why, "x.png: truncated PNG file");
}

}  // namespace
}  // namespace jw::pic
