// The desktop window: the game's screen, keyboard and clock in an SDL2 window.
#pragma once

namespace jw {

struct WindowOptions {
  bool fullscreen = false;  // start in fullscreen at the desktop's resolution
  bool aspect = true;       // the 4:3 shape of the monitor; false: square pixels
};

// Opens the window and plays, with the game's files in the current directory. Returns 0 when
// the player stops; without a display says so in one line and returns non-zero. Closing the
// window ends the program with code 0, Ctrl+Break, SIGINT and SIGTERM with code 255.
int RunWindowed(const WindowOptions& options);

}  // namespace jw
