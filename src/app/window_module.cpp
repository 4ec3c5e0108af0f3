/*
 * Finds the window's shared library on disk, loads it at run time and calls the function it
 * exports to open the window. The first place where the file exists decides: if that file does not
 * load or reports another version, the search ends there and later places are not tried.
 */
#include "app/window_module.h"

#include <dlfcn.h>

#include <system_error>
#include <vector>

#include "app/app_system.h"
#include "platform/sdl/window_module.h"

namespace jw::app {

std::vector<std::filesystem::path> WindowModulePlaces(const std::filesystem::path& program,
                                                      const std::string& modulesFromGames) {
  // The normal form folds any ".." without reading the disk, so /a/games with ../lib gives /a/lib.
  const std::filesystem::path folder = program.parent_path();
  return {folder / WindowModuleFile,
          (folder / modulesFromGames / WindowModuleFile).lexically_normal()};
}

std::unique_ptr<Timeline> OpenWindowFromModule(const WindowOptions& options, TimeOfDay clock,
                                               uint64_t endTime, std::string* error) {
  // With an error code passed, a place that cannot be examined counts as absent instead of
  // throwing.
  std::error_code ignored;
  const std::filesystem::path program = ProgramFile();
  std::string tried;
  for (const std::filesystem::path& place :
       WindowModulePlaces(program, JEWELWELL_MODULES_FROM_GAMES)) {
    if (!std::filesystem::exists(place, ignored)) {
      tried += (tried.empty() ? "" : ", ") + place.string();
      continue;
    }
    // Kept open for the rest of the run: the window's code lives in it.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      *error = "cannot load " + place.string() + ": " + dlerror();
      return nullptr;
    }
    const auto version =
        reinterpret_cast<WindowVersionEntry>(dlsym(module, "jewelwell_window_version"));
    const auto open = reinterpret_cast<OpenWindowEntry>(dlsym(module, "jewelwell_open_window"));
    // The null tests must come first, as version is called through its pointer.
    if (version == nullptr || open == nullptr || std::string(version()) != JEWELWELL_VERSION) {
      *error = place.string() + " is not the window module of jewelwell " JEWELWELL_VERSION;
      dlclose(module);
      return nullptr;
    }
    // The caller takes ownership of the returned object; a null becomes an empty pointer.
    return std::unique_ptr<Timeline>(open(&options, clock, endTime, error));
  }
  *error = "the window module " + std::string(WindowModuleFile) + " is missing (looked for " +
           tried + ")";
  return nullptr;
}

}  // namespace jw::app
