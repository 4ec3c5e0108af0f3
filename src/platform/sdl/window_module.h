// The two entry points of the window module (jewelwell-window.so), looked up by name by the
// program that opens it; see window_module.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sdl/sdl_backend.h"

extern "C" {

// The version the module was built as; the program opens only a module of its own version.
const char* jewelwell_window_version();
// OpenWindow (sdl_backend.h), handing over the window it made, or nullptr after saying why.
jw::Timeline* jewelwell_open_window(const jw::WindowOptions* options, jw::TimeOfDay clock,
                                    uint64_t endTime, std::string* error);
}

namespace jw {

inline constexpr char WindowModuleFile[] = "jewelwell-window.so";
using WindowVersionEntry = decltype(&jewelwell_window_version);
using OpenWindowEntry = decltype(&jewelwell_open_window);

}  // namespace jw
