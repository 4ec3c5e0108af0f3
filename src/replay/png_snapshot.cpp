#include "replay/png_snapshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/file_writer.h"
#include "platform/messages.h"
#include "platform/video.h"

namespace jw {

namespace {

constexpr int PaletteSize = 256;
// Far more than a 320x200 indexed PNG takes even stored without compression.
constexpr uint64_t MaxSnapshotBytes = 16 << 20;

// libpng reports errors by calling this and never expects it to return. Only plain data lives
// in the frames that the jump crosses.
struct PngFailure {
  std::jmp_buf jump;
  char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(failure->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Writes the PNG into an open file; false with failure->message set on a libpng error.
bool EncodePng(std::FILE* out, const uint8_t* frame, const png_color* colours,
               PngFailure* failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  png_bytep rows[ScreenHeight];
  if (setjmp(failure->jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (info == nullptr) png_error(png, "out of memory");
  png_init_io(png, out);
  png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, PaletteSize);
  for (int y = 0; y < ScreenHeight; ++y) {
    rows[y] = const_cast<png_bytep>(frame + y * ScreenWidth);
  }
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Reads a 320x200 8-bit indexed PNG from an open file.
bool DecodePng(std::FILE* in, uint8_t* indices, png_color* colours, int* colourCount,
               PngFailure* failure) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (setjmp(failure->jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (info == nullptr) png_error(png, "out of memory");
  png_init_io(png, in);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != ScreenWidth ||
      png_get_image_height(png, info) != ScreenHeight || png_get_bit_depth(png, info) != 8 ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_error(png, "not a 320x200 8-bit indexed picture");
  }
  png_colorp plte = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &plte, &count) == 0) png_error(png, "no palette");
  *colourCount = count;
  std::memcpy(colours, plte, sizeof(png_color) * count);
  for (int y = 0; y < ScreenHeight; ++y) png_read_row(png, indices + y * ScreenWidth, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool WritePngSnapshot(const std::string& path, const uint8_t* frame, const uint8_t (*palette)[3],
                      std::string* error) {
  png_color colours[PaletteSize];
  for (int i = 0; i < PaletteSize; ++i) {
    colours[i] = {Component8(palette[i][0]), Component8(palette[i][1]), Component8(palette[i][2])};
  }

  FileWriter writer;
  std::string why;
  int number = 0;
  if (!writer.Open(path, &why, &number)) {
    SetError(error, Printable(path) + ": " + why);
    return false;
  }
  std::FILE* out = ::fdopen(::dup(writer.Fd()), "wb");
  if (out == nullptr) {
    SetError(error, Printable(path) + ": " + std::strerror(errno));
    return false;
  }
  PngFailure failure{};
  bool ok = EncodePng(out, frame, colours, &failure);
  why = failure.message;
  if (ok && std::fflush(out) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && !writer.Commit(/*sync=*/false, &why, &number)) ok = false;
  if (!ok) SetError(error, Printable(path) + ": " + why);
  return ok;
}

bool ReadPngSnapshot(const std::string& path, std::vector<uint8_t>* indices,
                     std::array<std::array<uint8_t, 3>, 256>* palette8, std::string* error) {
  // A picture of the screen is small: a file larger than any such PNG, or one that is not a
  // plain file, is refused by its size before anything is read.
  struct stat info;
  std::string why;
  const int fd = OpenPlainFile(path, &info, &why);
  if (fd < 0) {
    SetError(error, Printable(path) + ": " + why);
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) > MaxSnapshotBytes) {
    SetError(error, Printable(path) + ": larger than any snapshot (" +
                        std::to_string(MaxSnapshotBytes) + " bytes)");
    ::close(fd);
    return false;
  }
  std::FILE* in = ::fdopen(fd, "rb");
  if (in == nullptr) {
    SetError(error, Printable(path) + ": " + std::strerror(errno));
    ::close(fd);
    return false;
  }
  std::vector<uint8_t> pixels(ScreenBytes);
  png_color colours[PaletteSize] = {};
  int count = 0;
  PngFailure failure{};
  const bool ok = DecodePng(in, pixels.data(), colours, &count, &failure);
  std::fclose(in);
  if (!ok) {
    SetError(error, Printable(path) + ": " + failure.message);
    return false;
  }
  if (indices != nullptr) *indices = std::move(pixels);
  if (palette8 != nullptr) {
    for (int i = 0; i < PaletteSize; ++i) {
      (*palette8)[i] =
          i < count ? std::array<uint8_t, 3>{colours[i].red, colours[i].green, colours[i].blue}
                    : std::array<uint8_t, 3>{0, 0, 0};
    }
  }
  return true;
}

}  // namespace jw
