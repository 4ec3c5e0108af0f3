// The window, opened from its module (platform/sdl/window_module.h) when the game first needs
// it: the program itself does not link SDL, so a headless replay starts without loading it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/sdl_backend.h"

namespace jw::app {

// Where the module is looked for: beside the program (a build folder), then in modulesFromGames
// relative to the program's folder (an installed tree, under any prefix).
std::vector<std::filesystem::path> WindowModulePlaces(const std::filesystem::path& program,
                                                      const std::string& modulesFromGames);

// OpenWindow from the module; without the module, or with one of another version, nullptr and
// error says which file and why.
std::unique_ptr<Timeline> OpenWindowFromModule(const WindowOptions& options, TimeOfDay clock,
                                               uint64_t endTime, std::string* error);

}  // namespace jw::app
