// The window's end on X11. SDL's event wait sends its own window a wake-up (an X SendEvent over
// a second connection to the X server) whenever an event comes in while it waits. The key that
// ends the game can come in so: the server may then take the window's destruction, on the main
// connection, before that wake-up, which fails with BadWindow. The error reaches the program
// only when SDL closes the second connection, where X's default answer ends it with exit code 1
// after its normal end.
#pragma once

#include <SDL.h>

namespace jw {

// Puts the program's X error handler in place before SDL sets up its own on top of it: SDL hands
// every error on to it, and puts it back (not its own) before it closes its connections. It
// hands every error on to X's default but the one below.
void CatchLateWakeups();
// From now on that one error, a wake-up sent to window after it is gone, is expected and
// ignored; any other X error still ends the program as before. Nothing on other video drivers.
void ExpectLateWakeupsTo(SDL_Window* window);

}  // namespace jw
