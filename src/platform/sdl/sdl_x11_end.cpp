/*
 * Drops one expected X error and passes the others to the handler installed before.
 * CatchLateWakeups puts the filter in; ExpectLateWakeupsTo tells it which window id to match.
 */
#include "platform/sdl/sdl_x11_end.h"

#ifdef _WIN32

namespace jw {

// Windows' own video driver has no second connection, and so no late wake-up.
void CatchLateWakeups() {}
void ExpectLateWakeupsTo(SDL_Window*) {}

}  // namespace jw

#else

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace jw {

namespace {

XErrorHandler previousHandler = nullptr;
Window goneWindow = 0;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent &&
      error->resourceid == goneWindow) {
    return 0;
  }
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void CatchLateWakeups() {
  const XErrorHandler previous = XSetErrorHandler(OnXError);
  // On a repeated call the handler found is OnXError itself; saving it would make OnXError call
  // itself without end.
  if (previous != OnXError) previousHandler = previous;
}

void ExpectLateWakeupsTo(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version filled in before the call.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  goneWindow = info.info.x11.window;
}

}  // namespace jw

#endif
