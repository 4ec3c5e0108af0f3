// The desktop window: the game's screen, keyboard and clock in an SDL2 window.
#pragma once

#include <memory>
#include <string>

#include "platform/timeline.h"

namespace jw {

struct WindowOptions {
  bool fullscreen = false;  // start in fullscreen at the desktop's resolution
  bool aspect = true;       // the 4:3 shape of the monitor; false: square pixels
  // The events come from a script appended to the timeline; the keyboard steers the playback.
  bool playback = false;
  // The arrow keys type the game's letters: Left J, Right L, Up K, Down space.
  bool arrows = false;
  // The keys of the game's commands, for the arrows and the pads (app hands in the game's).
  const Controls* controls = nullptr;
};

// Opens the window on the game's clock, starting at clock and ending at endTime. Closing the
// window ends the program with code 0; Ctrl+Break asks for the break. PrintScreen appends a snap
// item named jewelwell-YYYYMMDD-HHMMSS.png. Without a display returns nullptr and says why.
std::unique_ptr<Timeline> OpenWindow(const WindowOptions& options, TimeOfDay clock,
                                     uint64_t endTime, std::string* error);

}  // namespace jw
