/*
 * Converts between a screen of palette indices and an indexed PNG file. Both public functions
 * first obtain the libpng table, then open the file, wrap its descriptor in a stdio stream and
 * pass that to EncodePng or DecodePng. A libpng error leaves those helpers by longjmp through a
 * PngFailure that the caller owns, and comes back as false plus a message. The public functions
 * close the stream either way and put the printable path in front of the reason. Writing ends with
 * FileWriter's Commit, which runs only if every earlier step succeeded.
 */
#include "replay/png_snapshot.h"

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
#include "replay/png_library.h"

namespace jw {

namespace {

constexpr int PaletteSize = 256;
// Far more than a 320x200 indexed PNG takes even stored without compression.
constexpr uint64_t MaxSnapshotBytes = 16 << 20;

// libpng reports errors by calling this and never expects it to return. Only plain data lives
// in the frames that the jump crosses.
struct PngFailure {
  // Filled by setjmp in EncodePng or DecodePng, so it is valid only while that call is running.
  std::jmp_buf jump;
  char message[256];
};

// The library is open by then: only an open one calls this.
void OnPngError(png_structp png, png_const_charp message) {
  // The error pointer is the PngFailure given when the png struct was created. The message is
  // copied, cut to 255 characters if longer, before the jump abandons libpng's frames.
  auto* failure = static_cast<PngFailure*>(OpenPngLibrary(nullptr)->get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(failure->jump, 1);
}

// Warnings are dropped, so they neither fail a picture nor reach the caller.
void OnPngWarning(png_structp, png_const_charp) {}

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Writes the PNG into an open file; false with failure->message set on a libpng error.
bool EncodePng(const PngLibrary& lib, std::FILE* out, const uint8_t* frame,
               const png_color* colours, PngFailure* failure) {
  // A null result is handled without a jump, because setjmp has not run yet.
  png_structp png =
      lib.create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = lib.create_info_struct(png);
  png_bytep rows[ScreenHeight];
  // Both png and info get their values before setjmp and are not changed between it and a jump, so
  // they are still valid here for the cleanup. Info may be null at this point.
  if (setjmp(failure->jump) != 0) {
    lib.destroy_write_struct(&png, &info);
    return false;
  }
  // Raised only after setjmp, so this failure takes the same cleanup path as the others.
  if (info == nullptr) lib.error(png, "out of memory");
  lib.init_io(png, out);
  lib.set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  lib.set_PLTE(png, info, colours, PaletteSize);
  for (int y = 0; y < ScreenHeight; ++y) {
    // Rows point straight into frame without copying: row 1 starts at byte 320. The cast only
    // satisfies libpng's type.
    rows[y] = const_cast<png_bytep>(frame + y * ScreenWidth);
  }
  lib.set_rows(png, info, rows);
  lib.write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  lib.destroy_write_struct(&png, &info);
  return true;
}

// Reads a 320x200 8-bit indexed PNG from an open file.
bool DecodePng(const PngLibrary& lib, std::FILE* in, uint8_t* indices, png_color* colours,
               int* colourCount, PngFailure* failure) {
  png_structp png =
      lib.create_read_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = lib.create_info_struct(png);
  if (setjmp(failure->jump) != 0) {
    lib.destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (info == nullptr) lib.error(png, "out of memory");
  lib.init_io(png, in);
  lib.read_info(png, info);
  // These getters need the header that read_info has just parsed. Passing the check means one byte
  // per pixel, so each row read below fills exactly ScreenWidth bytes of indices.
  if (lib.get_image_width(png, info) != ScreenWidth ||
      lib.get_image_height(png, info) != ScreenHeight || lib.get_bit_depth(png, info) != 8 ||
      lib.get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      lib.get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    lib.error(png, "not a 320x200 8-bit indexed picture");
  }
  png_colorp plte = nullptr;
  int count = 0;
  if (lib.get_PLTE(png, info, &plte, &count) == 0) lib.error(png, "no palette");
  *colourCount = count;
  // The palette belongs to libpng and goes away with the read struct, so it is copied out first.
  std::memcpy(colours, plte, sizeof(png_color) * count);
  for (int y = 0; y < ScreenHeight; ++y) lib.read_row(png, indices + y * ScreenWidth, nullptr);
  // Reads on to the PNG's end marker, so a file cut short after its last row still fails.
  lib.read_end(png, nullptr);
  lib.destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool WritePngSnapshot(const std::string& path, const uint8_t* frame, const uint8_t (*palette)[3],
                      std::string* error) {
  png_color colours[PaletteSize];
  for (int i = 0; i < PaletteSize; ++i) {
    colours[i] = {Component8(palette[i][0]), Component8(palette[i][1]), Component8(palette[i][2])};
  }

  std::string why;
  const PngLibrary* lib = OpenPngLibrary(&why);
  if (lib == nullptr) {
    SetError(error, Printable(path) + ": " + why);
    return false;
  }
  FileWriter writer;
  int number = 0;
  if (!writer.Open(path, &why, &number)) {
    SetError(error, Printable(path) + ": " + why);
    return false;
  }
  // The stream gets a duplicate descriptor: fclose closes that one and leaves the writer's own
  // open for Commit.
  std::FILE* out = ::fdopen(::dup(writer.Fd()), "wb");
  if (out == nullptr) {
    SetError(error, Printable(path) + ": " + std::strerror(errno));
    return false;
  }
  PngFailure failure{};
  bool ok = EncodePng(*lib, out, frame, colours, &failure);
  why = failure.message;
  // Buffered bytes may meet a full disk only here or in fclose, so both results count before the
  // commit.
  if (ok && std::fflush(out) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  // The stream is closed even after a failure, but the first reason is kept.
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
  std::string why;
  const PngLibrary* lib = OpenPngLibrary(&why);
  if (lib == nullptr) {
    SetError(error, Printable(path) + ": " + why);
    return false;
  }
  struct stat info;
  const int fd = OpenPlainFile(path, &info, &why);
  if (fd < 0) {
    SetError(error, Printable(path) + ": " + why);
    return false;
  }
  // Exactly 16777216 bytes still passes; one more is refused.
  if (static_cast<uint64_t>(info.st_size) > MaxSnapshotBytes) {
    SetError(error, Printable(path) + ": larger than any snapshot (" +
                        std::to_string(MaxSnapshotBytes) + " bytes)");
    ::close(fd);
    return false;
  }
  // Once this succeeds the stream owns fd, and fclose releases both.
  std::FILE* in = ::fdopen(fd, "rb");
  if (in == nullptr) {
    SetError(error, Printable(path) + ": " + std::strerror(errno));
    ::close(fd);
    return false;
  }
  // Decoding goes into locals, so a failed read leaves the caller's outputs untouched.
  std::vector<uint8_t> pixels(ScreenBytes);
  png_color colours[PaletteSize] = {};
  int count = 0;
  PngFailure failure{};
  const bool ok = DecodePng(*lib, in, pixels.data(), colours, &count, &failure);
  std::fclose(in);
  if (!ok) {
    SetError(error, Printable(path) + ": " + failure.message);
    return false;
  }
  if (indices != nullptr) *indices = std::move(pixels);
  // With a 16-colour palette, entries 0 to 15 come from the file and 16 to 255 become black.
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
