/*
 * Decodes PNG files held in memory to RGBA and encodes RGB pixels back to PNG through libpng.
 * DecodePng and EncodePngRgb own the libpng structures, the vectors and the message buffer, while
 * the small functions they call contain the setjmp and the libpng calls that may fail. An error
 * thus fills the buffer, jumps back into the small function and returns as false, after which the
 * owner frees the structures and throws PicError.
 */
#include "pic/png_io.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "pic/picture.h"

namespace jw::pic {
namespace {

// Larger images would take gigabytes to hold; no photograph needs more to fill 320x200.
constexpr int MaxSide = 16384;
// Needed besides MaxSide: 16384 x 16384 would be 2^28 pixels, or 1 GiB as RGBA, while this stops
// at 256 MiB. An image of 8192 x 8192 just fits.
constexpr uint64_t MaxPixels = uint64_t(1) << 26;
constexpr int PngSignatureBytes = 8;
constexpr size_t MessageBytes = 200;

// A view of the file's bytes, which it does not own; at never passes size.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// libpng reports its errors here; the jump leads back to the setjmp in the caller, so the
// functions below that call libpng keep only plain data in their frames.
void OnPngError(png_structp png, png_const_charp message) {
  // The error pointer is the caller's message array; longer texts are cut to fit it.
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), MessageBytes, "%s", message);
  png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void IgnorePngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // Compared with what is left rather than by adding count to at, which could overflow. Damaged
  // looks for this exact text.
  if (count > reader->size - reader->at) png_error(png, "truncated");
  std::memcpy(out, reader->data + reader->at, count);
  reader->at += count;
}

// The encoded file arrives in pieces, which are appended in order.
void AppendToVector(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + count);
  } catch (...) {
    png_error(png, "out of memory");
  }
}

// Given a null flush function, libpng would fall back on one that treats the output pointer as a
// FILE.
void FlushNothing(png_structp) {}

// Asks libpng to deliver every kind of PNG as 8-bit RGBA rows.
void NormaliseToRgba8(png_structp png, png_infop info) {
  int colourType = png_get_color_type(png, info);
  int bitDepth = png_get_bit_depth(png, info);
  bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (bitDepth == 16) png_set_scale_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparentColour) png_set_tRNS_to_alpha(png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  // Images with neither an alpha channel nor a transparent colour get a fourth byte of 255, fully
  // opaque. A 4-bit grey image, for example, is widened to 8 bits, spread to RGB and then filled
  // up here.
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparentColour) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  // Makes the info describe the converted rows, which the row size check in ReadPngHeader relies
  // on.
  png_read_update_info(png, info);
}

bool ReadPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Has to precede png_read_info, which applies the limits when it meets the image header.
  png_set_user_limits(png, MaxSide, MaxSide);
  png_read_info(png, info);
  NormaliseToRgba8(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  // DecodePng spaces its rows width * 4 bytes apart, so longer rows would run over into the next.
  if (png_get_rowbytes(png, info) != size_t(*width) * 4) png_error(png, "unexpected row layout");
  return true;
}

bool ReadPngPixels(png_structp png, png_infop info, png_bytepp rows) {
  // A new jump target is needed because the one set in ReadPngHeader ended when that function
  // returned.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reads on to the end of the PNG, so a file cut off after its pixels is still reported as
  // truncated.
  png_read_end(png, info);
  return true;
}

bool WritePngRgb(png_structp png, png_infop info, int width, int height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

std::string Damaged(const std::string& name, const char* message) {
  if (std::strcmp(message, "truncated") == 0) return name + ": truncated PNG file";
  return name + ": unreadable PNG file (" + message + ")";
}

}  // namespace

RgbaImage DecodePng(const std::vector<uint8_t>& file, const std::string& name) {
  // The size is tested first so that the comparison stays inside the data.
  if (file.size() < PngSignatureBytes || png_sig_cmp(file.data(), 0, PngSignatureBytes) != 0) {
    throw PicError(name + " is not a PNG file");
  }
  char message[MessageBytes] = "";
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, message, OnPngError, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw PicError("out of memory reading " + name);
  }
  MemoryReader reader{file.data(), file.size(), 0};
  png_set_read_fn(png, &reader, ReadFromMemory);

  RgbaImage image;
  png_uint_32 width = 0, height = 0;
  bool read = ReadPngHeader(png, info, &width, &height);
  // Tested before any pixel memory is requested, with the product taken in 64 bits.
  if (read && uint64_t(width) * height > MaxPixels) {
    // Uses the same buffer as libpng's errors, so one throw below serves both.
    std::snprintf(message, MessageBytes, "image too large");
    read = false;
  }
  if (read) {
    image.width = int(width);
    image.height = int(height);
    image.pixels.resize(size_t(width) * height * 4);
    std::vector<png_bytep> rows(height);
    // The row pointers lead into pixels, which must not be resized until reading is done.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = &image.pixels[size_t(y) * width * 4];
    read = ReadPngPixels(png, info, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!read) throw PicError(Damaged(name, message));
  return image;
}

RgbaImage ReadPng(const std::string& path) {
  return DecodePng(ReadWholeFile(path), path);
}

std::vector<uint8_t> EncodePngRgb(int width, int height, const std::vector<uint8_t>& rgb) {
  char message[MessageBytes] = "";
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, message, OnPngError, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> out;
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    // libpng's row type is not const, but writing only reads the rows. At a width of 320, row 1
    // starts at byte 960.
    rows[y] = const_cast<png_bytep>(&rgb[size_t(y) * width * 3]);
  }
  bool written = false;
  if (info) {
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    written = WritePngRgb(png, info, width, height, rows.data());
  }
  // Runs on success and failure alike, and copes with structures that were never created.
  png_destroy_write_struct(&png, &info);
  if (!written) throw PicError(std::string("cannot encode PNG: ") + message);
  return out;
}

}  // namespace jw::pic
