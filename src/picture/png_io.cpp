/*
 * Decodes PNGs through libpng into RGBA rows for a PngRows, from memory or from a file, and
 * encodes RGB pixels as a PNG in memory. Both decoders check the signature and size, set up a
 * PngReader and a read function, and meet in DecodeRows, which streams a plain image row by row
 * but gathers an interlaced one first. libpng reports an error by a long jump, so the small
 * functions that call setjmp answer false and their callers, outside the jump's reach, throw a
 * PicError with the stored message. Collect turns the stream back into a whole image.
 */
#include "picture/png_io.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "picture/picture.h"
#include "platform/file_writer.h"

namespace jw::pic {
namespace {

constexpr int PngSignatureBytes = 8;
// The signature, then the IHDR chunk's length and type, then its width and height.
constexpr size_t IhdrSizeAt = 16, IhdrSizeEnd = 24;
// Includes the ending zero; OnPngError cuts a longer message to fit.
constexpr size_t MessageBytes = 200;

// Borrows the file's bytes; at never passes size, which the check in ReadFromMemory relies on.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

struct FileReader {
  std::FILE* file;
  int error;  // errno of a failed read
};

// libpng reports its errors here; the jump leads back to the setjmp in the caller, so the
// functions below that call libpng keep only plain data in their frames.
void OnPngError(png_structp png, png_const_charp message) {
  // Copied before the jump, because the text may lie in a stack frame that the jump discards.
  // libpng requires that this handler does not return.
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), MessageBytes, "%s", message);
  png_longjmp(png, 1);
}

// Given so that warnings are dropped: without a handler libpng prints them to stderr.
void IgnorePngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // Written as a subtraction because at + count could wrap round. Damaged looks for this exact
  // text.
  if (count > reader->size - reader->at) png_error(png, "truncated");
  std::memcpy(out, reader->data + reader->at, count);
  reader->at += count;
}

void ReadFromFile(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<FileReader*>(png_get_io_ptr(png));
  // A short count means either a failed read or the end of the file, and only ferror tells them
  // apart. png_error does not return, so a failed read never reaches the last line.
  if (std::fread(out, 1, count, reader->file) == count) return;
  if (std::ferror(reader->file)) {
    reader->error = errno;
    png_error(png, std::strerror(errno));
  }
  png_error(png, "truncated");
}

void AppendToVector(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  // A C++ exception must not travel through libpng's C frames, so a failed allocation is turned
  // into a libpng error.
  try {
    out->insert(out->end(), data, data + count);
  } catch (...) {
    png_error(png, "out of memory");
  }
}

// The bytes are already in the vector. Passing null instead would make libpng flush its io pointer
// as if it were a FILE.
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
  // Opaque alpha is added only when neither an alpha channel nor tRNS supplies one, so that each
  // pixel ends up with exactly four bytes.
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparentColour) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  // Makes libpng work out the row layout after the transformations; ReadPngHeader's check of the
  // row bytes needs the new figure.
  png_read_update_info(png, info);
}

bool ReadPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height,
                   bool* interlaced) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Must come before png_read_info, which is where libpng checks the header against the limits.
  png_set_user_limits(png, MaxPngSide, MaxPngSide);
  png_read_info(png, info);
  *interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  NormaliseToRgba8(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  // The callers give libpng buffers of width * 4 bytes a row, so a longer row would be written
  // past their end. The error jumps back to the setjmp above.
  if (png_get_rowbytes(png, info) != size_t(*width) * 4) png_error(png, "unexpected row layout");
  return true;
}

bool ReadPngPixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

bool ReadPngRow(png_structp png, png_bytep row) {
  // Set anew for each row: a jump target is valid only while the function that called setjmp is
  // still running.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

bool ReadPngEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, info);
  return true;
}

std::string Damaged(const std::string& name, const char* message) {
  if (std::strcmp(message, "truncated") == 0) return name + ": truncated PNG file";
  return name + ": unreadable PNG file (" + message + ")";
}

// The size the header gives, read before libpng sees it, so that a picture too large for the
// tool is named as such and not as a damaged file.
void CheckSize(const uint8_t* head, size_t size, const std::string& name) {
  // Fewer than 24 bytes do not reach the end of the height field.
  if (size < IhdrSizeEnd) return;  // libpng says what is wrong
  auto word = [&](size_t at) {
    // PNG numbers have their highest byte first: 0, 0, 1, 64 is 320.
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
           head[at + 3];
  };
  const uint32_t width = word(IhdrSizeAt), height = word(IhdrSizeAt + 4);
  if (width > MaxPngSide || height > MaxPngSide) {
    throw PicError(name + ": " + std::to_string(width) + "x" + std::to_string(height) +
                   " pixels is larger than jewelwell-pic reads (" + std::to_string(MaxPngSide) +
                   " pixels a side)");
  }
}

// Takes the whole image from libpng (an interlaced one comes in passes over all of it), then
// hands it on row by row.
bool ReadWhole(png_structp png, png_infop info, int width, int height, PngRows* out,
               const std::string& name) {
  // Multiplied in 64 bits so that the product cannot wrap before it is compared.
  if (uint64_t(width) * height > MaxInterlacedPixels) {
    throw PicError(name + ": " + std::to_string(width) + "x" + std::to_string(height) +
                   " pixels, interlaced, is larger than jewelwell-pic reads (" +
                   std::to_string(MaxInterlacedPixels) +
                   " pixels in all); saved without interlacing it can be read");
  }
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = &pixels[size_t(y) * width * 4];
  if (!ReadPngPixels(png, info, rows.data())) return false;
  // Called only after decoding has succeeded, so out sees nothing of a damaged interlaced image.
  out->Start(width, height);
  for (int y = 0; y < height; ++y) out->Row(y, rows[y]);
  return true;
}

// Decodes through the read function already set on png.
void DecodeRows(png_structp png, png_infop info, PngRows* out, const std::string& name,
                char* message) {
  png_uint_32 width = 0, height = 0;
  bool interlaced = false;
  if (!ReadPngHeader(png, info, &width, &height, &interlaced)) {
    throw PicError(Damaged(name, message));
  }
  if (interlaced) {
    if (!ReadWhole(png, info, int(width), int(height), out, name)) {
      throw PicError(Damaged(name, message));
    }
    return;
  }
  std::vector<uint8_t> row(size_t(width) * 4);
  // The rows go out as they are decoded, so damage found later throws after out has already had
  // Start and perhaps some rows.
  out->Start(int(width), int(height));
  for (png_uint_32 y = 0; y < height; ++y) {
    if (!ReadPngRow(png, row.data())) throw PicError(Damaged(name, message));
    out->Row(int(y), row.data());
  }
  // Reads on to the closing chunk, so a file cut off after its last row is still refused.
  if (!ReadPngEnd(png, info)) throw PicError(Damaged(name, message));
}

// Keeps the rows: the whole image.
class Collect : public PngRows {
 public:
  explicit Collect(RgbaImage* image) : image_(image) {}
  void Start(int width, int height) override {
    image_->width = width;
    image_->height = height;
    image_->pixels.resize(size_t(width) * height * 4);
  }
  void Row(int y, const uint8_t* rgba) override {
    std::memcpy(&image_->pixels[size_t(y) * image_->width * 4], rgba, size_t(image_->width) * 4);
  }

 private:
  RgbaImage* image_;
};

// The libpng read structures, destroyed on every way out.
struct PngReader {
  // libpng keeps a pointer to this buffer, so the object must stay where it is; that is one reason
  // it cannot be copied.
  char message[MessageBytes] = "";
  png_structp png = nullptr;
  png_infop info = nullptr;
  explicit PngReader(const std::string& name) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, OnPngError, IgnorePngWarning);
    info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
      // The destructor does not run when the constructor throws, so what was created is released
      // here. libpng accepts a null png.
      png_destroy_read_struct(&png, nullptr, nullptr);
      throw PicError("out of memory reading " + name);
    }
  }
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
};

bool WritePngRgb(png_structp png, png_infop info, int width, int height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

void DecodePngRows(const std::vector<uint8_t>& file, const std::string& name, PngRows* rows) {
  // The length comes first, because png_sig_cmp reads eight bytes.
  if (file.size() < PngSignatureBytes || png_sig_cmp(file.data(), 0, PngSignatureBytes) != 0) {
    throw PicError(name + " is not a PNG file");
  }
  CheckSize(file.data(), file.size(), name);
  PngReader reader(name);
  MemoryReader memory{file.data(), file.size(), 0};
  png_set_read_fn(reader.png, &memory, ReadFromMemory);
  DecodeRows(reader.png, reader.info, rows, name, reader.message);
}

void ReadPngRows(const std::string& path, PngRows* rows) {
  // Only a plain file: a pipe's writer is never waited for, a device may never end.
  struct stat info;
  std::string why;
  const int fd = OpenPlainFile(path, &info, &why);
  if (fd < 0)
    throw PicError((errno == EINVAL ? "cannot read " : "cannot open ") + path + ": " + why);
  // Decided from the size the open reported, before any byte is read.
  if (static_cast<uint64_t>(info.st_size) > MaxInputBytes) {
    close(fd);
    throw PicError("cannot read " + path + ": " + std::to_string(info.st_size) +
                   " bytes, more than the " + std::to_string(MaxInputBytes) + " this tool reads");
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    throw PicError(SystemError("cannot open", path));
  }
  // From here on fclose also closes fd. Declared before the PngReader, it is destroyed after it,
  // so the file stays open as long as libpng may use it.
  struct Closer {
    std::FILE* file;
    ~Closer() { std::fclose(file); }
  } closer{file};
  uint8_t head[IhdrSizeEnd];
  // A short read is no error yet: the signature test and CheckSize both go by got.
  const size_t got = std::fread(head, 1, sizeof head, file);
  if (std::ferror(file)) throw PicError(SystemError("cannot read", path));
  if (got < PngSignatureBytes || png_sig_cmp(head, 0, PngSignatureBytes) != 0) {
    throw PicError(path + " is not a PNG file");
  }
  CheckSize(head, got, path);
  PngReader reader(path);
  FileReader source{file, 0};
  // libpng reads the signature itself and needs the file from its start. This also clears the
  // end-of-file mark that a very short file leaves.
  std::rewind(file);
  png_set_read_fn(reader.png, &source, ReadFromFile);
  DecodeRows(reader.png, reader.info, rows, path, reader.message);
}

RgbaImage DecodePng(const std::vector<uint8_t>& file, const std::string& name) {
  RgbaImage image;
  Collect collect(&image);
  DecodePngRows(file, name, &collect);
  return image;
}

RgbaImage ReadPng(const std::string& path) {
  RgbaImage image;
  Collect collect(&image);
  ReadPngRows(path, &collect);
  return image;
}

std::vector<uint8_t> EncodePngRgb(int width, int height, const std::vector<uint8_t>& rgb) {
  char message[MessageBytes] = "";
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, message, OnPngError, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> out;
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    // libpng's row pointers are not const, though writing only reads the rows. rgb must hold width
    // * height * 3 bytes, as libpng is given no length.
    rows[y] = const_cast<png_bytep>(&rgb[size_t(y) * width * 3]);
  }
  bool written = false;
  if (info) {
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    written = WritePngRgb(png, info, width, height, rows.data());
  }
  // Runs after success and failure alike, before the throw, and accepts null pointers when
  // creation failed.
  png_destroy_write_struct(&png, &info);
  if (!written) throw PicError(std::string("cannot encode PNG: ") + message);
  return out;
}

}  // namespace jw::pic
