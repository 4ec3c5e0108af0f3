// The way into the window backend when it is built as a module of its own (jewelwell-window.so,
// the one part of the program that links SDL2): the program opens the module only when it opens
// a window, so a headless run never loads SDL and its libraries.
#include "platform/sdl/window_module.h"

#include "platform/sdl/sdl_backend.h"

extern "C" {

const char* jewelwell_window_version() {
  return JEWELWELL_WINDOW_VERSION;
}

jw::Timeline* jewelwell_open_window(const jw::WindowOptions* options, jw::TimeOfDay clock,
                                    uint64_t endTime, std::string* error) {
  return jw::OpenWindow(*options, clock, endTime, error).release();
}

}  // extern "C"
