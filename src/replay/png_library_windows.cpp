/*
 * Hands the program one constant table of linked libpng functions, so callers reach the library
 * only through pointers.
 */
#include "replay/png_library.h"

namespace jw {

// Linked into the program, as everything is on Windows: never missing.
const PngLibrary* OpenPngLibrary(std::string*) {
  // The initializer is positional: entries must keep the order of PngLibrary's members. Built on
  // the first call, then shared.
  static const PngLibrary table{
      png_create_write_struct,
      png_create_read_struct,
      png_create_info_struct,
      png_destroy_write_struct,
      png_destroy_read_struct,
      png_get_error_ptr,
      png_error,
      png_init_io,
      png_set_IHDR,
      png_set_PLTE,
      png_set_rows,
      png_write_png,
      png_read_info,
      png_get_image_width,
      png_get_image_height,
      png_get_bit_depth,
      png_get_color_type,
      png_get_interlace_type,
      png_get_PLTE,
      png_read_row,
      png_read_end,
  };
  return &table;
}

}  // namespace jw
