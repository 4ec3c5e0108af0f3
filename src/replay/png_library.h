// libpng, reached through a table of its functions. On Linux the table comes from the library
// opened on its first use: a headless replay without snapshots, and a window started without
// one, never load libpng and zlib, whose loading was a quarter of a headless start. On Windows
// the program links libpng in, and the table holds those functions.
#pragma once

#include <png.h>

#include <string>

namespace jw {

struct PngLibrary {
  decltype(&png_create_write_struct) create_write_struct;
  decltype(&png_create_read_struct) create_read_struct;
  decltype(&png_create_info_struct) create_info_struct;
  decltype(&png_destroy_write_struct) destroy_write_struct;
  decltype(&png_destroy_read_struct) destroy_read_struct;
  decltype(&png_get_error_ptr) get_error_ptr;
  decltype(&png_error) error;
  decltype(&png_init_io) init_io;
  decltype(&png_set_IHDR) set_IHDR;
  decltype(&png_set_PLTE) set_PLTE;
  decltype(&png_set_rows) set_rows;
  decltype(&png_write_png) write_png;
  decltype(&png_read_info) read_info;
  decltype(&png_get_image_width) get_image_width;
  decltype(&png_get_image_height) get_image_height;
  decltype(&png_get_bit_depth) get_bit_depth;
  decltype(&png_get_color_type) get_color_type;
  decltype(&png_get_interlace_type) get_interlace_type;
  decltype(&png_get_PLTE) get_PLTE;
  decltype(&png_read_row) read_row;
  decltype(&png_read_end) read_end;
};

// The table, or nullptr with why set when the library cannot be had (its file missing, or
// without a function the table names). Opened once; later calls give the same answer.
const PngLibrary* OpenPngLibrary(std::string* why);

}  // namespace jw
