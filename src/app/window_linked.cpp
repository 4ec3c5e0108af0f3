// The window on Windows (window_module.h): SDL is linked into the program itself there, which
// has no libraries of the system's to spare a headless replay from, so the window opens at
// once, without a module.
#include "app/window_module.h"

namespace jw::app {

std::vector<std::filesystem::path> WindowModulePlaces(const std::filesystem::path&,
                                                      const std::string&) {
  return {};
}

std::unique_ptr<Timeline> OpenWindowFromModule(const WindowOptions& options, TimeOfDay clock,
                                               uint64_t endTime, std::string* error) {
  return OpenWindow(options, clock, endTime, error);
}

}  // namespace jw::app
