// The desktop window: the game's screen, keyboard and clock in an SDL2 window.
#pragma once

#include <functional>

#include "platform/headless/replay_script.h"
#include "platform/script_writer.h"
#include "platform/timeline.h"

namespace jw {

struct WindowOptions {
  bool fullscreen = false;  // start in fullscreen at the desktop's resolution
  bool aspect = true;       // the 4:3 shape of the monitor; false: square pixels
  // Play back this script instead of the keyboard (the keyboard then steers the playback).
  const ReplayScript* playback = nullptr;
  std::function<void(const TimelineItem&)> onSnap;  // what the script's snap lines do
  // Write a recording of the game here.
  ScriptWriter* recorder = nullptr;
};

// Opens the window and plays, with the game's files in the current directory. Returns 0 when
// the player stops; without a display says so in one line and returns non-zero. Closing the
// window ends the program with code 0, Ctrl+Break, SIGINT and SIGTERM with code 255.
int RunWindowed(const WindowOptions& options);

}  // namespace jw
