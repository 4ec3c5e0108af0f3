/*
 * Loads libpng at run time and fills the function table by name. OpenPngLibrary runs Open once and
 * keeps its result for the life of the program; Open looks up each function through Find, which
 * writes the reason when one is absent. That reason doubles as the state: an empty why means the
 * table can be used.
 */
#include <dlfcn.h>

#include "replay/png_library.h"

// The library's file by the version the program was built against: libpng16.so.16.
#define JW_STRING_OF(x) #x
// The second macro is needed because # does not expand its argument: JW_STRING expands the version
// macro first, and JW_STRING_OF then quotes the number instead of the macro's name.
#define JW_STRING(x) JW_STRING_OF(x)
#define JW_PNG_SONAME \
  "libpng" JW_STRING(PNG_LIBPNG_VER_DLLNUM) ".so." JW_STRING(PNG_LIBPNG_VER_SONUM)

namespace jw {
namespace {

struct Opened {
  PngLibrary table{};
  std::string why;  // empty once the table is whole
};

// Function is deduced from the table's field, so the cast always matches the type of the slot
// being filled.
template <typename Function>
bool Find(void* library, const char* name, Function* out, std::string* why) {
  *out = reinterpret_cast<Function>(dlsym(library, name));
  if (*out != nullptr) return true;
  *why = std::string(JW_PNG_SONAME " has no ") + name;
  return false;
}

Opened Open() {
  Opened opened;
  // RTLD_NOW resolves the library's own symbols here, so an unmet one fails the opening instead of
  // a later call; RTLD_LOCAL keeps its names out of other libraries' lookups.
  void* library = dlopen(JW_PNG_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    opened.why = why != nullptr ? why : "cannot open " JW_PNG_SONAME;
    return opened;
  }
  PngLibrary& t = opened.table;
  std::string& why = opened.why;
  // The && chain stops at the first absent function, so why names that one.
  const bool whole = Find(library, "png_create_write_struct", &t.create_write_struct, &why) &&
                     Find(library, "png_create_read_struct", &t.create_read_struct, &why) &&
                     Find(library, "png_create_info_struct", &t.create_info_struct, &why) &&
                     Find(library, "png_destroy_write_struct", &t.destroy_write_struct, &why) &&
                     Find(library, "png_destroy_read_struct", &t.destroy_read_struct, &why) &&
                     Find(library, "png_get_error_ptr", &t.get_error_ptr, &why) &&
                     Find(library, "png_error", &t.error, &why) &&
                     Find(library, "png_init_io", &t.init_io, &why) &&
                     Find(library, "png_set_IHDR", &t.set_IHDR, &why) &&
                     Find(library, "png_set_PLTE", &t.set_PLTE, &why) &&
                     Find(library, "png_set_rows", &t.set_rows, &why) &&
                     Find(library, "png_write_png", &t.write_png, &why) &&
                     Find(library, "png_read_info", &t.read_info, &why) &&
                     Find(library, "png_get_image_width", &t.get_image_width, &why) &&
                     Find(library, "png_get_image_height", &t.get_image_height, &why) &&
                     Find(library, "png_get_bit_depth", &t.get_bit_depth, &why) &&
                     Find(library, "png_get_color_type", &t.get_color_type, &why) &&
                     Find(library, "png_get_interlace_type", &t.get_interlace_type, &why) &&
                     Find(library, "png_get_PLTE", &t.get_PLTE, &why) &&
                     Find(library, "png_read_row", &t.read_row, &why) &&
                     Find(library, "png_read_end", &t.read_end, &why);
  // A library without one of them is not the one the program was built for: it stays open
  // (closing it could run its destructors while nothing else uses it), unused.
  if (!whole) opened.table = PngLibrary{};
  return opened;
}

}  // namespace

const PngLibrary* OpenPngLibrary(std::string* why) {
  // A function's static is initialised once even when threads arrive together; a failure is kept
  // too, and is not tried again.
  static const Opened opened = Open();
  if (!opened.why.empty()) {
    if (why != nullptr) *why = "libpng: " + opened.why;
    return nullptr;
  }
  return &opened.table;
}

}  // namespace jw
