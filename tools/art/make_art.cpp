// Makes the pictures that come with the installed game, from the game's own tiles and screens:
//   jewelwell_make_art icons DIR          the icon, DIR/SIZExSIZE/apps/jewelwell.png for the
//                                          hicolor sizes 16 to 256
//   jewelwell_make_art web-icons DIR      the web page's icons, DIR/icon-192.png and icon-512.png,
//                                          and DIR/icon-maskable-192.png and -512.png for a
//                                          phone's home screen, which crops them to its own shape
//   jewelwell_make_art screenshot IN OUT  a snapshot of the screen (an indexed PNG), enlarged
//                                          with square pixels for the software centre
// The small sizes show one jewel; the large ones a falling stick of three, as in the game. Each
// tile pixel becomes a square of whole pixels, so the icon stays sharp, centred on transparency;
// a maskable icon is opaque, the well's black, with the whole stick inside the circle in its
// middle that every home screen's crop keeps.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_writer.h"
#include "platform/video.h"
#include "screen/palette.h"

namespace {

constexpr char Program[] = "jewelwell_make_art";
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int WebIconSizes[] = {192, 512};  // what a web app's manifest asks for
// From this size on the icon shows the stick of three jewels; below it one jewel.
constexpr int StickFromSize = 128;
constexpr jw::TileIndex StickJewels[] = {jw::TileJewel3, jw::TileJewel1, jw::TileJewel2};
constexpr jw::TileIndex SingleJewel = jw::TileJewel1;
constexpr int ScreenshotScale = 4;
// A maskable icon's safe zone: the circle of this share of its size, in the middle.
constexpr double MaskableSafeShare = 0.8;
constexpr int TileHeaderBytes = 4;

struct RgbaImage {
  int width, height;
  std::vector<uint8_t> pixels;  // row by row, four bytes each

  RgbaImage(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4, 0) {}
  uint8_t* At(int x, int y) { return &pixels[(size_t(y) * width + x) * 4]; }
};

uint8_t Component8(uint8_t v6) {
  return static_cast<uint8_t>((v6 * 255 + 31) / 63);
}

// Index 0 is the well's black behind a jewel: in the icon it is transparent.
void DrawTile(RgbaImage* image, jw::TileIndex tile, int left, int top, int scale) {
  const uint8_t* pixels = jw::TileSet[tile] + TileHeaderBytes;
  for (int ty = 0; ty < jw::TileHeight; ++ty) {
    for (int tx = 0; tx < jw::TileWidth; ++tx) {
      const uint8_t index = pixels[ty * jw::TileWidth + tx];
      if (index == 0) continue;
      const uint8_t* colour = jw::video.Palette[index];
      for (int y = 0; y < scale; ++y) {
        for (int x = 0; x < scale; ++x) {
          uint8_t* out = image->At(left + tx * scale + x, top + ty * scale + y);
          for (int c = 0; c < 3; ++c) out[c] = Component8(colour[c]);
          out[3] = 255;
        }
      }
    }
  }
}

RgbaImage DrawIcon(int size, bool maskable = false) {
  RgbaImage icon(size, size);
  if (maskable) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        uint8_t* out = icon.At(x, y);
        for (int c = 0; c < 3; ++c) out[c] = Component8(jw::video.Palette[0][c]);
        out[3] = 255;
      }
    }
  }
  const bool stick = size >= StickFromSize;
  const int jewels = stick ? std::size(StickJewels) : 1;
  int scale = std::max(1, std::min(size / jw::TileWidth, size / (jw::TileHeight * jewels)));
  if (maskable) {
    // The stick's corners on the safe circle at most.
    const double diagonal = std::hypot(jw::TileWidth, jw::TileHeight * jewels);
    scale = std::max(1, static_cast<int>(size * MaskableSafeShare / diagonal));
  }
  const int left = (size - jw::TileWidth * scale) / 2;
  int top = (size - jw::TileHeight * scale * jewels) / 2;
  for (int n = 0; n < jewels; ++n) {
    DrawTile(&icon, stick ? StickJewels[n] : SingleJewel, left, top, scale);
    top += jw::TileHeight * scale;
  }
  return icon;
}

bool WritePng(const std::string& path, int width, int height, png_uint_32 format,
              const void* pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  // The encoded image goes to the file through the one file writer, whole or not at all.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr)) {
    std::fprintf(stderr, "%s: cannot encode %s: %s\n", Program, path.c_str(), image.message);
    return false;
  }
  std::vector<uint8_t> bytes(size);
  std::string why;
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr) ||
      !jw::ReplaceFile(path, bytes.data(), size, &why)) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", Program, path.c_str(),
                 why.empty() ? image.message : why.c_str());
    return false;
  }
  return true;
}

int MakeIcons(const std::string& folder) {
  jw::LoadPalette();
  for (const int size : IconSizes) {
    const std::string sized = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path apps = std::filesystem::path(folder) / sized / "apps";
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    if (error) {
      std::fprintf(stderr, "%s: cannot make %s: %s\n", Program, apps.c_str(),
                   error.message().c_str());
      return 1;
    }
    const RgbaImage icon = DrawIcon(size);
    if (!WritePng(apps / "jewelwell.png", size, size, PNG_FORMAT_RGBA, icon.pixels.data())) {
      return 1;
    }
  }
  return 0;
}

int MakeWebIcons(const std::string& folder) {
  jw::LoadPalette();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "%s: cannot make %s: %s\n", Program, folder.c_str(),
                 error.message().c_str());
    return 1;
  }
  for (const int size : WebIconSizes) {
    for (const bool maskable : {false, true}) {
      const RgbaImage icon = DrawIcon(size, maskable);
      const std::string path =
          folder + (maskable ? "/icon-maskable-" : "/icon-") + std::to_string(size) + ".png";
      if (!WritePng(path, size, size, PNG_FORMAT_RGBA, icon.pixels.data())) return 1;
    }
  }
  return 0;
}

int MakeScreenshot(const std::string& in, const std::string& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, in.c_str())) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", Program, in.c_str(), image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> screen(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, screen.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", Program, in.c_str(), image.message);
    return 1;
  }
  const int width = image.width, height = image.height;
  const int bigWidth = width * ScreenshotScale, bigHeight = height * ScreenshotScale;
  std::vector<uint8_t> big(size_t(bigWidth) * bigHeight * 3);
  for (int y = 0; y < bigHeight; ++y) {
    for (int x = 0; x < bigWidth; ++x) {
      const uint8_t* from =
          &screen[(size_t(y / ScreenshotScale) * width + x / ScreenshotScale) * 3];
      std::copy(from, from + 3, &big[(size_t(y) * bigWidth + x) * 3]);
    }
  }
  return WritePng(out, bigWidth, bigHeight, PNG_FORMAT_RGB, big.data()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "icons" && argc == 3) return MakeIcons(argv[2]);
  if (command == "web-icons" && argc == 3) return MakeWebIcons(argv[2]);
  if (command == "screenshot" && argc == 4) return MakeScreenshot(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: %s icons DIR\n"
               "       %s web-icons DIR\n"
               "       %s screenshot SNAPSHOT.png OUT.png\n",
               Program, Program, Program);
  return 2;
}
